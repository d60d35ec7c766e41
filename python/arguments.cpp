/*
 * Turns the Python arguments of an open call into the plain C++ values of OpenOptions, which the
 * block reader takes without touching Python. Small converters check one value each and throw a
 * TypeError or ValueError that names the argument. The three functions that fill options are built
 * on them. One creates the OpenOptions, and the other two write into an existing one field by
 * field, so a throw can leave it partly filled.
 */
#include "arguments.h"

#include <vector>

namespace de4py {

namespace {

std::string TypeName(const py::handle &value) { return Py_TYPE(value.ptr())->tp_name; }

// Returns the text when it equals one of the choices, with case mattering. The choices are
// gathered during the search, so a miss can list them: 'us' for dates gives "dates must be None or
// 'iso', not 'us'". The wording "None or" fits a single choice because those callers let None
// through before calling.
std::string OneOf(const py::handle &value, const char *name,
                  const std::vector<const char *> &allowed) {
  std::string text = StringArgument(value, name);
  std::string list;
  for (const char *choice : allowed) {
    if (text == choice) return text;
    list += list.empty() ? "" : ", ";
    list += '\'' + std::string(choice) + '\'';
  }
  throw py::value_error(std::string(name) + " must be " +
                        (allowed.size() == 1 ? "None or " : "one of ") + list + ", not '" +
                        text + "'");
}

}  // namespace

std::string PathArgument(const py::handle &value, const char *name) {
  // Checked before os.fsdecode so that the error names the argument.
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value) &&
      !py::hasattr(value, "__fspath__"))
    throw py::type_error(std::string(name) + " must be a str or a path-like object, not " +
                         py::str(Py_TYPE(value.ptr())->tp_name).cast<std::string>());
  py::object os = py::module_::import("os");
  return os.attr("fsdecode")(value).cast<std::string>();
}

std::string StringArgument(const py::handle &value, const char *name) {
  if (!py::isinstance<py::str>(value))
    throw py::type_error(std::string(name) + " must be a str, not " + TypeName(value));
  return value.cast<std::string>();
}

bool BoolArgument(const py::handle &value, const char *name) {
  // Truthiness is not enough: 1, 0 and None are refused.
  if (!PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be True or False, not " + TypeName(value));
  return value.ptr() == Py_True;
}

OpenOptions OpenOptionsFrom(const py::handle &encoding, const py::handle &dates,
                            const py::handle &dateOrder, const py::handle &centuryPivot,
                            const py::handle &numbers, const py::handle &skipDamaged,
                            const py::handle &data) {
  OpenOptions options;
  options.encoding = StringArgument(encoding, "encoding");
  // None leaves the optional empty. The reader's options test only whether a value is present, so
  // presence is the switch.
  if (!dates.is_none()) options.dates = OneOf(dates, "dates", {"iso"});
  std::vector<const char *> orders;
  for (const de4typed::NamedDateOrder &order : de4typed::kDateOrders) orders.push_back(order.name);
  options.dateOrder = OneOf(dateOrder, "date_order", orders);
  // Python's bool is a subclass of int, so without the second test True would pass as 1.
  if (!PyLong_Check(centuryPivot.ptr()) || PyBool_Check(centuryPivot.ptr()))
    throw py::type_error("century_pivot must be an int, not " + TypeName(centuryPivot));
  long long pivot = PyLong_AsLongLong(centuryPivot.ptr());
  // An int too large for long long comes back as -1 with a Python error pending. Clearing it lets
  // the range check below report the value as a ValueError.
  if (pivot == -1 && PyErr_Occurred() != nullptr) PyErr_Clear();
  if (pivot < 0 || pivot > de4typed::kMaxCenturyPivot || (pivot == -1 && PyErr_Occurred() != nullptr))
    throw py::value_error("century_pivot must be from 0 to " +
                          std::to_string(de4typed::kMaxCenturyPivot) + ", not " +
                          py::str(centuryPivot).cast<std::string>());
  options.centuryPivot = static_cast<int>(pivot);
  if (!numbers.is_none()) options.numbers = OneOf(numbers, "numbers", {"ieee"});
  options.skipDamaged = BoolArgument(skipDamaged, "skip_damaged");
  if (!data.is_none()) options.data = PathArgument(data, "data");
  return options;
}

uint64_t CountArgument(const py::handle &value, const char *name) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be an int, not " + TypeName(value));
  unsigned long long count = PyLong_AsUnsignedLongLong(value.ptr());
  // The largest 64-bit count has the same bits as the error value, so only a pending Python error
  // tells a failed conversion from a valid 18446744073709551615.
  if (count == static_cast<unsigned long long>(-1) && PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::value_error(std::string(name) + " must be 0 or more, not " +
                          py::str(value).cast<std::string>());
  }
  return count;
}

void SelectionFrom(OpenOptions &options, const py::handle &columns, const py::handle &limit) {
  if (!columns.is_none()) {
    std::vector<std::string> names;
    // A str is itself a sequence, so it is taken first; otherwise "NAME" would become four fields
    // of one letter.
    if (py::isinstance<py::str>(columns)) {
      names.push_back(columns.cast<std::string>());
    } else {
      if (!py::isinstance<py::sequence>(columns) || py::isinstance<py::bytes>(columns))
        throw py::type_error("columns must be a field name or a sequence of them, not " +
                             TypeName(columns));
      for (py::handle name : columns) names.push_back(StringArgument(name, "columns"));
    }
    if (names.empty()) throw py::value_error("columns must name at least one field");
    // The reader's list is comma-separated.
    std::string list;
    for (const std::string &name : names) {
      // Joined with commas, such a name would be read as two fields.
      if (name.find(',') != std::string::npos)
        throw py::value_error("columns: '" + name + "' holds a comma, which no field "
                              "name chosen here may hold");
      list += (list.empty() ? "" : ",") + name;
    }
    options.columns = list;
  }
  // A limit of 0 is kept as a value, distinct from None, which leaves the limit unset.
  if (!limit.is_none()) options.limit = CountArgument(limit, "limit");
}

void ValueOptionsFrom(const py::handle &trim, const py::handle &blankNull,
                      const py::handle &types, const py::handle &names, OpenOptions &options) {
  options.trim = BoolArgument(trim, "trim");
  options.blankNull = BoolArgument(blankNull, "blank_null");
  if (!types.is_none()) {
    if (!py::isinstance<py::dict>(types))
      throw py::type_error("types must be a dict of field names (or 1-based numbers) to "
                           "kinds, not " + TypeName(types));
    for (const auto &[key, value] : py::reinterpret_borrow<py::dict>(types)) {
      std::string field;
      // A field number becomes its decimal text, so {3: "text"} yields "3=text". A bool key goes
      // to the string check and is refused there.
      if (PyLong_Check(key.ptr()) && !PyBool_Check(key.ptr()))
        field = py::str(key).cast<std::string>();
      else
        field = StringArgument(key, "a key of types");
      const std::string kind =
          OneOf(value, "a kind of types", {"text", "date", "time", "number", "hex"});
      options.types.push_back(field + "=" + kind);
    }
  }
  const std::string style = OneOf(names, "names", {"as-is", "lower", "snake"});
  if (!de4reader::ParseNameStyle(style, &options.names))
    throw py::value_error("names: '" + style + "'");
}

}  // namespace de4py
