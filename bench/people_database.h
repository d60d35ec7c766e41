// The scan benchmarks' fourth mix: a register of people in 81-byte
// records, one in twenty deleted.
//
//   NAME     text, 20 bytes: a first and a last name
//   ADDRESS  text, 30 bytes: a number, a street and a town
//            Both texts are mostly full; 1% are blank, 10% are padded
//            with 0 bytes rather than spaces, 7% start with spaces.
//   ID       4-byte integer, 3-4% without a value
//   VISITS   2-byte integer, likewise
//   BORN     date, 3-4% without a value, 1% blank
//   SEEN     time, likewise
//   STATUS   a choice of five, 3% without a value
//   CODE     formatted text, style 3, 9 data characters
//
// The content comes from a fixed seed: the same record count always gives
// the same bytes.
#ifndef DE4_BENCH_PEOPLE_DATABASE_H
#define DE4_BENCH_PEOPLE_DATABASE_H

#include <string>
#include <string_view>
#include <vector>

#include "bench/varied_database.h"
#include "support/database_builder.h"

namespace de4bench {

namespace people {

using de4test::Bytes;
using varied::Random;

constexpr std::string_view kFirst[] = {
    "Anna",  "Bernd", "Clara", "Dieter", "Elke", "Felix", "Greta", "Henrik", "Ida",   "Jonas",
    "Karin", "Lukas", "Marta", "Niels",  "Olga", "Peter", "Ruth",  "Stefan", "Tanja", "Ulrich"};
constexpr std::string_view kLast[] = {"Andersen", "Bauer",    "Christensen", "Dahl",
                                      "Eriksson", "Fischer",  "Gustafsson",  "Hansen",
                                      "Iversen",  "Jakobsen", "Keller",      "Lindberg",
                                      "Meyer",    "Nielsen",  "Olsen",       "Pedersen"};
constexpr std::string_view kStreets[] = {"Hauptstrasse", "Kirkegade", "Storgatan", "Mill Lane",
                                         "Bahnhofweg",   "Havnevej",  "Ringvegen", "Oak Road"};
constexpr std::string_view kTowns[] = {"Aarhus", "Bergen", "Kiel",  "Lund",
                                       "Oslo",   "Turku",  "Malmo", "Bremen"};

template <typename List>
std::string_view Pick(Random &random, const List &list) {
  return list[random.Below(static_cast<uint32_t>(std::size(list)))];
}

// A stored text of `width` bytes: 1% blank, 7% after two spaces, 10%
// padded with 0 bytes; the words are cut where the field ends.
inline Bytes StoredText(Random &random, std::string text, std::size_t width) {
  uint32_t shape = random.Below(100);
  if (shape == 0) return Bytes(width, ' ');
  if (shape < 8) text = "  " + text;
  Bytes out(text.begin(), text.end());
  out.resize(width, random.Below(10) == 0 ? 0 : ' ');
  return out;
}

// Six characters of a date or time: 3-4% without a value (0 bytes), 1%
// blank, the rest two digits each of three bounded parts.
inline Bytes DateOrTime(Random &random, uint32_t first, uint32_t second, uint32_t third) {
  uint32_t shape = random.Below(200);
  if (shape < 7) return Bytes(6, 0);
  if (shape < 9) return Bytes(6, ' ');
  Bytes out;
  for (uint32_t bound : {first, second, third}) {
    uint32_t v = random.Below(bound);
    out.push_back(static_cast<uint8_t>('0' + v / 10));
    out.push_back(static_cast<uint8_t>('0' + v % 10));
  }
  return out;
}

}  // namespace people

inline de4test::DatabaseBuilder PeopleDatabase(int records) {
  using namespace people;
  de4test::DatabaseBuilder b;
  const uint8_t statuses = b.AddChoiceList({"new", "active", "paused", "moved", "closed"});
  b.Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "ADDRESS", .kind = 1, .displayLength = 30, .width = 30})
      .Field({.name = "ID", .kind = 3, .displayLength = 11, .width = 4, .integerDigits = 10})
      .Field({.name = "VISITS", .kind = 3, .displayLength = 6, .width = 2, .integerDigits = 5})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "SEEN", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "STATUS", .kind = 8, .displayLength = 6, .width = 1, .style = statuses})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = 9, .style = 3});
  Random random(uint64_t{0x5ca9'0004'2027'0103});
  b.data.reserve(static_cast<std::size_t>(b.RecordLength()) * static_cast<std::size_t>(records) +
                 1);
  std::vector<Bytes> values(8);
  for (int i = 0; i < records; ++i) {
    std::string name = std::string(Pick(random, kFirst)) + " " + std::string(Pick(random, kLast));
    std::string address = std::to_string(1 + random.Below(200)) + " " +
                          std::string(Pick(random, kStreets)) + ", " +
                          std::string(Pick(random, kTowns));
    values[0] = StoredText(random, name, 20);
    values[1] = StoredText(random, address, 30);
    // About 3.5% of the integers carry their width's no-value marker.
    values[2] = de4test::Le32(random.Below(200) < 7 ? 0x80000000u : random.Below(1000000));
    values[3] = de4test::Le16(random.Below(200) < 7 ? -32768
                                                    : static_cast<int32_t>(random.Below(500)));
    values[4] = people::DateOrTime(random, 13, 29, 100);
    values[5] = people::DateOrTime(random, 24, 60, 60);
    values[6] = {static_cast<uint8_t>(random.Below(100) < 3 ? 0 : 1 + random.Below(5))};
    values[7].clear();
    varied::Digits(random, values[7], 9);
    b.AddRecord(i % 20 == 19 ? 1 : 0, values);
  }
  b.AddRaw({0x1A});
  return b;
}

}  // namespace de4bench

#endif
