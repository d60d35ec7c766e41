/*
 * Builds the rows from which both the parsing and the help of the options are made. Each row of
 * MakeTable joins names and help text to a small function that checks the value and stores it in
 * Options, with Choose for named choices and WholeNumber for ranges. A refused value goes to
 * Usage, which throws, so the code after such a call counts on a good value. OptionTable builds
 * the rows once and lends them out; LongName and HelpLines turn a row into the text a user sees.
 */
#include "option_table.h"

#include <charconv>

#include "cli_error.h"
#include "form_jobs.h"
#include "platform.h"
#include "reader/typed_records.h"

namespace de4cli {

namespace {

// "mdy (default), dmy or ymd", for the help.
std::string DateOrderChoices() {
  // The default is read from a fresh DateSettings, not written here, so the help stays true when
  // the reader's default or its list of orders changes.
  std::string text;
  const std::size_t n = std::size(de4reader::kDateOrders);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) text += i + 1 == n ? " or " : ", ";
    text += de4reader::kDateOrders[i].name;
    if (de4reader::kDateOrders[i].value == de4reader::DateSettings{}.order) text += " (default)";
  }
  return text;
}

// The values of --line-end and --dialect: CRLF or not, PostgreSQL or not.
constexpr de4reader::Named<bool> kLineEnds[] = {{true, "crlf"}, {false, "lf"}};
// The bool goes as it stands into Options::postgresql, as that of kLineEnds goes into
// Options::crlf, so each pair must keep the sense of its member's name.
constexpr de4reader::Named<bool> kDialects[] = {{true, "postgresql"}, {false, "sqlite"}};

// `v`, one of `table`'s names, into `value`; else a usage error that
// lists them.
template <typename Value, std::size_t N>
void Choose(const de4reader::Named<Value> (&table)[N], const char *option, const std::string &v,
            Value *value) {
  if (!de4reader::ParseNamed(table, v, value))
    Usage(std::string(option) + " is " + de4reader::NamesListed(table) + ", not '" + v + "'");
}

// A whole decimal number of type T within [least, most], or nothing.
template <typename T>
std::optional<T> WholeNumber(const std::string &text, T least, T most) {
  // from_chars skips no spaces and takes no plus sign, and it stops at the first character that is
  // no digit. The test of `end` therefore refuses "12x", which would otherwise pass as 12. A
  // number too large for T comes back as an error, not wrapped, and "-1" is an error for an
  // unsigned T, while for int it parses and then falls below `least`. With -j, "300" parses but
  // exceeds 256, so nothing is returned.
  T n{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < least ||
      n > most)
    return std::nullopt;
  return n;
}

