/*
 * Builds the field layout of the benchmark database and makes up its records one at a time, so a
 * caller can stream a data file of any length. BenchDefinition gives the layout; a RecordGenerator
 * keeps a reference to it, and Next turns random draws into one stored value for each field, which
 * the layout's Record joins behind the status byte. The two halves agree only by field order and
 * by the shared widths and colour list, so a change to one needs the same change in the other.
 * Every draw steps a single state: adding, dropping or moving one changes all the records that
 * follow.
 */
#include "bench_database.h"

#include <array>
#include <string>
#include <string_view>

using de4test::Bytes;
using de4test::DatabaseBuilder;

namespace de4bench {

namespace {

// Code page 437 letters are written as escapes; a "" after an escape keeps
// the next letter out of it.
constexpr std::array<std::string_view, 24> kFirstNames = {"Ann",
                                                          "Bob",
                                                          "Carla",
                                                          "David",
                                                          "Eva",
                                                          "Frank",
                                                          "Grete",
                                                          "Hans",
                                                          "Ines",
                                                          "J\x81rgen",
                                                          "Kai",
                                                          "Lea",
                                                          "Mats",
                                                          "Nina",
                                                          "Olaf",
                                                          "Pat",
                                                          "Ren\x82"
                                                          "e",
                                                          "Sven",
                                                          "Tom\xA0s",
                                                          "Zo\x89",
                                                          "Fran\x87oise",
                                                          "Bj\x94rn",
                                                          "Mar\xA1"
                                                          "a",
                                                          "\x80"
                                                          "elik"};
// The array size has to match the number of entries. With too few entries the rest would be empty
// views, and Below could pick them.
constexpr std::array<std::string_view, 20> kLastNames = {"Smith",
                                                         "M\x81ller",
                                                         "O'Brien",
                                                         "Dubois",
                                                         "Garc\xA1"
                                                         "a",
                                                         "Nu\xA4"
                                                         "ez",
                                                         "Stra\xE1"
                                                         "er",
                                                         "Berg",
                                                         "Lindqvist",
                                                         "\x8E"
                                                         "berg",
                                                         "Schr\x94"
                                                         "der",
                                                         "Novak",
                                                         "Rossi",
                                                         "Kowalski",
                                                         "Jensen",
                                                         "van Dijk",
                                                         "L\x94"
                                                         "we",
                                                         "Petit",
                                                         "Fischer",
                                                         "Martin"};
constexpr std::array<std::string_view, 6> kNicknames = {"Bud",   "Doc",     "Ace",
                                                        "Sunny", "the Kid", "Boss"};
// Commas, double quotes and an apostrophe are part of some names, so output that delimits or
// quotes its texts has something to get right. The longest entry has 15 bytes and fits the 20-byte
// field.
constexpr std::array<std::string_view, 20> kCities = {"Oslo",
                                                      "Z\x81rich",
                                                      "K\x94ln",
                                                      "Malm\x94",
                                                      "Portland, OR",
                                                      "Paris",
                                                      "M\x81nchen",
                                                      "G\x94teborg",
                                                      "Bras\xA1lia",
                                                      "Den Haag",
                                                      "\"Little\" Rock",
                                                      "St. John's",
                                                      "Reykjav\xA1k",
                                                      "Lyon",
                                                      "Krak\xA2w",
                                                      "Springfield, IL",
                                                      "Aarhus",
                                                      "Gen\x8A"
                                                      "ve",
                                                      "Sevilla",
                                                      "Troms\x94"};
// The order matters: a record stores an entry's position counted from 1, so red is 1 and magenta
// is 5. The longest entry, seven letters, sets COLOUR's display length.
constexpr std::array<std::string_view, 5> kColours = {"red", "green", "blue", "cyan", "magenta"};

template <typename List>
constexpr uint32_t SizeOf(const List &list) {
  return static_cast<uint32_t>(list.size());
}

// BenchDefinition declares the fields with these widths and Next pads its values to them, so both
// change together.
constexpr int kNameWidth = 30;
constexpr int kCityWidth = 20;
constexpr int kCodeWidth = 9;

void Put(Bytes &out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// A stored text: the characters, then spaces to the field's width, or now
// and then a 0 byte, which ends a text early just as well.
Bytes Stored(const Bytes &text, int width, bool zeroPadded) {
  Bytes out = text;
  // Pads a short text and cuts a long one. A text that fills the width gets no padding, so nothing
  // marks its end but the width.
  out.resize(static_cast<std::size_t>(width), zeroPadded ? 0 : ' ');
  return out;
}

// Fills from the last place backwards, which gives leading zeros: Digits(7, 2) is "07". Higher
// digits that do not fit are dropped, so Digits(123, 2) would be "23".
Bytes Digits(uint32_t value, int count) {
  Bytes out(static_cast<std::size_t>(count));
  for (int i = count - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  }
  return out;
}

// The six characters of a date or time without separators: 3, 9 and 85 become "030985". Each part
// must be below 100.
Bytes Pairs(uint32_t a, uint32_t b, uint32_t c) {
  Bytes out = Digits(a, 2);
  Bytes more = Digits(b, 2);
  out.insert(out.end(), more.begin(), more.end());
  more = Digits(c, 2);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace

DatabaseBuilder BenchDefinition() {
  DatabaseBuilder db;
  std::vector<std::string> colours(kColours.begin(), kColours.end());
  // Added before the fields because COLOUR's style is the number of its choice list.
  const uint8_t colourList = db.AddChoiceList(colours);
  // The order of these calls is the order in which Next must list its values. Display lengths
  // leave room for what is added on output: a sign for the integers (5 + 1 and 10 + 1), two
  // separators for date and time (6 + 2), two dashes for CODE (9 + 2).
  db.Field({.name = "NAME", .kind = 1, .displayLength = kNameWidth, .width = kNameWidth})
      .Field({.name = "CITY", .kind = 1, .displayLength = kCityWidth, .width = kCityWidth})
      .Field({.name = "COUNT",
              .kind = 3,
              .displayLength = 6,
              .width = 2,
              .subtype = 0,
              .integerDigits = 5})
      .Field({.name = "ID",
              .kind = 3,
              .displayLength = 11,
              .width = 4,
              .subtype = 0,
              .integerDigits = 10})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 7, .width = 1, .style = colourList})
      .Field({.name = "CODE", .kind = 2, .displayLength = 11, .width = kCodeWidth, .style = 3});
  return db;
}

// Only a reference to the definition is kept, so it must outlive the generator; a temporary will
// not do.
RecordGenerator::RecordGenerator(const DatabaseBuilder &definition, uint64_t seed)
    : definition_(definition), state_(seed) {}

// splitmix64: the same numbers on every platform and library, which a
// standard distribution does not promise.
uint64_t RecordGenerator::Random() {
  // The state itself only steps by an odd constant, wrapping at 64 bits, and so visits every value
  // before it repeats. The mixing below works on a copy.
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Scales the upper 32 bits of a draw to 0 up to bound - 1 without a division: an upper half of
// 0x80000000 with bound 100 gives 50. The product of two 32-bit numbers cannot overflow 64 bits.
uint32_t RecordGenerator::Below(uint32_t bound) {
  return static_cast<uint32_t>((Random() >> 32) * bound >> 32);
}

Bytes RecordGenerator::Next() {
  ++index_;
  // Kept in a member because LastDeleted() reports it after the call; it also becomes bit 0 of the
  // status, the bit by which a scan skips a record.
  lastDeleted_ = OneIn(20);
  // Live records are mostly status 0, now and then 2; deleted ones 1 or 3.
  const uint8_t status = static_cast<uint8_t>((lastDeleted_ ? 1 : 0) + (OneIn(50) ? 2 : 0));

  // NAME
  Bytes name;
  // Out of 100: 0-2 empty, 3-7 with a nickname, 8-13 last name first, 14-23 after two spaces, the
  // rest plain.
  const uint32_t nameShape = Below(100);
  // Both names are drawn even when the shape leaves them out, so an empty name still uses up these
  // two draws.
  auto first = kFirstNames[Below(SizeOf(kFirstNames))];
  auto last = kLastNames[Below(SizeOf(kLastNames))];
  if (nameShape < 3) {
    // empty: all spaces, or a 0 byte first
  } else if (nameShape < 8) {
    Put(name, first);
    Put(name, " \"");
    Put(name, kNicknames[Below(SizeOf(kNicknames))]);
    Put(name, "\" ");
    Put(name, last);
  } else if (nameShape < 14) {
    Put(name, last);
    Put(name, ", ");
    Put(name, first);
  } else {
    if (nameShape < 24) Put(name, "  ");
    Put(name, first);
    Put(name, " ");
    Put(name, last);
  }
  // With the present lists the longest name has 29 bytes (9 + 2 + 7 + 2 + 9, nickname and quotes
  // included), so this cuts only if longer entries are added.
  if (name.size() > kNameWidth) name.resize(kNameWidth);
  // Shape 0 always gets 0 bytes, which makes the first byte 0, and skips the padding draw; the
  // other empty names are mostly spaces.
  Bytes nameField = Stored(name, kNameWidth, nameShape == 0 || OneIn(10));

  // CITY
  Bytes city;
  // One city in 25 stays empty, and then no entry is drawn.
  if (!OneIn(25)) Put(city, kCities[Below(SizeOf(kCities))]);
  Bytes cityField = Stored(city, kCityWidth, OneIn(10));

  // COUNT and ID, each with its no-value marker now and then.
  const int32_t count = OneIn(20) ? -32768 : static_cast<int32_t>(Below(65535)) - 32767;
  // The COUNT just drawn runs from -32767 to 32767, since Below(65535) ends at 65534; -32768
  // therefore comes only from the one-in-twenty case. ID takes all 32 bits of its draw, so half of
  // the values are negative when read as signed.
  uint32_t id = static_cast<uint32_t>(Random());
  if (OneIn(33) || id == 0x80000000u) id = 0x80000000u;

  // BORN and AT: six characters, or a 0 byte first for no value.
  Bytes born(6, 0);
  // Days stop at 28, so each is valid in every month and no leap year rule is needed.
  if (!OneIn(25)) born = Pairs(1 + Below(12), 1 + Below(28), Below(100));
  Bytes at(6, 0);
  if (!OneIn(25)) at = Pairs(Below(24), Below(60), Below(60));

  // COLOUR: 0 is no choice.
  const uint8_t colour = OneIn(20) ? 0 : static_cast<uint8_t>(1 + Below(SizeOf(kColours)));

  // CODE: nine digits, some cut short (the layout fills the rest), some
  // with no data at all.
  const uint32_t codeShape = Below(100);
  // Shapes 0 and 1 become nine 0 bytes, 2 to 6 keep only the first 3 to 8 digits, and the others
  // keep all nine. A shortened code is the one value passed on with less than its field's width.
  Bytes code = Digits(Below(1000000000u), kCodeWidth);
  if (codeShape < 2)
    code.assign(kCodeWidth, 0);
  else if (codeShape < 7)
    code.resize(3 + Below(6), 0);

  // Values go in the order of the Field calls in BenchDefinition.
  return definition_.Record(
      status,
      {nameField, cityField, de4test::Le16(count), de4test::Le32(id), born, at, {colour}, code});
}

}  // namespace de4bench
