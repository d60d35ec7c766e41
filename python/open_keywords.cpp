/*
 * Turns the arguments of Python's open() into an OpenRequest by walking one table, kKeywords,
 * whose rows pair a keyword with its default and a parser. A value given by position, one given by
 * name and a default all pass through the row's parser, so they meet the same checks. The parsers
 * share no state but the request they write to, and raise a Python TypeError or ValueError on bad
 * input. The same table yields the signature text and the words by which messages name an option,
 * so these agree with what open() accepts.
 */
#include "open_keywords.h"

#include <pybind11/eval.h>

#include <vector>

#include "arguments.h"
#include "file_paths.h"
#include "reader/typed_records.h"

namespace de4py {

namespace {

// Python's names of --dates and --numbers: None is the stored values, as
// 'stored' is.
constexpr const auto &kDates = de4reader::kDateForms;
constexpr const auto &kNumbers = de4reader::kNumberForms;

// A field named by its name or by its 1-based number (an int), as the
// reader's lists and de4's options name them.
std::string FieldArgument(const py::handle &field, const char *name) {
  // Python's bool is a subclass of int, so True would pass PyLong_Check alone and become a field
  // name; it is sent on to the type error instead. An int becomes its decimal text, 3 giving "3";
  // its range is not checked here.
  if (PyLong_Check(field.ptr()) && !PyBool_Check(field.ptr()))
    return py::str(field).cast<std::string>();
  if (!py::isinstance<py::str>(field))
    throw py::type_error(std::string(name) + " must be a field name (str) or number (int), not " +
                         TypeName(field));
  return StringArgument(field, name);
}

// Joins the chosen fields, in the order given, into one comma-separated string: ["NAME", 2]
// becomes "NAME,2". None leaves the option untouched.
void Columns(const py::handle &columns, OpenRequest &request) {
  if (columns.is_none()) return;
  std::vector<std::string> names;
  // A str must be caught before the sequence test, since it is a sequence too: "AGE" would
  // otherwise be read as the three fields A, G and E. A bool gets through here but FieldArgument
  // refuses it.
  if (py::isinstance<py::str>(columns) || PyLong_Check(columns.ptr())) {
    names.push_back(FieldArgument(columns, "columns"));
  } else {
    // Iterating bytes yields ints, which would pass as field numbers, so bytes are refused
    // although they are a sequence.
    if (!py::isinstance<py::sequence>(columns) || py::isinstance<py::bytes>(columns))
      throw py::type_error("columns must be a field name or number, or a sequence of them, not " +
                           TypeName(columns));
    for (py::handle name : columns) names.push_back(FieldArgument(name, "columns"));
  }
  if (names.empty()) throw py::value_error("columns must name at least one field");
  // The reader's list is comma-separated.
  std::string list;
  for (const std::string &name : names) {
    // Once joined, a name with a comma could not be told from two names.
    if (name.find(',') != std::string::npos)
      throw py::value_error("columns: '" + name +
                            "' holds a comma, which no field "
                            "name chosen here may hold");
    list += (list.empty() ? "" : ",") + name;
  }
  request.options.pipeline.columns = list;
}

// Appends one request for each entry of the dict, in its insertion order. The keys 2 and "2" are
// distinct in Python but give the same field text, so both entries are appended.
void Types(const py::handle &types, OpenRequest &request) {
  if (types.is_none()) return;
  if (!py::isinstance<py::dict>(types))
    throw py::type_error(
        "types must be a dict of field names (or 1-based numbers) to "
        "kinds, not " +
        TypeName(types));
  for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(types)) {
    de4reader::TypeRequest type;
    type.field = FieldArgument(key, "a key of types");
    type.kind = ChoiceArgument(value, "a kind of types", de4reader::kColumnKinds);
    request.options.pipeline.types.push_back(type);
  }
}

void CenturyPivot(const py::handle &value, OpenRequest &request) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error("century_pivot must be an int, not " + TypeName(value));
  int overflow = 0;
  // For an int too large for long long this sets overflow and returns -1 without raising, so
  // 10**30 ends in the same ValueError as -1 does. The message prints the Python object because
  // pivot does not hold such a number.
  const long long pivot = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || pivot < 0 || pivot > de4reader::kMaxCenturyPivot)
    throw py::value_error("century_pivot must be from 0 to " +
                          std::to_string(de4reader::kMaxCenturyPivot) + ", not " +
                          py::str(value).cast<std::string>());
  request.options.pipeline.typed.dates.centuryPivot = static_cast<int>(pivot);
}

