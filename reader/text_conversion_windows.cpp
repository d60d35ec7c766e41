// Conversions by the system on Windows: none, so the code pages of the
// tables are all there is, and no decoder ever asks for one.
#include "system_files.h"

namespace de4reader {

const char *const kSuggestedEncodings = "cp437, cp850, cp1252";

void *OpenConversion(const std::string &) { return nullptr; }

void CloseConversion(void *) {}

ByteConversion ConvertByte(void *, unsigned char, char (&)[4], uint8_t &) {
  return ByteConversion::kNotSingleByte;
}

void AppendConverted(void *, std::string_view stored, std::string &out, std::size_t &) {
  out.append(stored);
}

}  // namespace de4reader
