// Kills de4 with SIGKILL at spread moments of an export and looks at what
// it leaves: an output file is absent, as it was, or complete, never cut;
// a SQLite database keeps its other tables and its integrity, and the new
// table is absent or holds every record.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(De4KilledRuns, NeedTheProgram) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/sqlite_rows.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kKills = 20;
// A whole export takes about this long, whatever the build's speed.
constexpr double kWantedSeconds = 0.25;
constexpr int kMaxRecords = 2000000;

void LayDatabase(const fs::path &dir, int records) {
  DatabaseBuilder db;
  db.Field({.name = "ID", .kind = 3, .displayLength = 8, .width = 4})
      .Field({.name = "NAME", .kind = 1, .displayLength = 24, .width = 24})
      .Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9});
  db.data.reserve(static_cast<std::size_t>(records) *
                  static_cast<std::size_t>(db.RecordLength() + 1));
  for (int i = 0; i < records; ++i)
    db.AddRecord(i % 50 == 7 ? 1 : 0,
                 {Le32(static_cast<uint32_t>(i)), Text("name of " + std::to_string(i)),
                  Text("311299"), Le32(static_cast<uint32_t>(i) * 7u)});
  db.AddRaw({0x1A});
  ASSERT_TRUE(WriteFile(dir / "BIG.DBS", db.Definition()));
  ASSERT_TRUE(WriteFile(dir / "BIG.dbm", db.data));
}

struct Timed {
  ChildRun run;
  double seconds = 0;
};

Timed TimedRun(const std::vector<std::string> &argv, const fs::path &scratch) {
  const Clock::time_point start = Clock::now();
  Timed timed;
  timed.run = RunChild(argv, scratch, kDe4RunLimit);
  timed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return timed;
}

// Moments to kill at: one in each twentieth of somewhat more than a whole
// run, from a fixed seed, so that the moments spread from the start to past
// the end the same way every time.
std::vector<std::chrono::microseconds> KillMoments(double wholeSeconds) {
  std::mt19937 random(20261223u);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  std::vector<std::chrono::microseconds> moments;
  for (std::size_t i = 0; i < kKills; ++i) {
    double share = (static_cast<double>(i) + within(random)) / kKills * 1.3;
    moments.emplace_back(static_cast<int64_t>(share * wholeSeconds * 1e6));
  }
  return moments;
}

// Starts de4 and kills it after `moment`; whether it was still running.
bool KillAfter(const std::vector<std::string> &argv, std::chrono::microseconds moment) {
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t child = SpawnChild(argv, devNull, devNull);
  close(devNull);
  if (child < 0) return false;
  std::this_thread::sleep_for(moment);
  int status = 0;
  const bool running = waitpid(child, &status, WNOHANG) == 0;
  if (running) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return running;
}

class KilledRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
  }

  // Lays out a database large enough that `whole` (de4 on it) takes a few
  // tenths of a second in this build; `prepare` runs before each try.
  void SizeDatabase(const std::vector<std::string> &whole, const std::function<void()> &prepare) {
    int records = 10000;
    for (int round = 0; round < 4; ++round) {
      LayDatabase(dir_, records);
      prepare();
      Timed timed = TimedRun(whole, dir_);
      ASSERT_TRUE(timed.run.end.exited && timed.run.end.exitCode == 0)
          << timed.run.end.Describe() << "\n"
          << timed.run.err;
      if (timed.seconds >= kWantedSeconds * 0.75 || records >= kMaxRecords) break;
      double factor = std::clamp(kWantedSeconds / std::max(timed.seconds, 0.01), 1.5, 10.0);
      records = std::min(kMaxRecords, static_cast<int>(records * factor));
    }
    std::printf("database of %d records\n", records);
  }
  fs::path Dbs() const { return dir_ / "BIG.DBS"; }

  ScratchDir scratch_{"de4-killed"};
  fs::path dir_;
};


