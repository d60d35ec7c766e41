// de4.exe started from Explorer, in a console of its own: double-clicked,
// it shows its usage; with forms or folders dropped onto it, it writes each
// form as a workbook of its own (what de4 xlsx FORM -o NAME.xlsx writes)
// into a new folder beside the first one.  Either way the window stays
// until a key is pressed.
#include <windows.h>
#include <conio.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "cli_error.h"
#include "command_line.h"
#include "export_run.h"
#include "form_encodings.h"
#include "messages.h"
#include "platform.h"
#include "reader/utf8_paths.h"

namespace de4cli {

namespace {

namespace fs = std::filesystem;


// The program's console is its own when no other process (a command
// prompt) shares it.
bool OwnConsole() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
}

void WaitForKey() {
  std::fputs("\nPress a key to close this window.\n", stdout);
  std::fflush(stdout);
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) _getch();
}

bool IsDefinitionFile(const fs::path &path) {
  std::string extension = de4reader::Utf8FromPath(path.extension());
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".DBS";
}

// The definition files that the dropped `paths` name: a file as it is, a
// folder's .DBS files in the order of their names.
std::vector<fs::path> DefinitionFiles(const std::vector<fs::path> &paths) {
  std::vector<fs::path> files;
  for (const fs::path &path : paths) {
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      files.push_back(path);
      continue;
    }
    std::vector<fs::path> inFolder;
    for (const fs::directory_entry &entry : fs::directory_iterator(path, error))
      if (entry.is_regular_file(error) && IsDefinitionFile(entry.path()))
        inFolder.push_back(entry.path());
    std::sort(inFolder.begin(), inFolder.end());
    files.insert(files.end(), inFolder.begin(), inFolder.end());
  }
  return files;
}

// "Forms xlsx" beside "Forms" (or beside CUSTOMER.DBS: "CUSTOMER xlsx"),
// or "Forms xlsx 2" and on when that is taken.
fs::path NewFolderBeside(const fs::path &first) {
  const fs::path absolute = fs::absolute(first);
  const fs::path parent = absolute.parent_path();
  std::error_code error;
  const std::string stem = de4reader::Utf8FromPath(fs::is_directory(absolute, error)
                                                       ? absolute.filename()
                                                       : absolute.stem());
  for (int n = 1;; ++n) {
    fs::path folder = parent / de4reader::PathFromUtf8(stem + " xlsx" +
                                                       (n > 1 ? " " + std::to_string(n) : ""));
    if (fs::create_directory(folder, error)) return folder;
    if (error)
      throw CliError(kExitFailure, "cannot make the folder " + de4reader::Utf8FromPath(folder) +
                                       ": " + error.message());
  }
}

// The form's workbook, written as the xlsx command writes it.
int ExportAsWorkbook(const std::string &input, const std::string &output, RunContext &context) {
  Options options;
  options.command = FindCommand("xlsx");
  options.pipeline.names = options.command->names;
  options.inputs = {input};
  options.output = output;
  return options.command->run(options, context);
}

int ExportDropped(const std::vector<fs::path> &paths, const char *argv0) {
  const std::vector<fs::path> inputs = DefinitionFiles(paths);
  if (inputs.empty()) {
    SayFormatted("de4: no .DBS file in %s\n", de4reader::Utf8FromPath(paths.front()).c_str());
    return kExitFailure;
  }
  Options defaults;
  defaults.command = FindCommand("xlsx");  // the survey is made with the ranking
  for (const fs::path &input : inputs) defaults.inputs.push_back(de4reader::Utf8FromPath(input));
  std::unique_ptr<de4reader::FilterModule> module = LoadFilter(defaults, argv0);
  // Each form in the code page its texts tell.
  const FormEncodings encodings = EncodingsOfForms(defaults, module->entries());
  RunContext context{module->entries(), encodings};
  HandleSignals();
  const fs::path folder = NewFolderBeside(paths.front());
  int exitCode = kExitOk;
  std::set<std::string> taken;
  std::size_t written = 0;
  for (const fs::path &input : inputs) {
    // CUSTOMER.xlsx, and CUSTOMER_2.xlsx for a second CUSTOMER.
    std::string name = de4reader::Utf8FromPath(input.stem());
    for (int n = 2; !taken.insert(name).second; ++n)
      name = de4reader::Utf8FromPath(input.stem()) + "_" + std::to_string(n);
    const std::string output = de4reader::Utf8FromPath(folder /
                                                       de4reader::PathFromUtf8(name + ".xlsx"));
    try {
      exitCode = std::max(exitCode,
                          ExportAsWorkbook(de4reader::Utf8FromPath(input), output, context));
      SayFormatted("de4: wrote %s\n", output.c_str());
      ++written;
    } catch (const CliError &error) {
      Say(std::string("de4: ") + error.what() + "\n");
      exitCode = std::max(exitCode, error.exitCode());
    } catch (const de4reader::Error &error) {
      Say(std::string("de4: ") + error.what() + "\n");
      exitCode = std::max(exitCode, ExitCodeOf(error.cause()));
    }
  }
  SayFormatted("de4: %zu of %zu forms written as workbooks into %s\n", written, inputs.size(),
               de4reader::Utf8FromPath(folder).c_str());
  return exitCode;
}

}  // namespace

std::optional<int> RunFromExplorer(const std::vector<std::string> &arguments, const char *argv0) {
  if (!OwnConsole()) return std::nullopt;
  std::vector<fs::path> paths;
  for (const std::string &argument : arguments) {
    std::error_code error;
    if (argument.empty() || argument[0] == '-' ||
        !fs::exists(de4reader::PathFromUtf8(argument), error))
      return std::nullopt;  // a command line typed out: run it as one
    paths.push_back(de4reader::PathFromUtf8(argument));
  }
  int exitCode = kExitUsage;
  if (paths.empty()) {
    std::fputs(HelpText(nullptr).c_str(), stdout);
  } else {
    try {
      exitCode = ExportDropped(paths, argv0);
    } catch (const CliError &error) {
      Say(std::string("de4: ") + error.what() + "\n");
      exitCode = error.exitCode();
    } catch (const de4reader::Error &error) {
      Say(std::string("de4: ") + error.what() + "\n");
      exitCode = ExitCodeOf(error.cause());
    } catch (const std::exception &error) {
      Say(std::string("de4: ") + error.what() + "\n");
      exitCode = kExitFailure;
    }
  }
  WaitForKey();
  return exitCode;
}

}  // namespace de4cli
