/*
 * Turns the name=value texts of a CREATE VIRTUAL TABLE into a TableArguments. kArguments is the
 * single list of known names: ParseTableArguments finds each name there and runs its parser, which
 * stores the value as given or checks it with Flag, Count or Choice. Words reads the same rows to
 * name options in the library's messages. What is not accepted ends in Refuse, whose exception
 * means the caller never gets half-filled arguments.
 */
#include "table_arguments.h"

#include <charconv>
#include <string_view>

#include "reader/deleted_records.h"
#include "reader/encoding_ranking.h"
#include "reader/name_style.h"
#include "reader/named_values.h"
#include "reader/reader_error.h"
#include "reader/typed_values.h"

namespace de4sqlite {

namespace {

using de4reader::Cause;
using de4reader::Error;

// Being noreturn lets Flag end in a call to it without returning a value.
[[noreturn]] void Refuse(const std::string &message) { throw Error(Cause::Usage, message); }

// The result points into the caller's text, which must outlive it. Only spaces and tabs go; a line
// break stays.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A value as written: bare, or an SQL text ('...' with '' for ', or "...").
std::string Unquoted(std::string_view value) {
  // A lone quote would match itself as both ends, hence the size test. Text whose ends do not
  // match stays as written, quote included.
  if (value.size() < 2 || (value.front() != '\'' && value.front() != '"') ||
      value.back() != value.front())
    return std::string(value);
  const char quote = value.front();
  std::string text;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    text += value[i];
    // The first of a doubled quote is kept and the second skipped: 'it''s' becomes it's. The bound
    // on i + 2 keeps the closing quote from counting as the second of a pair.
    if (value[i] == quote && i + 2 < value.size() && value[i + 1] == quote) ++i;
  }
  return text;
}

// The spellings are matched exactly, so TRUE and an empty value are refused.
bool Flag(const std::string &name, const std::string &value) {
  if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  Refuse(name + " takes 1 or 0, not '" + value + "'");
}

// `most` is itself allowed. Comparing `end` with the end of the text refuses 12x, which from_chars
// would read as 12; empty and overflowing values come back as errors, and -3 parses but fails the
// range test.
int64_t Count(const std::string &name, const std::string &value, int64_t most) {
  int64_t count = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), count);
  if (error != std::errc() || end != value.data() + value.size() || count < 0 || count > most)
    Refuse(name + " takes a whole number from 0 to " + std::to_string(most) + ", not '" + value +
           "'");
  return count;
}

template <typename Value, std::size_t N>
Value Choice(const de4reader::Named<Value> (&table)[N], const std::string &name,
             const std::string &value) {
  Value chosen{};
  if (!de4reader::ParseNamed(table, value, &chosen))
    Refuse(name + " takes " + de4reader::NamesListed(table) + ", not '" + value + "'");
  return chosen;
}

struct Argument {
  const char *name;
  // A plain function pointer, so the lambdas in the table can capture nothing and work only on
  // what they are passed.
  void (*parse)(const std::string &value, TableArguments &arguments);
  // The library's option it is, when its messages name one.
  std::optional<de4reader::Option> libraryOption = std::nullopt;
  // Affects only how Setting words the option, as name=1 instead of name=...; parsing does not
  // look at it.
  bool flag = false;
};

using A = TableArguments;
using V = const std::string &;

