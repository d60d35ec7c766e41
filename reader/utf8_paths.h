// Paths are UTF-8 inside the hosts on every platform.  std::filesystem
// takes a plain string in the system's code page on Windows, so paths go
// through char8_t; on POSIX systems both are the bytes as they are.
#ifndef DE4_READER_UTF8_PATHS_H
#define DE4_READER_UTF8_PATHS_H

#include <filesystem>
#include <string>

namespace de4reader {

inline std::filesystem::path PathFromUtf8(const std::string &utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace de4reader

#endif
