// de4 on documents that cannot be opened or read to their end: the
// message and the exit code, where a read stopped, an end marker that
// records follow, and --skip-damaged.
#include <gtest/gtest.h>

#ifndef DE4_CLI
// Built without the command-line program (DE4_BUILD_CLI off).
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <filesystem>
#include <string>
#include <vector>

#include "de4/cli_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/files.h"

using namespace de4test;
namespace fs = std::filesystem;

// Each row of the table sets up one way to fail and checks the exit code together with the
// message. Among these rows 1 goes with a file or filter that cannot be opened, 2 with arguments
// that cannot be used, and 3 to 5 with a document the filter turns down. The filter's own result
// is not simply negated: -3 gives 3 and -5 gives 5, but -2 gives 4.
TEST_F(CliTest, DocumentsThatCannotBeOpenedGiveAClearMessageAndExitCode) {
  const fs::path sample = fs::path(DE4_SOURCE_ROOT) / "samples";
  // Only the definition is copied, without its .dbm, so the definition itself is good and the
  // missing data file is what fails.
  fs::copy_file(sample / "CUSTOMER.DBS", dir_ / "NODATA.DBS");
  WriteFile(dir_ / "EMPTY.DBS", Bytes{});
  // The empty data file has to exist beside the empty definition. Without it the run could end as
  // the missing data file case does, with exit code 5 instead of 3.
  WriteFile(dir_ / "EMPTY.dbm", Bytes{});
  Bytes definition = ReadBytes(sample / "CUSTOMER.DBS");
  definition.resize(60);  // ends inside the descriptor table
  WriteFile(dir_ / "CUT.DBS", definition);
  // A whole data file stands beside the cut definition, so that the cut is the one thing wrong
  // with this document.
  fs::copy_file(sample / "CUSTOMER.dbm", dir_ / "CUT.dbm");

  const std::string d = dir_.string();
  struct Case {
    const char *name;
    std::vector<std::string> arguments;
    int exitCode;
    // Holds the start of stderr, not all of it. The filter row stops after the colon and space,
    // which leaves the reason that follows open.
    std::string message;
  } cases[] = {
      {"no data file",
       {"csv", d + "/NODATA.DBS"},
       5,
       "de4: " + d + "/NODATA.DBS: data file not found; tried " + d + "/NODATA.dbm, " + d +
           "/NODATA.DBM (the filter's result -5)\n"},
      {"not a definition file",
       {"json", d + "/EMPTY.DBS"},
       3,
       "de4: " + d +
           "/EMPTY.DBS: not a DataEase 4.x definition file, or it "
           "cannot be read (the filter's result -3)\n"},
      {"damaged definition file",
       {"show", d + "/CUT.DBS"},
       4,
       "de4: " + d +
           "/CUT.DBS: damaged DataEase 4.x definition file, or not "
           "one at all (the filter's result -2)\n"},
      {"no definition file",
       {"fields", d + "/GONE.DBS"},
       1,
       "de4: cannot open " + d + "/GONE.DBS: No such file or directory\n"},
      {"no filter",
       {"--filter", d + "/none.so", "csv", "samples/CUSTOMER.DBS"},
       1,
       "de4: cannot load the filter " + d + "/none.so: "},
      {"unknown encoding",
       {"--encoding", "no-such-code-page", "csv", "samples/CUSTOMER.DBS"},
       2,
       "de4: unknown encoding 'no-such-code-page'"},
      {"sqlite without -o", {"sqlite", "samples/CUSTOMER.DBS"}, 2, "de4: sqlite needs -o OUT.db"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChildRun run = De4(c.arguments);
    // The three checks are EXPECT, not ASSERT, so one bad row still lets the rows after it run,
    // and SCOPED_TRACE names the row in each failure.
    EXPECT_EQ(run.exitCode, c.exitCode);
    // substr shortens stderr to the length of the expected text, which makes this a prefix check.
    // Output shorter than the message fails without throwing, because position 0 is valid even in
    // an empty string.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    // A failed run must leave stdout empty, so that a caller who pipes it gets no partial export
    // or stray header.
    EXPECT_EQ(run.out, "");
  }
}

// Covers two reasons for an early stop: the file ends inside a record, and a field cannot be
// decoded. Both give exit code 6, keep what was delivered before, and report the start of the
// record that failed, not the byte where decoding gave up.
TEST_F(CliTest, AReadThatStopsBeforeTheEndOfTheDataSaysWhereAndExitsNonzero) {
  // Record length: 4 + 2 + 3 = 9 bytes.
  DatabaseBuilder cut;
  cut.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  // The middle record has status 1, which marks it deleted. It is missing from the CSV and from
  // the count, yet it still takes 9 bytes, so the third record starts at byte 18, the offset the
  // warning reports.
  cut.AddRecord(0, {Text("one"), Le16(1)})
      .AddRecord(1, {Text("del"), Le16(2)})
      .AddRecord(0, {Text("two"), Le16(3)});
  cut.data.resize(22);  // the third record is cut short at 4 of its 9 bytes

  // A date field shown in 10 characters cannot be decoded: every record
  // is abandoned after the text before it was handed over.  One record of
  // 4 + 6 + 3 bytes and the end marker.
  DatabaseBuilder undecodable;
  undecodable.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "DAY", .kind = 4, .displayLength = 10, .width = 6});
  // The data is 13 + 1 = 14 bytes, the size in the warning. NAME was already handed over when DAY
  // failed, hence the one dropped value and a CSV that holds nothing but its header.
  undecodable.AddRecord(0, {Text("one"), Text("010190")}).AddRaw({0x1A});

  struct Case {
    const char *name;
    // Points at the builders above, which must outlive the table.
    const DatabaseBuilder *db;
    std::string csv;
    std::string err;
  } cases[] = {
      {"last record cut short", &cut, "NAME,N\r\none,1\r\n",
       "1 record delivered from DIR/CUT.dbm; texts converted from cp437 to UTF-8\n"
       "de4: warning: reading stopped at byte 18 of DIR/CUT.dbm (22 bytes), "
       "before the end of the data: the record there could not be read, and "
       "nothing after it was delivered\n"},
      {"undecodable field", &undecodable, "NAME,DAY\r\n",
       "0 records delivered from DIR/CUT.dbm; texts converted from cp437 to UTF-8\n"
       "de4: warning: reading stopped at byte 0 of DIR/CUT.dbm (14 bytes), "
       "before the end of the data: the record there could not be read, and "
       "nothing after it was delivered (1 value(s) of that record were "
       "dropped)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both rows install under the base name CUT, so that the expected texts can name DIR/CUT.dbm
    // alike.
    const std::string dbs = Install(*c.db, "CUT");
    ChildRun run = De4({"csv", dbs, "--encoding", "cp437"});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, c.csv);
    std::string err = c.err;
    // The texts were written before the directory was known. The loop swaps in its path for one
    // DIR at a time until find returns npos, since a message may name it more than once.
    for (std::size_t at; (at = err.find("DIR")) != std::string::npos;)
      err.replace(at, 3, dir_.string());
    // Here the whole of stderr is compared, so a missing, extra or reordered line fails the test.
    EXPECT_EQ(run.err, "de4: " + dbs + ": " + err);
  }
}

