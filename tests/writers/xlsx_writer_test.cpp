// The workbook writer: the one rule of sheet names, every kind of value as
// openpyxl reads it back, a form longer than a sheet gone on over further
// sheets, a text longer than a cell refused by record and field, and the
// temporary folder left empty whether the workbook is closed or not.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "reader/reader_error.h"
#include "support/scratch_dir.h"
#include "support/xlsx_cells.h"
#include "writers/byte_sink.h"
#include "writers/sheet_names.h"
#include "writers/xlsx_writer.h"

namespace {

namespace fs = std::filesystem;
using de4reader::ValueKind;
using de4reader::ValueView;
using de4test::Cell;
using nlohmann::json;

TEST(SheetNames, AreMadeValidAndUniqueWithoutRegardToCase) {
  // Part 1 is the first sheet of a form, part 2 the one it goes on to. The number added for a
  // later part does not count as renaming: ORDERS with part 2 gives ORDERS (2) and no reason.
  struct Case {
    const char *wanted;
    std::size_t part;
    const char *name;
    bool renamed;
  };
  // The cases keep pointers into these two strings, which therefore have to outlive them.
  const std::string forty(40, 'x');
  // The limit of 31 characters includes the added number: " (2)" takes four, so 27 of the 31
  // letters remain.
  const std::string thirtyOne(31, 'y');
  // In order: each name is given after those above it.
  const std::vector<Case> cases = {
      {"CUSTOMER", 1, "CUSTOMER", false},
      {"customer", 1, "customer (2)", true},
      {"M\xC3\xBCller", 1, "M\xC3\xBCller", false},
      {"M\xC3\x9CLLER", 1, "M\xC3\x9CLLER (2)", true},
      {"a[b]c:d*e?f/g\\h", 1, "a_b_c_d_e_f_g_h", true},
      {"'quoted'", 1, "_quoted_", true},
      {"", 1, "records", true},
      {forty.c_str(), 1, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", true},
      {"ORDERS", 2, "ORDERS (2)", false},
      // The sheet a form goes on to is unique too.
      {"CUSTOMER", 2, "CUSTOMER (2) (2)", true},
      {thirtyOne.c_str(), 2, "yyyyyyyyyyyyyyyyyyyyyyyyyyy (2)", true},
      // Thirty-one characters of two bytes each are not too long.
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9",
       1,
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
       "\xC3\xA9",
       false},
  };
  // One object takes all the cases, since it has to remember the names given. CUSTOMER with part 2
  // wants CUSTOMER (2), which "customer (2)" already holds when case is ignored, and so becomes
  // CUSTOMER (2) (2).
  de4writers::SheetNames names;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wanted);
    const de4writers::SheetName named = names.Add(c.wanted, c.part);
    EXPECT_EQ(named.name, c.name);
    // A reason is given exactly when the name had to be changed.
    EXPECT_EQ(!named.reason.empty(), c.renamed) << named.reason;
  }
}

// Values handed to a sheet writer as the reader hands them.
struct Row {
  std::vector<ValueView> values;
};

ValueView Integer(int64_t n) { return {.kind = ValueKind::Integer, .integer = n}; }
ValueView Real(double x) { return {.kind = ValueKind::Real, .real = x}; }
// A literal passed here becomes a temporary string that lasts to the end of the full expression.
// The tests build their rows inside the call to Write, which returns before that.
ValueView Text(const std::string &t) { return {.kind = ValueKind::Text, .text = t}; }
ValueView Date(const char *t) { return {.kind = ValueKind::Date, .text = t}; }
ValueView Time(const char *t) { return {.kind = ValueKind::Time, .text = t}; }
// A default ValueView is a null, and the sheet gets an empty cell for it.
ValueView Null() { return {}; }

