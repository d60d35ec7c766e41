// de4 xlsx: every cell of the workbook, read back by openpyxl, is the value
// de4 json gives for the same form, of the type the value has (the sample,
// the every-kind database, a generated one, and stored numbers that hold
// NaN and infinities read as IEEE); several forms as the sheets of one
// workbook or a workbook each; standard output; the temporary folder left
// empty.
#include <gtest/gtest.h>

#ifndef DE4_CLI
TEST(Cli, IsNotBuilt) { GTEST_SKIP() << "de4 is not part of this build"; }
#else

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "de4/cli_test.h"
#include "support/database_builder.h"
#include "support/files.h"
#include "support/scratch_dir.h"
#include "support/xlsx_cells.h"

using namespace de4test;
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

constexpr const char *kOpenpyxlMissing = "SKIPPED: openpyxl is missing (Debian: python3-openpyxl)";

// Stored numbers of 8 bytes that the survey reads as IEEE doubles, NaN and
// the infinities among them.
DatabaseBuilder NanDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "ID", .kind = 3, .displayLength = 4, .width = 2})
      .Field({.name = "VALUE", .kind = 3, .displayLength = 12, .width = 8});
  const double values[] = {1.5,   std::numeric_limits<double>::quiet_NaN(),
                           -2.25, std::numeric_limits<double>::infinity(),
                           1e10,  -std::numeric_limits<double>::infinity(),
                           0.1};
  int16_t id = 1;
  for (double value : values) db.AddRecord(0, {Le16(id++), LeDouble(value)});
  db.AddRaw({0x1A});
  return db;
}

// Many records of every common kind, their values spread by a formula.
DatabaseBuilder GeneratedDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "NO", .kind = 3, .displayLength = 6, .width = 4})
      .Field({.name = "CODE", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "AMOUNT",
              .kind = 3,
              .displayLength = 12,
              .width = 8,
              .subtype = 1,
              .integerDigits = 9})
      .Field({.name = "ON", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "AT", .kind = 5, .displayLength = 8, .width = 6});
  for (uint32_t i = 0; i < 3000; ++i) {
    char date[8];
    char time[8];
    std::snprintf(date, sizeof date, "%02u%02u%02u", 1 + i % 12, 1 + i % 28, (i * 7) % 100);
    std::snprintf(time, sizeof time, "%02u%02u%02u", i % 24, (i * 13) % 60, (i * 17) % 60);
    char code[16];
    std::snprintf(code, sizeof code, "%08u", i * 37);
    db.AddRecord(0, {Le32(i * 2654435761u), Text(code),
                     LeDouble((static_cast<double>(i) - 1500) * 1.25), Text(date), Text(time)});
  }
  db.AddRaw({0x1A});
  return db;
}

class XlsxTest : public CliTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(temporary_.path())) << "a temporary file or folder was left";
  }

  // The records of `de4 json --lines` with `flags`, their keys in order.
  std::vector<ordered_json> JsonRecords(const std::string &dbs,
                                        const std::vector<std::string> &flags) {
    std::vector<std::string> arguments = {"json", "--lines", dbs};
    arguments.insert(arguments.end(), flags.begin(), flags.end());
    const ChildRun run = De4(arguments);
    EXPECT_NE(run.out, "") << run.err;
    std::vector<ordered_json> records;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) records.push_back(ordered_json::parse(line));
    return records;
  }

  // Holds the sheet's cells to the JSON records: the header is the
  // fields' names, and each cell is its value of the type it has.
  void ExpectSheetHolds(const json &sheet, const std::vector<ordered_json> &records) {
    const json &rows = sheet["rows"];
    ASSERT_EQ(rows.size(), records.size() + 1) << sheet["title"];
    for (std::size_t r = 0; r < records.size(); ++r) {
      const json &row = rows[r + 1];
      ASSERT_EQ(row.size(), records[r].size());
      std::size_t c = 0;
      for (const auto &[key, value] : records[r].items()) {
        SCOPED_TRACE("record " + std::to_string(r + 1) + ", column " + key);
        ExpectCellHolds(row[c++], value);
      }
    }
  }

  static void ExpectCellHolds(const json &cell, const ordered_json &value) {
    // A spreadsheet holds no empty text: it is an empty cell, as a missing
    // value is.
    if (value.is_null() || value == "") {
      EXPECT_TRUE(cell.is_null()) << cell;
    } else if (value.is_number_integer() && std::abs(value.get<double>()) > 9007199254740992.0) {
      EXPECT_EQ(cell, Cell("s", value.dump()));
    } else if (value.is_number()) {
      ASSERT_TRUE(cell.is_array() && cell[0] == "n") << cell << " for " << value;
      EXPECT_EQ(cell[1].get<double>(), value.get<double>());
    } else {
      ASSERT_TRUE(value.is_string());
      const std::string text = value.get<std::string>();
      ASSERT_TRUE(cell.is_array()) << cell << " for " << value;
      if (cell[0] == "d") {
        EXPECT_EQ(cell, json::array({"d", text, "yyyy-mm-dd"}));
      } else if (cell[0] == "t") {
        EXPECT_EQ(cell, json::array({"t", text, "hh:mm:ss"}));
      } else {
        EXPECT_EQ(cell, Cell("s", text));
      }
    }
  }

  json ReadBook(const fs::path &book) {
    const ReadBack back = ReadWorkbook(book, dir_);
    if (back.readerMissing) return nullptr;
    EXPECT_TRUE(back.book) << back.why;
    return back.book ? *back.book : json::object();
  }

  // The workbook's temporary folder goes here, and must be gone after.
  ScratchDir temporary_{"de4-xlsx-tmp"};
  TemporaryDirectoryIs temporaryDirectory_{temporary_.path()};
};

