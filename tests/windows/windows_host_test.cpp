// A Windows host for the filter module: it links de4filter.dll through the
// import library of the Windows kit, as a document viewer built with mingw
// would, and reads a database through it; GetProcAddress checks what a host
// that finds the entry points by name gets.  Built with mingw-w64 and run
// under wine; no test framework, so that nothing but the module and the
// shared test host is involved.  Ends with "N passed, N failed"; exits
// nonzero on a failure.
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filter_module.h"
#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;
using de4test::Address;

namespace {

// ---------------------------------------------------------------------------
// A minimal harness: each case collects its failures; a case with none
// passes.
int passed = 0;
// Counts cases, not single checks; main turns it into the exit code.
int failed = 0;
// The messages of the running case alone: Case clears them before each body.
std::vector<std::string> failures;

// A failed check is noted and the case goes on. A body that cannot continue, say with a null
// block, has to return by itself.
void Expect(bool ok, const std::string &what) {
  if (!ok) failures.push_back(what);
}

// ExpectEq picks one of these overloads for each side, so a new type to compare needs one too. The
// quotes make empty texts and outer blanks visible in a message.
std::string Show(const std::string &s) { return "\"" + s + "\""; }
std::string Show(long long v) { return std::to_string(v); }
std::string Show(const void *p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}
// A function pointer does not convert to const void * by itself, hence the cast.
std::string Show(De4Routine r) { return Show(reinterpret_cast<const void *>(r)); }
std::string Show(const std::vector<std::string> &list) {
  std::string out = "{";
  // The text starts as "{", of length 1, so the comma is left out before the first item only: a
  // and b give {"a", "b"}.
  for (const std::string &s : list) out += (out.size() > 1 ? ", " : "") + Show(s);
  return out + "}";
}

// The actual value comes first and the wanted one second; swapped, the message would mislead.
// Callers widen many unsigned values to int64_t, so that they compare by value with plain signed
// numbers.
template <typename A, typename B>
void ExpectEq(const A &actual, const B &expected, const std::string &what) {
  if (!(actual == expected))
    failures.push_back(what + ": got " + Show(actual) + ", want " + Show(expected));
}

// "what n", built without operator+ on a temporary (GCC 12 reports a false
// overlap in it at -O3).
std::string Numbered(const char *what, long long n) {
  // A text over 63 characters would be cut, not overrun; the labels here, such as "position 22",
  // are far shorter.
  char text[64];
  std::snprintf(text, sizeof text, "%s %lld", what, n);
  return text;
}

// Runs the body at once, so bodies may capture the caller's locals by reference. An early return
// does not count as a failure unless something was noted before it.
void Case(const std::string &name, const std::function<void()> &body) {
  failures.clear();
  body();
  if (failures.empty()) {
    ++passed;
    std::printf("ok    %s\n", name.c_str());
  } else {
    ++failed;
    std::printf("FAIL  %s\n", name.c_str());
    for (const std::string &f : failures) std::printf("        %s\n", f.c_str());
  }
  // Written out after each case, so that the results so far are not lost in the buffer if a later
  // case crashes.
  std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// The exports.

void ExportCases() {
  Case("GetProcAddress finds every entry point under its plain name, at its imported address", [] {
    HMODULE module = de4test::FilterModule();
    for (const de4test::Export &entry : de4test::Exports()) {
      // The cast goes through void (*)(void), which GCC takes as a match for any function type; a
      // direct cast from FARPROC can draw a warning.
      auto found = reinterpret_cast<De4Routine>(
          reinterpret_cast<void (*)(void)>(GetProcAddress(module, entry.name)));
      // Checked apart from the comparison below, in which two null addresses would count as equal.
      Expect(entry.address != nullptr, std::string(entry.name) + ": no imported address");
      ExpectEq(found, entry.address, entry.name);
    }
  });

  Case("decorated and internal names are not exported", [] {
    HMODULE module = de4test::FilterModule();
    // The decorated forms are those of 32-bit Windows: a leading underscore, and @ with the bytes
    // of the arguments, 12 for the three of DllMain. The last two names are C runtime routines,
    // which could slip out if the module exported all its symbols.
    for (const char *name : {"_VwAllocProc", "VwAllocProc@0", "_VwGetRtns", "DllMain", "DllMain@12",
                             "_DllMain@12", "memcpy", "strlen"})
      Expect(GetProcAddress(module, name) == nullptr, std::string(name) + " is exported");
  });

  Case("names of one routine share one address, all others are apart", [] {
    // Equality is settled first, so that the search below can leave out the extra names of a
    // shared routine.
    ExpectEq(Address("VwStreamSeek"), Address("VwStreamTell"), "VwStreamSeek");
    for (const char *name : {"VwStreamClose", "VwGetSectionData", "VwSetSectionData"})
      ExpectEq(Address(name), Address("VwDoSpecial"), name);
    // One representative per routine: no two may coincide.
    std::vector<const char *> routines;
    for (const de4test::Export &entry : de4test::Exports()) {
      const char *name = entry.name;
      // VwStreamTell stays for the pair and VwDoSpecial for the group of four. Twenty names less
      // these four leave the 16 expected below.
      if (std::strcmp(name, "VwStreamSeek") != 0 && std::strcmp(name, "VwStreamClose") != 0 &&
          std::strcmp(name, "VwGetSectionData") != 0 && std::strcmp(name, "VwSetSectionData") != 0)
        routines.push_back(name);
    }
    ExpectEq(static_cast<int64_t>(routines.size()), 16, "routines");
    // Each pair is compared once, 120 pairs for 16 routines.
    for (std::size_t i = 0; i < routines.size(); ++i)
      for (std::size_t j = i + 1; j < routines.size(); ++j)
        Expect(Address(routines[i]) != Address(routines[j]),
               std::string(routines[i]) + " and " + routines[j] + " share an address");
  });

  Case("the do-nothing entry points ignore whatever a caller passes", [] {
    // Called as a host would call VwStreamSeek(stream, origin, offset, block)
    // and VwStreamClose(stream, block): cdecl lets the caller clean up.
    using Seek = int16_t(DE4_CALL *)(void *, int32_t, uint32_t, void *);
    using Close = void(DE4_CALL *)(void *, void *);
    // Passed by address as stream and block, so a write of anything but zero through either
    // pointer would show in it at the end.
    int dummy = 0;
    auto seek = reinterpret_cast<Seek>(Address("VwStreamSeek"));
    auto tell = reinterpret_cast<Seek>(Address("VwStreamTell"));
    ExpectEq(seek(&dummy, 0, 1234, &dummy), 0, "VwStreamSeek");
    ExpectEq(tell(&dummy, 2, 99, nullptr), 0, "VwStreamTell");
    reinterpret_cast<Close>(Address("VwStreamClose"))(&dummy, &dummy);
    // VwGetSectionData has the address of VwStreamClose, as the case before checks, so the same
    // type serves; here both arguments are null.
    reinterpret_cast<Close>(Address("VwGetSectionData"))(nullptr, nullptr);
    ExpectEq(dummy, 0, "arguments untouched");
  });
}

// ---------------------------------------------------------------------------
// The entry table.

void EntryTableCases() {
  // What each position must hold, by export name ("" for null).
  const char *const kPositions[DE4_ENTRY_TABLE_MAX] = {"VwStreamOpen",
                                                       "VwStreamSection",
                                                       "VwStreamRead",
                                                       "VwStreamTell",
                                                       "VwStreamSeek",
                                                       "VwGetInfo",
                                                       "VwGetData",
                                                       "VwSetData",
                                                       "VwLocalUp",
                                                       "VwLocalDown",
                                                       "VwAllocProc",
                                                       "VwFreeProc",
                                                       "VwSetUser",
                                                       "VwSetSoRtn",
                                                       "VwDoSpecial",
                                                       "",
                                                       "",
                                                       "VwStreamReadRecord",
                                                       "VwDoSpecial",
                                                       "",
                                                       "",
                                                       ""};
  struct Row {
    const char *name;
    uint16_t version;
    int written;  // positions 0 to written-1 are filled
  };
  // The versions stand on both sides of each step: 18 and 19, then 21 and 22, with 0 and 65535 as
  // the ends of the range.
  const Row rows[] = {
      {"version 0 fills positions 0 to 17", 0, 18},
      {"version 18 fills positions 0 to 17", 18, 18},
      {"version 19 fills positions 0 to 18", 19, 19},
      {"version 21 fills positions 0 to 18", 21, 19},
      {"version 22 fills positions 0 to 21", 22, 22},
      {"version 65535 fills positions 0 to 21", 65535, 22},
  };
  for (const Row &row : rows)
    Case(std::string("VwGetRtns ") + row.name + " with the exported addresses",
         [&row, &kPositions] {
           // One extra position past the largest table: never written.
           De4Routine table[DE4_ENTRY_TABLE_MAX + 1];
           // Neither null nor a routine of the module, so a position set to null can be told from
           // one never touched. Positions 15 and 16 need this: they must become null even for
           // version 0.
           auto sentinel = reinterpret_cast<De4Routine>(static_cast<intptr_t>(0x5A5A5A5A));
           for (De4Routine &r : table) r = sentinel;
           // Looked up by name but called with the type the header declares, so the calling
           // convention is the right one.
           auto getRtns = reinterpret_cast<decltype(&VwGetRtns)>(Address("VwGetRtns"));
           // The routine hands back the very table it was given.
           ExpectEq(reinterpret_cast<const void *>(getRtns(table, row.version)),
                    reinterpret_cast<const void *>(table), "result");
           // The bound is inclusive, to take in the extra position. For version 19, positions 0 to
           // 18 must match the list above, and all later ones must still hold the sentinel.
           for (int i = 0; i <= DE4_ENTRY_TABLE_MAX; ++i) {
             De4Routine want = sentinel;
             if (i < row.written)
               want = kPositions[i][0] == '\0' ? nullptr : Address(kPositions[i]);
             ExpectEq(table[i], want, Numbered("position", i));
           }
         });
}

// ---------------------------------------------------------------------------
// Information items.

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each call gets a buffer of 16 bytes filled with 0xEE, more than any item needs, so that a write
// past the item's own length shows as a changed byte.
void InfoCases() {
  struct Row {
    uint16_t item;
    Bytes written;  // exactly these bytes, nothing after them
  };
  // Items 8 and 9 are left out: their texts change with the build, so only their form can be
  // checked, in cases of their own.
  const Row rows[] = {
      {1, Le16(8)},  {2, Le16(3188)}, {3, Le16(0)},  {4, Le16(400)}, {5, Le16(440)},
      {6, Le16(1)},  {7, Le16(1205)}, {10, Le16(0)}, {11, Le16(0)},  {12, Le32(0x12345678u)},
      {13, Le32(0)},
  };
  // Looks the routine up at each call and gives back its result: 1 for an item it knows, 0 for one
  // it does not.
  auto getInfo = [](void *out, uint16_t item) {
    return reinterpret_cast<decltype(&VwGetInfo)>(Address("VwGetInfo"))(out, item);
  };
  for (const Row &row : rows)
    Case("VwGetInfo item " + std::to_string(row.item) + " writes " +
             std::to_string(row.written.size()) + " bytes " + Hex(row.written),
         [&] {
           Bytes out(16, 0xEE);
           ExpectEq(getInfo(out.data(), row.item), 1, "result");
           // The rest of the wanted buffer is the filler: a two-byte item must leave 14 bytes of
           // 0xEE, a four-byte item 12.
           Bytes want = row.written;
           want.resize(16, 0xEE);
           ExpectEq(Hex(out), Hex(want), "buffer");
         });

  Case("VwGetInfo item 8 writes the build date in 12 bytes", [&] {
    Bytes out(16, 0xEE);
    ExpectEq(getInfo(out.data(), 8), 1, "result");
    // The text is 11 characters, month, day and year with blanks between; the terminator makes the
    // twelfth byte.
    std::string date(out.begin(), out.begin() + 11);
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool month = false;
    for (const char *m : kMonths) month = month || date.compare(0, 3, m) == 0;
    Expect(month, "month of " + Show(date));
    // A day below ten has a blank in place of its first digit, as the compiler's __DATE__ writes
    // it, so position 4 may be either.
    Expect(date[3] == ' ' && (date[4] == ' ' || IsDigit(date[4])) && IsDigit(date[5]) &&
               date[6] == ' ' && IsDigit(date[7]) && IsDigit(date[8]) && IsDigit(date[9]) &&
               IsDigit(date[10]),
           "form of " + Show(date));
    ExpectEq(out[11], 0, "terminator");
    ExpectEq(out[12], 0xEE, "byte after the terminator");
  });

  Case("VwGetInfo item 9 writes the build time in exactly 9 bytes", [&] {
    Bytes out(16, 0xEE);
    ExpectEq(getInfo(out.data(), 9), 1, "result");
    // Eight characters in the form hh:mm:ss, with the terminator as the ninth byte.
    std::string time(out.begin(), out.begin() + 8);
    Expect(IsDigit(time[0]) && IsDigit(time[1]) && time[2] == ':' && IsDigit(time[3]) &&
               IsDigit(time[4]) && time[5] == ':' && IsDigit(time[6]) && IsDigit(time[7]),
           "form of " + Show(time));
    ExpectEq(out[8], 0, "terminator");
    // Bytes 9 to 15 must all still be filler, which is what makes the 9 exact.
    for (std::size_t i = 9; i < out.size(); ++i)
      ExpectEq(out[i], 0xEE, "byte " + std::to_string(i));
  });

  Case("VwGetInfo items 0, 14 and 65535 return 0 and write nothing", [&] {
    // 0 and 14 lie just outside the known items 1 to 13, and 65535 is the largest number the
    // parameter can carry.
    for (uint16_t item : {uint16_t{0}, uint16_t{14}, uint16_t{65535}}) {
      Bytes out(16, 0xEE);
      ExpectEq(getInfo(out.data(), item), 0, "item " + std::to_string(item));
      ExpectEq(Hex(out), Hex(Bytes(16, 0xEE)), "buffer of item " + std::to_string(item));
    }
  });
}

// ---------------------------------------------------------------------------
// A whole document.

// A field of each value layout: text, integer, eight and four stored bytes,
// date and choice.  Records of 34 bytes: 31 of fields, 3 of status and flags.
DatabaseBuilder StockDatabase() {
  DatabaseBuilder db;
  // Needed before the fields, because the list's number is the style of COLOUR.
  uint8_t colours = db.AddChoiceList({"red", "green", "blue"});
  db.Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "AGE", .kind = 3, .displayLength = 3, .width = 2})
      .Field({.name = "PRICE",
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
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 5, .width = 1, .style = colours});
  // The records start at offsets 0, 34 and 68. Ann's name has outer blanks to be trimmed. The
  // second record, of status 1, is deleted and must be passed over, while Bob's status 2 is still
  // delivered. Bob has the values that read as null: -32768, the incomplete date 12 and choice 0.
  db.AddRecord(0, {Text("  Ann "),
                   Le16(42),
                   {1, 2, 3, 4, 5, 6, 7, 8},
                   {0x0A, 0x0B, 0x0C, 0x0D},
                   Text("010290"),
                   {2}})
      .AddRecord(1, {Text("gone")})
      .AddRecord(2, {Text("Bob"),
                     Le16(-32768),
                     {0xF0, 0xE1, 0xD2, 0xC3, 0xB4, 0xA5, 0x96, 0x87},
                     {0xFF, 0, 0, 0x80},
                     Text("12"),
                     {0}})
      .AddRaw({0x1A});
  return db;
}

