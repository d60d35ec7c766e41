#include "sqlite_writer.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "reader/column_names.h"
#include "reader/reader_error.h"
#include "reader/text_decoder.h"
#include "writers/sql_text.h"

namespace de4writers {

using de4reader::ValueKind;
using de4writers::sql::QuotedIdentifier;

namespace {

// Rows to one INSERT statement: beyond some dozens a statement's own cost
// is spread too thin to matter.
constexpr std::size_t kBatchRows = 32;

// Batches between two StartWriteback calls: some megabytes of rows.
constexpr uint64_t kBatchesBetweenWritebacks = 512;

// The folder that holds `path`, where SQLite makes its journal.
std::string FolderOf(const std::string &path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// 0 when this process may make a file in `folder`, else why not.
int FolderRefusal(const std::string &folder) {
  return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string &path, int busyTimeoutMs)
    : path_(path), busyTimeoutMs_(busyTimeoutMs) {
  int rc = sqlite3_open_v2(path.c_str(), &db_,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                           nullptr);
  try {
    if (rc != SQLITE_OK) {
      if ((rc & 0xff) == SQLITE_CANTOPEN) {
        const std::string why = WriteRefusal();
        if (!why.empty())
          throw de4reader::Error(de4reader::Cause::Failure, "cannot open " + path_ + ": " + why,
                                 path_);
      }
      Fail("cannot open");
    }
    // A file SQLite may not write it opens to be read, and says so only
    // at the first write, as "attempt to write a readonly database".
    if (sqlite3_db_readonly(db_, "main") == 1) {
      const std::string why = WriteRefusal();
      if (!why.empty())
        throw de4reader::Error(de4reader::Cause::Failure, "cannot write " + path_ + ": " + why,
                               path_);
    }
    sqlite3_busy_timeout(db_, busyTimeoutMs);
    // A bounded page cache keeps memory flat; the journal and full syncs
    // stay, so that a killed run leaves the database whole.
    SizeCache(false);
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqliteDatabase::~SqliteDatabase() {
  // Only once SQLite holds no lock on the file.
  if (sqlite3_close(db_) == SQLITE_OK) writeback_.Close();
}

void SqliteDatabase::StartWriteback() { writeback_.Start(); }

// A negative cache_size counts KiB, so -4096 is 4 MiB.
void SqliteDatabase::SizeCache(bool onlyNewPages) {
  // 1 MiB: with 256 KiB the pages above the leaves were written and read
  // again more often, and 100 MiB of rows took some percent longer.
  Execute(onlyNewPages ? "PRAGMA cache_size = -1024" : "PRAGMA cache_size = -4096");
}

int64_t SqliteDatabase::FreePages() {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db_, "PRAGMA freelist_count", -1, &statement, nullptr) != SQLITE_OK)
    Fail("cannot read");
  const int rc = sqlite3_step(statement);
  // The value is read before the finalize, which ends the row; the finalize comes before Fail
  // throws, so the statement does not leak.
  const int64_t pages = rc == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW) Fail("cannot read");
  return pages;
}

std::string SqliteDatabase::WriteRefusal() const {
  int error = 0;
  const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0)
    ::close(fd);
  else if (errno != ENOENT)
    error = errno;
  else  // a new file, which its folder must take
    error = FolderRefusal(FolderOf(path_));
  return error != 0 ? std::strerror(error) : "";
}

void SqliteDatabase::Fail(const std::string &what) {
  const int extended = db_ != nullptr ? sqlite3_extended_errcode(db_) : SQLITE_NOMEM;
  if (extended == SQLITE_READONLY_DIRECTORY) {
    const std::string folder = FolderOf(path_);
    const int error = FolderRefusal(folder);
    throw de4reader::Error(de4reader::Cause::Failure,
                           what + " " + path_ + ": SQLite's journal cannot be made beside it in " +
                               folder + ": " + std::strerror(error != 0 ? error : EACCES),
                           path_);
  }
  const int code = extended & 0xff;
  if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
    throw de4reader::Error(
        de4reader::Cause::Failure,
        what + " " + path_ + ": another connection holds a lock on it, " +
            "and it was still held after " + std::to_string(busyTimeoutMs_) + " ms" +
            de4reader::Mention(de4reader::Words().Setting(de4reader::Option::BusyTimeout), " (",
                               " waits longer)") +
            ": " + sqlite3_errmsg(db_),
        path_);
  std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
  // "disk I/O error" alone does not tell a full quota from a failing disk.
  if (code == SQLITE_IOERR && sqlite3_system_errno(db_) != 0)
    why += std::string(" (") + std::strerror(sqlite3_system_errno(db_)) + ")";
  throw de4reader::Error(de4reader::Cause::Failure, what + " " + path_ + ": " + why, path_);
}

void SqliteDatabase::Execute(const std::string &sql) {
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail("cannot write");
}

// SQLite compares table names without regard to ASCII case, so Orders is found when orders is
// asked for. Views share the names of tables and would make CREATE TABLE fail too.
bool SqliteDatabase::HasTable(const std::string &name) {
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db_,
                         "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name = ?1 COLLATE NOCASE",
                         -1, &statement, nullptr) != SQLITE_OK)
    Fail("cannot read");
  sqlite3_bind_text(statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("cannot read");
  return rc == SQLITE_ROW;
}