// The values of a row follow the order of OptionSpec's members. A row that names a library option
// must therefore spell out `repeatable` before it, which is the bare false or true after the
// function. The functions capture nothing, as only then do they convert to the plain pointer
// `apply`. The order of the rows is the order of the help.
std::vector<OptionSpec> MakeTable() {
  using V = const std::string &;
  return {
      // Of one command or two.
      {"--json", nullptr, "",
       "JSON: each form's fields as an object (fields), each form\nas an object (list), an "
       "array of them for several forms;\neach form's ranking and code page as an object, in "
       "an\narray also for one form (encodings)",
       TakenBy::ItsCommands, true, [](V, Options &o) { o.json = true; }},
      {"--output-dir", "DIR", "",
       "one file per form in DIR (made if missing), named after\nit: NAME.csv, .tsv, .json, "
       ".jsonl (--lines) or .txt;\nneeded with several forms",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) {
         if (v.empty()) Usage("--output-dir needs a directory");
         o.outputDir = v;
       }},
      {"-j,--jobs", "N", "",
       "work on N forms at once (1 to 256; default: one per\ncore); the files, messages and "
       "exit code are those of\n-j 1",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) {
         // A refused N leaves `jobs` empty, which is also how it looks when -j is not given; the
         // error must follow at once, or a bad number would pass for the default.
         o.jobs = WholeNumber<unsigned>(v, 1, kMostJobs);
         if (!o.jobs)
           Usage("-j takes a number of forms from 1 to " + std::to_string(kMostJobs) + ", not '" +
                 v + "'");
       }},
      {"--lines", nullptr, "", "JSON Lines: one object a line", TakenBy::ItsCommands, true,
       [](V, Options &o) { o.lines = true; }},
      {"--delimiter", "C", ",", "separate fields by C (one character) instead of {default}",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) {
         // The size is counted in bytes, so a character beyond ASCII, two bytes or more in UTF-8,
         // is refused just as ";;" is. A quote or a line break would be mistaken for CSV's own
         // marks.
         if (v.size() != 1 || v[0] == '"' || v[0] == '\r' || v[0] == '\n')
           Usage("--delimiter takes one character other than a quote or a line break");
         o.delimiter = v[0];
       }},
      {"--bom", nullptr, "", "the UTF-8 byte order mark first, for spreadsheet programs",
       TakenBy::ItsCommands, true, [](V, Options &o) { o.bom = true; }},
      {"--line-end", "END", "crlf", "crlf ({default}, as RFC 4180) or lf", TakenBy::ItsCommands,
       true, [](V v, Options &o) { Choose(kLineEnds, "--line-end", v, &o.crlf); }},
      {"--no-header", nullptr, "", "no line of field names", TakenBy::ItsCommands, true,
       [](V, Options &o) { o.noHeader = true; }},
      {"--null", "TEXT", "",
       "write a missing value as TEXT (a text that reads the\nsame is quoted); TEXT may not "
       "hold the delimiter, a quote\nor a line break",
       TakenBy::ItsCommands, true, [](V v, Options &o) { o.nullText = v; }},
      {"--dialect", "NAME", "postgresql",
       "{default} (default: COPY in its text format, for\npsql -v ON_ERROR_STOP=1) or sqlite "
       "(INSERT statements,\nfor the sqlite3 shell)",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) { Choose(kDialects, "--dialect", v, &o.postgresql); }},
      {"--table", "NAME", "", "the table's name (one FILE.DBS only; default: its stem)",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) {
         if (v.empty()) Usage("--table needs a name");
         o.table = v;
       }},
      {"--replace", nullptr, "",
       "replace a table of that name; without it an existing\ntable is refused and left as it "
       "was",
       TakenBy::ItsCommands, true, [](V, Options &o) { o.replace = true; }, false,
       de4reader::Option::Replace},
      {"--busy-timeout", "MS", "5000",
       "wait up to MS milliseconds for a lock another program\nholds on the database "
       "(default {default}); then fail",
       TakenBy::ItsCommands, true,
       [](V v, Options &o) {
         // 0 is accepted; the upper bound, 2147483647, keeps the value within the int that holds
         // it.
         std::optional<int> ms = WholeNumber<int>(v, 0, INT32_MAX);
         if (!ms) Usage("--busy-timeout takes a number of milliseconds, not '" + v + "'");
         o.busyTimeoutMs = *ms;
       },
       false, de4reader::Option::BusyTimeout},
      {"--schema-only", nullptr, "", "only CREATE TABLE", TakenBy::ItsCommands, true,
       [](V, Options &o) { o.schemaOnly = true; }},
      {"--data-only", nullptr, "", "only the rows, into tables that exist", TakenBy::ItsCommands,
       true, [](V, Options &o) { o.dataOnly = true; }},

      // Of every command.
      {"-o,--output", "OUT", "",
       "write to OUT instead of standard output (- is standard\noutput); a file appears only "
       "when complete (written\nbeside it, then renamed; a link's file is replaced), a\n"
       "device or FIFO is written to directly",
       TakenBy::EveryCommand, false,
       [](V v, Options &o) {
         if (v.empty()) Usage("-o needs a file name");
         o.output = v;
       }},
      {"--encoding", "NAME", de4reader::kAutoEncoding, kEncodingHelp, TakenBy::EveryCommand, false,
       [](V v, Options &o) {
         // Only an empty name is refused here. An unknown one comes to light when Run in main.cpp
         // builds its FormEncodings, and the default name leads to ranking the forms instead.
         if (v.empty()) Usage("--encoding needs a name");
         o.encoding = v;
       },
       false, de4reader::Option::Encoding},
      {"--filter", "PATH", "", kFilterHelp, TakenBy::EveryCommand, false,
       [](V v, Options &o) { o.filterPath = v; }, false, de4reader::Option::Filter},
      {"-q,--quiet", nullptr, "", "only data and errors on the terminal", TakenBy::EveryCommand,
       false, [](V, Options &o) { o.quiet = true; }},
      {"-h,--help", nullptr, "", "this text", TakenBy::EveryCommand, false,
       [](V, Options &o) { o.help = true; }},
      {"-r,--recursive", nullptr, "",
       "a directory stands for its forms and those of the\ndirectories below it (mirrored by "
       "--output-dir)",
       TakenBy::EveryCommand, false, [](V, Options &o) { o.recursive = true; }},
      {"--keep-going", nullptr, "",
       "pass over a form that cannot be read (said on stderr)\nand write the others; the exit "
       "code is still the\nfirst failure's",
       TakenBy::ItsCommands, false, [](V, Options &o) { o.keepGoing = true; }},
      {"--data", "FILE", "",
       "the data file, named outright (one FILE.DBS only;\ndefault: NAME.dbm beside it, in "
       "any case)",
       TakenBy::EveryCommand, false,
       [](V v, Options &o) {
         if (v.empty()) Usage("--data needs a file name");
         o.pipeline.dataFile = v;
       },
       false, de4reader::Option::DataFile},

      // Of the commands that read records.
      {"--limit", "N", "", "only the first N records", TakenBy::ItsCommands, false,
       [](V v, Options &o) {
         // The member is an optional, so --limit 0 asks for no records and stays distinct from no
         // limit at all. A number past 18446744073709551615 is refused rather than cut down.
         o.pipeline.limit = WholeNumber<uint64_t>(v, 0, UINT64_MAX);
         if (!o.pipeline.limit) Usage("--limit takes a number of records, not '" + v + "'");
       },
       false, de4reader::Option::Limit},
      {"--columns", "LIST", "",
       "only these fields, in this order: names or 1-based numbers,\nseparated by commas",
       TakenBy::ItsCommands, false,
       [](V v, Options &o) {
         if (v.empty()) Usage("--columns needs a list");
         o.pipeline.columns = v;
       },
       false, de4reader::Option::Columns},
      {"--skip-damaged", nullptr, "",
       "go on after a record that cannot be read, or an end marker\nthat records follow, report where it was, and exit 6 at\nthe end",
       TakenBy::ItsCommands, false, [](V, Options &o) { o.pipeline.skipDamaged = true; }, false,
       de4reader::Option::SkipDamaged},
      {"--deleted", "WHICH", "skip",
       "deleted records: skip (default), include (every record,\nin file order, with a last column "
       "_deleted that tells\nthem) or only (the deleted ones, with that column); a\nrecovered "
       "record holds what is left in its slot",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         Choose(de4reader::kDeletedRecordChoices, "--deleted", v, &o.pipeline.deleted);
       }},

      // Of the commands that write values: typed values.
      {"--dates", "FORM", "auto",
       "auto (default): each column of dates in the one order its\nvalues fit (a tie: "
       "--date-order, else the order of the\nrun's other date columns, else mdy), times "
       "checked as\nHH:MM:SS, a column that fits no order kept as stored;\niso: every "
       "column of dates in --date-order; stored: the\ntexts as the filter gives them",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         Choose(de4reader::kDateForms, "--dates", v, &o.pipeline.typed.dateForm);
       }},
      {"--date-order", "ORDER", de4reader::DateOrderName(de4reader::DateSettings{}.order),
       "how a stored date reads: " + DateOrderChoices() +
           "; with\n--dates auto it only breaks a tie",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         Choose(de4reader::kDateOrders, "--date-order", v, &o.pipeline.typed.dates.order);
         // Giving --date-order with the default order leaves the value as it was, so only this
         // flag tells an order asked for from none given. The tie-break of --dates auto depends on
         // the difference.
         o.pipeline.typed.dateOrderGiven = true;
       }},
      {"--century-pivot", "NN", std::to_string(de4reader::kDefaultCenturyPivot),
       "two-digit years below NN are 20NN, the others 19NN\n(default {default})",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         // By the rule in the help, a pivot of 50 reads 49 as 2049 and 50 as 1950, and a pivot of
         // 0 puts every two-digit year in the 1900s.
         std::optional<int> pivot = WholeNumber<int>(v, 0, de4reader::kMaxCenturyPivot);
         if (!pivot)
           Usage("--century-pivot takes a number from 0 to " +
                 std::to_string(de4reader::kMaxCenturyPivot) + ", not '" + v + "'");
         o.pipeline.typed.dates.centuryPivot = *pivot;
       }},
      {"--numbers", "FORM", "auto",
       "auto (default): each column of stored number bytes in the\none form all its values "
       "make sense in (IEEE 754, MBF of the\nDOS era, a 64-bit integer), else kept as stored;"
       "\nieee: 8 bytes a double, 4 a float; mbf: Microsoft Binary\nFormat; int64: 8 bytes "
       "a little-endian integer; stored\n(or hex): their hex digits",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         Choose(de4reader::kNumberForms, "--numbers", v, &o.pipeline.typed.numberForm);
       }},
      {"--type", "NAME=KIND", "",
       "one field's type, over --dates, --numbers and the look at\nthe values: NAME a field's "
       "name or 1-based number; KIND\ntext or stored (any field), date or time (a text "
       "field),\nauto (a text field or stored bytes), a form of --numbers\n(stored bytes); "
       "repeatable",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) {
         // The split is at the last equals sign, so a field's name may hold one itself: "A=B=date"
         // gives the field "A=B" and the kind date. The test for npos must come first, because
         // npos + 1 wraps to 0 and a bare "date" would then parse as a kind.
         const std::size_t equals = v.rfind('=');
         de4reader::ColumnKind kind{};
         if (equals == std::string::npos || equals == 0 ||
             !de4reader::ParseColumnKind(v.substr(equals + 1), &kind))
           Usage("--type takes NAME=KIND, KIND " + de4reader::NamesListed(de4reader::kColumnKinds) +
                 ", not '" + v + "'");
         // Adds to the list where the other rows set a member, since --type may be given again;
         // the entries keep the order in which they are applied.
         o.pipeline.types.push_back({v.substr(0, equals), kind});
       },
       true, de4reader::Option::Types},
      {"--trim", nullptr, "", "texts without their trailing spaces (leading ones stay)",
       TakenBy::ValueWriters, false, [](V, Options &o) { o.pipeline.typed.trim = true; }},
      {"--blank-null", nullptr, "", "a text that is empty or only spaces is missing",
       TakenBy::ValueWriters, false, [](V, Options &o) { o.pipeline.typed.blankNull = true; }},
      {"--names", "STYLE", "",
       "column and table names: snake, which SQL takes unquoted\n(CUST NO gives cust_no; the default "
       "of sql and sqlite),\nas-is (as stored; the default of the others) or lower",
       TakenBy::ValueWriters, false,
       [](V v, Options &o) { Choose(de4reader::kNameStyles, "--names", v, &o.pipeline.names); }},
      {"--strict", nullptr, "",
       "a value that does not fit the type asked for is an error\n(exit 1, no output file); "
       "without it, it is written as\nmissing, reported, and the run exits 6",
       TakenBy::ValueWriters, false, [](V, Options &o) { o.pipeline.typed.strict = true; }, false,
       de4reader::Option::Strict},

      // Of de4 itself.
      {"--version", nullptr, "", "de4's version and the filter module's build", TakenBy::Program,
       false, [](V, Options &o) { o.version = true; }},
  };
}

}  // namespace

