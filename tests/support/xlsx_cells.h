// A workbook read back by openpyxl (xlsx_cells.py, which tells its JSON):
// every sheet's title, frozen cell, filter, bold header and cells.  For the
// tests alone (GoogleTest and nlohmann/json).
#ifndef DE4_TESTS_SUPPORT_XLSX_CELLS_H
#define DE4_TESTS_SUPPORT_XLSX_CELLS_H

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace de4test {

// Debian's interpreter, which python3-openpyxl is installed for.
inline constexpr const char *kSystemPython = "/usr/bin/python3";

struct ReadBack {
  std::optional<nlohmann::json> book;  // {"sheets": [...]}; none when not read
  bool readerMissing = false;          // openpyxl is not installed
  std::string why;                     // what the reader said
};

// Reads `book` with openpyxl; `scratch` takes the reader's outputs.
inline ReadBack ReadWorkbook(const std::filesystem::path &book,
                             const std::filesystem::path &scratch) {
  ReadBack back;
  const std::string script = std::string(DE4_SOURCE_ROOT) + "/tests/support/xlsx_cells.py";
  const ChildRun run = RunChild({kSystemPython, script, book.string()}, scratch,
                                std::chrono::minutes(5));
  back.why = run.err;
  if (run.exitCode == 3 || run.exitCode < 0) {
    back.readerMissing = true;
    return back;
  }
  if (run.exitCode != 0) return back;
  back.book = nlohmann::json::parse(run.out, nullptr, false);
  if (back.book->is_discarded()) back.book.reset();
  return back;
}

// A cell as xlsx_cells.py tells it.
inline nlohmann::json Cell(const char *type, nlohmann::json value) {
  return nlohmann::json::array({type, std::move(value)});
}

}  // namespace de4test

#endif
