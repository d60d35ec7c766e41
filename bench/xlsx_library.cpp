// The cells `de4 xlsx` writes, written through libxlsxwriter alone: what
// the library itself costs, for bench/xlsx_speed.sh to hold de4 against.
//
//   xlsx_library REF.sqlite TABLE OUT.xlsx SHEET COLUMN...
//
// It reads the rows of TABLE (the reference table `de4 sqlite` exported
// with the default typing: integers as integers, dates and times as their
// ISO texts) in their order and writes them as one workbook in constant
// memory: a bold header row, frozen, with an autofilter, and one cell per
// value typed as COLUMN says.  Each COLUMN is NAME:KIND:WIDTH, in the
// table's column order; KIND is text, integer, number, date or time.  A
// missing value is an empty cell.  A sheet holds 1,048,575 rows below its
// header; more go on over "SHEET (2)", "SHEET (3)", ...
//
// The rows come from SQLite rather than from the database, so the reading
// is SQLite's, which costs a small part of the whole (bench/xlsx_speed.sh
// prints sqlite3's own reading of the same rows beside it).
//
// Exit status: 0 on success, 1 when SQLite or the library fails, 2 on a bad
// command line.
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: xlsx_library REF.sqlite TABLE OUT.xlsx SHEET NAME:KIND:WIDTH...\n"
    "  KIND is text, integer, number, date or time\n";

// The sheet's last row is 1,048,575 (counted from 0); row 0 is the header.
constexpr lxw_row_t kRowsBelowHeader = 1048575;
// A double holds every integer up to 2^53 exactly; beyond, a cell takes the
// digits as text, as de4 writes them.
constexpr int64_t kLargestExactInteger = int64_t{1} << 53;

enum class Kind { kText, kInteger, kNumber, kDate, kTime };

struct Column {
  std::string name;
  Kind kind = Kind::kText;
  double width = 0;
};

int Usage(const char *message) {
  std::fprintf(stderr, "xlsx_library: %s\n%s", message, kUsage);
  return 2;
}

bool ParseColumn(std::string_view text, Column &column) {
  const std::size_t first = text.find(':');
  const std::size_t last = text.rfind(':');
  if (first == std::string_view::npos || first == last || first == 0) return false;
  column.name = std::string(text.substr(0, first));
  const std::string_view kind = text.substr(first + 1, last - first - 1);
  if (kind == "text")
    column.kind = Kind::kText;
  else if (kind == "integer")
    column.kind = Kind::kInteger;
  else if (kind == "number")
    column.kind = Kind::kNumber;
  else if (kind == "date")
    column.kind = Kind::kDate;
  else if (kind == "time")
    column.kind = Kind::kTime;
  else
    return false;
  const std::string width(text.substr(last + 1));
  char *end = nullptr;
  column.width = std::strtod(width.c_str(), &end);
  return !width.empty() && *end == '\0' && column.width > 0;
}