const std::vector<OptionSpec> &OptionTable() {
  // Built at the first call and kept to the end of the program, so pointers to its rows, such as
  // GivenOption::option and those RowOf returns, stay good. The vector must not be changed or
  // copied per call.
  static const std::vector<OptionSpec> table = MakeTable();
  return table;
}

std::string LongName(const OptionSpec &option) {
  const std::string names = option.names;
  // Relies on the long name standing last in `names`: "-o,--output" is cut after its comma.
  // Without a comma, rfind gives npos, and npos + 1 is 0, so "--json" is kept whole.
  return names.substr(names.rfind(',') + 1);
}

std::string HelpLines(const OptionSpec &option) {
  constexpr std::size_t kHelpColumn = 24;
  std::string names = option.names;
  if (std::size_t comma = names.find(','); comma != std::string::npos)
    names.replace(comma, 1, ", ");
  std::string line = "  " + names;
  if (option.value != nullptr) line += std::string(" ") + option.value;
  // Pads the names to column 24, where the help begins: "  --json" has 8 characters and gets 16
  // spaces. Names that reach the column still get one space, so they do not run into the help.
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  std::string help = option.help;
  // Only the first {default} is filled in, and 9 is its length; a second one in the same help
  // would be shown as written.
  if (std::size_t at = help.find("{default}"); at != std::string::npos)
    help.replace(at, 9, option.defaultValue);
  // Indents each further help line to the same column. The step of 25 passes the line break and
  // the 24 spaces just put in: after a break at 30 the spaces fill 31 to 54, and the search goes
  // on at 55.
  for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kHelpColumn + 1)
    help.insert(at + 1, kHelpColumn, ' ');
  return line + help + "\n";
}

}  // namespace de4cli