// Off until de4 writes -o through a temporary file and a rename: today it
// truncates the output file first and leaves it cut when killed.
TEST_F(KilledRuns, ACsvFileIsAbsentAsItWasOrCompleteNeverCut) {
  const fs::path out = dir_ / "out.csv";
  const std::vector<std::string> argv = {DE4_CLI, "csv", Dbs().string(), "-o", out.string()};
  SizeDatabase(argv, [&] { fs::remove(out); });
  fs::remove(out);
  Timed whole = TimedRun(argv, dir_);
  ASSERT_TRUE(whole.run.end.exited && whole.run.end.exitCode == 0) << whole.run.err;
  const std::string complete = ReadText(out);
  ASSERT_FALSE(complete.empty());
  const std::string previous = "an earlier export\r\n";

  std::size_t interrupted = 0;
  int left[3] = {0, 0, 0};  // absent, as it was, complete
  const std::vector<std::chrono::microseconds> moments = KillMoments(whole.seconds);
  for (std::size_t i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill after " + std::to_string(moments[i].count()) + " us");
    // Every other run finds an earlier file under the output name.
    const bool hadFile = i % 2 == 0;
    fs::remove(out);
    if (hadFile) {
      EXPECT_TRUE(WriteFile(out, previous));
    }
    if (KillAfter(argv, moments[i])) ++interrupted;

    if (!fs::exists(out)) {
      EXPECT_FALSE(hadFile) << "the earlier file is gone";
      ++left[0];
      continue;
    }
    const std::string now = ReadText(out);
    if (hadFile && now == previous) {
      ++left[1];
    } else {
      EXPECT_EQ(now.size(), complete.size()) << "a cut file under the output name";
      EXPECT_TRUE(now == complete) << "the output file is not the complete export";
      ++left[2];
    }
  }
  std::printf(
      "%zu of %zu runs killed while running; left the file absent %d, "
      "as it was %d, complete %d times\n",
      interrupted, kKills, left[0], left[1], left[2]);
  EXPECT_GT(interrupted, 0) << "no kill came before the end of the run";
}

