/*
 * Converts text between UTF-8 and UTF-16 with two calls to the same Windows function, the first
 * with no buffer to learn the length and the second to fill a string of that size. The error text
 * is fetched as UTF-16 and goes through the same conversion.
 */
#include "wide_text_windows.h"

#include <windows.h>

namespace de4reader {

std::wstring WideFromUtf8(std::string_view text) {
  // Windows treats a length of 0 as an error, so empty text never reaches the call.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The explicit size keeps a closing 0 out of the count: the two bytes C3 A9 give length 1. With
  // flags 0, malformed bytes become replacement characters instead of failing the call.
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string WindowsErrorText(unsigned long code) {
  wchar_t *buffer = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                    FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  if (length == 0)
    length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                FORMAT_MESSAGE_IGNORE_INSERTS,
                            nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Utf8FromWide({buffer, length}) : std::string();
  // FormatMessageW allocated the buffer itself, so it is released here, once the text has been
  // copied out.
  if (buffer != nullptr) LocalFree(buffer);
  // Without the full stop and the line end Windows closes it with.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace de4reader