// Write makes a workbook at book_ and ReadBack reads the same file. Members are destroyed in
// reverse order, so the temporary directory setting goes before the folder it points to, and book_
// can use scratch_ because that is built first.
class XlsxWriterTest : public ::testing::Test {
 protected:
  // Runs after each test, while the folders still exist. By then every workbook made in Write has
  // been destroyed, also after an exception, so whatever is found here was left behind. The
  // workbook itself lies in scratch_, or this folder would never be empty.
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(temporary_.path())) << "a temporary file or folder was left";
  }

  // The document `fields` with `rows` into a workbook at book_, through a
  // writer of `recordsPerSheet`; the writer's notes.
  de4writers::XlsxNotes Write(const std::vector<de4reader::Field> &fields,
                              const std::vector<Row> &rows,
                              uint32_t recordsPerSheet = de4writers::kRecordsPerSheet) {
    // O_TRUNC lets a test call Write twice: the second workbook starts from an empty file.
    const int fd = ::open(book_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    de4writers::ByteSink out(fd, book_.string());
    // Declared outside the try block because the sheet writer that fills them is gone when the
    // block ends.
    de4writers::XlsxNotes notes;
    try {
      // The book comes before the sheet writer that is given it, so it is also destroyed after it.
      de4writers::XlsxWorkbook book(out, recordsPerSheet);
      de4writers::XlsxSheetWriter sheet(book, "FORM");
      de4reader::DocumentInfo info;
      info.path = "FORM.DBS";
      info.fields = fields;
      sheet.Begin(info);
      // Indexes count from 0 and the offsets are made up, 100 bytes a record. An error about the
      // second record, index 1, therefore says record 2 at byte 100.
      for (std::size_t i = 0; i < rows.size(); ++i)
        sheet.Record(
            {.values = rows[i].values, .offset = static_cast<int64_t>(100 * i), .index = i});
      // The sheet is ended before its notes are taken and before the book is closed. If a record
      // throws, none of these steps run and the destructors alone have to clear the temporary
      // files.
      sheet.End({});
      notes = sheet.notes();
      book.Close();
    } catch (...) {
      ::close(fd);
      // Passed on so that the test can look at the message.
      throw;
    }
    ::close(fd);
    return notes;
  }

  // Gives a null both when openpyxl is missing and when the workbook could not be read. In the
  // second case a failure has already been recorded, and the skip that callers do on a null does
  // not take it back.
  json ReadBack() {
    const de4test::ReadBack back = de4test::ReadWorkbook(book_, scratch_.path());
    if (back.readerMissing) return nullptr;
    EXPECT_TRUE(back.book) << back.why;
    return back.book ? *back.book : json();
  }

  de4test::ScratchDir scratch_{"de4-xlsx"};
  // The library's temporary files and the writer's folder go here.
  de4test::ScratchDir temporary_{"de4-xlsx-tmp"};
  de4test::TemporaryDirectoryIs temporaryDirectory_{temporary_.path()};
  fs::path book_ = scratch_.path() / "book.xlsx";
};

de4reader::Field Field(const char *name, de4reader::ValueType type = de4reader::ValueType::Text,
                       uint32_t width = 8) {
  return {.name = name, .displayWidth = width, .type = type};
}

TEST_F(XlsxWriterTest, EachKindOfValueIsTheCellASpreadsheetReadsBack) {
  using de4reader::ValueType;
  const uint8_t stored[] = {0x00, 0xAB, 0xFF};
  ValueView bytes{.kind = ValueKind::Bytes, .bytes = stored};
  // 2^53, or 9007199254740992. Spreadsheet numbers are doubles, which hold every integer up to
  // here but not the next one, so this value stays a number while the one above it has to become
  // text.
  const int64_t exact = int64_t{1} << 53;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<de4reader::Field> fields = {
      Field("N", ValueType::Integer),
      Field("X", ValueType::Float64),
      Field("CODE"),
      Field("ON", ValueType::Date),
      Field("AT", ValueType::Time),
      Field("RAW", ValueType::Bytes8),
  };
  const de4writers::XlsxNotes notes = Write(
      fields,
      {
          {{Integer(exact), Real(1.5), Text("00123"), Date("2000-02-29"), Time("23:59:59"), bytes}},
          {{Integer(exact + 1), Real(nan), Text("1e5"), Date("1900-03-01"), Time("00:00:00"),
            Null()}},
          {{Integer(-exact - 1), Real(-infinity), Text(""), Date("1900-02-28"), Null(), Null()}},
          {{Integer(-7), Real(infinity), Null(), Date("1899-12-31"), Null(), Null()}},
          // What a spreadsheet would read as an escaped character, and a
          // control character, which the library escapes.
          {{Null(), Null(), Text("a_x0041_b_x00"), Null(), Null(), Null()}},
          {{Null(), Null(), Text("cr\r_x005F_"), Null(), Null(), Null()}},
      });
  // The notes are checked before the workbook is read, so these checks run without openpyxl too.
  // The two big integers are 2^53 + 1 and its negative, the three non-finite numbers are NaN and
  // both infinities, and the two early dates are 1900-02-28 and 1899-12-31.
  ASSERT_EQ(notes.columns.size(), 6u);
  EXPECT_EQ(notes.columns[0].bigIntegers, 2u);
  EXPECT_EQ(notes.columns[1].nonFinite, 3u);
  EXPECT_EQ(notes.columns[3].earlyDates, 2u);
  ASSERT_EQ(notes.sheets.size(), 1u);
  EXPECT_EQ(notes.sheets[0].name.name, "FORM");

  const json book = ReadBack();
  if (book.is_null()) GTEST_SKIP() << "SKIPPED: openpyxl is missing (Debian: python3-openpyxl)";
  ASSERT_EQ(book["sheets"].size(), 1u);
  const json &sheet = book["sheets"][0];
  EXPECT_EQ(sheet["title"], "FORM");
  // Frozen at A2, the header row stays in view.
  EXPECT_EQ(sheet["freeze"], "A2");
  // Six columns, and the header with six records.
  EXPECT_EQ(sheet["filter"], "A1:F7");
  EXPECT_EQ(sheet["bold"], json::array({true, true, true, true, true, true}));
  // A date column is wide enough for its ten characters.
  EXPECT_GE(sheet["widths"][3].get<double>(), 10);
  // Each cell is its type and value, for dates and times also the number format, and nullptr is an
  // empty cell. Empty texts and non-finite numbers come back empty like nulls. Dates before
  // 1900-03-01 come back as text, because spreadsheets count a 29 February 1900 that never was and
  // number the days before it differently.
  const json expected = json::array({
      json::array({Cell("s", "N"), Cell("s", "X"), Cell("s", "CODE"), Cell("s", "ON"),
                   Cell("s", "AT"), Cell("s", "RAW")}),
      json::array({Cell("n", 9007199254740992), Cell("n", 1.5), Cell("s", "00123"),
                   json::array({"d", "2000-02-29", "yyyy-mm-dd"}),
                   json::array({"t", "23:59:59", "hh:mm:ss"}), Cell("s", "00abff")}),
      json::array({Cell("s", "9007199254740993"), nullptr, Cell("s", "1e5"),
                   json::array({"d", "1900-03-01", "yyyy-mm-dd"}),
                   json::array({"t", "00:00:00", "hh:mm:ss"}), nullptr}),
      json::array({Cell("s", "-9007199254740993"), nullptr, nullptr, Cell("s", "1900-02-28"),
                   nullptr, nullptr}),
      json::array({Cell("n", -7), nullptr, nullptr, Cell("s", "1899-12-31"), nullptr, nullptr}),
      json::array({nullptr, nullptr, Cell("s", "a_x0041_b_x00"), nullptr, nullptr, nullptr}),
      json::array({nullptr, nullptr, Cell("s", "cr\r_x005F_"), nullptr, nullptr, nullptr}),
  });
  ASSERT_EQ(sheet["rows"].size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) EXPECT_EQ(sheet["rows"][r], expected[r]) << r;
}

