/*
 * Gives the printable forms of value types and stored bytes.
 */
#include "document.h"

namespace de4cli {

const char *ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::Text: return "text";
    case ValueType::Integer: return "int32";
    case ValueType::Bytes4: return "bytes4";
    case ValueType::Bytes8: return "bytes8";
  }
  // Reached only by a value outside the enumeration, since the switch covers its four names.
  return "?";
}

std::string HexOf(const std::vector<uint8_t> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // High half first: 0x1A becomes "1a".
    out += digits[b >> 4];
    out += digits[b & 0x0F];
  }
  return out;
}

}  // namespace de4cli
