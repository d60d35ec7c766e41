// de4 on Windows: the wide command line, binary standard streams, and
// consoles that show UTF-8 as characters: a stream that is a console is
// replaced by a pipe whose bytes a thread writes with WriteConsoleW.  The
// cores of the process's affinity, the module beside de4.exe, paths that
// may use \ and the code pages of the tables.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform.h"
#include "reader/wide_text_windows.h"

namespace de4cli {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The length of the complete UTF-8 characters at the start of `bytes`: a
// character cut at the end of a read waits for the next one.
std::size_t CompleteUtf8(const std::string &bytes) {
  std::size_t end = bytes.size();
  std::size_t back = 0;
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80)
    ++back;
  if (back == end) return end;
  const auto lead = static_cast<unsigned char>(bytes[end - 1 - back]);
  const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return need > back + 1 ? end - 1 - back : end;
}

// One console stream: fd `fd` now writes into a pipe, read by a thread.
class ConsoleRelay {
 public:
  ConsoleRelay(int fd, HANDLE console) : fd_(fd), console_(console) {
    int ends[2];
    if (_pipe(ends, 1 << 16, _O_BINARY) != 0) return;
    std::fflush(fd == 1 ? stdout : stderr);
    saved_ = _dup(fd);
    _dup2(ends[1], fd);
    _close(ends[1]);
    readEnd_ = ends[0];
    thread_ = std::thread([this] { Relay(); });
  }
  ~ConsoleRelay() {
    if (!thread_.joinable()) return;
    std::fflush(fd_ == 1 ? stdout : stderr);
    // The last writer closed, the thread reads the end and stops.
    _dup2(saved_, fd_);
    _close(saved_);
    thread_.join();
    _close(readEnd_);
  }
  ConsoleRelay(const ConsoleRelay &) = delete;
  ConsoleRelay &operator=(const ConsoleRelay &) = delete;

 private:
  void Relay() {
    std::string pending;
    char buffer[4096];
    for (;;) {
      const int n = _read(readEnd_, buffer, sizeof buffer);
      if (n <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(n));
      const std::size_t complete = CompleteUtf8(pending);
      Show(pending.substr(0, complete));
      pending.erase(0, complete);
    }
    Show(pending);
  }
  void Show(const std::string &utf8) {
    if (utf8.empty()) return;
    const std::wstring wide = de4reader::WideFromUtf8(utf8);
    DWORD written = 0;
    WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  }

  int fd_;
  HANDLE console_;
  int saved_ = -1;
  int readEnd_ = -1;
  std::thread thread_;
};

std::unique_ptr<ConsoleRelay> outRelay, errRelay;
// Told before the relay puts a pipe in the console's place.
bool stderrIsConsole = false;
bool stdoutIsConsole = false;

}  // namespace

std::vector<std::string> ProgramArguments(int, char **) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(de4reader::Utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

StandardStreams::StandardStreams() {
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  stdoutIsConsole = IsConsole(out);
  if (stdoutIsConsole) outRelay = std::make_unique<ConsoleRelay>(1, out);
  stderrIsConsole = IsConsole(err);
  if (stderrIsConsole) errRelay = std::make_unique<ConsoleRelay>(2, err);
}

StandardStreams::~StandardStreams() {
  outRelay.reset();
  errRelay.reset();
}

bool StderrIsTerminal() { return stderrIsConsole; }

bool StdoutIsTerminal() { return stdoutIsConsole; }

std::optional<unsigned> AllowedCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
    return static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process)));
  return std::nullopt;
}

std::vector<std::string> InstallLibraryDirectories(const std::string &) { return {}; }

const char *SeparatorAfter(const std::string &directory) {
  if (!directory.empty() &&
      (directory.back() == '/' || directory.back() == '\\' || directory.back() == ':'))
    return "";
  return directory.find('\\') != std::string::npos ? "\\" : "/";
}

// Without iconv: the code pages of the tables only.
const char *const kEncodingHelp =
    "code page of the stored texts: auto (the default) for each\nform's own, as de4 "
    "encodings ranks them; a DOS or\nWindows code page it ranks (cp850, cp866, cp1252, ...)\n"
    "for every form, or raw to pass the bytes through (not\nfor json, sqlite, sql)";
const char *const kFilterHelp = "the filter module (default: de4filter.dll next to de4.exe)";

}  // namespace de4cli
