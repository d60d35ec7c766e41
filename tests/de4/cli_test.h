// What the tests of de4's commands share (de4_outputs_test,
// de4_sqlite_test, de4_damaged_files_test, de4_encodings_test,
// de4_command_line_test, de4_value_options_test): the fixture that runs the
// built de4 on the bundled sample and on small databases written for the
// case at hand, and SQLite for checking what de4 wrote.  The databases more
// than one of them reads are in de4_databases.h.
#ifndef DE4_TESTS_DE4_CLI_TEST_H
#define DE4_TESTS_DE4_CLI_TEST_H

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include "de4/de4_databases.h"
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

}  // namespace de4test

#endif
