/*
 * Serves named byte spans as files. Add records a span under a name, and Open looks the name up
 * and wraps the span in a new MemoryFile. Each opened file keeps its own position, so two opens of
 * one name read independently.
 */
#include "memory_files.h"

#include <cerrno>

#include <algorithm>
#include <cstring>

namespace de4reader {

namespace {

class MemoryFile : public FileSource {
 public:
  explicit MemoryFile(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Read(void *buffer, std::size_t size, std::size_t &count) override {
    // Seek takes any offset, so the position may lie past the end; comparing first keeps the
    // unsigned subtraction from wrapping. With 10 bytes, position 8 and size 4 give 2, position 12
    // gives 0.
    count = position_ < bytes_.size()
                ? static_cast<std::size_t>(std::min<uint64_t>(size, bytes_.size() - position_))
                : 0;
    if (count > 0) std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return true;
  }
  bool Seek(uint64_t offset) override {
    position_ = offset;
    return true;
  }
  bool Tell(uint64_t &position) override {
    position = position_;
    return true;
  }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
  uint64_t position_ = 0;
};

}  // namespace

void MemoryFiles::Add(const std::string &name, std::span<const uint8_t> bytes) {
  // Adding a name again replaces its span for later opens only.
  files_[name] = bytes;
}

std::unique_ptr<FileSource> MemoryFiles::Open(const std::string &path, std::string &why,
                                              int &error) {
  auto it = files_.find(path);
  if (it == files_.end()) {
    why = "No such file";
    error = ENOENT;
    return nullptr;
  }
  return std::make_unique<MemoryFile>(it->second);
}

}  // namespace de4reader
