// de4: shows and exports a DataEase 4.x database by driving the filter
// module as a document-viewing host does.  This file only chooses: each
// command (de4/commands) runs the reader's export pipeline into its writer.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli_error.h"
#include "command.h"
#include "command_line.h"
#include "de4_version.h"
#include "export_run.h"
#include "form_encodings.h"
#include "form_run.h"
#include "messages.h"
#include "option_words.h"
#include "platform.h"
#include "reader/encoding_ranking.h"
#include "writers/atomic_file.h"

using namespace de4cli;

namespace {

int Run(const Options &options, const char *argv0) {
  if (options.help) {
    std::fputs(HelpText(options.command).c_str(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("de4 %s\n", DE4_VERSION);
    std::fflush(stdout);
    std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
    std::printf("filter %s, built %s %s\n", module->path().c_str(),
                module->entries().BuildDate().c_str(), module->entries().BuildTime().c_str());
    return kExitOk;
  }
  HandleSignals();
  // An unknown encoding is told before a missing module.
  std::optional<FormEncodings> encodings;
  if (options.encoding != de4reader::kAutoEncoding) encodings.emplace(options.encoding);
  std::unique_ptr<de4reader::FilterModule> module = LoadFilter(options, argv0);
  // Every form ranked before the first is written: one that cannot
  // decide takes the page the others chose.
  if (!encodings) encodings.emplace(EncodingsOfForms(options, module->entries()));
  RunContext context{module->entries(), *encodings};
  return RunCommand(options, context);
}

}  // namespace

int main(int argc, char **argv) {
  StandardStreams streams;
  // The reader's and the writers' messages name options as de4 does.
  de4reader::UseWords(De4Words());
  const std::vector<std::string> arguments = ProgramArguments(argc, argv);
  if (std::optional<int> exitCode = RunFromExplorer(arguments, argc > 0 ? argv[0] : nullptr))
    return *exitCode;
  try {
    Options options = ParseCommandLine(arguments);
    return Run(options, argc > 0 ? argv[0] : nullptr);
  } catch (const CliError &error) {
    std::fflush(stdout);
    Say(std::string("de4: ") + error.what() + "\n");
    if (error.exitCode() == kExitUsage && arguments.empty())
      std::fputs(HelpText(nullptr).c_str(), stderr);
    return error.exitCode();
  } catch (const de4reader::Error &error) {
    std::fflush(stdout);
    Say(std::string("de4: ") + error.what() + "\n");
    return ExitCodeOf(error.cause());
  } catch (const std::exception &error) {
    std::fflush(stdout);
    Say(std::string("de4: ") + error.what() + "\n");
    return kExitFailure;
  }
}