TEST_F(XlsxTest, EveryCellIsTheValueJsonGivesOfItsType) {
  struct Case {
    const char *name;
    std::string dbs;
    std::vector<std::string> flags;
    const char *said;  // on stderr, once
  };
  const std::vector<Case> cases = {
      {"sample", "samples/CUSTOMER.DBS", {}, nullptr},
      {"sample, names in snake case", "samples/CUSTOMER.DBS", {"--names", "snake"}, nullptr},
      {"every kind", Install(EveryKindDatabase(), "EVERY KIND"), {}, nullptr},
      {"generated", Install(GeneratedDatabase(), "GENERATED"), {}, nullptr},
      {"NaN read as IEEE",
       Install(NanDatabase(), "NAN"),
       {"--numbers", "ieee"},
       "field \"VALUE\": 3 NaN or infinite numbers written as empty cells"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path book = dir_ / "book.xlsx";
    std::vector<std::string> arguments = {"xlsx", c.dbs, "-o", book.string()};
    arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
    const ChildRun run = De4(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (c.said != nullptr) {
      const std::size_t at = run.err.find(c.said);
      EXPECT_NE(at, std::string::npos) << run.err;
      EXPECT_EQ(run.err.find(c.said, at + 1), std::string::npos) << "said twice:\n" << run.err;
    }
    const json read = ReadBook(book);
    if (read.is_null()) GTEST_SKIP() << kOpenpyxlMissing;
    ASSERT_EQ(read["sheets"].size(), 1u);
    const json &sheet = read["sheets"][0];
    EXPECT_EQ(sheet["title"], fs::path(c.dbs).stem().string());
    EXPECT_EQ(sheet["freeze"], "A2");
    for (const json &bold : sheet["bold"]) EXPECT_EQ(bold, true);
    const std::vector<ordered_json> records = JsonRecords(c.dbs, c.flags);
    ExpectSheetHolds(sheet, records);
    // The header is the fields' names as --names makes them (JSON's keys
    // are those too where no two fields share a name).
    if (c.dbs.starts_with("samples/")) {
      json header = json::array();
      for (const auto &[key, value] : records.front().items()) header.push_back(Cell("s", key));
      EXPECT_EQ(sheet["rows"][0], header);
    }
  }
}

TEST_F(XlsxTest, SeveralFormsAreSheetsInTheirOrderOrAWorkbookEach) {
  const std::string nan = Install(NanDatabase(), "NAN");
  // Two forms of one name, but for case, in two folders.
  fs::create_directories(dir_ / "other");
  const std::string same = InstallDatabase(dir_ / "other", EveryKindDatabase(), "customer");
  const std::vector<std::string> forms = {"samples/CUSTOMER.DBS", nan, same};
  const fs::path book = dir_ / "all.xlsx";
  std::vector<std::string> arguments = {"xlsx"};
  arguments.insert(arguments.end(), forms.begin(), forms.end());
  arguments.insert(arguments.end(), {"-o", book.string()});
  const ChildRun run = De4(arguments);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find(same + ": written to the sheet customer (2): an earlier sheet has that "
                                "name, without regard to case"),
            std::string::npos)
      << run.err;
  const json read = ReadBook(book);
  if (read.is_null()) GTEST_SKIP() << kOpenpyxlMissing;
  const char *titles[] = {"CUSTOMER", "NAN", "customer (2)"};
  ASSERT_EQ(read["sheets"].size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(titles[i]);
    EXPECT_EQ(read["sheets"][i]["title"], titles[i]);
    ExpectSheetHolds(read["sheets"][i], JsonRecords(forms[i], {}));
  }

  // --output-dir: a workbook each, named after the form, forms at once.
  const fs::path out = dir_ / "books";
  const ChildRun each = De4({"xlsx", "samples/CUSTOMER.DBS", nan, "--output-dir", out.string(),
                             "-j", "2"});
  ASSERT_EQ(each.exitCode, 0) << each.err;
  for (const char *name : {"CUSTOMER", "NAN"}) {
    SCOPED_TRACE(name);
    const json one = ReadBook(out / (std::string(name) + ".xlsx"));
    ASSERT_EQ(one["sheets"].size(), 1u);
    EXPECT_EQ(one["sheets"][0]["title"], name);
  }
}

TEST_F(XlsxTest, StandardOutputGetsTheWholeWorkbookAndAnOutputIsRequired) {
  // The same workbook as -o writes: the same cells (the bytes differ with
  // the moment of writing, which the workbook holds), and whole: it ends in
  // the zip's end record.
  const fs::path book = dir_ / "book.xlsx";
  ASSERT_EQ(De4({"xlsx", "samples/CUSTOMER.DBS", "-o", book.string()}).exitCode, 0);
  const json written = ReadBook(book);
  auto expectTheSameWorkbook = [&](const std::string &bytes, const char *name) {
    SCOPED_TRACE(name);
    ASSERT_GE(bytes.size(), 22u);
    EXPECT_EQ(bytes.compare(bytes.size() - 22, 4, std::string("PK\x05\x06", 4)), 0);
    const fs::path copy = dir_ / (std::string(name) + ".xlsx");
    ASSERT_TRUE(WriteFile(copy, bytes));
    const json read = ReadBook(copy);
    if (read.is_null() || written.is_null()) return;
    EXPECT_EQ(read["sheets"], written["sheets"]);
    ASSERT_EQ(read["sheets"].size(), 1u);
    EXPECT_EQ(read["sheets"][0]["rows"].size(), 5u);
  };
  const ChildRun piped = De4({"xlsx", "samples/CUSTOMER.DBS", "-o", "-"});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  expectTheSameWorkbook(piped.out, "piped");

  // A FIFO gets the finished workbook copied into it.
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string fromFifo;
  std::thread reader([&] { fromFifo = ReadText(fifo); });
  const ChildRun intoFifo = De4({"xlsx", "samples/CUSTOMER.DBS", "-o", fifo.string()});
  // A run that never opened the FIFO leaves the reader waiting: this lets
  // it go (with nothing, when it still waits).
  if (const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
    close(writer);
  reader.join();
  EXPECT_EQ(intoFifo.exitCode, 0) << intoFifo.err;
  expectTheSameWorkbook(fromFifo, "fifo");

  const ChildRun none = De4({"xlsx", "samples/CUSTOMER.DBS"});
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_NE(none.err.find("xlsx needs -o OUT.xlsx or --output-dir DIR"), std::string::npos)
      << none.err;
  EXPECT_EQ(none.out, "");
}

TEST_F(XlsxTest, AWorkbookIsNotWrittenToATerminal) {
  int terminal = -1;
  int side = -1;
  if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0)
    GTEST_SKIP() << "SKIPPED: no terminal to be had (openpty)";
  const fs::path said = dir_ / "said.txt";
  const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(err, 0);
  const pid_t pid = SpawnChild({DE4_CLI, "xlsx",
                                std::string(DE4_SOURCE_ROOT) + "/samples/CUSTOMER.DBS", "-o", "-"},
                               side, err);
  close(err);
  close(side);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(terminal);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(ReadText(said).find("xlsx will not write a workbook to a terminal"), std::string::npos)
      << ReadText(said);
}

}  // namespace

#endif
