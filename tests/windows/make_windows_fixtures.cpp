// Writes the databases on which scripts/windows-test.sh compares de4.exe
// under wine with the Linux de4, into the folder it is given:
//   KINDS.DBS    every field kind and formatted-text style, numbers of
//                each subtype, a deleted record, code page 437 texts
//   RUSSIAN.DBS  code page 866 texts (read with --encoding cp866)
//   EURO.DBS     code page 858 texts with the euro sign (--encoding cp858)
//   NODATA.DBS   a definition file whose data file is missing
//   GARBAGE.DBS  bytes that are no definition file
//
//   make_windows_fixtures FOLDER       (database_generator.h)
#include <cstdint>

#include "support/database_builder.h"
#include "support/database_generator.h"

using namespace de4test;

namespace {

// Every value list below follows the order of the Field calls: sixteen fields, so a full record
// gives sixteen values. A new field put in the middle shifts the meaning of each value after it,
// in every record.
DatabaseBuilder EveryKind() {
  DatabaseBuilder db;
  // The number returned goes into the style of STATE, so the list has to be added before the
  // fields. The third text is split in two because b and e are hex digits, and "\x84ber" would be
  // read as one longer escape.
  const uint8_t states = db.AddChoiceList({"open", "it's \"closed\"",
                                           "\x84"
                                           "ber"});
  // The mask's number becomes the subtype of PHONE. Its fourteen characters match the
  // displayLength of 14, and its ten zeros the stored width of 10.
  const uint8_t phone = db.AddMask("(000) 000-0000");
  // Kinds 0 to 8 each appear at least once, and the last field has an empty name.
  db.Field({.name = "NO", .kind = 3, .displayLength = 5, .width = 2})
      .Field({.name = "NAME", .kind = 1, .displayLength = 16, .width = 16})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 5, .width = 5, .style = 0})
      .Field({.name = "DIGITS", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
      .Field({.name = "CODE", .kind = 2, .displayLength = 10, .width = 9, .style = 4})
      .Field({.name = "PHONE",
              .kind = 2,
              .displayLength = 14,
              .width = 10,
              .subtype = phone,
              .style = 127})
      .Field({.name = "TINY", .kind = 3, .displayLength = 3, .width = 1})
      .Field({.name = "BIG", .kind = 3, .displayLength = 10, .width = 4})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 10,
              .width = 8,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "RATE",
              .kind = 3,
              .displayLength = 6,
              .width = 4,
              .subtype = 2,
              .integerDigits = 3})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "STATE", .kind = 8, .displayLength = 14, .width = 1, .style = states})
      .Field({.name = "NONE", .kind = 0, .displayLength = 2, .width = 2})
      .Field({.name = "GONE", .kind = 6, .displayLength = 4, .width = 4})
      .Field({.name = "", .kind = 7, .displayLength = 3, .width = 3});
  // The first record holds ordinary values with awkward texts; 022900 is 29 February, a day that
  // year 00 has only as a leap year. The deleted one, of status 1, gives just two values. The last
  // two sit side by side at the low end of the integers: -32767 and -32768, 0x80000001 and
  // 0x80000000, of which the lower is the one that may stand for no value. They also set empty
  // lists and zero bytes against blanks.
  db.AddRecord(0, {Le16(1),
                   Text("it's \"q\", J\x84rgen"),
                   Text("ab"),
                   Text("123456789"),
                   Text("A1-B2"),
                   Text("5551234567"),
                   {0x81},
                   Le32(0x7FFFFFFF),
                   LeDouble(1875.5),
                   LeFloat(0.1f),
                   Text("022900"),
                   Text("235959"),
                   {3},
                   Text("xy"),
                   Text("gone"),
                   Text("abc")})
      .AddRecord(1, {Le16(9), Text("deleted")})
      .AddRecord(0, {Le16(-32767),
                     Text("back\\slash\ttab\nline\rcr"),
                     {0, 0, 0, 0, 0},
                     Text("   "),
                     Text(""),
                     Text("555"),
                     {0xFF},
                     Le32(0x80000001),
                     LeDouble(1.0 / 3),
                     LeFloat(-2.5f),
                     Text("123199"),
                     Text("000000"),
                     {1},
                     {0, 0},
                     Text(""),
                     Text("")})
      .AddRecord(0, {Le16(-32768),
                     Text(""),
                     Text("     "),
                     {0},
                     {0},
                     {0},
                     {0x80},
                     Le32(0x80000000),
                     LeDouble(-0.0),
                     LeFloat(3e38f),
                     Text("      "),
                     {0, 0, 0, 0, 0, 0},
                     {0},
                     {},
                     {},
                     {}})
      .AddRaw({0x1A});
  return db;
}

// "Иванов", "Пётр", "Москва" in code page 866.
DatabaseBuilder Russian() {
  DatabaseBuilder db;
  // The field name holds high bytes as well, so the names are put through the encoding and not the
  // values alone.
  db.Field({.name = "\x94\x80\x8C\x88\x8B\x88\x9F", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "CITY", .kind = 1, .displayLength = 10, .width = 10});
  // One byte a letter: the eleven characters of the first name fit the width of 12, where UTF-8
  // would need 21 bytes. The second record has signs that are no letters, and an empty city.
  db.AddRecord(0, {Text("\x88\xA2\xA0\xAD\xAE\xA2 \x8F\xF1\xE2\xE0"),
                   Text("\x8C\xAE\xE1\xAA\xA2\xA0")})
      .AddRecord(0, {Text("\xB0\xDB\xFE"), Text("")})
      .AddRaw({0x1A});
  return db;
}

// "Müller", "12,50 €", "€ 3" in code page 858: the euro sign is D5, where
// cp850 has a dotless i.
DatabaseBuilder Euro() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "PRICE", .kind = 1, .displayLength = 8, .width = 8});
  // The euro sign stands once at the end of a value and once at its start. The blank after the
  // second \xD5 also ends the escape, which would otherwise take in the digit 3.
  db.AddRecord(0, {Text("M\x81ller"), Text("12,50 \xD5")})
      .AddRecord(0, {Text("\x99l"), Text("\xD5 3")})
      .AddRaw({0x1A});
  return db;
}

Bytes Garbage() {
  Bytes garbage;
  // The bytes are the same in every run: 7, 158, 53 and so on. As 151 is odd, any 256 in a row
  // hold each byte value once.
  for (int i = 0; i < 700; ++i) garbage.push_back(static_cast<uint8_t>((i * 151 + 7) % 256));
  return garbage;
}

// Each entry pairs a name with a function that builds its files when called. NODATA takes the
// definition bytes alone from EveryKind, so its definition is sound and only the data is absent.
const Shape kShapes[] = {
    {"KINDS", [] { return DatabaseFiles("KINDS", EveryKind()); }},
    {"RUSSIAN", [] { return DatabaseFiles("RUSSIAN", Russian()); }},
    {"EURO", [] { return DatabaseFiles("EURO", Euro()); }},
    {"NODATA",
     [] {
       return GeneratedFiles{{"NODATA.DBS", EveryKind().Definition()}};
     }},
    {"GARBAGE",
     [] {
       return GeneratedFiles{{"GARBAGE.DBS", Garbage()}};
     }},
};

}  // namespace

// Defined outside the unnamed namespace under its qualified name, which must already be declared
// in de4test; kShapes can stay local, as it is reached through this object.
const Generator de4test::kGenerator = {.program = "make_windows_fixtures", .shapes = kShapes};
