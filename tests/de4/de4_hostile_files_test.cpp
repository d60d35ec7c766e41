// Runs the built de4 on every input that ever broke the filter, on the
// fuzz seeds and on damaged databases, in every output format.  Whatever the
// files hold, de4 ends with an exit code that the README documents, says on
// stderr which file the trouble is with whenever it exits nonzero, and
// never trips a sanitizer.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(De4HostileFiles, NeedTheProgram) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/database_builder.h"
#include "support/de4_runner.h"
#include "support/document_driver.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

const fs::path kSourceDir = DE4_SOURCE_ROOT;

// A database that needs several data windows, with a choice list, a mask,
// every kind of number and deleted records.
DatabaseBuilder WindowsOfRecords(int records) {
  DatabaseBuilder db;
  uint8_t answers = db.AddChoiceList({"yes", "no", "maybe"});
  uint8_t phone = db.AddMask("(000) 000-0000");
  db.Field({.name = "ID", .kind = 3, .displayLength = 6, .width = 4})
      .Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "PHONE",
              .kind = 2,
              .displayLength = 14,
              .width = 10,
              .subtype = phone,
              .style = 127})
      .Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "TIME", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "ANSWER", .kind = 8, .displayLength = 5, .width = 1, .style = answers})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9})
      .Field({.name = "SMALL", .kind = 3, .displayLength = 4, .width = 1})
      .Field({.name = "NOTE", .kind = 2, .displayLength = 8, .width = 8});
  for (int i = 0; i < records; ++i) {
    std::string n = std::to_string(i);
    db.AddRecord(i % 7 == 3 ? 1 : 0, {Le32(static_cast<uint32_t>(i)),
                                      Text("person " + n),
                                      Text("5551234567"),
                                      Text("010290"),
                                      Text("120000"),
                                      {static_cast<uint8_t>(i % 4)},
                                      Le32(static_cast<uint32_t>(i) * 1000u),
                                      {static_cast<uint8_t>(i)},
                                      Text("note" + n)});
  }
  db.AddRaw({0x1A});
  return db;
}

// One way to lay the files out in a fresh directory; gives the path of
// the definition file to hand to de4.
struct HostileCase {
  std::string name;
  std::function<fs::path(const fs::path &dir)> lay;
  // Why it cannot run here, if it cannot.
  std::function<std::string()> unavailable = [] { return std::string(); };
};

// Test names carry the case; gtest's listing should too.
void PrintTo(const HostileCase &c, std::ostream *os) { *os << c.name; }

fs::path LayPair(const fs::path &dir, const Bytes &definition, const Bytes &data,
                 const char *dataExtension = "dbm") {
  WriteFile(dir / "F.DBS", definition);
  WriteFile(dir / (std::string("F.") + dataExtension), data);
  return dir / "F.DBS";
}

