// `xlsx`: a workbook of typed cells, one sheet per document, written by
// libxlsxwriter row by row in its constant-memory mode.  The header row is
// bold, frozen and filtered; numbers are numbers, dates and times date
// cells, texts strings (never numbers), stored bytes their hex digits, a
// missing value an empty cell.
//
// The library writes the workbook to a file of its own and its parts to
// temporary files: both go in a folder of the workbook's, which nothing
// outlasts (atomic_file.h, TemporaryFolder); where the file system allows
// it, the workbook's file has no name.  Close copies the workbook into the
// sink it was made with; a workbook that is not closed leaves nothing.
#ifndef DE4_WRITERS_XLSX_WRITER_H
#define DE4_WRITERS_XLSX_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "byte_sink.h"
#include "reader/records.h"
#include "sheet_names.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace de4writers {

// Records below a sheet's header: a sheet holds 1,048,576 rows.
inline constexpr uint32_t kRecordsPerSheet = 1048575;
// Characters a cell holds.
inline constexpr std::size_t kCellCharacters = 32767;

class XlsxWorkbook {
 public:
  // `out` receives the finished workbook at Close.  Throws
  // de4reader::Error (Failure).
  explicit XlsxWorkbook(ByteSink &out, uint32_t recordsPerSheet = kRecordsPerSheet);
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook &) = delete;
  XlsxWorkbook &operator=(const XlsxWorkbook &) = delete;

  // A new sheet after the others, named by the one rule (sheet_names.h).
  lxw_worksheet *AddSheet(const std::string &wanted, std::size_t part, SheetName *named);
  // Writes the workbook and copies it into the sink, flushed.
  void Close();

  lxw_format *bold() const { return bold_; }
  lxw_format *dateFormat() const { return date_; }
  lxw_format *timeFormat() const { return time_; }
  uint32_t recordsPerSheet() const { return recordsPerSheet_; }
  const std::string &name() const { return out_.name(); }
  // Throws de4reader::Error (Failure) for a library error.
  void Check(int error, const char *what) const;

 private:
  class Scratch;

  ByteSink &out_;
  uint32_t recordsPerSheet_;
  std::unique_ptr<Scratch> scratch_;
  lxw_workbook *book_ = nullptr;
  lxw_format *bold_ = nullptr;
  lxw_format *date_ = nullptr;
  lxw_format *time_ = nullptr;
  SheetNames names_;
};

// What a sheet writer did besides writing cells, for the host to say.
struct XlsxNotes {
  // Each sheet of the document with its name; more than one when the
  // records went on over further sheets (`firstRecord`: the index of the
  // first record of each).
  struct Sheet {
    SheetName name;
    uint64_t firstRecord = 0;
  };
  std::vector<Sheet> sheets;
  // By column: NaN and infinities written as empty cells; integers beyond
  // 2^53 and dates before 1900-03-01 written as text.
  struct Column {
    std::string field;
    uint64_t nonFinite = 0;
    uint64_t bigIntegers = 0;
    uint64_t earlyDates = 0;
  };
  std::vector<Column> columns;
};

// One document into the workbook: a sheet named `wanted` (and, past the
// records a sheet holds, "wanted (2)", ...).
class XlsxSheetWriter : public de4reader::RecordSink {
 public:
  XlsxSheetWriter(XlsxWorkbook &book, std::string wanted);
  void Begin(const de4reader::DocumentInfo &info) override;
  // Throws de4reader::Error (Failure) for a text longer than a cell holds,
  // naming the record and the field.
  bool Record(const de4reader::RecordView &record) override;
  void End(const de4reader::ReadOutcome &outcome) override;

  const XlsxNotes &notes() const { return notes_; }

 private:
  void StartSheet(uint64_t firstRecord);
  void FinishSheet();
  void Text(uint32_t row, uint16_t column, std::string_view text,
            const de4reader::RecordView &record);

  XlsxWorkbook &book_;
  std::string wanted_;
  std::string path_;
  std::vector<de4reader::Field> fields_;
  lxw_worksheet *sheet_ = nullptr;
  uint32_t row_ = 0;  // the last row written in the sheet
  XlsxNotes notes_;
  std::string hex_;
};

}  // namespace de4writers

#endif
