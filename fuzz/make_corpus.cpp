// Writes the fuzz target's seeds: small valid databases that between them
// hold every field kind, text style and number form, packed with a few host
// behaviours.  Usage: make_corpus DIRECTORY (database_generator.h)
#include <string>

#include "support/database_builder.h"
#include "support/database_generator.h"
#include "support/document_driver.h"

using namespace de4test;

namespace {

// Text fields of kinds 1 and 2 under several styles, then three fields of kinds 0, 6 and 7 that no
// record gives a value.
DatabaseBuilder Texts() {
  DatabaseBuilder db;
  // The mask has to be added before the fields, because MASKED carries the returned number as its
  // subtype. Its 14 characters hold ten zeros, which agrees with that field's displayLength of 14
  // and width of 10.
  uint8_t phone = db.AddMask("(000) 000-0000");
  db.Field({.name = "NAME", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 5, .width = 5, .style = 0})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
      .Field({.name = "PHONE", .kind = 2, .displayLength = 14, .width = 10, .style = 4})
      .Field({.name = "MASKED",
              .kind = 2,
              .displayLength = 14,
              .width = 10,
              .subtype = phone,
              .style = 127})
      .Field({.name = "ODD", .kind = 2, .displayLength = 4, .width = 4, .style = 5})
      .Field({.name = "NONE0", .kind = 0, .displayLength = 2, .width = 2})
      .Field({.name = "NONE6", .kind = 6, .displayLength = 2, .width = 2})
      .Field({.name = "NONE7", .kind = 7, .displayLength = 2, .width = 2});
  // The first record fills the six text fields exactly, e.g. two spaces, "Ann Lee" and three
  // spaces make NAME's 12. The later ones give shorter, empty or no values, so both full and
  // partly filled fields occur.
  db.AddRecord(0, {Text("  Ann Lee   "), Text("ab de"), Text("abcdefghi"), Text("abcdefghij"),
                   Text("abcdefghij"), Text("wxyz")})
      .AddRecord(1, {Text("deleted")})
      .AddRecord(2, {Text("\tTab"), Text("ab"), Text("abcd"), Text("abc"), Text("abc"), Text("q")})
      .AddRecord(0, {Text(""), Text("12345"), Text("1"), Text("1"), Text("1")})
      .AddRaw({0x1A});
  return db;
}

// Kind 3 at widths 1, 2, 4 and 8 without a subtype, then with subtypes 1, 2 and 3.
DatabaseBuilder Numbers() {
  DatabaseBuilder db;
  db.Field({.name = "I1", .kind = 3, .displayLength = 4, .width = 1})
      .Field({.name = "I2", .kind = 3, .displayLength = 6, .width = 2})
      .Field({.name = "I4", .kind = 3, .displayLength = 11, .width = 4})
      .Field({.name = "I8", .kind = 3, .displayLength = 20, .width = 8})
      .Field({.name = "D4",
              .kind = 3,
              .displayLength = 10,
              .width = 4,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "D8",
              .kind = 3,
              .displayLength = 10,
              .width = 8,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "D2",
              .kind = 3,
              .displayLength = 6,
              .width = 2,
              .subtype = 1,
              .integerDigits = 3})
      .Field({.name = "M4",
              .kind = 3,
              .displayLength = 10,
              .width = 4,
              .subtype = 2,
              .integerDigits = 10})
      .Field({.name = "M8",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 2,
              .integerDigits = 9})
      .Field({.name = "OTHER", .kind = 3, .displayLength = 5, .width = 3, .subtype = 3});
  // I1 and I2 pair up: 0xFF, 0x80 and 0x81 return as the high byte of -256 (0xFF00), -32768
  // (0x8000) and -32512 (0x8100), each with a zero low byte. I8 is handed four bytes for a width
  // of 8, and OTHER gets no value in any record.
  db.AddRecord(0, {{0xFF},
                   Le16(-256),
                   Le32(0x80000001u),
                   Le32(7),
                   Le32(0x3F800000u),
                   {1, 2, 3, 4, 5, 6, 7, 8},
                   Le16(12),
                   Le32(99),
                   {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}})
      .AddRecord(4, {{0x80}, Le16(-32768), Le32(0x80000000u)})
      .AddRecord(3, {})
      .AddRecord(0, {{0x81}, Le16(-32512), Le32(1)});
  return db;
}

DatabaseBuilder DatesAndChoices() {
  DatabaseBuilder db;
  // A choice field refers to its list through style, so both lists are added before the fields.
  // The empty second entry makes a choice whose text is empty.
  uint8_t colours = db.AddChoiceList({"red", "", "blue"});
  // The 300-character entry is longer than SIZE's displayLength of 254.
  uint8_t sizes = db.AddChoiceList({std::string(300, 'L'), "medium", "small"});
  db.Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 5, .width = 1, .style = colours})
      .Field({.name = "SIZE", .kind = 8, .displayLength = 254, .width = 1, .style = sizes})
      .Field({.name = "SHORTDATE", .kind = 4, .displayLength = 8, .width = 2});
  // Over the four records COLOUR and SIZE each take every value from 0 to 3, one more value than
  // their lists have entries. The dates and times mix digits, letters and empty texts.
  db.AddRecord(0, {Text("010290"), Text("235959"), {1}, {3}, Text("12")})
      .AddRecord(0, {Text("ab"), Text("abcdef"), {2}, {1}, Text("99")})
      .AddRecord(0, {Text(""), Text(""), {0}, {2}, {}})
      .AddRecord(0, {Text("311299"), Text("000000"), {3}, {0}, Text("07")});
  return db;
}

