// AtomicFile on Windows: the bytes go to a temporary file beside the name,
// which is flushed and moved over it with MoveFileExW at the end; a device
// (NUL, CON, COM1, \\.\...) is written to directly.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwctype>

#include "atomic_file.h"
#include "temporary_names.h"
#include "reader/reader_error.h"
#include "reader/wide_text_windows.h"

namespace de4writers {

namespace {

// The console's Ctrl-C handler runs on a thread of its own.
TemporaryNames<wchar_t> pending;

class BusyStep {
 public:
  BusyStep() {
    if (!pending.Enter())
      for (;;) Sleep(INFINITE);  // the handler ends the process
  }
  ~BusyStep() { pending.Leave(); }
  BusyStep(const BusyStep &) = delete;
  BusyStep &operator=(const BusyStep &) = delete;
};

[[noreturn]] void Fail(const std::string &what, const std::string &path, DWORD error) {
  throw de4reader::Error(de4reader::Cause::Failure,
                         what + " " + path + ": " + de4reader::WindowsErrorText(error), path);
}

// NUL, CON, PRN, AUX, COM1-9, LPT1-9, with or without an extension, in any
// folder; or a name in the device namespace.
bool IsDeviceName(const std::string &path) {
  if (path.rfind("\\\\.\\", 0) == 0) return true;
  std::size_t slash = path.find_last_of("/\\:");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (char &c : base) c = static_cast<char>(std::towupper(static_cast<unsigned char>(c)));
  if (base == "NUL" || base == "CON" || base == "PRN" || base == "AUX" || base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

// The link's tag is in the listing of its directory.
bool IsSymbolicLink(const std::string &path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(de4reader::WideFromUtf8(path).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

int DescriptorOf(HANDLE handle) {
  return _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
}

}  // namespace

// The volume and file index of an existing file, which name it whatever
// path leads there.
std::optional<FileIdentity> IdentityOf(const std::string &path, LinkAtName links) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                      (links == LinkAtName::kReplaced ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = CreateFileW(de4reader::WideFromUtf8(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The files are open with FILE_SHARE_DELETE, so that they can go while
// they are written; a library's file (LibraryFile) is closed by then.
void RemoveTemporaryFiles() {
  pending.RemoveAll([] { Sleep(0); }, [](const wchar_t *name) { DeleteFileW(name); });
}

TargetFile ExamineTarget(const std::string &path, LinkAtName links) {
  TargetFile target;
  target.path = path;
  std::size_t slash = path.find_last_of("/\\:");
  if ((slash == std::string::npos ? path : path.substr(slash + 1)).empty())
    Fail("cannot write to", path, ERROR_DIRECTORY);
  if (IsDeviceName(path)) {
    target.kind = TargetFile::Kind::Device;
    return target;
  }
  const DWORD attributes = GetFileAttributesW(de4reader::WideFromUtf8(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return target;  // written as a new file
    Fail("cannot write to", path, error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    target.kind = TargetFile::Kind::Directory;
    return target;
  }
  // A symbolic link to a file is what MoveFileExW replaces, whichever
  // way; other reparse points (a file held in the cloud, say) are files.
  target.kind = links == LinkAtName::kReplaced && IsSymbolicLink(path, attributes)
                    ? TargetFile::Kind::Link
                    : TargetFile::Kind::Regular;
  if (const std::optional<FileIdentity> identity = IdentityOf(path, links)) {
    target.device = identity->device;
    target.inode = identity->inode;
  }
  return target;
}

bool IsTargetFile(const TargetFile &target, const std::string &input) {
  if (target.kind != TargetFile::Kind::Regular) return false;
  const std::optional<FileIdentity> identity = IdentityOf(input, LinkAtName::kFollowed);
  return identity && identity->device == target.device && identity->inode == target.inode;
}

AtomicFile::AtomicFile(const std::string &path, LinkAtName links)
    : path_(path), target_(ExamineTarget(path, links)) {
  RefuseUnwritable(target_, path);
  std::size_t slash = path.find_last_of("/\\:");
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);

  if (target_.kind == TargetFile::Kind::Device) {
    direct_ = true;
    HANDLE handle = CreateFileW(de4reader::WideFromUtf8(path).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) Fail("cannot write", path, GetLastError());
    fd_ = DescriptorOf(handle);
    committed_ = true;  // nothing to put in place
    return;
  }

  // A name no other run picks: the process, the time and a counter.
  static std::atomic<unsigned> counter{0};
  BusyStep busy;
  const std::size_t slot = pending.Claim();
  if (slot == kMostFilesAtOnce)
    Fail("cannot create a file next to", path, ERROR_TOO_MANY_OPEN_FILES);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const unsigned long long tag = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                   GetTickCount64() ^ (++counter * 0x9E3779B9u);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%06llx", tag & 0xFFFFFFull);
    temporary_ = directory + "." + base + ".de4-" + suffix;
    temporaryWide_ = de4reader::WideFromUtf8(temporary_);
    handle = CreateFileW(temporaryWide_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
        error != ERROR_ALREADY_EXISTS)
      break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    pending.Free(slot);
    Fail("cannot create a file next to", path, error);
  }
  pending.Name(slot, temporaryWide_.c_str());
  slot_ = slot;
  fd_ = DescriptorOf(handle);
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) _close(fd_);
  if (!committed_) {
    BusyStep busy;
    DeleteFileW(temporaryWide_.c_str());
    pending.Free(slot_);
  }
}

void AtomicFile::Sync() {
  if (committed_ || synced_) return;  // a device, or done
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (!FlushFileBuffers(handle)) Fail("cannot write", path_, GetLastError());
  synced_ = true;
}

void AtomicFile::Commit() {
  if (committed_) return;  // a device
  Sync();
  int closed = _close(fd_);
  fd_ = -1;
  if (closed != 0) Fail("cannot write", path_, GetLastError());
  const std::wstring target = de4reader::WideFromUtf8(path_);
  BusyStep busy;
  if (!MoveFileExW(temporaryWide_.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    Fail("cannot replace", path_, GetLastError());
  committed_ = true;
  pending.Free(slot_);
}

LibraryFile::LibraryFile(const char *prefix, const char *extension) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH)
    Fail("cannot find the temporary folder", "(TEMP)", GetLastError());
  static std::atomic<unsigned> counter{0};
  BusyStep busy;
  slot_ = pending.Claim();
  if (slot_ == kMostFilesAtOnce)
    Fail("cannot create a file in", de4reader::Utf8FromWide(folder), ERROR_TOO_MANY_OPEN_FILES);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const unsigned long long tag = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                   GetTickCount64() ^ (++counter * 0x9E3779B9u);
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%08llx", tag & 0xFFFFFFFFull);
    wide_ = folder + de4reader::WideFromUtf8(std::string(prefix) + suffix + extension);
    handle = CreateFileW(wide_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    error = GetLastError();
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
        error != ERROR_ALREADY_EXISTS)
      break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    pending.Free(slot_);
    Fail("cannot create a file in", de4reader::Utf8FromWide(folder), error);
  }
  CloseHandle(handle);
  path_ = de4reader::Utf8FromWide(wide_);
  pending.Name(slot_, wide_.c_str());
}

LibraryFile::~LibraryFile() {
  BusyStep busy;
  DeleteFileW(wide_.c_str());
  pending.Free(slot_);
}

LibraryStep::LibraryStep() {
  if (!pending.Enter())
    for (;;) Sleep(INFINITE);  // the handler ends the process
}

LibraryStep::~LibraryStep() { pending.Leave(); }

// The system writes out in its own time.
void Writeback::Start() {}
void Writeback::Close() {}

}  // namespace de4writers
