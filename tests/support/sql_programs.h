// The real programs that the SQL tests load their dumps with: psql against
// the PostgreSQL server named by PGHOST (scripts/pg-cluster.sh starts one),
// and the sqlite3 shell.
#ifndef DE4_TESTS_SQL_PROGRAMS_H
#define DE4_TESTS_SQL_PROGRAMS_H

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/scratch_dir.h"

namespace de4test {

namespace fs = std::filesystem;

using de4test::ChildRun;
using de4test::ScratchDir;
using de4test::WriteFile;

// psql on a server that does not answer, and the sqlite3 shell on a large
// dump, are given this long.
constexpr std::chrono::minutes kProgramLimit{5};

// Runs `argv` (the program looked up in PATH) with `input` as its standard
// input (none: /dev/null), its output caught in files of `dir`.
inline ChildRun RunProgram(const std::vector<std::string> &argv, const fs::path &dir,
                           const fs::path &input = "/dev/null") {
  return de4test::RunChild(argv, dir, kProgramLimit, {.input = input, .searchPath = true});
}

// Lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline bool InCi() {
  const char *ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// Empty when psql reaches a server; otherwise why not.
inline std::string PostgresUnavailable(const fs::path &dir) {
  const char *host = std::getenv("PGHOST");
  if (host == nullptr || *host == '\0')
    return "no PostgreSQL server: PGHOST is not set "
           "(eval \"$(bash scripts/pg-cluster.sh start)\" starts one)";
  ChildRun probe = RunProgram({"psql", "-X", "-q", "-At", "-d", "postgres", "-c", "SELECT 1"}, dir);
  if (probe.exitCode != 0)
    return "no PostgreSQL server at PGHOST=" + std::string(host) + ": " + probe.err;
  return {};
}

// A database of its own for one test, so that tests run side by side; it is
// dropped at the end.
class PostgresDatabase {
 public:
  explicit PostgresDatabase(const fs::path &dir) : dir_(dir) {
    static int counter = 0;
    name_ = "de4_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    created_ = Admin("CREATE DATABASE " + name_).exitCode == 0;
  }
  ~PostgresDatabase() {
    if (created_) Admin("DROP DATABASE IF EXISTS " + name_);
  }
  PostgresDatabase(const PostgresDatabase &) = delete;
  PostgresDatabase &operator=(const PostgresDatabase &) = delete;

  bool created() const { return created_; }
  const std::string &name() const { return name_; }

  // psql -v ON_ERROR_STOP=1 with the SQL text of `script`.
  ChildRun Load(const fs::path &script) const {
    return RunProgram(
        {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", name_, "-f", script.string()}, dir_);
  }
  // Every row of `table` as one JSON object a line, in the order loaded.
  ChildRun RowsAsJson(const std::string &quotedTable) const {
    return RunProgram({"psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", name_, "-c",
                       "SELECT row_to_json(r) FROM " + quotedTable + " r ORDER BY ctid"},
                      dir_);
  }
  ChildRun Query(const std::string &sql) const {
    return RunProgram({"psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", name_, "-c", sql},
                      dir_);
  }

 private:
  ChildRun Admin(const std::string &sql) const {
    return RunProgram({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "postgres", "-c", sql},
                      dir_);
  }
  fs::path dir_;
  std::string name_;
  bool created_ = false;
};

}  // namespace de4test

// Skips the test with a clear line when no server is there, except in CI,
// which always starts one: there the test fails.
#define DE4_REQUIRE_POSTGRES(dir)                               \
  do {                                                          \
    const std::string why_ = de4test::PostgresUnavailable(dir); \
    if (!why_.empty()) {                                        \
      if (de4test::InCi()) FAIL() << why_;                      \
      GTEST_SKIP() << "SKIPPED: " << why_;                      \
    }                                                           \
  } while (0)

#endif
