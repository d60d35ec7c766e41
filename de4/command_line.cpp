/*
 * Turns the argument list into an Options record and writes the help texts. The option table
 * drives parsing, help, checks and suggestions alike, and a list of Given entries runs beside it,
 * index for index. ParseCommandLine looks for the command word, lets CLI11 parse, answers
 * --version and --help, and refuses options the command does not take; only then does it apply the
 * options and check their combinations. Complaints raised here go through Usage, which throws a
 * CliError with the usage exit code.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "cli_error.h"
#include "command.h"
#include "option_table.h"
#include "reader/nearest_names.h"

namespace de4cli {

namespace {

// The numbers are written out by hand and must be kept in step with ExitCode in cli_error.h.
constexpr const char *kExitCodes =
    "exit codes: 0 done; 1 a file or the filter could not be used; 2 bad command line;\n"
    "3 not a DataEase 4.x definition file; 4 damaged definition file; 5 data file not\n"
    "found; 6 output written, but records were missed (reading stopped before the end\n"
    "of the data file, or damaged records were passed over) or values did not fit the\n"
    "types asked for.  With several forms: the code of the first that could not be\n"
    "read, else 6 when one was only partly read.\n";

// What the command line gave for each row of the option table.
struct Given {
  // CLI11 fills one member per row: flag for an option without a value, values for a repeatable
  // one, value for the others.
  bool flag = false;
  std::optional<std::string> value;
  std::vector<std::string> values;  // of a repeatable option
  bool any() const { return flag || value.has_value() || !values.empty(); }
};

// An option's names: "-o,--output" gives -o and --output.
std::vector<std::string> NamesOf(const OptionSpec &option) {
  std::vector<std::string> names;
  const std::string all = option.names;
  // For "-o,--output" the first comma is at 2, giving "-o"; the search goes on from 3, finds no
  // comma, and the rest, "--output", is the last name. Without a comma the whole text is the one
  // name.
  for (std::size_t at = 0;;) {
    const std::size_t comma = all.find(',', at);
    names.push_back(all.substr(at, comma == std::string::npos ? comma : comma - at));
    if (comma == std::string::npos) return names;
    at = comma + 1;
  }
}

// Only an exact name counts. "--output=x" matches none, which is right for CommandWord: the value
// is already inside the argument, so the next one must not be skipped.
bool TakesValue(const std::string &argument) {
  for (const OptionSpec &option : OptionTable()) {
    if (option.value == nullptr) continue;
    for (const std::string &name : NamesOf(option))
      if (name == argument) return true;
  }
  return false;
}

// "; did you mean 'csv'?" when `given` is near one of `compared` (the
// forms of `names` it is compared with); else nothing.
std::string Suggestion(const std::string &given, const std::vector<std::string> &compared,
                       const std::vector<std::string> &names) {
  const std::string said = de4reader::DidYouMean(names, de4reader::NearestNames(given, compared));
  // Empty stays empty, so callers can append the result to their message without a test.
  return said.empty() ? said : "; " + said;
}

[[noreturn]] void NotACommand(const std::string &word) {
  std::vector<std::string> names;
  for (const CommandSpec *c : Commands()) names.push_back(c->name);
  Usage("'" + word + "' is not a command" + Suggestion(word, names, names));
}

// `argument` ("--output-dri", "--output-dri=out") names no option; the
// nearest are looked for among those of `command`, when it is known.
[[noreturn]] void NotAnOption(const std::string &argument, const CommandSpec *command) {
  // Without an equals sign find gives npos and substr keeps the whole argument.
  const std::string given = argument.substr(0, argument.find('='));
  // Compared without their dashes: -output-dir and --j are near enough.
  auto bare = [](const std::string &name) { return name.substr(name.find_first_not_of('-')); };
  // Filled in pairs: compared[i] is names[i] without its dashes, so both lists must grow together.
  std::vector<std::string> names, compared;
  for (const OptionSpec &option : OptionTable()) {
    // With a known command, options it would refuse are not suggested, except the program's own.
    // With none, the whole table is searched.
    if (command != nullptr && !Takes(*command, option) && option.takenBy != TakenBy::Program)
      continue;
    for (const std::string &name : NamesOf(option)) {
      names.push_back(name);
      compared.push_back(bare(name));
    }
  }
  // An argument of dashes alone, such as "---", has nothing to compare, and substr at npos would
  // throw; it gets the message without a suggestion.
  const std::size_t letters = given.find_first_not_of('-');
  Usage("'" + given + "' is not an option" +
        (letters == std::string::npos ? "" : Suggestion(given.substr(letters), compared, names)));
}

// The command the first word that is neither an option nor an option's
// value names; null when there is none.
const CommandSpec *CommandWord(const std::vector<std::string> &arguments) {
  // In "-o out.csv csv a.DBS", -o takes a value, so out.csv is stepped over and csv is found.
  // Without that step the output's name would be reported as an unknown command.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string &arg = arguments[i];
    if (arg == "--") break;
    if (TakesValue(arg)) {
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] == '-') continue;
    const CommandSpec *command = FindCommand(arg);
    if (command == nullptr) NotACommand(arg);
    return command;
  }
  return nullptr;
}

// Names are compared with their dashes. One that no row has counts as not given, so a misspelled
// name in a call would silently switch its check off.
bool WasGiven(const std::vector<Given> &given, const char *longName) {
  const std::vector<OptionSpec> &table = OptionTable();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (LongName(table[i]) == longName) return given[i].any();
  return false;
}

// The options that only make sense together with others.
void CheckTogether(const Options &options, const CommandSpec &command,
                   const std::vector<Given> &given) {
  // Needed where an applied value cannot show whether the user gave the option or it is the
  // default.
  auto wasGiven = [&given](const char *longName) { return WasGiven(given, longName); };
  if (options.schemaOnly && options.dataOnly)
    Usage("--schema-only and --data-only leave nothing to write together");
  const de4reader::ExportOptions &pipeline = options.pipeline;
  const bool storedDates = pipeline.typed.dateForm == de4reader::DateForm::Stored;
  if (wasGiven("--date-order") && storedDates)
    Usage("--date-order tells how to read dates, which --dates stored keeps as texts");
  if (wasGiven("--century-pivot") && storedDates)
    Usage("--century-pivot tells how to read dates, which --dates stored keeps as texts");
  // Any one of the three is enough for --strict: typed dates, typed numbers or a --type.
  if (pipeline.typed.strict && storedDates &&
      pipeline.typed.numberForm == de4reader::NumberForm::Stored && pipeline.types.empty())
    Usage("--strict goes with typed values: --dates or --numbers other than stored, or --type");
  if (options.output && options.outputDir)
    Usage("-o names one output, --output-dir a directory of them: give one");
  // Counts the paths as typed; a directory is one, however many forms it holds.
  if (pipeline.dataFile && options.inputs.size() > 1)
    Usage("--data names the data file of one FILE.DBS, not of several");
  // A NULL text is written unquoted, so that it stays apart from a value
  // that reads the same (which is quoted): it must not need quotes itself.
  if (options.nullText && options.nullText->find_first_of(std::string{options.delimiter, '"', '\r',
                                                                      '\n'}) != std::string::npos)
    Usage(
        "--null cannot hold the delimiter, a quote or a line break: that would split or add "
        "fields of every row with a missing value");
  if (options.table && options.inputs.size() > 1)
    Usage(
        "--table names the table of one FILE.DBS; with several, each table is named "
        "after its file");
  // Null both when the command has no such function and when the function returns null for these
  // options; either way this check lets raw bytes pass.
  const char *utf8Output = command.utf8Output != nullptr ? command.utf8Output(options) : nullptr;
  if (options.encoding == de4reader::kRawEncoding &&
      (pipeline.typed.trim || pipeline.typed.blankNull))
    Usage("--trim and --blank-null work on texts, which --encoding raw leaves as bytes");
  if (options.bom && options.encoding == de4reader::kRawEncoding)
    Usage("--bom marks UTF-8, which --encoding raw does not give");
  if (utf8Output != nullptr && options.encoding == de4reader::kRawEncoding)
    Usage("--encoding raw hands over the stored bytes, but " + std::string(utf8Output) +
          " texts must be UTF-8: give the code page of the texts instead (cp437 if unsure)");
}

}  // namespace

std::string HelpText(const CommandSpec *command) {
  std::string text;
  if (command == nullptr) {
    text =
        "usage: de4 [options] COMMAND PATH... [options]\n"
        "       de4 --version\n"
        "\n"
        "Shows or exports a DataEase 4.x database: a directory of forms, each a\n"
        "definition file NAME.DBS and its data file NAME.dbm.  PATH is a definition\n"
        "file, or a directory that stands for its *.DBS (in any case, in the order\n"
        "of their names).\n"
        "\n"
        "commands:\n";
    for (const CommandSpec *c : Commands()) {
      std::string line = "  " + std::string(c->synopsis);
      // Summaries start after 44 characters, or two spaces after a longer synopsis. "csv PATH...
      // [-o OUT]" makes a line of 22, padded to 44; a line of 47 becomes 49.
      line.resize(std::max<std::size_t>(line.size() + 2, 44), ' ');
      text += line + c->summary + "\n";
    }
    text += "\noptions (before or after the command and its files):\n";
    for (const OptionSpec &option : OptionTable())
      if (!option.ofCommand) text += HelpLines(option);
    text += "  de4 COMMAND --help tells each command's own options.\n\n";
    text += kExitCodes;
    return text;
  }
  text = "usage: de4 " + std::string(command->synopsis) + " [options]\n\n" + command->summary +
         ".\n\noptions:\n";
  // The same test by which ParseCommandLine refuses options, so this help lists what the command
  // accepts.
  for (const OptionSpec &option : OptionTable())
    if (Takes(*command, option)) text += HelpLines(option);
  text += "\n";
  text += kExitCodes;
  return text;
}

Options ParseCommandLine(const std::vector<std::string> &arguments) {
  const std::vector<OptionSpec> &table = OptionTable();
  // Sized once and never resized: CLI11 keeps references to these elements until parsing is done.
  std::vector<Given> given(table.size());
  Options options;

  CLI::App app{"de4", "de4"};
  app.set_help_flag();  // de4 writes its own help, per command
  // Where CLI11 allows this style by default, on Windows, an argument starting with a slash could
  // be taken for an option.
  app.allow_windows_style_options(false);
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].value != nullptr && table[i].repeatable)
      // One value each time it is given: a path after it is not a second.
      app.add_option(table[i].names, given[i].values)->take_all()->allow_extra_args(false);
    else if (table[i].value != nullptr)
      app.add_option(table[i].names, given[i].value);
    else
      app.add_flag(table[i].names, given[i].flag);
  }
  std::vector<std::pair<const CommandSpec *, CLI::App *>> commands;
  for (const CommandSpec *c : Commands()) {
    CLI::App *sub = app.add_subcommand(c->name, c->summary);
    sub->set_help_flag();
    // Options after the command word are passed up to the app, where every row is registered. The
    // parser thus accepts any option with any command; whether it belongs is checked further down.
    sub->fallthrough();
    sub->add_option("files", options.inputs);
    commands.emplace_back(c, sub);
  }
  // No command is allowed here, so that "de4 --version" parses; its absence is reported below.
  app.require_subcommand(0, 1);

  // Runs before the parser, so a mistyped command gets its own message. The result only narrows
  // the suggestions of NotAnOption; options.command is set from what CLI11 parsed.
  const CommandSpec *commandWord = CommandWord(arguments);
  // CLI11 takes the arguments in reverse order.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError &) {
    // ExtrasError is a ParseError, so its handler must come first. Unknown options are reported
    // ahead of stray words.
    for (const std::string &extra : app.remaining())
      if (!extra.empty() && extra[0] == '-') NotAnOption(extra, commandWord);
    Usage("unexpected argument '" + app.remaining().front() + "'");
  } catch (const CLI::ParseError &error) {
    Usage(error.what());
  }
  for (const auto &[command, sub] : commands)
    if (sub->parsed()) options.command = command;

  // --version and --help first: they answer whatever else is given.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string name = LongName(table[i]);
    if (given[i].any() && (name == "--version" || name == "--help")) table[i].apply("", options);
  }
  // Returns before the checks, so "de4 csv --help" needs no files. The command may still be null
  // here, which HelpText accepts.
  if (options.version || options.help) return options;
  if (options.command == nullptr) {
    if (!app.remaining().empty()) NotACommand(app.remaining().front());
    Usage("no command given");
  }
  const CommandSpec &command = *options.command;
  const std::string name = command.name;
  if (options.inputs.empty()) Usage(name + " needs a FILE.DBS or a directory of them");
  // Asks what was given, not options.output, because the options are applied only in the last
  // loop.
  if (command.needsOutput && !WasGiven(given, "--output"))
    Usage(name + " needs -o " + command.outputName);
  for (std::size_t i = 0; i < table.size(); ++i)
    if (given[i].any() && !Takes(command, table[i]))
      Usage(LongName(table[i]) + " is not an option of " + name);
  // The command's own default; --names, when given, comes after it.
  options.pipeline.names = command.names;
  // Options are applied in the table's order, not the command line's; only the values of one
  // repeatable option keep the order typed. The entries of options.given follow the same order and
  // point at the table's rows, so the table must stay in place as long as they are used.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!given[i].values.empty()) {
      // In the order given, so that a later word over the same thing holds.
      for (const std::string &v : given[i].values) {
        table[i].apply(v, options);
        options.given.push_back({&table[i], v});
      }
    } else if (given[i].any()) {
      table[i].apply(given[i].value.value_or(""), options);
      options.given.push_back({&table[i], given[i].value.value_or("")});
    }
  }
  // Must follow the loop, since it reads the applied values, defaults included.
  CheckTogether(options, command, given);
  return options;
}

}  // namespace de4cli
