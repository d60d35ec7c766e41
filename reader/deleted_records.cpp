/*
 * Wraps the data file so that records marked deleted read as live. Only the bytes in the caller's
 * buffer change; seeking, telling and the size go straight to the wrapped file.
 */
#include "reader/deleted_records.h"

#include <utility>

#include "reader/record_status.h"

namespace de4reader {

namespace {

class DeletedAsLiveFile : public FileSource {
 public:
  DeletedAsLiveFile(std::unique_ptr<FileSource> file, int64_t recordLength)
      : file_(std::move(file)), length_(static_cast<uint64_t>(recordLength)) {}

  bool Read(void *buffer, std::size_t size, std::size_t &count) override {
    uint64_t position = 0;
    // The position must be asked for before the read moves it.
    if (!file_->Tell(position) || !file_->Read(buffer, size, count)) return false;
    auto *bytes = static_cast<unsigned char *>(buffer);
    // The first slot that begins at the position or after it.
    const uint64_t into = position % length_;
    // With slots of 100 bytes, a read of 120 from 250 is 50 into a slot, so the next status byte
    // is at index 50; 150 is past the count.
    for (uint64_t at = into == 0 ? 0 : length_ - into; at < count; at += length_) {
      if (IsDeletedStatus(bytes[at])) bytes[at] = static_cast<unsigned char>(bytes[at] & ~1u);
    }
    return true;
  }
  bool Seek(uint64_t offset) override { return file_->Seek(offset); }
  bool Tell(uint64_t &position) override { return file_->Tell(position); }
  int64_t Size() override { return file_->Size(); }

 private:
  std::unique_ptr<FileSource> file_;
  uint64_t length_;
};

}  // namespace

std::unique_ptr<FileSource> DeletedAsLive(std::unique_ptr<FileSource> file, int64_t recordLength) {
  // The slot arithmetic divides and steps by the length, so it must be above zero; otherwise the
  // file is handed back unwrapped.
  if (file == nullptr || recordLength <= 0) return file;
  return std::make_unique<DeletedAsLiveFile>(std::move(file), recordLength);
}

}  // namespace de4reader