// Records of 4 + 2 + 3 = 9 bytes, named by `names`; a name "^" is a
// record slot whose status byte is an end marker.
DatabaseBuilder MarkedDatabase(const std::vector<std::string> &names, const Bytes &tail) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  // The counter goes up for marker slots too, so the number in the output tells which slot a row
  // came from. The names one, ^, two give one,1 and two,3, and the gap shows the record lost at
  // the marker.
  int n = 0;
  for (const std::string &name : names)
    db.AddRecord(name == "^" ? 0x1A : 0, {Text(name == "^" ? "lost" : name), Le16(++n)});
  // The tail goes in as raw bytes with no record framing, so it may be a single end marker, whole
  // slots of filler or a fraction of a record.
  db.AddRaw(tail);
  return db;
}

// What follows a marker decides the outcome. Zeros and end markers alone are slack and give exit
// code 0. Data left in the marker's own slot, or records after it, give 6, even when
// --skip-damaged recovers the later records, because the one at the marker is still lost.
TEST_F(CliTest, AnEndMarkerThatRecordsFollowIsReportedAndSkipDamagedReadsOnPastIt) {
  // Three whole slots of 9 bytes, which must not be taken for three records.
  const Bytes zeros(27, 0);
  const Bytes markers(27, 0x1A);
  // With the marker before them these 7 bytes make 8, one short of a slot, so they count as data
  // left in the marker's slot and not as a record after it.
  const Bytes shortTail = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};  // less than a record
  // A marker slot of zeros, then one that starts with another end status.
  const Bytes slackSlots = Cat({{0x1A}, Bytes(8, 0), {0x80}, Bytes(8, 0x1A), Bytes(9, 0)});
  // Shared by the rows whose marker follows two records, at 2 * 9 = 18, with data in that slot and
  // no record after it. The text must be the same with and without --skip-damaged.
  const std::string inItsSlot =
      "de4: warning: DIR/M.DBS: reading ended at an end marker at byte 18 of DIR/M.dbm, but the "
      "rest of that record slot holds data, which was not delivered (only zeros and end markers "
      "follow it)\n";
  // The byte counts in the warnings run from the marker to the end of the file. Five slots and a
  // final marker make 46 bytes, so a marker at byte 18 leaves 28, about 3 records, and markers at
  // 9 and 27 leave 37 and 19.
  struct Case {
    const char *name;
    // Held by value, because each row builds its database in place and no named builder exists to
    // point at.
    DatabaseBuilder db;
    bool skipDamaged;
    int exitCode;
    std::string csv;
    // Describes where the reading finally ended. A run that read on past earlier markers therefore
    // gives plain end_marker here and still exits with 6.
    std::string ended;     // the token de4 info gives
    std::string warnings;  // stderr after the count, DIR for the directory
  } cases[] = {
      {"marker in the middle", MarkedDatabase({"one", "two", "^", "four", "five"}, {0x1A}), false,
       6, "one,1\r\ntwo,2\r\n", "end_marker_data_follows",
       "de4: warning: DIR/M.DBS: reading ended at an end marker at byte 18 of DIR/M.dbm, "
       "but 28 bytes (about 3 records) from it on look like records and were not "
       "delivered; --skip-damaged reads on past it\n"},
      {"marker in the middle, skip damaged",
       MarkedDatabase({"one", "^", "two", "^", "four"}, {0x1A}), true, 6,
       "one,1\r\ntwo,3\r\nfour,5\r\n", "end_marker",
       "de4: warning: DIR/M.DBS: read on past an end marker at byte 9 of DIR/M.dbm: 37 bytes "
       "(about 4 records) from it on look like records\n"
       "de4: warning: DIR/M.DBS: read on past an end marker at byte 27 of DIR/M.dbm: 19 bytes "
       "(about 2 records) from it on look like records\n"
       "de4: warning: DIR/M.DBS: read on past 2 end marker(s) that records followed; the "
       "record at each marker was not delivered\n"},
      {"marker at the end", MarkedDatabase({"one", "two"}, {0x1A}), false, 0, "one,1\r\ntwo,2\r\n",
       "end_marker", ""},
      {"marker at the end, skip damaged", MarkedDatabase({"one", "two"}, {0x1A}), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"end markers after the marker", MarkedDatabase({"one", "two"}, markers), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      {"slack slots after the marker", MarkedDatabase({"one", "two"}, slackSlots), true, 0,
       "one,1\r\ntwo,2\r\n", "end_marker", ""},
      // The marker's own slot holds a record: reading on past it finds
      // nothing more, with --skip-damaged or without.
      {"marker at the last slot", MarkedDatabase({"one", "two", "^"}, {}), false, 6,
       "one,1\r\ntwo,2\r\n", "end_marker_data_follows", inItsSlot},
      {"marker at the last slot, skip damaged", MarkedDatabase({"one", "two", "^"}, {}), true, 6,
       "one,1\r\ntwo,2\r\n", "end_marker_data_follows", inItsSlot},
      {"marker before zero slots", MarkedDatabase({"one", "two", "^"}, zeros), true, 6,
       "one,1\r\ntwo,2\r\n", "end_marker_data_follows", inItsSlot},
      {"less than a record after the marker",
       MarkedDatabase({"one", "two"}, Cat({{0x1A}, shortTail})), true, 6, "one,1\r\ntwo,2\r\n",
       "end_marker_data_follows", inItsSlot},
      {"no record after the end of the data file", MarkedDatabase({"one", "two"}, {}), false, 0,
       "one,1\r\ntwo,2\r\n", "end_of_file", ""},
      // The definition gives the record length: no record need tell it.
      {"marker before any record", MarkedDatabase({"^", "one", "two"}, {0x1A}), false, 6, "",
       "end_marker_data_follows",
       "de4: warning: DIR/M.DBS: reading ended at an end marker at byte 0 of DIR/M.dbm, "
       "but 28 bytes (about 3 records) from it on look like records and were not delivered; "
       "--skip-damaged reads on past it\n"},
      {"marker before any record, skip damaged", MarkedDatabase({"^", "one", "two"}, {0x1A}), true,
       6, "one,2\r\ntwo,3\r\n", "end_marker",
       "de4: warning: DIR/M.DBS: read on past an end marker at byte 0 of DIR/M.dbm: 28 bytes "
       "(about 3 records) from it on look like records\n"
       "de4: warning: DIR/M.DBS: read on past 1 end marker(s) that records followed; the "
       "record at each marker was not delivered\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dbs = Install(c.db, "M");
    std::vector<std::string> arguments = {"csv", "--no-header", dbs, "--encoding", "cp437"};
    if (c.skipDamaged) arguments.push_back("--skip-damaged");
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, c.csv);
    std::string warnings = c.warnings;
    for (std::size_t at; (at = warnings.find("DIR")) != std::string::npos;)
      warnings.replace(at, 3, dir_.string());
    // Every line but the count.
    std::string err = run.err;
    // The count line is not tied to one place: warnings may come before it as well as after it. It
    // is found by its wording and cut out, which leaves the warnings in their order for an exact
    // comparison.
    const std::size_t counted = err.find(" delivered from ");
    // This one is an ASSERT because the positions worked out below mean nothing when the count
    // line was not found.
    ASSERT_NE(counted, std::string::npos) << err;
    // The line begins after the preceding newline, or at 0 when it is the first line of stderr.
    const std::size_t lineStart = err.rfind('\n', counted) == std::string::npos
                                      ? 0
                                      : err.rfind('\n', counted) + 1;
    // The + 1 takes the line's own newline along, so no blank line is left among the warnings.
    err.erase(lineStart, err.find('\n', counted) + 1 - lineStart);
    EXPECT_EQ(err, warnings);

    // Drops csv and --no-header, which belong to the export, and keeps the path, the encoding and
    // --skip-damaged, so that info reads the same data under the same options.
    arguments.erase(arguments.begin(), arguments.begin() + 2);
    arguments.insert(arguments.begin(), "info");
    ChildRun info = De4(arguments);
    EXPECT_EQ(info.exitCode, c.exitCode);
    // list ends as the export and info do.
    arguments.front() = "list";
    EXPECT_EQ(De4(arguments).exitCode, c.exitCode) << "list";
    // The text after the token matters: without ", at byte " a search for end_marker would also
    // match end_marker_data_follows.
    EXPECT_NE(info.out.find("reading ended:  " + c.ended + ", at byte "), std::string::npos)
        << info.out;
  }
}

