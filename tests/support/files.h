// Whole files in and out, and the inputs kept in a folder, for the tests.
#ifndef DE4_TESTS_SUPPORT_FILES_H
#define DE4_TESTS_SUPPORT_FILES_H

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/database_builder.h"

namespace de4test {

// Every regular file in `directory`, sorted by path, so that a replay
// goes the same way everywhere; none when it cannot be read.
inline std::vector<std::filesystem::path> InputsIn(const std::filesystem::path &directory) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(directory, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The whole file; empty when it cannot be read.
inline std::string ReadText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline Bytes ReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with `bytes`; whether all of them were written.
inline bool WriteFile(const std::filesystem::path &path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

inline bool WriteFile(const std::filesystem::path &path, const Bytes &bytes) {
  return WriteFile(path,
                   std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

// Writes NAME.DBS and NAME.dbm of `db` into `dir`; the path of the
// definition file.
inline std::string InstallDatabase(const std::filesystem::path &dir, const DatabaseBuilder &db,
                                   const std::string &name) {
  const std::filesystem::path definition = dir / (name + ".DBS");
  WriteFile(definition, db.Definition());
  WriteFile(dir / (name + ".dbm"), db.data);
  return definition.string();
}

}  // namespace de4test

#endif
