// The databases that the scan benchmarks (bench/) walk, at any number of
// records.  The trace tests read small ones of them, so that the
// benchmark's own paths are among those whose host-visible calls stay
// fixed; they live here, with the tests, which the benchmarks build on.
#ifndef DE4_TESTS_SUPPORT_SCAN_DATABASES_H
#define DE4_TESTS_SUPPORT_SCAN_DATABASES_H

#include <string>

#include "support/database_builder.h"

namespace de4test {

// Eight mixed fields: two texts, integers of 2 and 4 bytes with their
// no-value markers, a date, a time, a choice of five and a text with
// dashes.  One record in twenty is deleted; the data ends with 0x1A.
inline DatabaseBuilder MixedDatabase(int records) {
  DatabaseBuilder b;
  uint8_t colours = b.AddChoiceList({"red", "green", "blue", "cyan", "magenta"});
  b.Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "CITY", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "COUNT", .kind = 3, .displayLength = 6, .width = 2})
      .Field({.name = "ID", .kind = 3, .displayLength = 11, .width = 4})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 7, .width = 1, .style = colours})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3});
  b.data.reserve(static_cast<std::size_t>(b.RecordLength()) * static_cast<std::size_t>(records) +
                 1);
  for (int i = 0; i < records; ++i) {
    std::string n = std::to_string(i);
    auto u = static_cast<uint32_t>(i);
    Bytes count = i % 10 == 3 ? Le16(-32768) : Le16(i % 30000);
    Bytes id = i % 13 == 5 ? Le32(0x80000000u) : Le32(u * 7);
    std::string day = std::to_string(10 + i % 18);
    b.AddRecord(i % 20 == 19 ? 1 : 0, {Text("  Person " + n + "  "),
                                       Text("City " + n.substr(0, 3)),
                                       count,
                                       id,
                                       Text("9907" + day),
                                       Text("12" + day + "30"),
                                       {static_cast<uint8_t>(i % 11 == 0 ? 0 : 1 + i % 5)},
                                       Text("12345" + n.substr(0, 4))});
  }
  b.AddRaw({0x1A});
  return b;
}

// Ten fields of every kind that decodes a value, masks and eight stored
// bytes included.  One record in sixteen is deleted.
inline DatabaseBuilder WideDatabase(int records) {
  DatabaseBuilder b;
  uint8_t phone = b.AddMask("(000) 000-0000");
  uint8_t colours = b.AddChoiceList({"red", "green", "blue", "cyan", "magenta"});
  b.Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
      .Field({.name = "ID", .kind = 3, .displayLength = 11, .width = 4})
      .Field({.name = "COUNT", .kind = 3, .displayLength = 6, .width = 2})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 7, .width = 1, .style = colours})
      .Field({.name = "CITY", .kind = 1, .displayLength = 12, .width = 12})
      .Field({.name = "PHONE",
              .kind = 2,
              .displayLength = 14,
              .width = 10,
              .subtype = phone,
              .style = 127});
  for (int i = 0; i < records; ++i) {
    std::string n = std::to_string(i);
    auto u = static_cast<uint32_t>(i);
    b.AddRecord(i % 16 == 15 ? 1 : 0, {Text("  Person " + n + "  "),
                                       Text("12345" + n),
                                       Le32(u),
                                       Le16(i % 30000),
                                       Le32(u * 7),
                                       Text("0102" + n.substr(0, 2)),
                                       Text("1230" + n.substr(n.size() - 1) + "0"),
                                       {static_cast<uint8_t>(1 + i % 5)},
                                       Text("City " + n),
                                       Text("5551234" + n)});
  }
  b.AddRaw({0x1A});
  return b;
}

}  // namespace de4test

#endif
