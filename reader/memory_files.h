// Files served from memory, by exact name: a front end that has the
// definition file and the data file in hand (a fuzz target, a test) reads
// them without touching the file system.
#ifndef DE4_READER_MEMORY_FILES_H
#define DE4_READER_MEMORY_FILES_H

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "host_files.h"

namespace de4reader {

class MemoryFiles : public FileProvider {
 public:
  // The bytes are not copied: they must outlive every file opened on them.
  void Add(const std::string &name, std::span<const uint8_t> bytes);
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why, int &error) override;

 private:
  std::map<std::string, std::span<const uint8_t>> files_;
};

}  // namespace de4reader

#endif