TEST_F(XlsxWriterTest, RecordsPastASheetGoOnOverFurtherSheetsEachWithTheHeader) {
  // Seven records at three a sheet make sheets of three, three and one.
  std::vector<Row> rows;
  for (int64_t i = 0; i < 7; ++i) rows.push_back({{Integer(i)}});
  const de4writers::XlsxNotes notes = Write({Field("N", de4reader::ValueType::Integer)}, rows, 3);
  ASSERT_EQ(notes.sheets.size(), 3u);
  const char *names[] = {"FORM", "FORM (2)", "FORM (3)"};
  for (std::size_t s = 0; s < 3; ++s) {
    EXPECT_EQ(notes.sheets[s].name.name, names[s]);
    EXPECT_TRUE(notes.sheets[s].name.reason.empty());
    // Counted from 0 over the whole form: 0, 3 and 6.
    EXPECT_EQ(notes.sheets[s].firstRecord, 3 * s);
  }
  const json book = ReadBack();
  if (book.is_null()) GTEST_SKIP() << "SKIPPED: openpyxl is missing (Debian: python3-openpyxl)";
  ASSERT_EQ(book["sheets"].size(), 3u);
  // Runs on across the sheets, so a record lost, repeated or out of order at a sheet's edge shows
  // up.
  int64_t next = 0;
  for (std::size_t s = 0; s < 3; ++s) {
    const json &sheet = book["sheets"][s];
    SCOPED_TRACE(names[s]);
    EXPECT_EQ(sheet["title"], names[s]);
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_EQ(sheet["rows"][0], json::array({Cell("s", "N")}));
    // The filter covers the header and the records really there: four rows on the full sheets, two
    // on the last.
    EXPECT_EQ(sheet["filter"], s < 2 ? "A1:A4" : "A1:A2");
    // Row 0 is the repeated header, checked above.
    for (std::size_t r = 1; r < sheet["rows"].size(); ++r)
      EXPECT_EQ(sheet["rows"][r], json::array({Cell("n", next++)}));
  }
  EXPECT_EQ(next, 7);
}

TEST_F(XlsxWriterTest, ATextLongerThanACellIsAnErrorNamingTheRecordAndField) {
  // Characters are counted, not bytes: 32,767 of two bytes each fit.
  std::string fits;
  // 32,767 characters make 65,534 bytes, so a limit counted in bytes would refuse this text.
  for (std::size_t i = 0; i < de4writers::kCellCharacters; ++i) fits += "\xC3\xA9";
  const std::string tooLong(de4writers::kCellCharacters + 1, 'a');
  const std::vector<de4reader::Field> fields = {Field("ID"), Field("NOTES")};
  EXPECT_NO_THROW(Write(fields, {{{Text("1"), Text(fits)}}}));
  try {
    // The first record is fine, so the message has to name the second one and its second field,
    // not simply where the writing began.
    Write(fields, {{{Text("1"), Text("short")}}, {{Text("2"), Text(tooLong)}}});
    ADD_FAILURE() << "a text longer than a cell was written";
  } catch (const de4reader::Error &error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("FORM.DBS: record 2 (at byte 100), field \"NOTES\""), std::string::npos)
        << message;
    // The message also states the limit.
    EXPECT_NE(message.find("32767"), std::string::npos) << message;
  }
}

}  // namespace
