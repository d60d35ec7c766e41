// The workbook's scratch on Windows: the library's temporary files go in
// the system's temporary folder, opened to be deleted when they are
// closed, and the workbook's file is a LibraryFile there.  The library
// (built with mingw-w64) opens its files with the narrow C calls, in the
// ANSI code page: it is given the folder's short name, which that page
// spells.
#include <windows.h>

#include <string>

#include "reader/reader_error.h"
#include "reader/wide_text_windows.h"
#include "xlsx_scratch.h"

namespace de4writers {

namespace {

[[noreturn]] void Fail(const std::string &what, const std::string &path, DWORD error) {
  throw de4reader::Error(de4reader::Cause::Failure,
                         what + " " + path + ": " + de4reader::WindowsErrorText(error), path);
}

// `path` in the ANSI code page, through its short name when the long one
// has characters the page lacks.
std::string LibraryPath(const std::wstring &path) {
  const auto narrow = [](const std::wstring &wide, std::string *out) {
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr,
                                           0, nullptr, &lossy);
    if (length <= 0 || lossy) return false;
    out->assign(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, out->data(), length,
                        nullptr, &lossy);
    out->pop_back();  // the terminating zero
    return !lossy;
  };
  std::string out;
  if (narrow(path, &out)) return out;
  const DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
  std::wstring shortPath(length, L'\0');
  if (length > 0 && GetShortPathNameW(path.c_str(), shortPath.data(), length) == length - 1) {
    shortPath.pop_back();
    if (narrow(shortPath, &out)) return out;
  }
  throw de4reader::Error(de4reader::Cause::Failure,
                         "the temporary folder " + de4reader::Utf8FromWide(path) +
                             " has no name in this system's code page (set TEMP to another "
                             "folder)");
}

}  // namespace

XlsxWorkbook::Scratch::Scratch() : book_("de4-xlsx-", ".xlsx") {
  bookPath_ = LibraryPath(book_.widePath());
  const std::size_t slash = bookPath_.find_last_of('\\');
  libraryFolder_ = bookPath_.substr(0, slash == std::string::npos ? 0 : slash);
}

XlsxWorkbook::Scratch::~Scratch() = default;

// The library holds the workbook's file open while it writes it.
void XlsxWorkbook::Scratch::LibraryWrites(bool writing) {
  if (writing)
    step_.emplace();
  else
    step_.reset();
}

void XlsxWorkbook::Scratch::CopyTo(ByteSink &out) {
  HANDLE file = CreateFileW(book_.widePath().c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    Fail("cannot read the workbook written for", out.name(), GetLastError());
  char buffer[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      Fail("cannot read the workbook written for", out.name(), error);
    }
    if (n == 0) break;
    out.Put(std::string_view(buffer, n));
  }
  CloseHandle(file);
  out.Flush();
}

}  // namespace de4writers
