/*
 * Turns a value type into the fixed lower-case word for it, a static string nobody frees.
 */
#include "reader/records.h"

namespace de4reader {

const char *ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Text: return "text";
    case ValueType::Integer: return "int32";
    case ValueType::Bytes4: return "bytes4";
    case ValueType::Bytes8: return "bytes8";
    case ValueType::Date: return "date";
    case ValueType::Time: return "time";
    case ValueType::Float64: return "float64";
    case ValueType::Float32: return "float32";
    case ValueType::Boolean: return "boolean";
  }
  // Only a value cast from outside the enumeration gets here.
  return "?";
}

}  // namespace de4reader
