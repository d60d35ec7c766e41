// The checks of what a Python caller passed: the right type and a value
// the reader can use, or a TypeError or ValueError that names the argument.
#ifndef DE4_PYTHON_ARGUMENTS_H
#define DE4_PYTHON_ARGUMENTS_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include "reader/named_values.h"

namespace py = pybind11;

namespace de4py {

// The name of `value`'s type, for the messages.
std::string TypeName(const py::handle &value);

// A str that UTF-8 can hold (no surrogate escapes).
std::string StringArgument(const py::handle &value, const char *name);
bool BoolArgument(const py::handle &value, const char *name);
// A count: an int from `least` on (not a bool); the messages say which
// ints are taken.
uint64_t CountArgument(const py::handle &value, const char *name, uint64_t least = 0);

// A str that names one value of `table`.  A table of one name is that of
// a keyword whose other value is None ("must be None or 'iso'").
template <typename Value, std::size_t N>
Value ChoiceArgument(const py::handle &value, const char *name,
                     const de4reader::Named<Value> (&table)[N]) {
  const std::string text = StringArgument(value, name);
  Value chosen{};
  if (!de4reader::ParseNamed(table, text, &chosen))
    throw py::value_error(std::string(name) + " must be " + (N == 1 ? "None or " : "one of ") +
                          de4reader::NamesListed(table, ", ", "'") + ", not '" + text + "'");
  return chosen;
}

}  // namespace de4py

#endif