using R = OpenRequest;
using V = const py::handle &;

// The order of rows matters: positional values fill the positional rows from the top, and the
// signature lists the rows as they stand. Positional rows must come before the keyword-only ones,
// as the signature has a single "*" between them. A parser whose default is "None" must accept
// None, because defaults are passed to it as well.
const OpenKeyword kKeywords[] = {
    {"path", "str | os.PathLike", nullptr, true,
     [](V v, R &r) { r.path = PathArgument(v, "path"); }},
    {"encoding", "str", "'auto'", true,
     [](V v, R &r) { r.options.encoding = StringArgument(v, "encoding"); },
     de4reader::Option::Encoding},
    {"dates", "str | None", "'auto'", false,
     [](V v, R &r) {
       // None differs from leaving the argument out: None selects Stored, while an omitted
       // argument is parsed as 'auto'.
       r.options.pipeline.typed.dateForm = v.is_none() ? de4reader::DateForm::Stored
                                                       : ChoiceArgument(v, "dates", kDates);
     }},
    {"date_order", "str | None", "None", false,
     [](V v, R &r) {
       if (v.is_none()) return;
       r.options.pipeline.typed.dates.order = ChoiceArgument(v, "date_order",
                                                             de4reader::kDateOrders);
       // Set only for a value other than None, so an explicit order can be told from an omitted
       // one even when both leave the same order in the options.
       r.options.pipeline.typed.dateOrderGiven = true;
     }},
    {"century_pivot", "int", "30", false, CenturyPivot},
    {"numbers", "str | None", "'auto'", false,
     [](V v, R &r) {
       r.options.pipeline.typed.numberForm = v.is_none() ? de4reader::NumberForm::Stored
                                                         : ChoiceArgument(v, "numbers", kNumbers);
     }},
    {"skip_damaged", "bool", "False", false,
     [](V v, R &r) { r.options.pipeline.skipDamaged = BoolArgument(v, "skip_damaged"); },
     de4reader::Option::SkipDamaged},
    {"deleted", "str", "'skip'", false,
     [](V v, R &r) {
       r.options.pipeline.deleted = ChoiceArgument(v, "deleted", de4reader::kDeletedRecordChoices);
     }},
    {"data", "str | os.PathLike | None", "None", false,
     [](V v, R &r) {
       if (!v.is_none()) r.options.pipeline.dataFile = PathArgument(v, "data");
     },
     de4reader::Option::DataFile},
    {"trim", "bool", "False", false,
     [](V v, R &r) { r.options.pipeline.typed.trim = BoolArgument(v, "trim"); }},
    {"blank_null", "bool", "False", false,
     [](V v, R &r) { r.options.pipeline.typed.blankNull = BoolArgument(v, "blank_null"); }},
    {"types", "dict[str | int, str] | None", "None", false, Types, de4reader::Option::Types},
    {"names", "str | None", "None", false,
     [](V v, R &r) {
       if (v.is_none()) return;
       r.options.pipeline.names = ChoiceArgument(v, "names", de4reader::kNameStyles);
       r.options.namesGiven = true;
     }},
    {"columns", "str | int | Sequence[str | int] | None", "None", false, Columns,
     de4reader::Option::Columns},
    {"limit", "int | None", "None", false,
     [](V v, R &r) {
       if (!v.is_none()) r.options.pipeline.limit = CountArgument(v, "limit");
     },
     de4reader::Option::Limit},
};

// The keywords of Database's methods that the writers' messages name
// (to_sqlite's; module.cpp declares them with the methods).
struct MethodKeyword {
  de4reader::Option option;
  const char *name;
  const char *type;
};
constexpr MethodKeyword kMethodKeywords[] = {{de4reader::Option::Replace, "replace", "bool"}};

