// Where libxlsxwriter writes its temporary files, and the workbook's own
// file, which the library writes by name; each platform makes them in its
// xlsx_scratch_*.cpp.  On POSIX systems a folder of de4's holds them
// (TemporaryFolder); on Windows the system's temporary folder does, where
// the library's files go as they are closed.
#ifndef DE4_WRITERS_XLSX_SCRATCH_H
#define DE4_WRITERS_XLSX_SCRATCH_H

#include <optional>
#include <string>

#include "atomic_file.h"
#include "byte_sink.h"
#include "xlsx_writer.h"

namespace de4writers {

class XlsxWorkbook::Scratch {
 public:
  // Throws de4reader::Error (Failure) when the folder cannot be made.
  Scratch();
  ~Scratch();
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  // Before (true) and after (false) the library writes the workbook's file.
  void LibraryWrites(bool writing);

  // The folder and the workbook's file, as the library opens them.
  char *tmpdir() { return libraryFolder_.data(); }
  const std::string &bookPath() const { return bookPath_; }

  // The workbook written, into `out`, flushed.
  void CopyTo(ByteSink &out);

 private:
#ifdef _WIN32
  LibraryFile book_;
  std::optional<LibraryStep> step_;
#else
  TemporaryFolder folder_;
  int fd_ = -1;  // the workbook's file while it has no name
  bool named_ = false;
#endif
  std::string libraryFolder_;  // the library takes a char *
  std::string bookPath_;
};

}  // namespace de4writers

#endif