// Enough records to need several windows, nine fields for a second flag
// byte, and every status byte.
DatabaseBuilder ManyRecords() {
  DatabaseBuilder db;
  uint8_t answers = db.AddChoiceList({"yes", "no", "maybe"});
  // The widths add up to 63 bytes, so 120 records carry 7560 bytes of field values, more than
  // three host reads of 2048 bytes.
  db.Field({.name = "ID", .kind = 3, .displayLength = 6, .width = 4})
      .Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
      .Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "TIME", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "ANSWER", .kind = 8, .displayLength = 5, .width = 1, .style = answers})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9})
      .Field({.name = "SMALL", .kind = 3, .displayLength = 4, .width = 1})
      .Field({.name = "NOTE", .kind = 2, .displayLength = 8, .width = 8});
  for (int i = 0; i < 120; ++i) {
    // Runs through 0 to 15 again and again, so each status meets many different field values.
    auto status = static_cast<uint8_t>(i % 16);
    std::string n = std::to_string(i);
    // Some values vary in form with i: TIME is "12007" for 7, one short of its width, "120042" for
    // 42 and "120075" for 75, whose last pair is above 59. ANSWER cycles through 0 to 3 against a
    // list of three.
    db.AddRecord(status, {Le32(static_cast<uint32_t>(i)),
                          Text(" person " + n),
                          Text("123456789"),
                          Text("0102" + std::string(2, 'x')),
                          Text("1200" + n.substr(0, 2)),
                          {static_cast<uint8_t>(i % 4)},
                          Le32(static_cast<uint32_t>(i * 1000)),
                          {static_cast<uint8_t>(i)},
                          Text("note" + n)});
  }
  db.AddRaw({0x1A, 0, 0, 0});
  return db;
}

// The seed NAME: the document packed with the host's behaviour.
GeneratedFiles Packed(const std::string &name, const DatabaseBuilder &db,
                      HostBehaviour behaviour = {}) {
  // Gives a list of one file. fuzz_de4 reads the leading behaviour bytes as de4's options, so
  // there a seed's behaviour selects encoding, limit and the like instead of host conduct.
  return {{name, PackDocument({behaviour, db.Definition(), db.data})}};
}

// A limit of 7 does not divide the 2048 bytes the filter asks for, so pieces end at uneven places.
// The upper-case name makes fuzz_de4 serve the data as F.DBM.
HostBehaviour ShortDefinitionReads() {
  HostBehaviour b;
  b.definitionReadLimit = 7;
  b.startPosition = 2048;
  b.upperCaseDataName = true;
  return b;
}

// One byte at a time for the definition; for the data 512, a quarter of a full 2048-byte request.
HostBehaviour ShortReads() {
  HostBehaviour b;
  b.definitionReadLimit = 1;
  b.dataReadLimit = 512;
  return b;
}

// Routine 5 is the one whose nonzero result stops VwStreamRead; this behaviour leaves it out.
HostBehaviour NoBreak() {
  HostBehaviour b;
  b.withBreak = false;
  return b;
}

// HostClose drops the result of Close and CloseSiblingFile returns 0 regardless, so this failure
// must not change what the filter reports.
HostBehaviour FailingClose() {
  HostBehaviour b;
  b.fault = HostFault::Close;
  b.persistent = true;
  return b;
}

// The first four entries pack each database with the default behaviour; the others reuse three of
// them under a special one. A database is built only when its lambda is called. Each name appears
// twice, for the shape and for the seed, so change both together.
const Shape kShapes[] = {
    {"texts", [] { return Packed("texts", Texts()); }},
    {"numbers", [] { return Packed("numbers", Numbers()); }},
    {"dates_and_choices", [] { return Packed("dates_and_choices", DatesAndChoices()); }},
    {"many_records", [] { return Packed("many_records", ManyRecords()); }},
    {"texts_short_definition_reads_upper_case_dbm",
     [] {
       return Packed("texts_short_definition_reads_upper_case_dbm", Texts(),
                     ShortDefinitionReads());
     }},
    {"many_records_short_reads",
     [] { return Packed("many_records_short_reads", ManyRecords(), ShortReads()); }},
    {"choices_without_routine_5",
     [] { return Packed("choices_without_routine_5", DatesAndChoices(), NoBreak()); }},
    {"many_records_failing_close",
     [] { return Packed("many_records_failing_close", ManyRecords(), FailingClose()); }},
};

}  // namespace

// The qualified name defines a variable already declared in de4test. It is the only way to reach
// kShapes from outside, as the table sits in the unnamed namespace.
const Generator de4test::kGenerator = {.program = "make_corpus", .shapes = kShapes};
