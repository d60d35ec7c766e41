// The system's files on Windows, opened with the wide API from UTF-8 names.
#include "system_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "read_ahead.h"
#include "wide_text_windows.h"

namespace de4reader {

namespace {

// Reads an open file at given offsets for the window in WindowedFile. It owns the handle from
// construction and closes it when destroyed.
class WindowsFile : public WindowedFile {
 public:
  explicit WindowsFile(HANDLE handle) : handle_(handle) {}
  ~WindowsFile() override { CloseHandle(handle_); }

  int64_t Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle_, &size)) return -1;
    return static_cast<int64_t>(size.QuadPart);
  }

 private:
  // At an OVERLAPPED offset, on a handle opened for synchronous reading.
  bool ReadAt(uint64_t offset, unsigned char *out, std::size_t size, std::size_t &count) override {
    count = 0;
    while (count < size) {
      OVERLAPPED at{};
      const uint64_t from = offset + count;
      // The 64-bit offset goes in as two halves: 0x120000000 becomes Offset 0x20000000 and
      // OffsetHigh 1.
      at.Offset = static_cast<DWORD>(from);
      at.OffsetHigh = static_cast<DWORD>(from >> 32);
      const std::size_t left = size - count;
      // ReadFile takes a 32-bit length, so a larger request goes in pieces of at most 1 GiB.
      const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
      DWORD got = 0;
      if (!ReadFile(handle_, out + count, chunk, &got, &at)) {
        // With an OVERLAPPED offset, a read at the end of the file fails with this error instead
        // of giving 0 bytes. It counts as success, with `count` telling how much came.
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return false;
      }
      if (got == 0) break;
      count += got;
    }
    return true;
  }

  HANDLE handle_;
};

// The errno that answers a Windows error, for the host's account of what
// could not be opened.
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    default: return EIO;
  }
}

// Returns a handle the caller must close, or null with `why` and `errorNumber` set. Failure is
// null here, not the INVALID_HANDLE_VALUE of CreateFileW.
HANDLE OpenRegularFile(const std::string &path, std::string &why, int &errorNumber) {
  // Sharing everything lets the open succeed while another program has the file open for writing,
  // and lets others rename or delete it meanwhile. Without backup semantics a folder would fail to
  // open, and could not be told from a file to which access is denied.
  HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    errorNumber = ErrnoOf(error);
    why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
              ? "No such file or directory"
              : WindowsErrorText(error);
    return nullptr;
  }
  // A folder opens (with backup semantics) but is no file to read; a
  // device or a pipe cannot be read at an offset.
  BY_HANDLE_FILE_INFORMATION information{};
  const bool isFile = GetFileType(handle) == FILE_TYPE_DISK &&
                      GetFileInformationByHandle(handle, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (!isFile) {
    // `information` is still zero when the type check failed before it was filled, so a pipe or
    // device falls to the second message, with errno 0.
    const bool folder = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    why = folder ? "Is a directory" : "not a regular file";
    errorNumber = folder ? EISDIR : 0;
    CloseHandle(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

std::unique_ptr<FileSource> SystemFiles::Open(const std::string &path, std::string &why,
                                              int &error) {
  error = 0;
  HANDLE handle = OpenRegularFile(path, why, error);
  if (handle == nullptr) return nullptr;
  return std::make_unique<WindowsFile>(handle);
}

std::string SystemFiles::Sibling(const std::string &path, const std::string &baseName) const {
  // The colon counts as a separator for drive-relative paths: "C:A.DEF" with "B.DAT" gives
  // "C:B.DAT". The separator itself is kept, and a bare name gives `baseName` alone.
  std::size_t slash = path.find_last_of("/\\:");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + baseName;
}

std::vector<std::string> SystemFiles::NamesLike(const std::string &path,
                                                std::string &unlisted) const {
  return FileProvider::NamesLike(path, unlisted);
}

}  // namespace de4reader