// Each parser sets fields no other one touches, so the order in which arguments are given makes no
// difference. The order of the rows is the order in which a refusal lists the names. A new
// argument needs just a row here.
const Argument kArguments[] = {
    {"file", [](V v, A &a) { a.file = v; }},
    {"encoding", [](V v, A &a) { a.encoding = v; }, de4reader::Option::Encoding},
    {"dates",
     [](V v, A &a) { a.options.typed.dateForm = Choice(de4reader::kDateForms, "dates", v); }},
    {"date_order",
     [](V v, A &a) {
       a.options.typed.dates.order = Choice(de4reader::kDateOrders, "date_order", v);
       // The order alone cannot show whether it was asked for or is the default.
       a.options.typed.dateOrderGiven = true;
     }},
    {"century_pivot",
     [](V v, A &a) {
       a.options.typed.dates.centuryPivot = static_cast<int>(Count("century_pivot", v,
                                                                   de4reader::kMaxCenturyPivot));
     }},
    {"numbers",
     [](V v, A &a) { a.options.typed.numberForm = Choice(de4reader::kNumberForms, "numbers", v); }},
    {"names", [](V v, A &a) { a.options.names = Choice(de4reader::kNameStyles, "names", v); }},
    {"columns", [](V v, A &a) { a.options.columns = v; }, de4reader::Option::Columns},
    {"deleted",
     [](V v, A &a) { a.options.deleted = Choice(de4reader::kDeletedRecordChoices, "deleted", v); }},
    {"skip_damaged", [](V v, A &a) { a.options.skipDamaged = Flag("skip_damaged", v); },
     de4reader::Option::SkipDamaged, true},
    {"data", [](V v, A &a) { a.options.dataFile = v; }, de4reader::Option::DataFile},
    {"trim", [](V v, A &a) { a.options.typed.trim = Flag("trim", v); }, std::nullopt, true},
    {"blank_null", [](V v, A &a) { a.options.typed.blankNull = Flag("blank_null", v); },
     std::nullopt, true},
    {"limit",
     [](V v, A &a) { a.options.limit = static_cast<uint64_t>(Count("limit", v, INT64_MAX)); },
     de4reader::Option::Limit},
};

// An option that has no row in kArguments gets an empty text.
class Words : public de4reader::OptionWords {
 public:
  std::string Name(de4reader::Option option) const override {
    const Argument *argument = Find(option);
    return argument != nullptr ? argument->name : "";
  }
  std::string Setting(de4reader::Option option) const override {
    const Argument *argument = Find(option);
    if (argument == nullptr) return {};
    return std::string(argument->name) + (argument->flag ? "=1" : "=...");
  }
  std::string TypeGiven(std::string_view, std::string_view) const override { return {}; }

 private:
  // Rows without a library option hold nullopt, which equals no option, so they are never found.
  static const Argument *Find(de4reader::Option option) {
    for (const Argument &argument : kArguments)
      if (argument.libraryOption == option) return &argument;
    return nullptr;
  }
};

}  // namespace

const de4reader::OptionWords &ExtensionWords() {
  // Built at the first call and kept, so the reference handed out stays valid.
  static const Words words;
  return words;
}

TableArguments ParseTableArguments(const std::vector<std::string> &given) {
  TableArguments arguments;
  // Defaults go in before the loop, so that a given argument replaces them.
  arguments.encoding = de4reader::kAutoEncoding;
  // de4 sqlite's names.
  arguments.options.names = de4reader::NameStyle::Snake;
  std::vector<std::string> seen;
  for (const std::string &text : given) {
    // The first = divides name from value, so a value may hold more of them: data='a=b.dat' gives
    // a=b.dat.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
      Refuse("de4 tables take name=value arguments (file='FILE.DBS', ...), not '" + text + "'");
    const std::string name(Trimmed(std::string_view(text).substr(0, equals)));
    const std::string value = Unquoted(Trimmed(std::string_view(text).substr(equals + 1)));
    const Argument *argument = nullptr;
    for (const Argument &known : kArguments)
      if (name == known.name) argument = &known;
    if (argument == nullptr) {
      std::string names;
      for (const Argument &known : kArguments)
        names += std::string(names.empty() ? "" : ", ") + known.name;
      Refuse("de4 tables take no argument " + name + " (they take " + names + ")");
    }
    // Without this check a repeated argument would silently replace the earlier one.
    for (const std::string &earlier : seen)
      if (earlier == name) Refuse(name + " is given twice");
    seen.push_back(name);
    argument->parse(value, arguments);
  }
  // Catches a missing file argument and an empty one alike, since both leave the text empty.
  if (arguments.file.empty()) Refuse("de4 tables need the form's file: file='FILE.DBS'");
  return arguments;
}

}  // namespace de4sqlite
