/*
 * Turns a document's records into spreadsheet cells through libxlsxwriter, one row per record. The
 * workbook object owns the library's handle, the formats and the scratch files; a sheet writer
 * borrows it and is driven by Begin, then Record for each record, then End. Record picks a cell
 * form by the kind of value, falls back to text for what a spreadsheet number cannot carry, and
 * goes on to a further sheet when one is full. The sink gets its bytes only in Close, which has to
 * follow the End of the last document.
 */
#include "xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "reader/reader_error.h"
#include "xlsx_scratch.h"

namespace de4writers {

namespace {

// Integers a spreadsheet's numbers (doubles) hold exactly.
constexpr int64_t kExactIntegers = int64_t{1} << 53;

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, so a leap day falls at the end of the
  // counted year.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted by 399 to round down to its
  // 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days before the month in a year that begins in March: December is month 9, and (153 * 9 + 2) /
  // 5 = 275 days precede it.
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + doe - 719468;
}

// Checks neither the length nor the characters: the caller passes text that has digits at these
// places.
int64_t Digits(std::string_view text, std::size_t at, std::size_t count) {
  int64_t value = 0;
  for (std::size_t i = at; i < at + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

// A spreadsheet's day number of an ISO date (YYYY-MM-DD): from 1899-12-30,
// right for every date from 1900-03-01 on (the spreadsheet counts a
// 1900-02-29 that was not); -1 before it.
double DateSerial(std::string_view iso) {
  const int64_t days = DaysFromCivil(Digits(iso, 0, 4), Digits(iso, 5, 2), Digits(iso, 8, 2));
  const int64_t march1900 = DaysFromCivil(1900, 3, 1);
  // 1900-03-01 gives 61, as the spreadsheet counts it. The day before would give 60, which the
  // spreadsheet takes for its 1900-02-29.
  if (days < march1900) return -1;
  return static_cast<double>(days - DaysFromCivil(1899, 12, 30));
}

// The fraction of a day of HH:MM:SS.
double TimeSerial(std::string_view text) {
  // 18:00:00 is 64800 seconds, so 0.75. Anything after the seconds is ignored.
  return static_cast<double>(Digits(text, 0, 2) * 3600 + Digits(text, 3, 2) * 60 +
                             Digits(text, 6, 2)) /
         86400.0;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether an escape _xHHHH_ begins at `at`: the library writes a control
// character so, and a spreadsheet reads every such escape back as the
// character it names.
bool EscapeAt(std::string_view text, std::size_t at) {
  // An escape is seven characters long; the length is tested first, so the indexing below stays
  // inside the text.
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return false;
  for (std::size_t i = at + 2; i < at + 6; ++i)
    if (!IsHexDigit(text[i])) return false;
  return true;
}

// `text` as the library is to write it: the underscore of what would read
// as an escape is escaped itself (_x005F_), which the library does not do,
// so that a text keeps its characters.
void PutEscapes(std::string_view text, std::string &out) {
  out.clear();
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (EscapeAt(text, at)) {
      // Only the underscore is replaced, and the loop goes on with the x. The closing underscore
      // is thus tested in its turn, as it may begin another escape: _x0041_x0042_ becomes
      // _x005F_x0041_x005F_x0042_.
      out += "_x005F_";
      continue;
    }
    out += text[at];
  }
}

std::size_t Utf8Characters(std::string_view text) {
  std::size_t count = 0;
  // UTF-8 continuation bytes (10xxxxxx) are not counted, so a two-byte letter is one character.
  for (char c : text) count += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

XlsxWorkbook::XlsxWorkbook(ByteSink &out, uint32_t recordsPerSheet)
    : out_(out), recordsPerSheet_(recordsPerSheet), scratch_(std::make_unique<Scratch>()) {
  lxw_workbook_options options{};
  // In this mode the library keeps only the current row in memory, so cells have to be written in
  // row order, the header first.
  options.constant_memory = LXW_TRUE;
  options.tmpdir = scratch_->tmpdir();
  // Lets the parts and the whole file pass the 4 GB limit of a plain zip.
  options.use_zip64 = LXW_TRUE;
  book_ = workbook_new_opt(scratch_->bookPath().c_str(), &options);
  if (book_ == nullptr)
    throw de4reader::Error(de4reader::Cause::Failure,
                           "cannot begin a workbook for " + out_.name() + ": out of memory");
  bold_ = workbook_add_format(book_);
  format_set_bold(bold_);
  date_ = workbook_add_format(book_);
  format_set_num_format(date_, "yyyy-mm-dd");
  time_ = workbook_add_format(book_);
  format_set_num_format(time_, "hh:mm:ss");
}

XlsxWorkbook::~XlsxWorkbook() {
  // Close has already given the handle up. Otherwise it is freed here, before the members and with
  // them the scratch files go.
  if (book_ == nullptr) return;
  // A workbook that is not closed is let go unwritten: the library writes
  // the file on close alone.
  lxw_workbook_free(book_);
}

// `what` completes the phrase "cannot ... for" the sink's name.
void XlsxWorkbook::Check(int error, const char *what) const {
  if (error == LXW_NO_ERROR) return;
  throw de4reader::Error(de4reader::Cause::Failure,
                         std::string("cannot ") + what + " for " + out_.name() + ": " +
                             lxw_strerror(static_cast<lxw_error>(error)));
}

lxw_worksheet *XlsxWorkbook::AddSheet(const std::string &wanted, std::size_t part,
                                      SheetName *named) {
  *named = names_.Add(wanted, part);
  lxw_worksheet *sheet = workbook_add_worksheet(book_, named->name.c_str());
  if (sheet == nullptr)
    throw de4reader::Error(de4reader::Cause::Failure,
                           "cannot add the sheet " + named->name + " to " + out_.name());
  return sheet;
}

void XlsxWorkbook::Close() {
  lxw_workbook *book = book_;
  // workbook_close frees the workbook even when it fails, so the handle is dropped first; a throw
  // below then leaves the destructor nothing to free twice.
  book_ = nullptr;
  scratch_->LibraryWrites(true);
  const lxw_error error = workbook_close(book);
  scratch_->LibraryWrites(false);
  // Checked before the copy, so a failed write puts nothing in the sink.
  Check(error, "write the workbook");
  scratch_->CopyTo(out_);
}

XlsxSheetWriter::XlsxSheetWriter(XlsxWorkbook &book, std::string wanted)
    : book_(book), wanted_(std::move(wanted)) {}

void XlsxSheetWriter::Begin(const de4reader::DocumentInfo &info) {
  path_ = info.path;
  fields_ = info.fields;
  notes_.columns.clear();
  // One entry for each field in the same order, so Record finds a column's counts by its index.
  for (const de4reader::Field &field : fields_) notes_.columns.push_back({field.name});
  StartSheet(0);
}

void XlsxSheetWriter::StartSheet(uint64_t firstRecord) {
  XlsxNotes::Sheet sheet;
  sheet.firstRecord = firstRecord;
  // The part number is one more than the sheets noted so far, so the note is added only after this
  // call.
  sheet_ = book_.AddSheet(wanted_, notes_.sheets.size() + 1, &sheet.name);
  notes_.sheets.push_back(std::move(sheet));
  for (std::size_t c = 0; c < fields_.size(); ++c) {
    const de4reader::Field &field = fields_[c];
    const auto column = static_cast<lxw_col_t>(c);
    // Wide enough for the values as the form shows them and for the name;
    // a date cell shows ten characters.
    std::size_t width = std::max<std::size_t>(field.displayWidth, Utf8Characters(field.name));
    if (field.type == de4reader::ValueType::Date) width = std::max<std::size_t>(width, 10);
    // With the one added below, the width stays within the 255 a column may have.
    width = std::min<std::size_t>(width, 254);
    book_.Check(worksheet_set_column(sheet_, column, column, static_cast<double>(width) + 1,
                                     nullptr),
                "set a column's width");
    book_.Check(worksheet_write_string(sheet_, 0, column, field.name.c_str(), book_.bold()),
                "write the header");
  }
  worksheet_freeze_panes(sheet_, 1, 0);
  // The header is row 0; Record increments first, so the first record goes in row 1.
  row_ = 0;
}

void XlsxSheetWriter::FinishSheet() {
  // Without fields there is no last column, and size() - 1 would wrap around.
  if (fields_.empty()) return;
  book_.Check(worksheet_autofilter(sheet_, 0, 0, row_, static_cast<lxw_col_t>(fields_.size() - 1)),
              "filter the header");
}

void XlsxSheetWriter::Text(uint32_t row, uint16_t column, std::string_view text,
                           const de4reader::RecordView &record) {
  // A text never has more characters than bytes, so the characters are counted only when the bytes
  // exceed the limit. The limit applies before escaping.
  if (text.size() > kCellCharacters && Utf8Characters(text) > kCellCharacters)
    throw de4reader::Error(
        de4reader::Cause::Failure,
        path_ + ": record " + std::to_string(record.index + 1) + " (at byte " +
            std::to_string(record.offset) + "), field \"" + fields_[column].name +
            "\": its text of " + std::to_string(Utf8Characters(text)) +
            " characters is longer than a cell holds (" + std::to_string(kCellCharacters) + ")");
  // The library takes a string ended by a zero byte.
  if (text.find("_x") != std::string_view::npos)
    PutEscapes(text, hex_);
  else
    hex_.assign(text);
  book_.Check(worksheet_write_string(sheet_, row, column, hex_.c_str(), nullptr), "write a cell");
}

bool XlsxSheetWriter::Record(const de4reader::RecordView &record) {
  // Tested before a record is written, so a document that exactly fills a sheet gets no empty one
  // after it. The old sheet is finished first, while sheet_ and row_ still describe it.
  if (row_ == book_.recordsPerSheet()) {
    FinishSheet();
    StartSheet(record.index);
  }
  const uint32_t row = ++row_;
  char number[32];
  for (std::size_t c = 0; c < record.values.size(); ++c) {
    const de4reader::ValueView &value = record.values[c];
    const auto column = static_cast<uint16_t>(c);
    XlsxNotes::Column &note = notes_.columns[c];
    switch (value.kind) {
      case de4reader::ValueKind::Null: break;
      case de4reader::ValueKind::Integer:
        // Beyond 2^53 neighbours merge: 9007199254740993 would become 9007199254740992 as a
        // double. Both bounds themselves stay numbers.
        if (value.integer > kExactIntegers || value.integer < -kExactIntegers) {
          ++note.bigIntegers;
          const int length = std::snprintf(number, sizeof number, "%lld",
                                           static_cast<long long>(value.integer));
          Text(row, column, std::string_view(number, static_cast<std::size_t>(length)), record);
        } else {
          book_.Check(worksheet_write_number(sheet_, row, column,
                                             static_cast<double>(value.integer), nullptr),
                      "write a cell");
        }
        break;
      case de4reader::ValueKind::Real:
        // A cell has no number for NaN or an infinity, so it stays empty and is only counted.
        if (!std::isfinite(value.real)) {
          ++note.nonFinite;
        } else {
          book_.Check(worksheet_write_number(sheet_, row, column, value.real, nullptr),
                      "write a cell");
        }
        break;
      case de4reader::ValueKind::Date: {
        const double serial = DateSerial(value.text);
        if (serial < 0) {
          ++note.earlyDates;
          Text(row, column, value.text, record);
        } else {
          book_.Check(worksheet_write_number(sheet_, row, column, serial, book_.dateFormat()),
                      "write a cell");
        }
        break;
      }
      case de4reader::ValueKind::Time:
        book_.Check(worksheet_write_number(sheet_, row, column, TimeSerial(value.text),
                                           book_.timeFormat()),
                    "write a cell");
        break;
      case de4reader::ValueKind::Boolean:
        book_.Check(worksheet_write_boolean(sheet_, row, column, value.integer != 0 ? 1 : 0,
                                            nullptr),
                    "write a cell");
        break;
      case de4reader::ValueKind::Bytes: {
        // Two digits a byte: 16383 bytes make 32766 characters and fit a cell, while 16384 make
        // Text throw.
        std::string digits(2 * value.bytes.size(), '\0');
        de4reader::WriteHex(value.bytes, digits.data());
        Text(row, column, digits, record);
        break;
      }
      case de4reader::ValueKind::Text:
      default: Text(row, column, value.text, record); break;
    }
  }
  return true;
}

// Filters the last sheet only; the workbook stays open for further documents.
void XlsxSheetWriter::End(const de4reader::ReadOutcome &) { FinishSheet(); }

}  // namespace de4writers