// Digits at text[at, at + count), or -1.
int Digits(const unsigned char *text, int at, int count) {
  int value = 0;
  for (int i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// "YYYY-MM-DD" as the library's date, or false.
bool ParseDate(const unsigned char *text, int length, lxw_datetime &date) {
  if (length != 10 || text[4] != '-' || text[7] != '-') return false;
  date = {};
  date.year = Digits(text, 0, 4);
  date.month = Digits(text, 5, 2);
  date.day = Digits(text, 8, 2);
  return date.year >= 0 && date.month >= 0 && date.day >= 0;
}

// "HH:MM:SS" as the library's time of day (no date), or false.
bool ParseTime(const unsigned char *text, int length, lxw_datetime &time) {
  if (length != 8 || text[2] != ':' || text[5] != ':') return false;
  time = {};
  time.hour = Digits(text, 0, 2);
  time.min = Digits(text, 3, 2);
  const int seconds = Digits(text, 6, 2);
  time.sec = seconds;
  return time.hour >= 0 && time.min >= 0 && seconds >= 0;
}

// Spreadsheets count 1900 as a leap year, so a serial date before March
// 1900 is a day off; such dates stay text.
bool BeforeMarch1900(const lxw_datetime &date) {
  return date.year < 1900 || (date.year == 1900 && date.month < 3);
}

// Days from 1970-01-01 in the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// A cell's date is the count of days from 1899-12-30 (from March 1900 on),
// and its time of day the fraction of a day.  The serial numbers are
// computed here rather than by worksheet_write_datetime(), the cheaper way
// and the one de4 takes.
double DateSerial(const lxw_datetime &date) {
  return static_cast<double>(DaysFromCivil(date.year, date.month, date.day) -
                             DaysFromCivil(1899, 12, 30));
}

double TimeSerial(const lxw_datetime &time) {
  return (time.hour * 3600.0 + time.min * 60.0 + time.sec) / 86400.0;
}

class SheetWriter {
 public:
  SheetWriter(lxw_workbook *workbook, std::string sheet, const std::vector<Column> &columns)
      : workbook_(workbook), sheet_(std::move(sheet)), columns_(columns) {
    bold_ = workbook_add_format(workbook_);
    format_set_bold(bold_);
    date_ = workbook_add_format(workbook_);
    format_set_num_format(date_, "yyyy-mm-dd");
    time_ = workbook_add_format(workbook_);
    format_set_num_format(time_, "hh:mm:ss");
  }

  // Starts the first sheet, or the next one when the current one is full.
  bool NextRow() {
    if (sheet_ready_ && row_ < kRowsBelowHeader) {
      ++row_;
      return true;
    }
    if (!FinishSheet()) return false;
    ++sheets_;
    const std::string name = sheets_ == 1 ? sheet_ : sheet_ + " (" + std::to_string(sheets_) + ")";
    worksheet_ = workbook_add_worksheet(workbook_, name.c_str());
    if (worksheet_ == nullptr)
      return Fail("could not add the sheet", LXW_ERROR_MEMORY_MALLOC_FAILED);
    for (std::size_t c = 0; c < columns_.size(); ++c) {
      const auto col = static_cast<lxw_col_t>(c);
      if (lxw_error error = worksheet_set_column(worksheet_, col, col, columns_[c].width, nullptr))
        return Fail("could not set a column's width", error);
      if (lxw_error error = worksheet_write_string(worksheet_, 0, col, columns_[c].name.c_str(),
                                                   bold_))
        return Fail("could not write the header", error);
    }
    worksheet_freeze_panes(worksheet_, 1, 0);
    sheet_ready_ = true;
    row_ = 1;
    return true;
  }

  bool Write(std::size_t c, sqlite3_stmt *statement) {
    const int index = static_cast<int>(c);
    const int type = sqlite3_column_type(statement, index);
    if (type == SQLITE_NULL) return true;
    const auto col = static_cast<lxw_col_t>(c);
    lxw_error error = LXW_NO_ERROR;
    switch (columns_[c].kind) {
      case Kind::kInteger: {
        const sqlite3_int64 value = sqlite3_column_int64(statement, index);
        if (type == SQLITE_INTEGER && value >= -kLargestExactInteger &&
            value <= kLargestExactInteger)
          error = worksheet_write_number(worksheet_, row_, col, static_cast<double>(value),
                                         nullptr);
        else
          error = WriteText(col, statement, index);
        break;
      }
      case Kind::kNumber:
        error = worksheet_write_number(worksheet_, row_, col,
                                       sqlite3_column_double(statement, index), nullptr);
        break;
      case Kind::kDate: {
        lxw_datetime date;
        const unsigned char *text = sqlite3_column_text(statement, index);
        if (ParseDate(text, sqlite3_column_bytes(statement, index), date) && !BeforeMarch1900(date))
          error = worksheet_write_number(worksheet_, row_, col, DateSerial(date), date_);
        else
          error = WriteText(col, statement, index);
        break;
      }
      case Kind::kTime: {
        lxw_datetime time;
        const unsigned char *text = sqlite3_column_text(statement, index);
        if (ParseTime(text, sqlite3_column_bytes(statement, index), time))
          error = worksheet_write_number(worksheet_, row_, col, TimeSerial(time), time_);
        else
          error = WriteText(col, statement, index);
        break;
      }
      case Kind::kText: error = WriteText(col, statement, index); break;
    }
    return error == LXW_NO_ERROR || Fail("could not write a cell", error);
  }

  bool FinishSheet() {
    if (!sheet_ready_) return true;
    sheet_ready_ = false;
    const auto lastCol = static_cast<lxw_col_t>(columns_.size() - 1);
    if (lxw_error error = worksheet_autofilter(worksheet_, 0, 0, row_, lastCol))
      return Fail("could not set the autofilter", error);
    return true;
  }

  // A workbook holds a sheet even when the table has no rows.
  bool FinishWorkbook() {
    if (sheets_ == 0 && !NextRow()) return false;
    return FinishSheet();
  }

 private:
  lxw_error WriteText(lxw_col_t col, sqlite3_stmt *statement, int index) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    return worksheet_write_string(worksheet_, row_, col, text, nullptr);
  }

  static bool Fail(const char *what, lxw_error error) {
    std::fprintf(stderr, "xlsx_library: %s: %s\n", what, lxw_strerror(error));
    return false;
  }

  lxw_workbook *workbook_;
  std::string sheet_;
  const std::vector<Column> &columns_;
  lxw_format *bold_ = nullptr;
  lxw_format *date_ = nullptr;
  lxw_format *time_ = nullptr;
  lxw_worksheet *worksheet_ = nullptr;
  lxw_row_t row_ = 0;
  int sheets_ = 0;
  bool sheet_ready_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 6) return Usage("too few arguments");
  const char *database = argv[1];
  const std::string table = argv[2];
  const std::string output = argv[3];
  std::vector<Column> columns(static_cast<std::size_t>(argc - 5));
  for (std::size_t c = 0; c < columns.size(); ++c)
    if (!ParseColumn(argv[5 + c], columns[c])) return Usage("a column is not NAME:KIND:WIDTH");

  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "xlsx_library: %s: %s\n", database, sqlite3_errmsg(db));
    sqlite3_close(db);
    return 1;
  }
  std::string quoted;
  for (char ch : table) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
  const std::string query = "SELECT * FROM \"" + quoted + "\"";
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) != SQLITE_OK ||
      sqlite3_column_count(statement) != static_cast<int>(columns.size())) {
    std::fprintf(stderr, "xlsx_library: %s: %s\n", table.c_str(),
                 statement == nullptr ? sqlite3_errmsg(db)
                                      : "the table's columns are not the ones given");
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return 1;
  }

  // The library's temporary files go beside the workbook, as de4's go into
  // a folder of its own.
  const std::size_t slash = output.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".") : output.substr(0, slash + 1);
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = folder.data();
  lxw_workbook *workbook = workbook_new_opt(output.c_str(), &options);
  if (workbook == nullptr) {
    std::fprintf(stderr, "xlsx_library: %s: could not start the workbook\n", output.c_str());
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return 1;
  }

  bool ok = true;
  {
    SheetWriter sheets(workbook, argv[4], columns);
    int step = SQLITE_ROW;
    while (ok && (step = sqlite3_step(statement)) == SQLITE_ROW) {
      ok = sheets.NextRow();
      for (std::size_t c = 0; ok && c < columns.size(); ++c) ok = sheets.Write(c, statement);
    }
    if (ok && step != SQLITE_DONE) {
      std::fprintf(stderr, "xlsx_library: %s: %s\n", table.c_str(), sqlite3_errmsg(db));
      ok = false;
    }
    ok = ok && sheets.FinishWorkbook();
  }
  const lxw_error closed = workbook_close(workbook);
  if (closed != LXW_NO_ERROR) {
    std::fprintf(stderr, "xlsx_library: %s: %s\n", output.c_str(), lxw_strerror(closed));
    ok = false;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return ok ? 0 : 1;
}