// What the first record must give, as FieldValue::ToString writes it: the eight and four bytes
// appear in stored order, 010290 gains its slashes, and choice 2 is the second of the list,
// counted from 1.
const std::vector<std::string> kAnnValues = {"'Ann'",       "i:42",       "b8:0102030405060708",
                                             "b4:0a0b0c0d", "'01/02/90'", "'green'"};
// The third record. The nulls stand in their places, so a record still has six values.
const std::vector<std::string> kBobValues = {"'Bob'",       "null", "b8:f0e1d2c3b4a59687",
                                             "b4:ff000080", "null", "null"};

// Turns a record into texts, so that one comparison covers all its fields and a failure prints the
// whole record.
std::vector<std::string> ValuesOf(const std::vector<FieldValue> &record) {
  std::vector<std::string> out;
  for (const FieldValue &v : record) out.push_back(v.ToString());
  return out;
}

void DocumentCases() {
  Case("a database is read end to end through the module", [] {
    // Each case has a host of its own, so the counts of open files and the recorded events start
    // from nothing.
    TestHost host;
    // The files have to be in the host before the session on them is made.
    StockDatabase().Install(host, "STOCK.DBS");
    Session s(host, "STOCK.DBS");
    Expect(s.block != nullptr && s.stream != nullptr, "no block or stream");
    // The missing pointer is already noted above; the calls below could not work without it.
    if (s.block == nullptr || s.stream == nullptr) return;
    // The order matters: Open identifies the document, Section delivers the field definitions, and
    // Read the records.
    ExpectEq(s.Open(), 0, "VwStreamOpen");
    ExpectEq(static_cast<int64_t>(s.info.typeCode), 122, "typeCode");
    ExpectEq(static_cast<int64_t>(s.info.infoWord), 0x10100, "infoWord");
    ExpectEq(std::string(s.info.formatName), std::string("DataEase 4.x"), "formatName");
    ExpectEq(s.Section(), 0, "VwStreamSection");

    struct Definition {
      const char *name;
      uint32_t displayWidth, valueType, numberStyle, numberClass, precision, category;
    };
    // What the six fields must become. displayWidth is the displayLength given to the builder.
    // Text, date and choice all arrive as text, with that same number as precision.
    const Definition want[] = {
        {"NAME", 10, DE4_VALUE_TEXT, 0, 0, 10, 1},   {"AGE", 3, DE4_VALUE_INT32, 0, 8, 0, 2},
        {"PRICE", 10, DE4_VALUE_BYTES8, 4, 8, 2, 2}, {"RATE", 6, DE4_VALUE_BYTES4, 4, 8, 2, 1},
        {"BORN", 8, DE4_VALUE_TEXT, 0, 0, 8, 1},     {"COLOUR", 5, DE4_VALUE_TEXT, 0, 0, 5, 1},
    };
    const auto &got = s.recorder.definitions;
    ExpectEq(static_cast<int64_t>(got.size()), 6, "field definitions");
    // Bounded by both lengths: a wrong count is noted above, and the loop still reads past neither
    // list.
    for (std::size_t i = 0; i < got.size() && i < 6; ++i) {
      const FieldDefinition &d = got[i];
      const Definition &w = want[i];
      std::string at = std::string("field ") + w.name + " ";
      ExpectEq(static_cast<int64_t>(d.size), 68, at + "size");
      ExpectEq(std::string(d.name), std::string(w.name), at + "name");
      // The name is zero-filled to its 40 bytes.
      for (std::size_t b = std::strlen(w.name); b < sizeof d.name; ++b)
        ExpectEq(static_cast<int64_t>(d.name[b]), 0, at + "name byte " + std::to_string(b));
      ExpectEq(static_cast<int64_t>(d.displayWidth), w.displayWidth, at + "displayWidth");
      ExpectEq(static_cast<int64_t>(d.valueType), w.valueType, at + "valueType");
      ExpectEq(static_cast<int64_t>(d.numberStyle), w.numberStyle, at + "numberStyle");
      ExpectEq(static_cast<int64_t>(d.numberClass), w.numberClass, at + "numberClass");
      ExpectEq(static_cast<int64_t>(d.precision), w.precision, at + "precision");
      ExpectEq(static_cast<int64_t>(d.category), w.category, at + "category");
    }

    ExpectEq(s.Read(), 0, "VwStreamRead");
    // Three records are stored, and the deleted one is not handed over.
    ExpectEq(static_cast<int64_t>(s.recorder.records.size()), 2, "records");
    // Guards the two subscripts; a wrong count has been noted already.
    if (s.recorder.records.size() == 2) {
      ExpectEq(ValuesOf(s.recorder.records[0]), kAnnValues, "record 1");
      ExpectEq(ValuesOf(s.recorder.records[1]), kBobValues, "record 2");
    }
    // Keeps just the events that begin with "5(", since the values of each record are recorded
    // among them.
    std::vector<std::string> breaks;
    for (const std::string &e : s.recorder.events)
      if (e.rfind("5(", 0) == 0) breaks.push_back(e);
    // Each break carries the offset at which its read began: the second
    // read began at the deleted record and went on to Bob's.
    ExpectEq(breaks, std::vector<std::string>{"5(5,0)", "5(5,34)", "5(2,0)"}, "breaks");
    ExpectEq(s.recorder.events.front(), std::string("18(2,0,0)"), "first event");
    // Counted while the session still exists, so the filter must have closed its data files by the
    // end of reading and not only when the session goes.
    ExpectEq(host.OpenByFilter(), 0, "data files left open");
    ExpectEq(host.ForeignCloses(), 0, "closes of the host's own file");
    ExpectEq(s.recorder.wrongUserWords, 0, "calls with other user words");
  });

  Case("a saved position reads its record again and reading resumes there", [] {
    TestHost host;
    StockDatabase().Install(host, "STOCK.DBS");
    Session s(host, "STOCK.DBS");
    if (s.block == nullptr || s.stream == nullptr) {
      Expect(false, "no block or stream");
      return;
    }
    ExpectEq(s.Open(), 0, "VwStreamOpen");
    s.Section();
    // Drops the events of Open and Section, so that what follows comes from ReadRecord alone.
    s.recorder.Clear();

    // 68 is twice the record length of 34, the start of the third record, which is reached here
    // without reading the two before it.
    s.ReadRecord(68);
    ExpectEq(s.recorder.events.back(), std::string("5(5,68)"), "break of the record read");
    if (!s.recorder.records.empty())
      ExpectEq(ValuesOf(s.recorder.records.back()), kBobValues, "record at 68");

    // The position of a host that has had one record, Ann's, and is to go on at Bob's.
    const PositionData saved = {68, 1};
    // Starts as zeros, so 68 and 1 can only have come from VwGetData.
    PositionData back{};
    VwSetData(&saved, s.block);
    VwGetData(&back, s.block);
    ExpectEq(back.recordOffset, 68, "recordOffset");
    ExpectEq(static_cast<int64_t>(back.recordsDelivered), 1, "recordsDelivered");

    // Cleared again, so that Bob's values from ReadRecord are not taken for those of the resumed
    // reading.
    s.recorder.Clear();
    s.Read();
    // Bob's six values come once more, although ReadRecord has delivered them: the restored offset
    // decides where reading goes on. Then follow the break with offset 68 and the one that ends
    // the data.
    ExpectEq(s.recorder.ReadEvents(),
             std::vector<std::string>{"9 'Bob'", "9 null", "9 b8:f0e1d2c3b4a59687", "9 b4:ff000080",
                                      "9 null", "9 null", "5(5,68)", "5(2,0)"},
             "events after the restored position");
    ExpectEq(host.OpenByFilter(), 0, "data files left open");
  });

  Case("documents that cannot be opened give their codes through the module", [] {
    struct Row {
      const char *name;
      bool withData;
      Bytes definition;
      int16_t result;
    };
    // One fault to a row: the empty definition has its data file beside it, and the sound
    // definition has none, so each code can be traced to its cause.
    const Row rows[] = {
        {"an empty definition file", true, Bytes{}, DE4_OPEN_NOT_READABLE},
        {"no data file", false, StockDatabase().Definition(), DE4_OPEN_NO_DATA_FILE},
    };
    for (const Row &row : rows) {
      TestHost host;
      host.AddFile("STOCK.DBS", row.definition);
      // The data file shares the name STOCK with the definition; leaving it out is all that makes
      // the second row.
      if (row.withData) host.AddFile("STOCK.dbm", StockDatabase().data);
      Session s(host, "STOCK.DBS");
      if (s.block == nullptr || s.stream == nullptr) {
        Expect(false, "no block or stream");
        return;
      }
      ExpectEq(s.Open(), row.result, row.name);
      // A failed open must leave no file behind either.
      ExpectEq(host.OpenByFilter(), 0, std::string(row.name) + ": files left open");
    }
  });
}

}  // namespace

int main() {
  // The loader has mapped the module before main, or the program would not
  // have started.
  Case("the module is loaded with the program",
       [] { Expect(de4test::FilterModule() != nullptr, "GetModuleHandle gave null"); });

  // These come before the document cases, so that a wrong export or table is reported ahead of the
  // failures it would cause there.
  ExportCases();
  EntryTableCases();
  InfoCases();
  DocumentCases();

  std::printf("%d passed, %d failed\n", passed, failed);
  // The script that runs this needs the exit code alone: 1 as soon as one case has failed.
  return failed == 0 ? 0 : 1;
}
