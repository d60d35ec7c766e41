#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <set>

#include "cli_error.h"
#include "reader/text_decoder.h"

namespace de4cli {

namespace {

struct CommandName {
  Command command;
  const char *name;
  const char *synopsis;
  const char *summary;
};

constexpr CommandName kCommands[] = {
    {Command::Info, "info", "info FILE.DBS",
     "the format, the fields, the data file, records delivered and deleted, and where and "
     "why reading ended"},
    {Command::Fields, "fields", "fields FILE.DBS [--json]",
     "name, display width, value type and precision of each field"},
    {Command::Show, "show", "show FILE.DBS", "the records as a table"},
    {Command::Csv, "csv", "csv FILE.DBS [-o OUT]",
     "RFC 4180 CSV; NULL is an empty field, the empty text \"\""},
    {Command::Tsv, "tsv", "tsv FILE.DBS [-o OUT]",
     "tab-separated; NULL is \\N, tab, line feed, carriage return and backslash escaped"},
    {Command::Json, "json", "json FILE.DBS [--lines] [-o OUT]",
     "an array of objects (or JSON Lines); NULL is null"},
    {Command::Sqlite, "sqlite", "sqlite FILE.DBS [MORE.DBS ...] -o OUT.db",
     "one table per file, named after it, each in its own transaction"},
    {Command::Sql, "sql", "sql FILE.DBS [MORE.DBS ...] [-o OUT.sql]",
     "an SQL dump for psql (or the sqlite3 shell): one table per file, all in one "
     "transaction"},
};

const CommandName &NameOf(Command command) {
  for (const CommandName &c : kCommands)
    if (c.command == command) return c;
  return kCommands[0];
}

constexpr const char *kCommonOptions =
    "  -o, --output OUT      write to OUT instead of standard output; OUT appears only\n"
    "                        when complete (written beside it, then renamed)\n"
    "  --encoding NAME       code page of the stored texts (default cp437); any iconv\n"
    "                        name, or raw to pass the bytes through (not for json,\n"
    "                        sqlite, sql)\n"
    "  --filter PATH         the filter module (default: libde4filter.so next to de4,\n"
    "                        then in the install's library directory)\n"
    "  -q, --quiet           only data and errors on the terminal\n"
    "  -h, --help            this text\n";

constexpr const char *kRecordOptions =
    "  --limit N             only the first N records\n"
    "  --columns LIST        only these fields, in this order: names or 1-based numbers,\n"
    "                        separated by commas\n"
    "  --skip-damaged        go on after a record that cannot be read, report where it\n"
    "                        was, and exit 6 at the end\n";

constexpr const char *kTypedOptions =
    "  --dates iso           dates as YYYY-MM-DD and times checked as HH:MM:SS (typed\n"
    "                        date and time in PostgreSQL); default: the texts as stored\n"
    "  --date-order ORDER    how a stored date reads: mdy (default), dmy or ymd\n"
    "  --century-pivot NN    two-digit years below NN are 20NN, the others 19NN\n"
    "                        (default 30)\n"
    "  --numbers ieee        stored number bytes as IEEE 754 (8 bytes a double, 4 a\n"
    "                        float); default: their hex digits\n"
    "  --strict              a value that does not fit the type asked for is an error\n"
    "                        (exit 1, no output file); without it, it is written as\n"
    "                        missing, reported, and the run exits 6\n";

constexpr const char *kExitCodes =
    "exit codes: 0 done; 1 a file or the filter could not be used; 2 bad command line;\n"
    "3 not a DataEase 4.x definition file; 4 damaged definition file; 5 data file not\n"
    "found; 6 output written, but records were missed (reading stopped before the end\n"
    "of the data file, or damaged records were passed over) or values did not fit the\n"
    "types asked for.\n";

[[noreturn]] void Usage(const std::string &message) {
  throw CliError(kExitUsage, message + " (de4 --help tells more)");
}

}  // namespace

std::string HelpText(Command command) {
  std::string text;
  if (command == Command::None) {
    text =
        "usage: de4 [options] COMMAND FILE.DBS [options]\n"
        "       de4 --version\n"
        "\n"
        "Shows or exports a DataEase 4.x database (FILE.DBS and its FILE.dbm).\n"
        "\n"
        "commands:\n";
    for (const CommandName &c : kCommands) {
      std::string line = "  " + std::string(c.synopsis);
      line.resize(std::max<std::size_t>(line.size() + 2, 44), ' ');
      text += line + c.summary + "\n";
    }
    text += "\noptions (before or after the command and its files):\n";
    text += kCommonOptions;
    text += kRecordOptions;
    text += kTypedOptions;
    text +=
        "  --version             de4's version and the filter module's build\n"
        "  de4 COMMAND --help tells each command's own options.\n\n";
    text += kExitCodes;
    return text;
  }
  const CommandName &c = NameOf(command);
  text = "usage: de4 " + std::string(c.synopsis) + " [options]\n\n" + c.summary + ".\n\noptions:\n";
  switch (command) {
    case Command::Fields:
      text += "  --json                the fields as a JSON object\n";
      break;
    case Command::Csv:
      text +=
          "  --delimiter C         separate fields by C (one character) instead of ,\n"
          "  --no-header           no line of field names\n"
          "  --null TEXT           write a missing value as TEXT (a text that reads the\n"
          "                        same is quoted)\n";
      break;
    case Command::Tsv: text += "  --no-header           no line of field names\n"; break;
    case Command::Json: text += "  --lines               JSON Lines: one object a line\n"; break;
    case Command::Sqlite:
      text +=
          "  --table NAME          the table's name (one FILE.DBS only; default: its stem)\n"
          "  --replace             replace a table of that name; without it an existing\n"
          "                        table is refused and left as it was\n";
      break;
    case Command::Sql:
      text +=
          "  --dialect NAME        postgresql (default: COPY in its text format, for\n"
          "                        psql -v ON_ERROR_STOP=1) or sqlite (INSERT statements,\n"
          "                        for the sqlite3 shell)\n"
          "  --table NAME          the table's name (one FILE.DBS only; default: its stem)\n"
          "  --schema-only         only CREATE TABLE\n"
          "  --data-only           only the rows, into tables that exist\n";
      break;
    default: break;
  }
  text += kCommonOptions;
  if (command != Command::Fields) text += kRecordOptions;
  if (command != Command::Fields && command != Command::Info) text += kTypedOptions;
  text += "\n";
  text += kExitCodes;
  return text;
}

Options ParseCommandLine(const std::vector<std::string> &arguments) {
  Options options;
  options.encoding = de4reader::kDefaultEncoding;

  CLI::App app{"de4", "de4"};
  app.set_help_flag();  // de4 writes its own help, per command
  app.allow_windows_style_options(false);
  std::string delimiter;
  std::string limit;
  std::string dialect, dates, numbers, dateOrder, centuryPivot;
  app.add_option("-o,--output", options.output);
  app.add_option("--encoding", options.encoding);
  app.add_option("--filter", options.filterPath);
  app.add_flag("--json", options.json);
  app.add_flag("--lines", options.lines);
  app.add_option("--delimiter", delimiter);
  app.add_flag("--no-header", options.noHeader);
  app.add_option("--null", options.nullText);
  app.add_option("--table", options.table);
  app.add_flag("--replace", options.replace);
  app.add_option("--limit", limit);
  app.add_option("--columns", options.columns);
  app.add_flag("--skip-damaged", options.skipDamaged);
  app.add_option("--dialect", dialect);
  app.add_flag("--schema-only", options.schemaOnly);
  app.add_flag("--data-only", options.dataOnly);
  app.add_option("--dates", dates);
  app.add_option("--date-order", dateOrder);
  app.add_option("--century-pivot", centuryPivot);
  app.add_option("--numbers", numbers);
  app.add_flag("--strict", options.strict);
  app.add_flag("-q,--quiet", options.quiet);
  app.add_flag("-h,--help", options.help);
  app.add_flag("--version", options.version);

  std::vector<std::pair<Command, CLI::App *>> commands;
  for (const CommandName &c : kCommands) {
    CLI::App *sub = app.add_subcommand(c.name, c.summary);
    sub->set_help_flag();
    sub->fallthrough();
    sub->add_option("files", options.inputs);
    commands.emplace_back(c.command, sub);
  }
  app.require_subcommand(0, 1);

  // The first word that is neither an option nor an option's value names
  // the command.
  static const std::set<std::string> kTakesValue = {
      "-o", "--output", "--encoding", "--filter", "--delimiter", "--null",
      "--table", "--limit", "--columns", "--dialect", "--dates", "--date-order",
      "--century-pivot", "--numbers"};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string &arg = arguments[i];
    if (arg == "--") break;
    if (kTakesValue.count(arg) != 0) {
      ++i;
      continue;
    }
    if (!arg.empty() && arg[0] == '-') continue;
    bool known = false;
    for (const CommandName &c : kCommands) known = known || arg == c.name;
    if (!known) Usage("unknown command '" + arg + "'");
    break;
  }

