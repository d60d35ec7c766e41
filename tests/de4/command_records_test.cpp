// The commands' records (de4/commands/), as de4 registers them: each has
// its item in the man page and a help of its own, names only options that
// the table keeps for the commands that name them, and takes --output-dir
// exactly when it tells the ending of the files it writes there.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "de4/command.h"
#include "de4/command_line.h"
#include "de4/option_table.h"
#include "support/files.h"

using namespace de4cli;

namespace {

const OptionSpec *OptionNamed(std::string_view longName) {
  for (const OptionSpec &option : OptionTable())
    if (LongName(option) == longName) return &option;
  return nullptr;
}

TEST(CommandRecordsTest, EachHasItsManPageItemAndItsHelp) {
  const std::string page = de4test::ReadText(std::filesystem::path(DE4_SOURCE_ROOT) / "man" /
                                             "de4.1.in");
  ASSERT_FALSE(page.empty());
  ASSERT_FALSE(Commands().empty());
  std::set<std::string> names;
  for (const CommandSpec *command : Commands()) {
    SCOPED_TRACE(command->name);
    EXPECT_TRUE(names.insert(command->name).second) << "registered twice";
    EXPECT_EQ(FindCommand(command->name), command);
    EXPECT_NE(page.find("\n.TP\n.B " + std::string(command->name) + "\n"), std::string::npos)
        << "the man page has no item for it";
    const std::string help = HelpText(command);
    EXPECT_EQ(help.rfind("usage: de4 " + std::string(command->synopsis) + " [options]\n", 0), 0u)
        << help;
    EXPECT_NE(help.find(std::string(command->summary) + ".\n"), std::string::npos) << help;
    EXPECT_NE(help.find("\n  -h, --help "), std::string::npos) << help;
    EXPECT_NE(HelpText(nullptr).find(command->synopsis), std::string::npos);
  }
}

TEST(CommandRecordsTest, TheOptionsTheyNameAreOnesOfTheCommandsThatNameThem) {
  std::set<std::string_view> named;
  for (const CommandSpec *command : Commands()) {
    SCOPED_TRACE(command->name);
    std::set<std::string_view> own;
    for (std::string_view name : command->options) {
      EXPECT_TRUE(own.insert(name).second) << name << " named twice";
      const OptionSpec *option = OptionNamed(name);
      ASSERT_NE(option, nullptr) << "no option is called " << name;
      // Or one of typed values, for a command that tells how values read
      // without writing them (fields).
      const bool typedValues = option->takenBy == TakenBy::ValueWriters && !command->writesValues;
      EXPECT_TRUE(option->takenBy == TakenBy::ItsCommands || typedValues)
          << name << " is not an option that commands name";
      EXPECT_TRUE(Takes(*command, *option));
    }
    named.insert(own.begin(), own.end());
  }
  // An option that commands name and none does is refused by all.
  for (const OptionSpec &option : OptionTable()) {
    if (option.takenBy != TakenBy::ItsCommands) continue;
    EXPECT_EQ(named.count(LongName(option)), 1u) << LongName(option) << " is taken by none";
  }
}

TEST(CommandRecordsTest, ACommandThatWritesFilesToADirectoryNamesTheirEnding) {
  const OptionSpec *outputDir = OptionNamed("--output-dir");
  ASSERT_NE(outputDir, nullptr);
  for (const CommandSpec *command : Commands()) {
    SCOPED_TRACE(command->name);
    EXPECT_EQ(Takes(*command, *outputDir), command->extension != nullptr);
    if (command->extension == nullptr) continue;
    Options options;
    options.command = command;
    const std::string extension = command->extension(options);
    EXPECT_GT(extension.size(), 1u);
    EXPECT_EQ(extension.front(), '.');
    EXPECT_EQ(extension.find_first_of("/\\ "), std::string::npos) << extension;
  }
}

}  // namespace
