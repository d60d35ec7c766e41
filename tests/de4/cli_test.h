// What the tests of de4's commands (the de4_*_test.cpp files beside this
// one) share: the fixture that runs the built de4 on the bundled sample and
// on small databases written for the case at hand, the databases more than
// one of them reads, and SQLite for checking what de4 wrote.
#ifndef DE4_TESTS_DE4_CLI_TEST_H
#define DE4_TESTS_DE4_CLI_TEST_H

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/files.h"
#include "support/sqlite_rows.h"

namespace de4test {

class CliTest : public De4Test {
 protected:
  CliTest() : De4Test("de4-cli") { workingDir_ = DE4_SOURCE_ROOT; }

  // de4 with `arguments`, started in `workingDir` (default: the source
  // tree, so that samples/CUSTOMER.DBS names the bundled sample).  With
  // `fileSizeLimit`, writing past that many bytes fails (EFBIG).
  ChildRun De4(const std::vector<std::string> &arguments,
               const std::filesystem::path &workingDir = DE4_SOURCE_ROOT,
               rlim_t fileSizeLimit = 0) {
    return De4Program(DE4_CLI, arguments, workingDir, fileSizeLimit);
  }

  ChildRun De4Program(const std::string &program, const std::vector<std::string> &arguments,
                      const std::filesystem::path &workingDir = DE4_SOURCE_ROOT,
                      rlim_t fileSizeLimit = 0) {
    return RunDe4(program, arguments, {.workingDir = workingDir, .fileSizeLimit = fileSizeLimit});
  }
};

// A small database with a text field and a plain formatted text field:
// the first never gives NULL (spaces give the empty text), the second
// gives NULL when its data holds a 0 byte.
inline DatabaseBuilder NullAndEmptyDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  db.AddRecord(0, {Text("    "), {0, 0, 0}})
      .AddRecord(0, {Text("x"), Text("abc")})
      .AddRaw({0x1A});
  return db;
}

// SQLite, for checking what de4 wrote.
class Sql : public SqliteRows {
 public:
  explicit Sql(const std::filesystem::path &path) : SqliteRows(path, Access::kReadOnly) {
    EXPECT_TRUE(opened()) << error();
  }
  std::vector<std::string> Rows(const std::string &query) {
    std::vector<std::string> rows = SqliteRows::Rows(query);
    EXPECT_EQ(error(), "") << query;
    return rows;
  }
};

// Enough records that a run is still writing when it is stopped.
inline DatabaseBuilder BigDatabase() {
  DatabaseBuilder big;
  big.Field({.name = "TEXT", .kind = 1, .displayLength = 40, .width = 40});
  const Bytes record = big.Record(0, {Text("a text long enough to fill some bytes")});
  for (int i = 0; i < 400000; ++i) big.data.insert(big.data.end(), record.begin(), record.end());
  big.AddRaw({0x1A});
  return big;
}

}  // namespace de4test

#endif
