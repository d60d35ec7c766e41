// The real programs that the SQL tests load their dumps with: psql against
// the PostgreSQL server named by PGHOST (scripts/pg-cluster.sh starts one),
// and the sqlite3 shell.
#ifndef DE4_TESTS_SQL_PROGRAMS_H
#define DE4_TESTS_SQL_PROGRAMS_H

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace de4sqltest {

namespace fs = std::filesystem;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A scratch directory that goes away with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "de4-sql-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // DE4_KEEP_SCRATCH=1 keeps it, to look at what a test wrote.
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty() && std::getenv("DE4_KEEP_SCRATCH") == nullptr)
      fs::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  const fs::path &path() const { return path_; }
  fs::path operator/(const std::string &name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Runs `argv` (the program looked up in PATH) with `input` as its standard
// input (none: /dev/null), its output caught in files of `dir`.
inline ProgramRun RunProgram(const std::vector<std::string> &argv, const fs::path &dir,
                      const fs::path &input = "/dev/null") {
  const fs::path outFile = dir / ".stdout";
  const fs::path errFile = dir / ".stderr";
  pid_t child = fork();
  if (child == 0) {
    int in = open(input.c_str(), O_RDONLY);
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0)
      _exit(127);
    std::vector<std::string> copies = argv;
    std::vector<char *> args;
    for (std::string &a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.out = ReadFile(outFile);
  run.err = ReadFile(errFile);
  return run;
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
  ProgramRun probe = RunProgram({"psql", "-X", "-q", "-At", "-d", "postgres", "-c", "SELECT 1"}, dir);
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
  ProgramRun Load(const fs::path &script) const {
    return RunProgram({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", name_, "-f",
                       script.string()},
                      dir_);
  }
  // Every row of `table` as one JSON object a line, in the order loaded.
  ProgramRun RowsAsJson(const std::string &quotedTable) const {
    return RunProgram({"psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", name_, "-c",
                       "SELECT row_to_json(r) FROM " + quotedTable + " r ORDER BY ctid"},
                      dir_);
  }
  ProgramRun Query(const std::string &sql) const {
    return RunProgram({"psql", "-X", "-q", "-At", "-v", "ON_ERROR_STOP=1", "-d", name_, "-c",
                       sql},
                      dir_);
  }

 private:
  ProgramRun Admin(const std::string &sql) const {
    return RunProgram({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-d", "postgres", "-c",
                       sql},
                      dir_);
  }
  fs::path dir_;
  std::string name_;
  bool created_ = false;
};

}  // namespace de4sqltest

// Skips the test with a clear line when no server is there, except in CI,
// which always starts one: there the test fails.
#define DE4_REQUIRE_POSTGRES(dir)                                         \
  do {                                                                    \
    const std::string why_ = de4sqltest::PostgresUnavailable(dir);        \
    if (!why_.empty()) {                                                  \
      if (de4sqltest::InCi()) FAIL() << why_;                             \
      GTEST_SKIP() << "SKIPPED: " << why_;                                \
    }                                                                     \
  } while (0)

#endif
