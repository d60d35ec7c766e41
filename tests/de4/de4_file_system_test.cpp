// de4 and the file system: -o onto every kind of file (made in a scratch
// directory: a device node, a FIFO, a socket, links), outputs onto the
// run's inputs, links and directories where --output-dir writes, the umask
// under -j, a file-size limit, a SQLite database another program holds
// locked, data files that are there but cannot be opened, names that are
// not UTF-8 or as long as a name can be, and a data file past 2 GiB.
// Signals and terminals: de4_signals_test.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(De4FileSystem, NeedsTheProgram) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "de4/file_system_test.h"
#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

// Each kind of file -o may name, for csv: what stands there afterwards and
// where the bytes went.
TEST_F(De4FileSystem, OutputGoesWhereTheNameLeadsAndReplacesOnlyARegularFile) {
  const std::string csv = Expected("csv");
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> make;  // lays out what stands at out/x
    int exitCode;
    const char *message;  // in stderr, for a refusal
    std::function<void(const fs::path &, const ChildRun &)> check;
  };
  const Case cases[] = {
      {"no file yet", [](const fs::path &) {}, 0, "",
       [&](const fs::path &x, const ChildRun &) { EXPECT_EQ(ReadText(x), csv); }},
      {"a regular file of mode 600",
       [](const fs::path &x) {
         WriteFile(x, Text("old"));
         chmod(x.c_str(), 0600);
       },
       0, "",
       [&](const fs::path &x, const ChildRun &) {
         EXPECT_EQ(ReadText(x), csv);
         EXPECT_EQ(fs::status(x).permissions(), fs::perms::owner_read | fs::perms::owner_write);
       }},
      {"a link to a file",
       [](const fs::path &x) {
         WriteFile(x.parent_path() / "target", Text("old"));
         fs::create_symlink("target", x);
       },
       0, "",
       [&](const fs::path &x, const ChildRun &) {
         EXPECT_EQ(TypeOf(x), fs::file_type::symlink);
         EXPECT_EQ(ReadText(x.parent_path() / "target"), csv);
       }},
      {"a link to a link to no file yet",
       [](const fs::path &x) {
         fs::create_symlink("middle", x);
         fs::create_symlink("sub/new", x.parent_path() / "middle");
         fs::create_directory(x.parent_path() / "sub");
       },
       0, "",
       [&](const fs::path &x, const ChildRun &) {
         EXPECT_EQ(TypeOf(x), fs::file_type::symlink);
         EXPECT_EQ(ReadText(x.parent_path() / "sub" / "new"), csv);
       }},
      {"a FIFO", [](const fs::path &x) { ASSERT_EQ(mkfifo(x.c_str(), 0600), 0); }, 0, "",
       [&](const fs::path &x, const ChildRun &) {
         EXPECT_EQ(TypeOf(x), fs::file_type::fifo);
         EXPECT_EQ(ReadText(x.parent_path() / "from-fifo"), csv);
       }},
      {"a socket",
       [](const fs::path &x) {
         int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof address.sun_path, "%s", x.c_str());
         ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
         close(s);
       },
       1, "it is a socket",
       [](const fs::path &x, const ChildRun &) { EXPECT_EQ(TypeOf(x), fs::file_type::socket); }},
      {"a directory", [](const fs::path &x) { fs::create_directory(x); }, 1, "it is a directory",
       [](const fs::path &x, const ChildRun &) { EXPECT_EQ(TypeOf(x), fs::file_type::directory); }},
      {"a loop of links",
       [](const fs::path &x) {
         fs::create_symlink("x2", x);
         fs::create_symlink("x", x.parent_path() / "x2");
       },
       1, "Too many levels of symbolic links",
       [](const fs::path &x, const ChildRun &) { EXPECT_EQ(TypeOf(x), fs::file_type::symlink); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out_);
    fs::create_directory(out_);
    const fs::path x = out_ / "x";
    c.make(x);
    std::thread reader;
    if (TypeOf(x) == fs::file_type::fifo)
      reader = std::thread([&] { WriteFile(out_ / "from-fifo", ReadText(x)); });
    ChildRun run = De4({"csv", kSample, "-o", x.string(), "-q"});
    if (reader.joinable()) reader.join();
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    c.check(x, run);
    // Nothing beside what was there (and what the case made).
    std::vector<std::string> after = Names(out_);
    std::erase(after, "from-fifo");
    for (const std::string &name : after) EXPECT_EQ(name.find(".de4-"), std::string::npos) << name;
  }
}

