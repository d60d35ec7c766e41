// The man page against the help that de4 makes from its tables of commands
// and options: a command or an option the help lists and the man page does
// not describe (or the other way round) fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/de4_runner.h"
#include "support/files.h"
#include "support/scratch_dir.h"

using namespace de4test;
namespace fs = std::filesystem;

namespace {

class ManPageTest : public De4Test {
 protected:
  ManPageTest() : De4Test("de4-man") {}

  std::string Help(const std::vector<std::string> &arguments) {
    ChildRun run = De4(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
  }
};

// The commands of `de4 --help`: the first word of each line under
// "commands:".
std::vector<std::string> CommandsOf(const std::string &help) {
  std::vector<std::string> commands;
  std::istringstream lines(help);
  bool inCommands = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "commands:") {
      inCommands = true;
      continue;
    }
    if (!inCommands) continue;
    if (line.empty()) break;
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

// The options a help text lists: "  -o, --output OUT   ..." gives -o and
// --output.
std::set<std::string> OptionsOf(const std::string &help) {
  std::set<std::string> options;
  static const std::regex kLine(R"(^  (-[a-z])?(?:, )?(--[a-z-]+)?)");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, kLine)) continue;
    for (std::size_t i = 1; i <= 2; ++i)
      if (m[i].matched) options.insert(m[i].str());
  }
  return options;
}

// The options the man page describes: those at the head of a .TP item,
// written as roff writes a minus (\-).
std::set<std::string> OptionsOfManPage(const std::string &page) {
  std::set<std::string> options;
  static const std::regex kOption(R"((?:\\-){1,2}[a-z](?:[a-z]|\\-)*)");
  std::istringstream lines(page);
  bool itemHead = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == ".TP") {
      itemHead = true;
      continue;
    }
    if (!itemHead) continue;
    itemHead = false;
    for (std::sregex_iterator it(line.begin(), line.end(), kOption), end; it != end; ++it)
      options.insert(std::regex_replace(it->str(), std::regex(R"(\\-)"), "-"));
  }
  return options;
}

std::string ManPage() { return ReadText(fs::path(DE4_SOURCE_ROOT) / "man" / "de4.1.in"); }

TEST_F(ManPageTest, DescribesEveryCommandAndEveryOptionThatTheHelpLists) {
  const std::string page = ManPage();
  ASSERT_FALSE(page.empty());
  const std::string general = Help({"--help"});
  const std::vector<std::string> commands = CommandsOf(general);
  ASSERT_FALSE(commands.empty()) << general;
  std::set<std::string> listed = OptionsOf(general);
  for (const std::string &command : commands) {
    SCOPED_TRACE(command);
    EXPECT_NE(page.find("\n.TP\n.B " + command + "\n"), std::string::npos)
        << "the man page has no item for the command " << command;
    for (const std::string &option : OptionsOf(Help({command, "--help"}))) listed.insert(option);
  }
  ASSERT_GT(listed.size(), 20u);
  const std::set<std::string> described = OptionsOfManPage(page);
  for (const std::string &option : listed)
    EXPECT_EQ(described.count(option), 1u) << "the man page has no item for " << option;
  // And nothing of an option that is gone.
  for (const std::string &option : described)
    EXPECT_EQ(listed.count(option), 1u)
        << "the man page describes " << option << ", which the help does not list";
}

TEST_F(ManPageTest, TheInstalledPageNamesTheVersion) {
  const std::string page = ManPage();
  EXPECT_EQ(page.rfind(".TH DE4 1 \"\" \"de4filter @PROJECT_VERSION@\"", 0), 0u);
  const fs::path configured = fs::path(DE4_BINARY_ROOT) / "man" / "de4.1";
  ASSERT_TRUE(fs::exists(configured)) << configured;
  const std::string installed = ReadText(configured);
  EXPECT_EQ(installed.rfind(".TH DE4 1 \"\" \"de4filter " DE4_EXPECTED_VERSION "\"", 0), 0u);
  EXPECT_EQ(installed.find('@'), std::string::npos);
}

}  // namespace