// Whether `folder` is empty, or becomes so within seconds: what a killed
// run leaves there is removed by a process that outlives it (which a busy
// machine may run late).
bool EmptiesSoon(const fs::path &folder) {
  for (int i = 0; i < 1000; ++i) {
    if (fs::is_empty(folder)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(KilledRuns, AWorkbookIsAbsentAsItWasOrCompleteAndNoTemporaryFileStays) {
  const fs::path out = dir_ / "out.xlsx";
  // The workbook's temporary folder and the library's files go here.
  const fs::path temporary = dir_ / "tmp";
  fs::create_directories(temporary);
  const TemporaryDirectoryIs temporaryDirectory(temporary);
  const std::vector<std::string> argv = {DE4_CLI, "xlsx", Dbs().string(), "-o", out.string()};
  SizeDatabase(argv, [&] { fs::remove(out); });
  fs::remove(out);
  Timed whole = TimedRun(argv, dir_);
  ASSERT_TRUE(whole.run.end.exited && whole.run.end.exitCode == 0) << whole.run.err;
  // Workbooks differ only in the moment written inside them, which
  // compresses a byte or so differently; a whole one ends in the zip's
  // end record (no comment follows it).
  const std::size_t complete = ReadText(out).size();
  auto isWhole = [complete](const std::string &book) {
    const std::size_t apart = book.size() > complete ? book.size() - complete
                                                     : complete - book.size();
    return apart < 64 && book.size() >= 22 &&
           book.compare(book.size() - 22, 4, std::string("PK\x05\x06", 4)) == 0;
  };
  ASSERT_GT(complete, 0u);
  const std::string previous = "an earlier workbook";

  std::size_t interrupted = 0;
  int left[3] = {0, 0, 0};  // absent, as it was, complete
  const std::vector<std::chrono::microseconds> moments = KillMoments(whole.seconds);
  for (std::size_t i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill after " + std::to_string(moments[i].count()) + " us");
    const bool hadFile = i % 2 == 0;
    fs::remove(out);
    if (hadFile) {
      EXPECT_TRUE(WriteFile(out, previous));
    }
    if (KillAfter(argv, moments[i])) ++interrupted;
    if (!EmptiesSoon(temporary))
      for (const auto &entry : fs::recursive_directory_iterator(temporary))
        ADD_FAILURE() << entry.path() << " was left";
    for (const auto &entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "BIG.DBS" || name == "BIG.dbm" || name == "out.xlsx" || name == "tmp" ||
                  name.starts_with("child."))
          << name << " was left";
    }
    if (!fs::exists(out)) {
      EXPECT_FALSE(hadFile) << "the earlier file is gone";
      ++left[0];
      continue;
    }
    const std::string now = ReadText(out);
    if (hadFile && now == previous) {
      ++left[1];
    } else {
      EXPECT_TRUE(isWhole(now)) << "a cut workbook under the output name: " << now.size()
                                << " bytes of " << complete;
      ++left[2];
    }
  }
  std::printf(
      "%zu of %zu runs killed while running; left the workbook absent %d, "
      "as it was %d, complete %d times\n",
      interrupted, kKills, left[0], left[1], left[2]);
  EXPECT_GT(interrupted, 0) << "no kill came before the end of the run";
}

// SQLite, for reading what a killed run left: read-write, so that a
// journal left by the killed run is rolled back on open.
class Sql : public SqliteRows {
 public:
  explicit Sql(const fs::path &path) : SqliteRows(path, Access::kReadWrite) {}
};

// The table every run finds in the database before de4 adds its own.
void MakeEarlierDatabase(const fs::path &path) {
  fs::remove(path);
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql = "CREATE TABLE earlier (id INTEGER PRIMARY KEY, word TEXT, n REAL);";
  for (int i = 1; i <= 200; ++i)
    sql += "INSERT INTO earlier VALUES (" + std::to_string(i) + ", 'word " + std::to_string(i) +
           "', " + std::to_string(i) + ".5);";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

void CopyDatabase(const fs::path &from, const fs::path &to) {
  for (const char *suffix : {"", "-journal", "-wal", "-shm"}) fs::remove(to.string() + suffix);
  fs::copy_file(from, to);
}

// A hash of every row of a table, in rowid order.
std::string TableDigest(Sql &sql, const std::string &table) {
  std::vector<std::string> rows = sql.Rows("SELECT * FROM \"" + table + "\" ORDER BY rowid");
  uint64_t hash = 14695981039346656037u;
  for (const std::string &row : rows)
    for (char c : row + "\n") hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211u;
  return std::to_string(rows.size()) + " rows, hash " + std::to_string(hash);
}

TEST_F(KilledRuns, ASqliteDatabaseKeepsItsIntegrityAndItsOtherTables) {
  const fs::path earlier = dir_ / "earlier.db";
  MakeEarlierDatabase(earlier);
  std::vector<std::string> earlierRows;
  {
    Sql sql(earlier);
    earlierRows = sql.Rows("SELECT * FROM earlier ORDER BY id");
  }
  ASSERT_EQ(earlierRows.size(), 200u);

  const fs::path out = dir_ / "out.db";
  const std::vector<std::string> argv = {DE4_CLI,      "sqlite",  Dbs().string(), "-o",
                                         out.string(), "--names", "as-is"};
  SizeDatabase(argv, [&] { CopyDatabase(earlier, out); });
  CopyDatabase(earlier, out);
  Timed whole = TimedRun(argv, dir_);
  ASSERT_TRUE(whole.run.end.exited && whole.run.end.exitCode == 0) << whole.run.err;
  std::string complete;
  {
    Sql sql(out);
    complete = TableDigest(sql, "BIG");
  }

  std::size_t interrupted = 0;
  int withTable = 0;
  const std::vector<std::chrono::microseconds> moments = KillMoments(whole.seconds);
  for (std::size_t i = 0; i < kKills; ++i) {
    SCOPED_TRACE("kill after " + std::to_string(moments[i].count()) + " us");
    CopyDatabase(earlier, out);
    if (KillAfter(argv, moments[i])) ++interrupted;

    Sql sql(out);
    ASSERT_TRUE(sql.opened());
    EXPECT_EQ(sql.Rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(sql.Rows("SELECT * FROM earlier ORDER BY id"), earlierRows);
    std::vector<std::string> tables = sql.Rows(
        "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (tables == std::vector<std::string>{"BIG", "earlier"}) {
      EXPECT_EQ(TableDigest(sql, "BIG"), complete) << "the new table is not complete";
      ++withTable;
    } else {
      EXPECT_EQ(tables, std::vector<std::string>{"earlier"});
    }
  }
  std::printf(
      "%zu of %zu runs killed while running; the new table was there "
      "(complete) after %d\n",
      interrupted, kKills, withTable);
  EXPECT_GT(interrupted, 0) << "no kill came before the end of the run";
}

}  // namespace

#endif
