// UTF-8 and the UTF-16 of the Windows wide API, both ways, and the text of
// a Windows error code.
#ifndef DE4_READER_WIDE_TEXT_WINDOWS_H
#define DE4_READER_WIDE_TEXT_WINDOWS_H

#include <string>
#include <string_view>

namespace de4reader {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);
// What GetLastError()'s `code` means, in English where Windows has it.
std::string WindowsErrorText(unsigned long code);

}  // namespace de4reader

#endif