  // CLI11 takes the arguments in reverse order.
  std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ExtrasError &) {
    for (const std::string &extra : app.remaining())
      if (!extra.empty() && extra[0] == '-') Usage("unknown option " + extra);
    Usage("unexpected argument '" + app.remaining().front() + "'");
  } catch (const CLI::ParseError &error) {
    Usage(error.what());
  }
  for (const auto &[command, sub] : commands)
    if (sub->parsed()) options.command = command;

  if (options.version) return options;
  if (options.help) return options;
  if (options.command == Command::None) {
    if (!app.remaining().empty()) Usage("unknown command '" + app.remaining().front() + "'");
    Usage("no command given");
  }
  const std::string name = NameOf(options.command).name;
  if (options.inputs.empty()) Usage(name + " needs a FILE.DBS");
  const bool manyInputs = options.command == Command::Sqlite || options.command == Command::Sql;
  if (options.inputs.size() > 1 && !manyInputs)
    Usage("unexpected argument '" + options.inputs[1] + "'");
  if (options.encoding.empty()) Usage("--encoding needs a name");
  if (options.output && options.output->empty()) Usage("-o needs a file name");
  if (options.command == Command::Sqlite && !options.output) Usage("sqlite needs -o OUT.db");

  auto onlyFor = [&](bool given, const char *option, std::initializer_list<Command> allowed) {
    if (!given) return;
    for (Command c : allowed)
      if (c == options.command) return;
    Usage(std::string(option) + " is not an option of " + name);
  };
  onlyFor(options.json, "--json", {Command::Fields});
  onlyFor(options.lines, "--lines", {Command::Json});
  onlyFor(!delimiter.empty(), "--delimiter", {Command::Csv});
  onlyFor(options.noHeader, "--no-header", {Command::Csv, Command::Tsv});
  onlyFor(options.nullText.has_value(), "--null", {Command::Csv});
  onlyFor(options.table.has_value(), "--table", {Command::Sqlite, Command::Sql});
  onlyFor(options.replace, "--replace", {Command::Sqlite});
  const std::initializer_list<Command> recordCommands = {Command::Info, Command::Show, Command::Csv,
                                                         Command::Tsv, Command::Json,
                                                         Command::Sqlite, Command::Sql};
  onlyFor(!limit.empty(), "--limit", recordCommands);
  onlyFor(options.columns.has_value(), "--columns", recordCommands);
  onlyFor(options.skipDamaged, "--skip-damaged", recordCommands);
  onlyFor(!dialect.empty(), "--dialect", {Command::Sql});
  onlyFor(options.schemaOnly, "--schema-only", {Command::Sql});
  onlyFor(options.dataOnly, "--data-only", {Command::Sql});
  const std::initializer_list<Command> typedCommands = {Command::Show, Command::Csv,
                                                        Command::Tsv,  Command::Json,
                                                        Command::Sqlite, Command::Sql};
  onlyFor(!dates.empty(), "--dates", typedCommands);
  onlyFor(!numbers.empty(), "--numbers", typedCommands);
  onlyFor(options.strict, "--strict", typedCommands);

  if (!dialect.empty()) {
    if (dialect != "postgresql" && dialect != "sqlite")
      Usage("--dialect is postgresql or sqlite, not '" + dialect + "'");
    options.postgresql = dialect == "postgresql";
  }
  if (options.schemaOnly && options.dataOnly)
    Usage("--schema-only and --data-only leave nothing to write together");
  if (!dates.empty()) {
    if (dates != "iso" && dates != "stored")
      Usage("--dates is iso or stored, not '" + dates + "'");
    options.isoDates = dates == "iso";
  }
  if (!numbers.empty()) {
    if (numbers != "ieee" && numbers != "stored")
      Usage("--numbers is ieee or stored, not '" + numbers + "'");
    options.ieeeNumbers = numbers == "ieee";
  }
  if (!dateOrder.empty()) {
    if (dateOrder != "mdy" && dateOrder != "dmy" && dateOrder != "ymd")
      Usage("--date-order is mdy, dmy or ymd, not '" + dateOrder + "'");
    if (!options.isoDates) Usage("--date-order tells how to read dates for --dates iso");
    options.dateOrder = dateOrder;
  }
  if (!centuryPivot.empty()) {
    int pivot = -1;
    auto [end, error] = std::from_chars(centuryPivot.data(),
                                        centuryPivot.data() + centuryPivot.size(), pivot);
    if (error != std::errc() || end != centuryPivot.data() + centuryPivot.size() || pivot < 0 ||
        pivot > 100)
      Usage("--century-pivot takes a number from 0 to 100, not '" + centuryPivot + "'");
    if (!options.isoDates) Usage("--century-pivot tells how to read dates for --dates iso");
    options.centuryPivot = pivot;
  }
  if (options.strict && !options.isoDates && !options.ieeeNumbers)
    Usage("--strict goes with --dates iso or --numbers ieee");

  if (!delimiter.empty()) {
    if (delimiter.size() != 1 || delimiter[0] == '"' || delimiter[0] == '\r' ||
        delimiter[0] == '\n')
      Usage("--delimiter takes one character other than a quote or a line break");
    options.delimiter = delimiter[0];
  }
  if (!limit.empty()) {
    uint64_t n = 0;
    auto [end, error] = std::from_chars(limit.data(), limit.data() + limit.size(), n);
    if (error != std::errc() || end != limit.data() + limit.size())
      Usage("--limit takes a number of records, not '" + limit + "'");
    options.limit = n;
  }
  if (options.table && options.inputs.size() > 1)
    Usage("--table names the table of one FILE.DBS; with several, each table is named "
          "after its file");
  if (options.table && options.table->empty()) Usage("--table needs a name");
  if (options.columns && options.columns->empty()) Usage("--columns needs a list");
  const bool utf8Only = options.command == Command::Json || options.command == Command::Sqlite ||
                        options.command == Command::Sql ||
                        (options.command == Command::Fields && options.json);
  if (utf8Only && options.encoding == de4reader::kRawEncoding)
    Usage("--encoding raw hands over the stored bytes, but " +
          std::string(options.command == Command::Sqlite ? "SQLite"
                      : options.command == Command::Sql  ? "SQL"
                                                         : "JSON") +
          " texts must be UTF-8: give the code page of the texts instead (cp437 if unsure)");
  return options;
}

}  // namespace de4cli
