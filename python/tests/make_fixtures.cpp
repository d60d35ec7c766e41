// Writes the databases the Python tests read into the directory given:
// NAME.DBS and NAME.dbm each (support/database_generator.h: one main for
// every generator).
#include <string>

#include "support/database_builder.h"
#include "support/database_generator.h"

using namespace de4test;

namespace {

Bytes Padded(const std::string &text, std::size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return Text(padded);
}

// Every kind of value, with missing values next to empty texts, odd and
// repeated field names, and texts that need escaping in every output.
DatabaseBuilder Kinds() {
  DatabaseBuilder db;
  const uint8_t colours = db.AddChoiceList({"red", "green"});
  db.Field({.name = "NAME", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "CODE", .kind = 2, .displayLength = 3, .width = 3, .style = 0})
      .Field({.name = "TINY", .kind = 3, .displayLength = 3, .width = 1, .integerDigits = 3})
      .Field({.name = "SMALL", .kind = 3, .displayLength = 5, .width = 2, .integerDigits = 5})
      .Field({.name = "BIG", .kind = 3, .displayLength = 10, .width = 4, .integerDigits = 9})
      .Field({.name = "REAL8",
              .kind = 3,
              .displayLength = 10,
              .width = 8,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "REAL4",
              .kind = 3,
              .displayLength = 5,
              .width = 4,
              .subtype = 2,
              .integerDigits = 2})
      .Field({.name = "DAY", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 5, .width = 1, .style = colours})
      .Field({.name = "Caf\x90 \"q\"", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "name", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "", .kind = 1, .displayLength = 4, .width = 4});
  const Bytes none = {0, 0, 0, 0, 0, 0, 0, 0};
  const Bytes real8 = {0, 0, 0, 0, 0, 0x4E, 0x9D, 0x40};  // 1875.5 as IEEE
  const Bytes real4 = {0, 0, 0x20, 0x40};                 // 2.5
  db.AddRecord(0, {Padded("J\x81rgen", 12),
                   Text("ab\\"),
                   {7},
                   Le16(-2),
                   Le32(100000),
                   real8,
                   real4,
                   Text("031589"),
                   Text("093000"),
                   {1},
                   Text("\x82t\xE9"),
                   Text("a\tb"),
                   Text("x\ny")});
  db.AddRecord(1, {Padded("deleted", 12)});
  db.AddRecord(0, {Padded("", 12),
                   {0, 0, 0},
                   {0x80},
                   Le16(-32768),
                   Le32(0x80000000u),
                   none,
                   {0, 0, 0, 0},
                   {0, 0, 0, 0, 0, 0},
                   Text("235959"),
                   {0},
                   Padded("", 4),
                   Text("\"'\r "),
                   Text("\\N")});
  db.AddRecord(2, {Padded("O'Brien, Pat", 12),
                   Text("Z Z"),
                   {0xFF},
                   Le16(32767),
                   Le32(2147483647u),
                   real8,
                   real4,
                   Text("022900"),
                   Text("000000"),
                   {2},
                   Text("1234"),
                   Text("    "),
                   Text(",;|")});
  db.AddRaw({0x1A});
  return db;
}

// Missing values and empty texts: a text field never gives NULL (spaces
// give the empty text), a plain formatted text gives NULL for a 0 byte.
DatabaseBuilder Blanks() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  db.AddRecord(0, {Text("    "), {0, 0, 0}}).AddRecord(0, {Text("x"), Text("abc")}).AddRaw({0x1A});
  return db;
}

// Record length 4 + 2 + 3 = 9 bytes; the third record is cut at 4 of its
// 9 bytes, so reading stops at byte 18 after one record (the second is
// deleted).
DatabaseBuilder Cut() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  db.AddRecord(0, {Text("one"), Le16(1)})
      .AddRecord(1, {Text("del"), Le16(2)})
      .AddRecord(0, {Text("two"), Le16(3)});
  db.data.resize(22);
  return db;
}

// A choice list of no entries abandons every record whose selector is not
// 0: the second of four records cannot be read, the others can.  Record
// length 4 + 1 + 3 = 8 bytes, so the damaged record is at byte 8.
DatabaseBuilder DamagedInTheMiddle() {
  DatabaseBuilder db;
  const uint8_t empty = db.AddChoiceList({}, 0);
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = empty});
  db.AddRecord(0, {Text("one"), {0}})
      .AddRecord(0, {Text("bad"), {1}})
      .AddRecord(0, {Text("two"), {0}})
      .AddRecord(0, {Text("six"), {0}})
      .AddRaw({0x1A});
  return db;
}