class Words : public de4reader::OptionWords {
 public:
  std::string Name(de4reader::Option option) const override {
    const char *type = nullptr;
    return NameAndType(option, &type);
  }
  std::string Setting(de4reader::Option option) const override {
    const char *type = nullptr;
    const std::string name = NameAndType(option, &type);
    // An option found in neither table gives an empty string. This return must stay ahead of the
    // next line: type is still null then, and a string_view must not be built from null.
    if (name.empty()) return {};
    // The type text must be exactly "bool" to count as a flag: Replace gives "replace=True", Limit
    // gives "limit=...".
    return name + (std::string_view(type) == "bool" ? "=True" : "=...");
  }
  std::string TypeGiven(std::string_view field, std::string_view kind) const override {
    return Name(de4reader::Option::Types) + "={'" + std::string(field) + "': '" +
           std::string(kind) + "'}";
  }

 private:
  static std::string NameAndType(de4reader::Option option, const char **type) {
    // A row without a libraryOption holds an empty optional, which equals no option, so it is
    // passed over.
    for (const OpenKeyword &keyword : kKeywords)
      if (keyword.libraryOption == option) {
        *type = keyword.type;
        return keyword.name;
      }
    for (const MethodKeyword &keyword : kMethodKeywords)
      if (keyword.option == option) {
        *type = keyword.type;
        return keyword.name;
      }
    return {};
  }
};

}  // namespace

std::span<const OpenKeyword> OpenKeywords() { return kKeywords; }

const de4reader::OptionWords &PythonWords() {
  static const Words words;
  return words;
}

OpenRequest OpenRequestFrom(const py::args &positional, const py::kwargs &keywords) {
  std::size_t positionals = 0;
  for (const OpenKeyword &keyword : kKeywords) positionals += keyword.positional ? 1 : 0;
  if (positional.size() > positionals)
    throw py::type_error("open() takes from 1 to " + std::to_string(positionals) +
                         " positional arguments but " + std::to_string(positional.size()) +
                         " were given");
  // Checked up front because the loop below looks up only the table's own names; a misspelt
  // keyword would otherwise be ignored silently.
  for (const auto &[key, value] : keywords) {
    const std::string name = py::str(key).cast<std::string>();
    bool known = false;
    for (const OpenKeyword &keyword : kKeywords) known = known || name == keyword.name;
    if (!known) throw py::type_error("open() got an unexpected keyword argument '" + name + "'");
  }
  OpenRequest request;
  std::size_t at = 0;
  for (const OpenKeyword &keyword : kKeywords) {
    // With one positional value and encoding='x', path takes the value and at becomes 1, so
    // encoding is read by name. With path given both ways, both flags are true and the call fails.
    const bool byPosition = keyword.positional && at < positional.size();
    const bool byName = keywords.contains(keyword.name);
    if (byPosition && byName)
      throw py::type_error(std::string("open() got multiple values for argument '") + keyword.name +
                           "'");
    if (byPosition) {
      keyword.parse(positional[at++], request);
    } else if (byName) {
      keyword.parse(keywords[keyword.name], request);
    } else if (keyword.defaultText == nullptr) {
      throw py::type_error(std::string("open() missing required argument '") + keyword.name + "'");
    } else {
      // The default is evaluated as Python source, which is why a string default carries its own
      // quotes: "'auto'" gives the str auto, "30" the int 30.
      keyword.parse(py::eval(keyword.defaultText), request);
    }
  }
  return request;
}

std::string OpenSignature() {
  constexpr std::size_t kWidth = 78;
  const std::string indent = "     ";
  std::string text = "open(";
  std::size_t line = 0;  // where the line being written starts
  bool first = true, keywordsOnly = false;
  for (const OpenKeyword &keyword : kKeywords) {
    std::string argument = std::string(keyword.name) + ": " + keyword.type;
    if (keyword.defaultText != nullptr) argument += std::string(" = ") + keyword.defaultText;
    // The keyword-only ones start on a line of their own.
    const bool startsKeywords = !keyword.positional && !keywordsOnly;
    keywordsOnly = keywordsOnly || startsKeywords;
    if (first) {
      first = false;
    } else if (startsKeywords || text.size() - line + argument.size() + 2 > kWidth) {
      text += startsKeywords ? ", *,\n" : ",\n";
      line = text.size();
      text += indent;
    } else {
      text += ", ";
    }
    text += argument;
  }
  return text + ") -> Database";
}

}  // namespace de4py
