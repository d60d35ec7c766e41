/*
 * Sorts the arguments in one loop into options and positional words, then checks the positional
 * words and the combination as a whole. A command line that cannot be followed ends in a CliError
 * with the usage exit code, so the caller gets either finished Options or an exception. Asking for
 * help returns from inside the loop, before those final checks.
 */
#include "command_line.h"

#include "cli_error.h"
#include "text_encoding.h"

namespace de4cli {

// The exit codes listed here repeat ExitCode in cli_error.h and must change together with it. The
// extern declaration in the header gives this const array external linkage.
const char kUsage[] =
    "usage: de4 [options] COMMAND FILE.DBS\n"
    "\n"
    "Shows or exports a DataEase 4.x database (FILE.DBS and its FILE.dbm).\n"
    "\n"
    "commands:\n"
    "  fields FILE.DBS            name, display width, value type and precision of each field\n"
    "  show FILE.DBS              the records as a table\n"
    "  csv FILE.DBS [-o OUT]      RFC 4180 CSV; NULL is an empty field, the empty text \"\"\n"
    "  json FILE.DBS [-o OUT]     an array of objects; NULL is null\n"
    "  sqlite FILE.DBS -o OUT.db  one table named after the file\n"
    "\n"
    "options:\n"
    "  -o, --output OUT      write to OUT instead of standard output\n"
    "  --encoding NAME       code page of the stored texts (default cp437);\n"
    "                        any iconv name, or raw to pass the bytes through\n"
    "  --filter PATH         the filter module (default: libde4filter.so next to de4)\n"
    "  -h, --help            this text\n"
    "\n"
    "exit codes: 0 done; 1 a file or the filter could not be used; 2 bad command line;\n"
    "3 not a DataEase 4.x definition file; 4 damaged definition file; 5 data file not\n"
    "found; 6 output written, but reading stopped before the end of the data file.\n";

namespace {

// Exact, case-sensitive match. Help has no command word; only -h and --help select it.
std::optional<Command> CommandNamed(const std::string &name) {
  if (name == "fields") return Command::Fields;
  if (name == "show") return Command::Show;
  if (name == "csv") return Command::Csv;
  if (name == "json") return Command::Json;
  if (name == "sqlite") return Command::Sqlite;
  return std::nullopt;
}

// Never returns, so ParseCommandLine may dereference its optional command right after the check.
[[noreturn]] void Usage(const std::string &message) {
  throw CliError(kExitUsage, message + " (de4 --help tells more)");
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string> &arguments) {
  Options options;
  options.encoding = kDefaultEncoding;
  std::vector<std::string> positional;
  bool optionsEnded = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string &arg = arguments[i];
    // Advances i past the word it takes, so the loop does not see that word again. The word is
    // taken whatever it looks like: "-o --filter" sets the output to "--filter".
    auto value = [&](const std::string &option) -> std::string {
      if (i + 1 >= arguments.size()) Usage(option + " needs a value");
      return arguments[++i];
    };
    // A lone "-" and an empty argument count as positional. After "--" everything does, which lets
    // a file name start with a dash.
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      positional.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      options.command = Command::Help;
      return options;
    } else if (arg == "-o" || arg == "--output") {
      options.output = value(arg);
    } else if (arg.rfind("--output=", 0) == 0) {
      // 9 is the length of "--output=". With nothing after it the output is set but empty, which
      // is refused after the loop.
      options.output = arg.substr(9);
    } else if (arg == "--encoding") {
      options.encoding = value(arg);
    } else if (arg.rfind("--encoding=", 0) == 0) {
      options.encoding = arg.substr(11);
    } else if (arg == "--filter") {
      options.filterPath = value(arg);
    } else if (arg.rfind("--filter=", 0) == 0) {
      options.filterPath = arg.substr(9);
    } else {
      Usage("unknown option " + arg);
    }
  }

  if (positional.empty()) Usage("no command given");
  std::optional<Command> command = CommandNamed(positional[0]);
  if (!command) Usage("unknown command '" + positional[0] + "'");
  if (positional.size() < 2) Usage(positional[0] + " needs a FILE.DBS");
  if (positional.size() > 2) Usage("unexpected argument '" + positional[2] + "'");
  options.command = *command;
  options.input = positional[1];
  if (options.encoding.empty()) Usage("--encoding needs a name");
  if (options.command == Command::Sqlite && !options.output)
    Usage("sqlite needs -o OUT.db");
  if (options.output && options.output->empty()) Usage("-o needs a file name");
  return options;
}

}  // namespace de4cli
