// Databases that more than one file of de4's tests runs it on.
#ifndef DE4_TESTS_DE4_DE4_DATABASES_H
#define DE4_TESTS_DE4_DE4_DATABASES_H

#include "support/database_builder.h"

namespace de4test {

// A small database with a text field and a plain formatted text field:
// the first never gives NULL (spaces give the empty text), the second
// gives NULL when its data holds a 0 byte.
inline DatabaseBuilder NullAndEmptyDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  db.AddRecord(0, {Text("    "), {0, 0, 0}}).AddRecord(0, {Text("x"), Text("abc")}).AddRaw({0x1A});
  return db;
}

// Enough records that a run is still writing when it is stopped.
inline DatabaseBuilder BigDatabase() {
  DatabaseBuilder big;
  big.Field({.name = "TEXT", .kind = 1, .displayLength = 40, .width = 40});
  const Bytes record = big.Record(0, {Text("a text long enough to fill some bytes")});
  for (int i = 0; i < 400000; ++i) big.data.insert(big.data.end(), record.begin(), record.end());
  big.AddRaw({0x1A});
  return big;
}

// Every kind of field, names SQL must quote, a repeated name, an empty one,
// and texts that end a column, a row, a literal or the COPY data unless
// they are escaped.  Texts are code page 437: 0x84 is a, 0x94 o with umlaut.
inline DatabaseBuilder EveryKindDatabase() {
  DatabaseBuilder db;
  const uint8_t states = db.AddChoiceList({"open", "it's \"closed\""});
  db.Field({.name = "NO", .kind = 3, .displayLength = 5, .width = 2})
      .Field({.name = "na\"me 'x'", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "NOTES", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "notes", .kind = 1, .displayLength = 10, .width = 10})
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
      .Field({.name = "RAW", .kind = 3, .displayLength = 8, .width = 8})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "STATE", .kind = 8, .displayLength = 14, .width = 1, .style = states})
      .Field({.name = "FORM", .kind = 2, .displayLength = 5, .width = 5})
      .Field({.name = "", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "GONE", .kind = 6, .displayLength = 4, .width = 4});
  db.AddRecord(0, {Le16(1),
                   Text("it's \"q\""),
                   Text("back\\slash\ttab\nline\rcr"),
                   Text("\\."),
                   {0x81},
                   Le32(0x7FFFFFFF),
                   LeDouble(1875.5),
                   LeFloat(0.1f),
                   LeDouble(-1e300),
                   Text("022900"),
                   Text("235959"),
                   {2},
                   Text("ab"),
                   Text("x"),
                   Text("gone")})
      .AddRecord(1, {Le16(9), Text("deleted")})
      .AddRecord(0, {Le16(-32767),
                     Text("J\x84rgen M\x94ller"),
                     Text("\\N"),
                     Text("'); DROP TABLE t; --"),
                     {0xFF},
                     Le32(0x80000001),
                     LeDouble(1.0 / 3),
                     LeFloat(-2.5f),
                     LeDouble(0),
                     Text("123199"),
                     Text("000000"),
                     {1},
                     Text("12345"),
                     Text(""),
                     Text("")})
      .AddRecord(0, {Le16(-32768),
                     Text(""),
                     Text(""),
                     Text(""),
                     {0x80},
                     Le32(0x80000000),
                     LeDouble(-0.0),
                     LeFloat(3e38f),
                     LeDouble(5e-324),
                     Text("      "),
                     {0, 0, 0, 0, 0, 0},
                     {0},
                     {0, 0, 0, 0, 0},
                     Text("    "),
                     Text("")})
      .AddRaw({0x1A});
  return db;
}

}  // namespace de4test

#endif