// A choice field whose list is empty abandons every record that selects an
// entry, so a record in the middle can be spoilt on purpose.
DatabaseBuilder DamagedInTheMiddle(bool damagedFirst) {
  DatabaseBuilder db;
  // The call returns the number of the new list, and the PICK field refers to the list by that
  // number through its style.
  uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  // Leaving out this record makes bad the first live one. It also moves everything after it 8
  // bytes forward, so bad starts at byte 8 instead of 16.
  if (!damagedFirst) db.AddRecord(0, {Text("one"), {0}});
  // A choice of 0 selects nothing and reads as an empty value, so those records survive. Choices 1
  // and 2 point into the empty list and spoil bad and bad2. The deleted record shows that deleted
  // and damaged ones are counted apart.
  db.AddRecord(1, {Text("del"), {0}})
      .AddRecord(0, {Text("bad"), {1}})
      .AddRecord(0, {Text("two"), {0}})
      .AddRecord(0, {Text("bad2"), {2}})
      .AddRecord(0, {Text("tri"), {0}})
      .AddRaw({0x1A});
  return db;
}

TEST_F(CliTest, SkipDamagedGoesOnAfterEachRecordThatCannotBeReadAndSaysWhere) {
  // Records of 4 + 1 + 3 = 8 bytes.
  const std::string dbs = Install(DamagedInTheMiddle(false), "HURT");
  const std::string data = dir_.string() + "/HURT.dbm";

  // Without --skip-damaged the export ends at the first damaged record: one at byte 0 is
  // delivered, the deleted one at 8 is passed over, and bad at 16 stops it.
  ChildRun stops = De4({"csv", dbs});
  EXPECT_EQ(stops.exitCode, 6);
  EXPECT_EQ(stops.out, "NAME,PICK\r\none,\r\n");
  EXPECT_NE(stops.err.find("reading stopped at byte 16 of " + data), std::string::npos)
      << stops.err;

  const fs::path out = dir_ / "rescued.csv";
  ChildRun rescued = De4({"csv", dbs, "--skip-damaged", "-o", out.string(), "--encoding", "cp437"});
  EXPECT_EQ(rescued.exitCode, 6);
  // What was delivered is written, also with exit 6.
  EXPECT_EQ(ReadText(out), "NAME,PICK\r\none,\r\ntwo,\r\ntri,\r\n");
  // Fixes the order of the messages as well: a line for each damaged record, then the count, then
  // the total. The second damaged record is at byte 32, four records of 8 bytes from the start.
  EXPECT_EQ(rescued.err, "de4: warning: " + dbs + ": passed over a damaged record at byte 16 of " +
                             data +
                             " (8 bytes)\n"
                             "de4: warning: " +
                             dbs + ": passed over a damaged record at byte 32 of " + data +
                             " (8 bytes)\n"
                             "de4: " +
                             dbs + ": 3 records delivered from " + data +
                             "; texts converted from cp437 to UTF-8\n"
                             "de4: warning: " +
                             dbs + ": 2 damaged record(s) passed over\n");

  ChildRun info = De4({"info", dbs, "--skip-damaged"});
  EXPECT_EQ(info.exitCode, 6);
  EXPECT_NE(info.out.find("deleted:        1 passed over\ndamaged:        2 passed over\n"),
            std::string::npos)
      << info.out;

  // The first live record is passed over as any other: the definition
  // gives its length.
  const std::string first = Install(DamagedInTheMiddle(true), "FIRST");
  ChildRun past = De4({"json", "--lines", first, "--skip-damaged"});
  EXPECT_EQ(past.exitCode, 6);
  // The empty choice, which CSV shows as nothing after the comma, comes out as null in JSON.
  EXPECT_EQ(past.out, "{\"NAME\": \"two\", \"PICK\": null}\n{\"NAME\": \"tri\", \"PICK\": null}\n");
  EXPECT_NE(past.err.find("passed over a damaged record at byte 8 of " + dir_.string() +
                          "/FIRST.dbm (8 bytes)\n"),
            std::string::npos)
      << past.err;
}