std::string TestName(std::string name) {
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Every packed document kept in the source tree, as the file pair it
// holds; the host behaviour in it means nothing to a program that reads
// real files, except the upper-case name of the data file.
void AddPackedInputs(std::vector<HostileCase> &cases, const fs::path &folder,
                     const std::string &prefix) {
  for (const fs::path &input : InputsIn(kSourceDir / folder)) {
    cases.push_back({prefix + input.filename().string(), [input](const fs::path &dir) {
                       Bytes packed = ReadBytes(input);
                       PackedDocument document = UnpackDocument(packed.data(), packed.size());
                       return LayPair(dir, document.definition, document.data,
                                      document.behaviour.upperCaseDataName ? "DBM" : "dbm");
                     }});
  }
}

std::string UnreadableUnlessRoot() {
  return geteuid() == 0 ? "running as root, which reads a file of mode 000 all "
                          "the same"
                        : "";
}

std::vector<HostileCase> AllCases() {
  std::vector<HostileCase> cases;
  AddPackedInputs(cases, "tests/regressions", "regression_");
  AddPackedInputs(cases, "fuzz/corpus", "seed_");

  const DatabaseBuilder db = WindowsOfRecords(300);
  const Bytes definition = db.Definition();
  const std::size_t recordLength = static_cast<std::size_t>(db.RecordLength());
  auto cutDefinition = [&](std::string name, std::size_t at) {
    Bytes cut(definition.begin(), definition.begin() + static_cast<long>(at));
    cases.push_back({std::move(name), [cut, data = db.data](const fs::path &dir) {
                       return LayPair(dir, cut, data);
                     }});
  };
  auto cutData = [&](std::string name, std::size_t at) {
    Bytes cut(db.data.begin(), db.data.begin() + static_cast<long>(at));
    cases.push_back({std::move(name), [definition, cut](const fs::path &dir) {
                       return LayPair(dir, definition, cut);
                     }});
  };
  cutDefinition("definition_cut_inside_the_header", 21);
  cutDefinition("definition_cut_inside_the_fourth_descriptor", 40 + 3 * 16 + 7);
  cutDefinition("definition_cut_inside_the_name_pool",
                static_cast<std::size_t>(db.NamePoolOffset()) + 5);
  cutDefinition("definition_cut_inside_the_text_pool",
                static_cast<std::size_t>(db.TextPoolOffset()) + 2);
  cutData("data_cut_inside_the_first_record", 5);
  cutData("data_cut_inside_a_record_past_the_first_window", recordLength * 100 + recordLength / 2);
  cutData("data_file_empty", 0);

  cases.push_back({"definition_file_is_a_directory", [data = db.data](const fs::path &dir) {
                     fs::create_directory(dir / "F.DBS");
                     WriteFile(dir / "F.dbm", data);
                     return dir / "F.DBS";
                   }});
  cases.push_back({"data_file_is_a_directory", [definition](const fs::path &dir) {
                     WriteFile(dir / "F.DBS", definition);
                     fs::create_directory(dir / "F.dbm");
                     return dir / "F.DBS";
                   }});
  // Neither may hold de4 up: a named pipe nobody writes to, a device that
  // never ends.
  cases.push_back({"data_file_is_a_named_pipe", [definition](const fs::path &dir) {
                     WriteFile(dir / "F.DBS", definition);
                     mkfifo((dir / "F.dbm").c_str(), 0600);
                     return dir / "F.DBS";
                   }});
  cases.push_back({"definition_file_is_a_named_pipe", [data = db.data](const fs::path &dir) {
                     mkfifo((dir / "F.DBS").c_str(), 0600);
                     WriteFile(dir / "F.dbm", data);
                     return dir / "F.DBS";
                   }});
  cases.push_back({"data_file_is_dev_zero", [definition](const fs::path &dir) {
                     WriteFile(dir / "F.DBS", definition);
                     fs::create_symlink("/dev/zero", dir / "F.dbm");
                     return dir / "F.DBS";
                   }});
  cases.push_back({"definition_file_unreadable",
                   [definition, data = db.data](const fs::path &dir) {
                     fs::path dbs = LayPair(dir, definition, data);
                     chmod(dbs.c_str(), 0);
                     return dbs;
                   },
                   UnreadableUnlessRoot});
  cases.push_back({"data_file_unreadable",
                   [definition, data = db.data](const fs::path &dir) {
                     fs::path dbs = LayPair(dir, definition, data);
                     chmod((dir / "F.dbm").c_str(), 0);
                     return dbs;
                   },
                   UnreadableUnlessRoot});
  return cases;
}

// Every way de4 writes records, and the field list.
struct Command {
  const char *name;
  std::vector<std::string> arguments;  // DBS and OUT stand for the paths
};

const std::vector<Command> &Commands() {
  static const std::vector<Command> commands = {
      {"fields", {"fields", "DBS"}},
      {"fields as JSON", {"fields", "DBS", "--json"}},
      {"info", {"info", "DBS"}},
      {"show", {"show", "DBS"}},
      {"csv", {"csv", "DBS"}},
      {"csv to a file, past damaged records", {"csv", "DBS", "-o", "OUT", "--skip-damaged"}},
      {"csv, deleted records too, past damaged records",
       {"csv", "DBS", "--deleted", "include", "--skip-damaged"}},
      {"json lines, deleted records alone", {"json", "DBS", "--lines", "--deleted", "only"}},
      {"tsv, raw texts", {"tsv", "DBS", "--encoding", "raw"}},
      {"json", {"json", "DBS"}},
      {"json lines to a file", {"json", "DBS", "--lines", "-o", "OUT"}},
      {"sqlite", {"sqlite", "DBS", "-o", "OUT"}},
      {"sqlite, past damaged records", {"sqlite", "DBS", "-o", "OUT", "--skip-damaged"}},
      {"sql", {"sql", "DBS"}},
      {"sql for SQLite to a file, typed",
       {"sql", "DBS", "--dialect", "sqlite", "--dates", "iso", "--numbers", "ieee", "-o", "OUT"}},
      {"json lines, typed and strict",
       {"json", "DBS", "--lines", "--dates", "iso", "--numbers", "ieee", "--strict"}},
  };
  return commands;
}

std::vector<std::string> ArgumentsFor(const Command &command, const fs::path &dbs,
                                      const fs::path &out) {
  std::vector<std::string> argv = {DE4_CLI};
  for (const std::string &argument : command.arguments)
    argv.push_back(argument == "DBS" ? dbs.string() : argument == "OUT" ? out.string() : argument);
  return argv;
}

// What every run of de4 must hold, whatever its input.
void ExpectAnHonestEnd(const ChildRun &run, const fs::path &dbs) {
  ASSERT_TRUE(run.end.exited) << run.end.Describe() << "\n" << run.err;
  // 2 is a bad command line, and these are all good ones.
  EXPECT_TRUE(run.end.exitCode >= 0 && run.end.exitCode <= 6 && run.end.exitCode != 2)
      << "exit " << run.end.exitCode << "\n"
      << run.err;
  for (const char *report : {"runtime error", "AddressSanitizer", "LeakSanitizer"})
    EXPECT_EQ(run.err.find(report), std::string::npos) << run.err;
  if (run.end.exitCode != 0) {
    // The definition file by its name, or the data file next to it.
    const std::string dataStem = (dbs.parent_path() / "F.").string();
    EXPECT_TRUE(run.err.find(dbs.string()) != std::string::npos ||
                run.err.find(dataStem + "dbm") != std::string::npos ||
                run.err.find(dataStem + "DBM") != std::string::npos)
        << "exit " << run.end.exitCode << " without naming the file:\n"
        << run.err;
  }
}

class De4HostileFiles : public ::testing::TestWithParam<HostileCase> {};

TEST_P(De4HostileFiles, EveryCommandEndsWithADocumentedCodeAndNamesTheFile) {
  if (std::string why = GetParam().unavailable(); !why.empty()) GTEST_SKIP() << why;
  for (const Command &command : Commands()) {
    SCOPED_TRACE(command.name);
    ScratchDir scratch("de4-hostile");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path files = scratch.path() / "files";
    fs::create_directory(files);
    const fs::path dbs = GetParam().lay(files);
    ChildRun run = RunChild(ArgumentsFor(command, dbs, scratch.path() / "out"), scratch.path(),
                            kDe4RunLimit);
    ExpectAnHonestEnd(run, dbs);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, De4HostileFiles, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<HostileCase> &param) {
                           return TestName(param.param.name);
                         });

// The data file loses its tail while de4 reads it.  de4 writes to a pipe
// that the test stops reading; once the pipe is full, de4 waits on it,
// past its first records and short of the cut, and the test cuts the data
// file in the middle of a record far ahead before it reads on.
TEST(De4ShrinkingDataFile, ReadingEndsHonestlyAndWhatWasWrittenStands) {
  // Enough output to fill the pipe and any buffer de4 keeps several times
  // over before the reading reaches the cut.
  const DatabaseBuilder db = WindowsOfRecords(20000);
  const auto recordLength = static_cast<std::size_t>(db.RecordLength());
  const std::size_t cutAt = recordLength * 15000 + recordLength / 2;

  for (const char *format : {"csv", "json", "show"}) {
    SCOPED_TRACE(format);
    ScratchDir scratch("de4-hostile");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path dbs = LayPair(scratch.path(), db.Definition(), db.data);
    const std::vector<std::string> argv = {DE4_CLI, format, dbs.string()};
    ChildRun whole = RunChild(argv, scratch.path(), kDe4RunLimit);
    ASSERT_TRUE(whole.end.exited && whole.end.exitCode == 0) << whole.end.Describe() << "\n"
                                                             << whole.err;

    int pipeEnds[2];
    ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
    fcntl(pipeEnds[0], F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(pipeEnds[0], F_GETPIPE_SZ);
    const fs::path errFile = scratch.path() / "shrink.stderr";
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(err, 0);
    pid_t child = SpawnChild(argv, pipeEnds[1], err);
    close(pipeEnds[1]);
    close(err);
    ASSERT_GT(child, 0);

    // Wait for the pipe to fill (or de4 to end, having written all it had).
    const auto giveUp = std::chrono::steady_clock::now() + kDe4RunLimit;
    for (;;) {
      int waiting = 0;
      if (ioctl(pipeEnds[0], FIONREAD, &waiting) != 0 || waiting >= capacity) break;
      // Ended already (left to be reaped below)?
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid == child)
        break;
      if (std::chrono::steady_clock::now() > giveUp) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(truncate((scratch.path() / "F.dbm").c_str(), static_cast<off_t>(cutAt)), 0);

    std::string out;
    char buffer[65536];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    ChildRun run;
    run.end = WaitForChild(child, kDe4RunLimit);
    run.err = ReadText(errFile);
    ExpectAnHonestEnd(run, dbs);
    // de4 had written far less than the records before the cut when the
    // pipe stopped it, so it must have met the cut.
    EXPECT_EQ(run.end.exitCode, 6) << run.err;
    EXPECT_LT(out.size(), whole.out.size());
    // Whatever de4 had already read is written as it would have been from
    // the whole file: every row of the CSV before the cut is there.
    if (std::string(format) == "csv") {
      EXPECT_EQ(whole.out.compare(0, out.size(), out), 0)
          << "the output of the shrunken run is no prefix of the whole one";
    }
  }
}

}  // namespace

#endif
