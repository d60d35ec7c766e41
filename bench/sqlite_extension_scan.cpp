// The extension's table beside the same rows imported by de4 sqlite, read
// through SQLite's C API as a program reads them: each query stepped to
// its end, every column of every row read in its own type.
//
//   sqlite_extension_scan EXTENSION IMPORTED.db TABLE FORM.DBS [ROUNDS]
//
// Loads EXTENSION into a connection to IMPORTED.db, makes the table
// temp.form over FORM.DBS (the survey: timed on its own), then runs ROUNDS
// (default 3) rounds, each the extension's query right before the same
// query on TABLE: SELECT *, SELECT count(*), and a lookup by rowid of the
// middle record.  Prints a Markdown table of the medians and, for SELECT
// *, the median of each round's ratio (extension / imported).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(sqlite3 *db, const std::string &what) {
  std::fprintf(stderr, "sqlite_extension_scan: %s: %s\n", what.c_str(), sqlite3_errmsg(db));
  std::exit(1);
}

void Execute(sqlite3 *db, const std::string &sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

// Steps `sql` to its end reading every column; the seconds it took.
double Run(sqlite3 *db, const std::string &sql, uint64_t &rows) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) Fail(db, sql);
  const int columns = sqlite3_column_count(statement);
  uint64_t bytes = 0;
  rows = 0;
  int rc;
  while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER:
          bytes += static_cast<uint64_t>(sqlite3_column_int64(statement, c)) & 1;
          break;
        case SQLITE_FLOAT: bytes += sqlite3_column_double(statement, c) > 0 ? 1u : 0u; break;
        case SQLITE_TEXT:
          bytes += sqlite3_column_text(statement, c) != nullptr
                       ? static_cast<uint64_t>(sqlite3_column_bytes(statement, c))
                       : 0;
          break;
        case SQLITE_BLOB:
          bytes += sqlite3_column_blob(statement, c) != nullptr
                       ? static_cast<uint64_t>(sqlite3_column_bytes(statement, c))
                       : 0;
          break;
        default: break;
      }
    }
  }
  if (rc != SQLITE_DONE) Fail(db, sql);
  sqlite3_finalize(statement);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // What was read is used, so that no reading is left out.
  if (bytes == UINT64_MAX) std::puts("");
  return took.count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: sqlite_extension_scan EXTENSION IMPORTED.db TABLE FORM.DBS [ROUNDS]\n");
    return 2;
  }
  const std::string extension = argv[1], table = argv[3], form = argv[4];
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 3;
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    Fail(db, "cannot open the imported database");
  sqlite3_enable_load_extension(db, 1);
  char *error = nullptr;
  if (sqlite3_load_extension(db, extension.c_str(), nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite_extension_scan: cannot load %s: %s\n", extension.c_str(), error);
    return 1;
  }
  uint64_t rows = 0;
  const auto start = std::chrono::steady_clock::now();
  Execute(db, "CREATE VIRTUAL TABLE temp.form USING de4(file='" + form + "')");
  const std::chrono::duration<double> created = std::chrono::steady_clock::now() - start;
  Run(db, "SELECT count(*) FROM \"" + table + "\"", rows);
  uint64_t records = 0;
  {
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &statement,
                       nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW)
      records = static_cast<uint64_t>(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
  }
  // The middle record's rowid in each: the slot in the form, the row in
  // the import (the same record when no slot is deleted).
  const std::string middle = std::to_string(records / 2 + 1);
  struct Query {
    const char *name;
    std::string extension, imported;
    std::vector<double> a, b;
    uint64_t rowsA = 0, rowsB = 0;
  };
  std::vector<Query> queries = {
      {"SELECT *", "SELECT * FROM temp.form", "SELECT * FROM \"" + table + "\"", {}, {}},
      {"SELECT count(*)",
       "SELECT count(*) FROM temp.form",
       "SELECT count(*) FROM \"" + table + "\"",
       {},
       {}},
      {"WHERE rowid = N (the middle record)",
       "SELECT * FROM temp.form WHERE rowid = " + middle,
       "SELECT * FROM \"" + table + "\" WHERE rowid = " + middle,
       {},
       {}},
  };
  std::vector<double> ratios;
  for (int round = 0; round < rounds; ++round)
    for (Query &query : queries) {
      query.a.push_back(Run(db, query.extension, query.rowsA));
      query.b.push_back(Run(db, query.imported, query.rowsB));
      if (&query == &queries.front()) ratios.push_back(query.a.back() / query.b.back());
    }
  std::printf(
      "| %llu records, medians of %d paired rounds | extension (s) | imported by de4 sqlite (s) | rows |\n",
      static_cast<unsigned long long>(records), rounds);
  std::printf("|---|---:|---:|---:|\n");
  std::printf("| CREATE VIRTUAL TABLE (the survey) | %.4f | - | - |\n", created.count());
  for (const Query &query : queries)
    std::printf("| %s | %.6f | %.6f | %llu / %llu |\n", query.name, Median(query.a),
                Median(query.b), static_cast<unsigned long long>(query.rowsA),
                static_cast<unsigned long long>(query.rowsB));
  std::printf(
      "\nSELECT * ratio, extension / imported (median of the rounds' pairs): %.3f (target: at most 1.0)\n",
      Median(ratios));
  sqlite3_close(db);
  return 0;
}