SqliteTableWriter::SqliteTableWriter(SqliteDatabase &db, std::string table, bool replace)
    : db_(db), table_(std::move(table)), replace_(replace) {}

SqliteTableWriter::~SqliteTableWriter() { RollBack(); }

void SqliteTableWriter::RollBack() {
  sqlite3_finalize(insertBatch_);
  sqlite3_finalize(insertOne_);
  insertBatch_ = nullptr;
  insertOne_ = nullptr;
  if (!open_) return;
  open_ = false;
  // SQLite may have rolled back already (after an I/O error); this one
  // then fails, and the transaction is gone either way.
  sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  // After an I/O error SQLite leaves its journal for the next reader to
  // put the file back; a read now does it, so that the file is whole
  // again when the run ends, also for one who may only read it.
  sqlite3_exec(db_.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

void SqliteTableWriter::Begin(const de4reader::DocumentInfo &info) {
  if (info.fields.empty())
    throw de4reader::Error(de4reader::Cause::Failure, info.path + ": no fields to make a table of",
                           info.path);
  const std::string create = "CREATE TABLE " + QuotedIdentifier(table_) + " " +
                             SqliteColumnList(info.fields);
  columns_ = info.fields.size();
  std::string row = "(";
  for (std::size_t i = 0; i < columns_; ++i) row += i > 0 ? ", ?" : "?";
  row += ")";
  // As many rows as fit the parameters a statement may have.
  const auto parameters = static_cast<std::size_t>(
      std::max(1, sqlite3_limit(db_.get(), SQLITE_LIMIT_VARIABLE_NUMBER, -1)));
  batchRows_ = std::clamp<std::size_t>(parameters / columns_, 1, kBatchRows);
  const std::string insertOne = "INSERT INTO " + QuotedIdentifier(table_) + " VALUES " + row;
  std::string insertBatch = insertOne;
  for (std::size_t i = 1; i < batchRows_; ++i) insertBatch += ", " + row;
  held_.assign(batchRows_ * columns_, HeldValue{});
  heldRows_ = 0;
  bytes_.clear();

  db_.Execute("BEGIN IMMEDIATE");
  open_ = true;
  begun_ = true;
  if (db_.HasTable(table_)) {
    if (!replace_)
      throw de4reader::Error(
          de4reader::Cause::Failure,
          "the table " + table_ + " already exists in " + db_.path() + " (left as it was" +
              de4reader::Mention(de4reader::Words().Setting(de4reader::Option::Replace), "; ",
                                 " replaces it") +
              ")",
          db_.path());
    db_.Execute("DROP TABLE " + QuotedIdentifier(table_));
  }
  db_.Execute(create);
  db_.SizeCache(db_.FreePages() == 0);
  if (sqlite3_prepare_v2(db_.get(), insertOne.c_str(), -1, &insertOne_, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db_.get(), insertBatch.c_str(), -1, &insertBatch_, nullptr) != SQLITE_OK)
    db_.Fail("cannot write");
}

bool SqliteTableWriter::Record(const de4reader::RecordView &record) {
  HeldValue *held = held_.data() + heldRows_ * columns_;
  const std::size_t n = std::min(record.values.size(), columns_);
  for (std::size_t i = 0; i < n; ++i) {
    const de4reader::ValueView &value = record.values[i];
    HeldValue &to = held[i];
    to.kind = value.kind;
    switch (value.kind) {
      case ValueKind::Null: break;
      case ValueKind::Integer: to.integer = value.integer; break;
      case ValueKind::Boolean:
        to.kind = ValueKind::Integer;
        to.integer = value.integer;
        break;
      case ValueKind::Real: to.real = value.real; break;
      case ValueKind::Bytes:
        to.at = bytes_.size();
        to.size = static_cast<uint32_t>(value.bytes.size());
        bytes_.append(reinterpret_cast<const char *>(value.bytes.data()), value.bytes.size());
        break;
      case ValueKind::Text:
      default:
        to.at = bytes_.size();
        to.size = static_cast<uint32_t>(value.text.size());
        bytes_.append(value.text);
        break;
    }
  }
  // A record short of values leaves the rest missing, as an unbound
  // parameter would.
  for (std::size_t i = n; i < columns_; ++i) held[i].kind = ValueKind::Null;
  if (++heldRows_ == batchRows_) {
    Insert(insertBatch_, 0, batchRows_);
    heldRows_ = 0;
    bytes_.clear();
    if (++batches_ % kBatchesBetweenWritebacks == 0) db_.StartWriteback();
  }
  return true;
}

// Parameters count from 1 whatever `first` is: with 3 columns and `first` 2, held_[6] to held_[8]
// go to parameters 1 to 3. The kinds must be matched with the fields that Record filled for them.
void SqliteTableWriter::Insert(sqlite3_stmt *statement, std::size_t first, std::size_t rows) {
  const HeldValue *held = held_.data() + first * columns_;
  const char *bytes = bytes_.data();
  const int count = static_cast<int>(rows * columns_);
  for (int index = 1; index <= count; ++index) {
    const HeldValue &value = held[index - 1];
    int rc;
    // bytes_ stays as it is until the step is done.
    switch (value.kind) {
      case ValueKind::Null: rc = sqlite3_bind_null(statement, index); break;
      case ValueKind::Integer: rc = sqlite3_bind_int64(statement, index, value.integer); break;
      // SQLite binds a null pointer as NULL; data() of a string is never null, so an empty value
      // stays an empty blob.
      case ValueKind::Bytes:
        rc = sqlite3_bind_blob64(statement, index, bytes + value.at, value.size, SQLITE_STATIC);
        break;
      case ValueKind::Real: rc = sqlite3_bind_double(statement, index, value.real); break;
      case ValueKind::Text:
      default:
        rc = sqlite3_bind_text64(statement, index, bytes + value.at, value.size, SQLITE_STATIC,
                                 SQLITE_UTF8);
        break;
    }
    if (rc != SQLITE_OK) db_.Fail("cannot write");
  }
  if (sqlite3_step(statement) != SQLITE_DONE) db_.Fail("cannot write");
  // Makes the statement ready for its next run. The old bindings remain, but the loop above
  // replaces each of them.
  sqlite3_reset(statement);
}

// After 35 rows in batches of 32, three are still held and go in singly. A cancelled read drops
// them, as the rollback undoes the rest.
void SqliteTableWriter::End(const de4reader::ReadOutcome &outcome) {
  if (!outcome.cancelled)
    for (std::size_t row = 0; row < heldRows_; ++row) Insert(insertOne_, row, 1);
  heldRows_ = 0;
  bytes_.clear();
  sqlite3_finalize(insertBatch_);
  sqlite3_finalize(insertOne_);
  // Nulled so that the destructor, which finalizes both again, does nothing with them.
  insertBatch_ = nullptr;
  insertOne_ = nullptr;
  // A read called off leaves the database as it was.
  db_.Execute(outcome.cancelled ? "ROLLBACK" : "COMMIT");
  // Reached only when the statement above succeeded; after a failed COMMIT the flag still stands
  // and the destructor rolls back.
  open_ = false;
}

}  // namespace de4writers