// As root, the replaced file keeps its owner and group too.
TEST_F(De4FileSystem, AReplacedFileKeepsItsOwnerAndGroupWhenRootWritesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const fs::path x = out_ / "x.csv";
  WriteFile(x, Text("old"));
  ASSERT_EQ(chown(x.c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(x.c_str(), 0640), 0);
  ChildRun run = De4({"csv", kSample, "-o", x.string(), "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  struct stat info {};
  ASSERT_EQ(stat(x.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Every command that takes -o writes through a link and into a device
// node (a null-like one made here) without replacing either, and takes -
// for standard output.
TEST_F(De4FileSystem, EveryCommandWritesThroughALinkIntoADeviceAndToStandardOutputForDash) {
  const fs::path device = out_ / "null";
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const char *command : {"info", "fields", "show", "csv", "tsv", "json", "sql"}) {
    SCOPED_TRACE(command);
    const std::string expected = Expected(command);
    const fs::path target = out_ / (std::string(command) + ".target");
    const fs::path link = out_ / (std::string(command) + ".link");
    fs::create_symlink(target.filename(), link);
    ChildRun run = De4({command, kSample, "-o", link.string(), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TypeOf(link), fs::file_type::symlink);
    EXPECT_EQ(ReadText(target), expected);

    // "-" in the working directory stays a name never written.
    run = De4({command, kSample, "-o", "-", "-q"}, {.workingDir = out_});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
    EXPECT_FALSE(fs::exists(out_ / "-"));

    if (!haveDevice) continue;
    run = De4({command, kSample, "-o", device.string(), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(TypeOf(device), fs::file_type::character);
  }
  // sqlite follows a link too, and the link stays.
  fs::create_symlink("target.db", out_ / "link.db");
  ChildRun run = De4({"sqlite", kSample, "-o", (out_ / "link.db").string(), "-q"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(TypeOf(out_ / "link.db"), fs::file_type::symlink);
  EXPECT_EQ(SqliteRows(out_ / "target.db", SqliteRows::Access::kReadOnly)
                .Rows("SELECT count(*) FROM CUSTOMER"),
            (std::vector<std::string>{"4"}));

  if (!haveDevice) GTEST_SKIP() << "no device node could be made here (needs CAP_MKNOD)";
  // A device that refuses the bytes (a full-like one, 1,7): the error is
  // said, and the node stays.
  const fs::path full = out_ / "full";
  ASSERT_EQ(mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  run = De4({"csv", kSample, "-o", full.string(), "-q"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "No space left on device")) << run.err;
  EXPECT_EQ(TypeOf(full), fs::file_type::character);
  // sqlite writes a database file, which neither a device nor - can be.
  run = De4({"sqlite", kSample, "-o", device.string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "it is a device")) << run.err;
  EXPECT_EQ(TypeOf(device), fs::file_type::character);
  run = De4({"sqlite", kSample, "-o", "-"}, {.workingDir = out_});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_FALSE(fs::exists(out_ / "-"));
}

// Names of up to 255 bytes, the most the file system takes: the temporary
// name beside them is shorter where it must be.
TEST_F(De4FileSystem, OutputNamesUpToTheLongestTheFileSystemTakes) {
  const std::string csv = Expected("csv");
  for (std::size_t length : {240u, 243u, 244u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const fs::path x = out_ / std::string(length, 'n');
    ChildRun run = De4({"csv", kSample, "-o", x.string(), "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadText(x), csv);
    fs::remove(x);
    EXPECT_TRUE(Names(out_).empty());
  }
}

// -o naming the definition file or the data file it reads, directly or
// through a link, is refused and leaves both as they were.
TEST_F(De4FileSystem, OutputOntoAnInputIsRefusedAndTheInputStays) {
  DatabaseBuilder db;
  db.Field({.name = "A", .kind = 1, .displayLength = 4, .width = 4});
  db.AddRecord(0, {Text("x")}).AddRaw({0x1A});
  const std::string dbs = Install(db, "IN");
  const Bytes definition = ReadBytes(dir_ / "IN.DBS");
  const Bytes data = ReadBytes(dir_ / "IN.dbm");
  fs::create_symlink("../IN.dbm", out_ / "link.dbm");
  for (const char *command : {"csv", "fields", "sql", "sqlite"})
    for (const fs::path &onto : {dir_ / "IN.DBS", dir_ / "IN.dbm", out_ / "link.dbm"}) {
      SCOPED_TRACE(std::string(command) + " -o " + onto.string());
      ChildRun run = De4({command, dbs, "-o", onto.string(), "-q"});
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Contains(run.err, "which de4 reads")) << run.err;
      EXPECT_EQ(ReadBytes(dir_ / "IN.DBS"), definition);
      EXPECT_EQ(ReadBytes(dir_ / "IN.dbm"), data);
    }
  // An empty data file, which SQLite would take for an empty database.
  WriteFile(dir_ / "EMPTY.DBS", DatabaseBuilder().Field({.name = "A", .width = 4}).Definition());
  WriteFile(dir_ / "EMPTY.dbm", Bytes{});
  ChildRun run = De4({"sqlite", (dir_ / "EMPTY.DBS").string(), "-o",
                      (dir_ / "EMPTY.dbm").string()});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(fs::file_size(dir_ / "EMPTY.dbm"), 0u);
}

// The sample as NAME.DBS and NAME.dbm in `dir`.
void CopySample(const fs::path &dir, const std::string &name) {
  fs::copy_file(kSample, dir / (name + ".DBS"));
  fs::copy_file(fs::path(kSample).replace_extension("dbm"), dir / (name + ".dbm"));
}

// What stands at `path` and holds what: "file:TEXT", "link:TARGET",
// "directory", or "none".
std::string Standing(const fs::path &path) {
  switch (TypeOf(path)) {
    case fs::file_type::regular: return "file:" + ReadText(path);
    case fs::file_type::symlink: return "link:" + fs::read_symlink(path).string();
    case fs::file_type::directory: return "directory";
    case fs::file_type::not_found: return "none";
    default: return "other";
  }
}

// Every file and directory made below --output-dir gets the mode the umask
// leaves, whatever the jobs.  The mask used to be read on the forms'
// threads by setting it to 0 and back, and a file made on another thread
// in between got 0666 (some 1 run in 7 of these): many runs, then.
TEST_F(De4FileSystem, EveryFileMadeAtOnceHasTheModeTheUmaskLeaves) {
  const fs::path forms = dir_ / "forms";
  fs::create_directories(forms / "sub");
  for (int i = 0; i < 12; ++i) {
    CopySample(forms, std::string("F") + std::to_string(i));
    CopySample(forms / "sub", std::string("G") + std::to_string(i));
  }
  for (int mask : {077, 022}) {
    SCOPED_TRACE(mask);
    std::vector<std::string> wrong;
    for (int run = 0; run < 60 && wrong.empty(); ++run) {
      fs::remove_all(out_);
      ChildRun csv = De4({"csv", forms.string(), "-r", "--output-dir", out_.string(), "-j", "8",
                          "-q"},
                         {.fileModeMask = mask});
      ASSERT_EQ(csv.exitCode, 0) << csv.err;
      std::size_t files = 0;
      for (const fs::directory_entry &entry : fs::recursive_directory_iterator(out_)) {
        struct stat info {};
        ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
        const unsigned made = S_ISDIR(info.st_mode) ? 0777 : 0666;
        files += S_ISREG(info.st_mode) ? 1 : 0;
        if ((info.st_mode & 07777) != (made & ~static_cast<unsigned>(mask)))
          wrong.push_back(entry.path().string() + " (run " + std::to_string(run) + ")");
      }
      EXPECT_EQ(files, 24u);
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " of another mode, such as " << wrong.front();
  }
}

// Below --output-dir de4 writes the names it makes itself: a link at a
// file's name is replaced by the file, its target left as it was, and
// said; a directory there that is a link is refused before anything is
// written (with --keep-going its forms are passed over).  The same for
// every -j.
TEST_F(De4FileSystem, OutputDirWritesItsOwnNamesAndFollowsNoLinkThere) {
  const std::string csv = Expected("csv");
  const fs::path forms = dir_ / "forms";
  const fs::path outside = dir_ / "outside";
  fs::create_directories(forms / "sub");
  CopySample(forms, "A");
  CopySample(forms / "sub", "S");
  struct Case {
    const char *name;
    std::vector<std::string> link;  // out/NAME -> TARGET
    bool keepGoing;
    int exitCode;
    const char *message;
    std::string outA, outSub;  // what stands at out/A.csv and out/sub afterwards
    std::vector<std::string> outsideAfter;
  };
  const Case cases[] = {
      {"a link to a file outside",
       {"A.csv", "../outside/file"},
       false,
       0,
       "out/A.csv was a symbolic link to ../outside/file: the link is replaced by the file "
       "written, and ../outside/file is left as it was",
       "file:" + csv,
       "directory",
       {"file"}},
      {"a link to nothing yet",
       {"A.csv", "../outside/new"},
       false,
       0,
       "out/A.csv was a symbolic link to ../outside/new",
       "file:" + csv,
       "directory",
       {"file"}},
      {"a linked directory",
       {"sub", "../outside"},
       false,
       1,
       "out/sub: it is a symbolic link, and de4 follows none below --output-dir",
       "none",
       "link:../outside",
       {"file"}},
      {"a linked directory passed over",
       {"sub", "../outside"},
       true,
       1,
       "de4: passed over: cannot write into ",
       "file:" + csv,
       "link:../outside",
       {"file"}},
  };
  for (const Case &c : cases)
    for (const char *jobs : {"1", "3"}) {
      SCOPED_TRACE(std::string(c.name) + ", -j " + jobs);
      fs::remove_all(out_);
      fs::remove_all(outside);
      fs::create_directory(out_);
      fs::create_directory(outside);
      WriteFile(outside / "file", Text("kept"));
      fs::create_symlink(c.link[1], out_ / c.link[0]);
      std::vector<std::string> arguments = {"csv", "forms", "-r", "--output-dir",
                                            "out", "-j",    jobs, "-q"};
      if (c.keepGoing) arguments.push_back("--keep-going");
      ChildRun run = De4(arguments);
      EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
      EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
      EXPECT_EQ(Standing(out_ / "A.csv"), c.outA);
      EXPECT_EQ(Standing(out_ / "sub"), c.outSub);
      if (TypeOf(out_ / "sub") == fs::file_type::directory) {
        EXPECT_EQ(ReadText(out_ / "sub" / "S.csv"), csv);
      }
      EXPECT_EQ(Names(outside), c.outsideAfter);
      EXPECT_EQ(ReadText(outside / "file"), "kept");
    }
}

// No output of a run replaces an input of the run, whichever form reads
// it: every output is checked against every input before anything is
// written.  A clash names both and refuses the run (exit 1); with
// --keep-going only the form that would write it is passed over.
TEST_F(De4FileSystem, NoOutputOfARunReplacesAnyInputOfTheRun) {
  const std::string csv = Expected("csv");
  // The second form's definition file is where the first one's output goes.
  fs::create_directories(dir_ / "in2" / "x");
  CopySample(dir_ / "in2", "R");
  CopySample(dir_ / "in2" / "x", "R");
  fs::rename(dir_ / "in2" / "x" / "R.DBS", dir_ / "in2" / "x" / "R.csv");
  const Bytes definition = ReadBytes(dir_ / "in2" / "x" / "R.csv");
  for (bool keepGoing : {false, true})
    for (const char *jobs : {"1", "2"}) {
      SCOPED_TRACE(std::string(keepGoing ? "--keep-going" : "") + " -j " + jobs);
      fs::remove(dir_ / "in2" / "x" / "R_2.csv");
      std::vector<std::string> arguments = {"csv",   "in2/R.DBS", "in2/x/R.csv", "--output-dir",
                                            "in2/x", "-j",        jobs,          "-q"};
      if (keepGoing) arguments.push_back("--keep-going");
      ChildRun run = De4(arguments);
      EXPECT_EQ(run.exitCode, 1) << run.err;
      EXPECT_TRUE(Contains(run.err, std::string(keepGoing ? "de4: passed over: " : "de4: ") +
                                        "cannot write to in2/x/R.csv: it is in2/x/R.csv, which "
                                        "de4 reads"))
          << run.err;
      EXPECT_EQ(ReadBytes(dir_ / "in2" / "x" / "R.csv"), definition);
      // The second form's own output, or nothing at all.
      EXPECT_EQ(Standing(dir_ / "in2" / "x" / "R_2.csv"), keepGoing ? "file:" + csv : "none");
    }

  // An output that is another form's data file by another name (a hard
  // link): refused before the first form is written.
  fs::create_directories(dir_ / "in");
  CopySample(dir_ / "in", "A");
  CopySample(dir_ / "in", "B");
  const Bytes data = ReadBytes(dir_ / "in" / "B.dbm");
  fs::create_hard_link(dir_ / "in" / "B.dbm", out_ / "A.csv");
  ChildRun run = De4({"csv", "in", "--output-dir", "out", "-q"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "cannot write to out/A.csv: it is in/B.dbm, which de4 reads"))
      << run.err;
  EXPECT_EQ(Names(out_), (std::vector<std::string>{"A.csv"}));
  fs::remove(out_ / "A.csv");

  // A link to another form's data file is replaced, not written through:
  // -j 1 and -j 2 alike read B as it was.
  for (const char *jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("a link to B.dbm, -j ") + jobs);
    fs::remove_all(out_);
    fs::create_directory(out_);
    fs::create_symlink("../in/B.dbm", out_ / "A.csv");
    run = De4({"csv", "in", "--output-dir", "out", "-j", jobs, "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Standing(out_ / "A.csv"), "file:" + csv);
    EXPECT_EQ(Standing(out_ / "B.csv"), "file:" + csv);
  }
  EXPECT_EQ(ReadBytes(dir_ / "in" / "B.dbm"), data);

  // Forms into one output: one that is any form's data file stops the run
  // before anything is written, --keep-going or not, since passing the
  // form over would still replace its file.
  for (const char *command : {"info", "fields", "encodings", "sql", "sqlite"}) {
    SCOPED_TRACE(command);
    run = De4({command, "in/A.DBS", "in/B.DBS", "-o", "in/B.dbm", "--keep-going", "-q"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "cannot write to in/B.dbm: it is in/B.dbm, which de4 reads"))
        << run.err;
    EXPECT_EQ(ReadBytes(dir_ / "in" / "B.dbm"), data);
  }
}

// Under -r, a directory of forms named like another form's output (A.csv/
// beside A.DBS): that form's output is refused before anything is written,
// or with --keep-going passed over while the forms in A.csv/ are written;
// the same files and messages for every -j, into another directory as into
// the forms' own.
TEST_F(De4FileSystem, ADirectoryNamedLikeAnOutputGivesTheSameRunForEveryJobCount) {
  const std::string csv = Expected("csv");
  fs::create_directories(dir_ / "in" / "A.csv");
  CopySample(dir_ / "in", "A");
  CopySample(dir_ / "in" / "A.csv", "B");
  for (const char *into : {"out", "in"})
    for (bool keepGoing : {false, true}) {
      std::string first;
      for (const char *jobs : {"1", "2", "4"}) {
        SCOPED_TRACE(std::string("into ") + into + (keepGoing ? " --keep-going" : "") + " -j " +
                     jobs);
        fs::remove_all(out_);
        fs::remove(dir_ / "in" / "A.csv" / "B.csv");
        std::vector<std::string> arguments = {"csv", "in", "-r", "--output-dir", into, "-j", jobs};
        if (keepGoing) arguments.push_back("--keep-going");
        ChildRun run = De4(arguments);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_TRUE(Contains(run.err, std::string("cannot write to ") + into +
                                          "/A.csv: the output of in/A.csv/B.DBS goes into a "
                                          "directory of that name"))
            << run.err;
        EXPECT_EQ(Standing(dir_ / into / "A.csv" / "B.csv"), keepGoing ? "file:" + csv : "none");
        const std::vector<std::string> inputs = {"B.DBS", "B.dbm"};
        const std::vector<std::string> written = {"B.DBS", "B.csv", "B.dbm"};
        EXPECT_EQ(Names(dir_ / "in" / "A.csv"),
                  keepGoing && std::string(into) == "in" ? written : inputs);
        if (first.empty()) first = run.err;
        EXPECT_EQ(run.err, first);
      }
    }
}

// A file-size limit makes the write fail: a message, exit 1, nothing left.
TEST_F(De4FileSystem, AFileSizeLimitIsACleanErrorThatLeavesNothing) {
  const std::string dbs = Install(BigDatabase(), "BIG");
  const fs::path x = out_ / "BIG.csv";
  ChildRun run = De4({"csv", dbs, "-o", x.string()},
                     {.fileSizeLimit = 1 << 20, .keepFileSizeSignal = true});
  EXPECT_TRUE(run.end.exited) << run.end.Describe();
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "cannot write to " + x.string() + ": File too large")) << run.err;
  EXPECT_TRUE(Names(out_).empty());
}

// A database another connection holds a read transaction on: de4 waits
// for the lock, and says so when it gives up.
TEST_F(De4FileSystem, ALockedSqliteDatabaseIsWaitedForAndAGiveUpIsSaid) {
  const fs::path db = out_ / "locked.db";
  sqlite3 *holder = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE other (a); INSERT INTO other VALUES (1);", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  auto hold = [&] {
    sqlite3_exec(holder, "BEGIN; SELECT * FROM other;", nullptr, nullptr, nullptr);
  };
  auto release = [&] { sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr); };

  hold();
  ChildRun run = De4({"sqlite", kSample, "-o", db.string(), "--busy-timeout", "100", "-q"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_TRUE(Contains(run.err, "still held after 100 ms (--busy-timeout")) << run.err;

  // Released while de4 waits: the table arrives.
  pid_t child = Start({"sqlite", kSample, "-o", db.string(), "-q"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  release();
  ChildEnd end = WaitForChild(child, kDe4RunLimit);
  EXPECT_TRUE(end.exited && end.exitCode == 0) << end.Describe() << ReadText(ChildStderr(dir_));
  sqlite3_close(holder);

  // Eight runs into one database at once all arrive.
  std::vector<std::thread> runs;
  std::vector<int> codes(8, -1);
  for (int i = 0; i < 8; ++i)
    runs.emplace_back([&, i] {
      ScratchDir own{"de4-fs-run"};
      codes[static_cast<std::size_t>(i)] = RunChild({DE4_CLI, "sqlite", kSample, "-o", db.string(),
                                                     "--table", "T" + std::to_string(i), "-q"},
                                                    own.path(), kDe4RunLimit)
                                               .exitCode;
    });
  for (std::thread &t : runs) t.join();
  EXPECT_EQ(codes, std::vector<int>(8, 0));
}

// A data file that is there but cannot be opened says why, not "not found".
TEST_F(De4FileSystem, ADataFileThatCannotBeOpenedSaysWhy) {
  DatabaseBuilder db;
  db.Field({.name = "A", .kind = 1, .displayLength = 4, .width = 4});
  WriteFile(dir_ / "FIFO.DBS", db.Definition());
  ASSERT_EQ(mkfifo((dir_ / "FIFO.dbm").c_str(), 0600), 0);
  WriteFile(dir_ / "LOOP.DBS", db.Definition());
  fs::create_symlink("LOOP.dbm", dir_ / "LOOP.dbm");
  struct Case {
    const char *file;
    const char *why;
  } cases[] = {{"FIFO.DBS", "a FIFO, not a regular file"},
               {"LOOP.DBS", "Too many levels of symbolic links"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    ChildRun run = De4({"csv", c.file});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "cannot open the data file")) << run.err;
    EXPECT_TRUE(Contains(run.err, c.why)) << run.err;
  }
}

// With no descriptor left for the data file, de4 says so (exit 1), and
// never that the data file is not there.  Each limit from 4 up is tried
// until de4 gets through: one of them leaves room for the definition file
// but not the data file.
TEST_F(De4FileSystem, NoDescriptorLeftForTheDataFileIsSaidAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need descriptors of their own; the release build runs this";
#endif
  bool seen = false;
  for (rlim_t limit = 4; limit <= 64; ++limit) {
    SCOPED_TRACE(limit);
    ChildRun run = De4({"csv", kSample, "-q", "-o", (out_ / "x.csv").string()},
                       {.openFilesLimit = limit});
    // Too few for the dynamic loader, with what the test's own caller
    // leaves open: de4 itself never ran.
    if (run.exitCode == 127) continue;
    EXPECT_NE(run.exitCode, 5) << run.err;
    if (run.exitCode == 0) break;
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "Too many open files")) << run.err;
    seen = seen || Contains(run.err, "cannot open the data file");
  }
  EXPECT_TRUE(seen) << "no limit left the data file without a descriptor";
  EXPECT_TRUE(Names(out_).empty() || Names(out_) == std::vector<std::string>{"x.csv"});
}

// A file name that is not UTF-8 makes a table name that is, and says so.
TEST_F(De4FileSystem, ATableNamedAfterAFileNameThatIsNotUtf8IsValidUtf8) {
  DatabaseBuilder db;
  db.Field({.name = "A", .kind = 1, .displayLength = 4, .width = 4});
  db.AddRecord(0, {Text("x")}).AddRaw({0x1A});
  const std::string dbs = Install(db, "caf\xE9");
  ChildRun run = De4({"sql", "--schema-only", dbs, "--names", "as-is"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "CREATE TABLE \"caf\xEF\xBF\xBD\"")) << run.out;
  EXPECT_TRUE(Contains(run.err, "not UTF-8")) << run.err;
  // In snake case, the default of sql, the byte is no letter.
  run = De4({"sql", "--schema-only", dbs});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "CREATE TABLE \"caf\" (")) << run.out;
  EXPECT_FALSE(Contains(run.err, "not UTF-8")) << run.err;
  run = De4({"sqlite", dbs, "-o", (out_ / "t.db").string(), "-q", "--names", "as-is"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  SqliteRows rows(out_ / "t.db", SqliteRows::Access::kReadOnly);
  EXPECT_EQ(rows.Rows("SELECT name FROM sqlite_master"),
            (std::vector<std::string>{"caf\xEF\xBF\xBD"}));
}

// A data file past 2 GiB (sparse, so the test stays small): de4 says at
// the start that records past the filter's positions cannot be read.
TEST_F(De4FileSystem, ADataFilePastTwoGibibytesIsSaidToBeOutOfReachAtTheStart) {
  DatabaseBuilder db;
  db.Field({.name = "A", .kind = 1, .displayLength = 4, .width = 4});
  const std::string dbs = Install(db, "HUGE");
  fs::resize_file(dir_ / "HUGE.dbm", (uint64_t{1} << 31) + 4096);
  ChildRun run = De4({"csv", dbs, "--limit", "1", "-o", (out_ / "x.csv").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err,
                       "HUGE.dbm is 2147487744 bytes, but the filter's positions end "
                       "at 2 GiB (byte 2147483647): records past that cannot be read"))
      << run.err;
}

// Read to where the positions end (records of some 2000 bytes, so that the
// read is short): the closing warning names the limit, not a damaged
// record.
TEST_F(De4FileSystem, AReadThatReachesTheTwoGibibyteLimitSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "reading 2 GiB takes some 20 s under the sanitizers; the release build "
                  "runs this (some 5 s)";
#endif
  DatabaseBuilder db;
  for (char name = 'A'; name < 'A' + 8; ++name)
    db.Field({.name = std::string(1, name), .kind = 1, .displayLength = 250, .width = 250});
  const std::string dbs = Install(db, "HUGE");
  fs::resize_file(dir_ / "HUGE.dbm", (uint64_t{1} << 31) + 4096);
  ChildRun run = De4({"info", dbs});
  EXPECT_EQ(run.exitCode, 6) << run.err;
  EXPECT_TRUE(Contains(run.err,
                       "the filter's positions end at 2 GiB (byte 2147483647), so the "
                       "records from there on cannot be read"))
      << run.err;
  EXPECT_FALSE(Contains(run.err, "could not be read")) << run.err;
}

}  // namespace

#endif