// Many records with values that differ from record to record (more of
// them than any cache of repeated texts holds), for reads from several
// threads at once and for block boundaries.
DatabaseBuilder Many() {
  DatabaseBuilder db;
  db.Field({.name = "ID", .kind = 3, .displayLength = 9, .width = 4, .integerDigits = 9})
      .Field({.name = "LABEL", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "SIGN", .kind = 3, .displayLength = 5, .width = 2, .integerDigits = 5})
      .Field({.name = "GROUP", .kind = 1, .displayLength = 6, .width = 6});
  for (uint32_t i = 0; i < 20000; ++i) {
    const uint8_t status = i % 7 == 3 ? 1 : 0;  // some deleted
    char label[16];
    std::snprintf(label, sizeof label, "r%u", static_cast<unsigned>(i));
    char group[16];  // texts that repeat, and more of them than fit one slot each
    std::snprintf(group, sizeof group, "g%u", static_cast<unsigned>(i * 7919 % 1500));
    db.AddRecord(status, {Le32(i), Padded(label, 10),
                          i % 5 == 0 ? Bytes{0, 0x80} : Le16(static_cast<int32_t>(i % 100) - 50),
                          Padded(group, 6)});
  }
  db.AddRaw({0x1A});
  return db;
}

// Records of 4 + 2 + 3 = 9 bytes; the third's status byte is an end
// marker, and two records follow it.
DatabaseBuilder MarkedInTheMiddle() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  db.AddRecord(0, {Text("one"), Le16(1)})
      .AddRecord(0, {Text("two"), Le16(2)})
      .AddRecord(0x1A, {Text("lost"), Le16(3)})
      .AddRecord(0, {Text("four"), Le16(4)})
      .AddRecord(0, {Text("five"), Le16(5)})
      .AddRaw({0x1A});
  return db;
}

// The same with the marker first, before any record was delivered.
DatabaseBuilder MarkedFirst() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  db.AddRecord(0x1A, {Text("lost"), Le16(1)}).AddRecord(0, {Text("two"), Le16(2)}).AddRaw({0x1A});
  return db;
}

// The same with the marker in the last slot, which holds a record.
DatabaseBuilder MarkedLast() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  db.AddRecord(0, {Text("one"), Le16(1)}).AddRecord(0x1A, {Text("lost"), Le16(2)});
  return db;
}

// One record of 4 + 6 + 3 = 13 bytes with a date, no end marker: the tests
// repeat it into a data file as long as they need.
DatabaseBuilder Dated() {
  DatabaseBuilder db;
  db.Field({.name = "ID", .kind = 3, .displayLength = 9, .width = 4, .integerDigits = 9})
      .Field({.name = "DAY", .kind = 4, .displayLength = 8, .width = 6});
  db.AddRecord(0, {Le32(7), Text("031589")});
  return db;
}

// Russian names and places in code page 866, for encoding="auto".
DatabaseBuilder Russian() {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "PLACE", .kind = 1, .displayLength = 20, .width = 20});
  // "Иванов Пётр", "Москва"; "Смирнова Ольга", "Новосибирск"
  db.AddRecord(0, {Padded("\x88\xA2\xA0\xAD\xAE\xA2 \x8F\xF1\xE2\xE0", 20),
                   Padded("\x8C\xAE\xE1\xAA\xA2\xA0", 20)})
      .AddRecord(0, {Padded("\x91\xAC\xA8\xE0\xAD\xAE\xA2\xA0 \x8E\xAB\xEC\xA3\xA0", 20),
                     Padded("\x8D\xAE\xA2\xAE\xE1\xA8\xA1\xA8\xE0\xE1\xAA", 20)})
      .AddRaw({0x1A});
  return db;
}

// Fifteen dates day first (the 13th to the 27th of July 1999): read in
// that order by default, none of them a month-first date.
DatabaseBuilder DayFirst() {
  DatabaseBuilder db;
  db.Field({.name = "DUE", .kind = 4, .displayLength = 8, .width = 6});
  for (int day = 13; day <= 27; ++day) db.AddRecord(0, {Text(std::to_string(day) + "0799")});
  db.AddRaw({0x1A});
  return db;
}

const Shape kShapes[] = {
    {"KINDS", [] { return DatabaseFiles("KINDS", Kinds()); }},
    {"BLANKS", [] { return DatabaseFiles("BLANKS", Blanks()); }},
    {"CUT", [] { return DatabaseFiles("CUT", Cut()); }},
    {"MIDBAD", [] { return DatabaseFiles("MIDBAD", DamagedInTheMiddle()); }},
    {"MANY", [] { return DatabaseFiles("MANY", Many()); }},
    {"MARKED", [] { return DatabaseFiles("MARKED", MarkedInTheMiddle()); }},
    {"MARKFIRST", [] { return DatabaseFiles("MARKFIRST", MarkedFirst()); }},
    {"MARKLAST", [] { return DatabaseFiles("MARKLAST", MarkedLast()); }},
    {"DATED", [] { return DatabaseFiles("DATED", Dated()); }},
    {"RUSSIAN", [] { return DatabaseFiles("RUSSIAN", Russian()); }},
    {"DAYFIRST", [] { return DatabaseFiles("DAYFIRST", DayFirst()); }},
};

}  // namespace

const Generator de4test::kGenerator = {.program = "python_fixtures", .shapes = kShapes};
