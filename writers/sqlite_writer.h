// `sqlite`: one table per document in an SQLite database, written in place
// in one transaction per table: a run that fails or is killed leaves the
// database as it was before that table (SQLite's journal sees to it).
#ifndef DE4_WRITERS_SQLITE_WRITER_H
#define DE4_WRITERS_SQLITE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "reader/records.h"
#include "sqlite_schema.h"
#include "table_name.h"
#include "atomic_file.h"

struct sqlite3;
struct sqlite3_stmt;

namespace de4writers {

// How long a SQLite output waits for another connection's lock by default.
inline constexpr int kDefaultBusyTimeoutMs = 5000;

class SqliteDatabase {
 public:
  // Opens or creates the database; throws de4reader::Error (Failure).  A
  // lock held by another connection is waited for up to `busyTimeoutMs`
  // milliseconds at every step before the step fails.
  explicit SqliteDatabase(const std::string &path, int busyTimeoutMs = kDefaultBusyTimeoutMs);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase &) = delete;
  SqliteDatabase &operator=(const SqliteDatabase &) = delete;

  bool HasTable(const std::string &name);
  // Has the system start writing the database file's pages that SQLite
  // has handed it, so that the sync at the commit finds little left to
  // wait for (Linux; nothing elsewhere, or for a database in memory).
  void StartWriteback();
  void Execute(const std::string &sql);
  // Pages free inside the file, which a new table takes before new ones.
  int64_t FreePages();
  // Sizes SQLite's page cache for a transaction that takes `onlyNewPages`
  // (none from inside the file) or not.  New pages have no journal entry,
  // so SQLite writes them out as soon as the cache is full, without another
  // sync of the journal: a small cache leaves the commit little to write and
  // wait for.  Pages taken from inside the file are journalled first, and
  // each cache full of them costs a sync before it may be written: for those
  // a larger cache.
  void SizeCache(bool onlyNewPages);
  sqlite3 *get() { return db_; }
  const std::string &path() const { return path_; }
  // Throws de4reader::Error (Failure): `what` (a verb: "cannot write"),
  // the path and why, in SQLite's words and, where it has one, the
  // system's.
  [[noreturn]] void Fail(const std::string &what);

 private:
  // Why the database cannot be written, in the system's words: SQLite says
  // only "unable to open database file", or takes a file it may not write
  // for one to read.  Empty when the system does not refuse it.
  std::string WriteRefusal() const;

  std::string path_;
  int busyTimeoutMs_;
  sqlite3 *db_ = nullptr;
  Writeback writeback_{path_};  // declared after path_, which it copies
};

class SqliteTableWriter : public de4reader::RecordSink {
 public:
  // With `replace`, a table of that name is dropped first; without it, an
  // existing table is refused in Begin and left as it was.
  SqliteTableWriter(SqliteDatabase &db, std::string table, bool replace);
  ~SqliteTableWriter() override;  // rolls back unless End committed

  void Begin(const de4reader::DocumentInfo &info) override;
  bool Record(const de4reader::RecordView &record) override;
  // Commits, or rolls back when the read was cancelled.
  void End(const de4reader::ReadOutcome &outcome) override;

  // Rolls the table's transaction back unless End committed it, so that a
  // host may say so before it lets the writer go.
  void RollBack();
  // Whether the table's transaction was begun: the database may have held
  // part of the table before it was committed or rolled back.
  bool begun() const { return begun_; }

 private:
  // A value of a row held until its batch is written: texts and stored
  // bytes are copied into bytes_, since the record's views end with its
  // call.
  struct HeldValue {
    de4reader::ValueKind kind;
    uint32_t size;   // of a text or stored bytes
    std::size_t at;  // where they begin in bytes_
    int64_t integer;
    double real;
  };

  // Binds the `rows` rows held from `first` on to `statement`, which takes
  // that many, and runs it.
  void Insert(sqlite3_stmt *statement, std::size_t first, std::size_t rows);

  SqliteDatabase &db_;
  std::string table_;
  bool replace_;
  // Rows go in batches, many rows to one statement: a statement's run has
  // a cost of its own, about as much as the rows it inserts.  The last
  // rows of a table go one by one.
  sqlite3_stmt *insertBatch_ = nullptr;  // batchRows_ rows
  sqlite3_stmt *insertOne_ = nullptr;
  std::size_t columns_ = 0;
  std::size_t batchRows_ = 1;
  std::vector<HeldValue> held_;  // batchRows_ rows of columns_ values
  std::size_t heldRows_ = 0;
  uint64_t batches_ = 0;
  std::string bytes_;
  bool open_ = false;  // a transaction is running
  bool begun_ = false;
};

}  // namespace de4writers

#endif