// 5,000 records of 4 + 1 + 3 = 8 bytes, 228 of them deleted, and a choice
// field whose empty list spoils a record that selects an entry.
DatabaseBuilder ThousandsOfRecords() {
  DatabaseBuilder db;
  uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "ID", .kind = 3, .displayLength = 9, .width = 4, .integerDigits = 9})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  // Deleted are 3, 25, 47 and so on up to 4997, which makes 228 of the 5000 and leaves 4772 live.
  // Record 0 is a live one, so spoiling it costs exactly one delivered record.
  for (uint32_t i = 0; i < 5000; ++i) db.AddRecord(i % 22 == 3 ? 1 : 0, {Le32(i), {0}});
  db.AddRaw({0x1A});
  return db;
}

// Damage at the very start must cost only the first record. Both rows expect the same export and
// differ in how the damage is reported.
TEST_F(CliTest, SkipDamagedStepsPastADamagedFirstRecordAsPastAnyOther) {
  // Built by the same i % 22 rule as the database, so the two must change together. The comma
  // before the line end is the empty PICK column.
  std::string allButTheFirst;
  for (uint32_t i = 1; i < 5000; ++i)
    if (i % 22 != 3) allButTheFirst += std::to_string(i) + ",\r\n";
  const std::string data = dir_.string() + "/MANY.dbm";
  struct Case {
    const char *name;
    std::size_t at;  // the byte spoilt
    // Applied with XOR: the status 0 of the first record becomes 0x80, which is read as an end
    // marker though it is not 0x1A.
    uint8_t mask;    // the bits flipped there
    std::string passedOver;
  } cases[] = {
      {"status byte flipped to an end marker", 0, 0x80,
       "read on past an end marker at byte 0 of " + data +
           ": 40001 bytes (about 5000 records) from it on look like records\n"},
      {"a field that cannot be read", 5, 0x01,
       "passed over a damaged record at byte 0 of " + data + " (8 bytes)\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Built afresh for each row, so that the byte spoilt by one does not carry over into the next.
    DatabaseBuilder db = ThousandsOfRecords();
    db.data[c.at] ^= c.mask;
    const std::string dbs = Install(db, "MANY");
    ChildRun run = De4({"csv", "--no-header", "--skip-damaged", dbs});
    EXPECT_EQ(run.exitCode, 6);
    EXPECT_EQ(run.out, allButTheFirst);
    // The summary after the count is worded differently for a marker and a damaged record, so only
    // the warning and the count are looked for.
    EXPECT_NE(run.err.find("de4: warning: " + dbs + ": " + c.passedOver), std::string::npos)
        << run.err;
    // 4772 live records less the spoilt first one.
    EXPECT_NE(run.err.find("4771 records delivered"), std::string::npos) << run.err;

    ChildRun info = De4({"info", "--skip-damaged", dbs});
    EXPECT_EQ(info.exitCode, 6);
    // The number of deleted records stays at 228, which shows that the step past the first record
    // landed on a record boundary and no later status byte was misread.
    EXPECT_NE(info.out.find("deleted:        228 passed over\n"), std::string::npos) << info.out;
  }
}

#endif
