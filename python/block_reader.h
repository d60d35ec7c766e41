// The module's side of the reader: one open document, read a block of
// records at a time into one compact buffer.  Nothing here touches Python,
// so a block is read with the interpreter's lock released.
#ifndef DE4_PYTHON_BLOCK_READER_H
#define DE4_PYTHON_BLOCK_READER_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "reader/encoding_ranking.h"
#include "reader/export_pipeline.h"
#include "reader/text_decoder.h"
#include "record_block.h"

namespace de4py {

// What open() was given, checked (open_keywords.h): the code page of the
// texts, and what every read of the database is asked for, as the
// reader's pipeline takes it.  The observers, the cancel flag and the
// hand-off are each read's own (BlockReader sets them).
struct OpenOptions {
  std::string encoding = de4reader::kAutoEncoding;  // an iconv name, "auto" or "raw"
  de4reader::ExportOptions pipeline;
  // open() was given names=: to_sqlite() names its columns and table so
  // too.  Without it the records keep the stored names and to_sqlite()
  // writes them in snake case, which SQL takes unquoted.
  bool namesGiven = false;
};

struct FieldInfo {
  std::string name;        // UTF-8 (the stored bytes with raw)
  std::string columnName;  // unique and never empty, as de4 keys JSON
  uint32_t displayWidth = 0;
  std::string valueType;  // "text", "int32", "bytes4", "bytes8"
  uint32_t precision = 0;
  de4reader::ColumnReading reading;  // how the survey and the options read it
  std::string readAs;                // its words: "number (IEEE double)", "date (dmy)", ...
};

// Why a document could not be opened.
class OpenFailure : public std::runtime_error {
 public:
  enum class Cause { File, NotADatabase, DamagedDefinition, NoDataFile, Other };
  OpenFailure(Cause why, const std::string &message, std::string file)
      : std::runtime_error(message), cause(why), path(std::move(file)) {}
  Cause cause;
  std::string path;
  int error = 0;                        // errno for Cause::File
  std::vector<std::string> namesTried;  // Cause::NoDataFile
};

// How reading ended when it ended before the end of the data file.
struct ReadStop {
  int64_t offset = 0;
  std::string dataFile;
  std::string reason;  // how it stopped (reader/read_texts.h)
  uint64_t recordsDelivered = 0;
};

// How a read that has finished ended: the records it delivered, the
// deleted ones passed over (-1: not known) and the token that tells how it
// ended.
struct ReadSummary {
  uint64_t records = 0;
  int64_t deleted = -1;
  std::string ended;
};

// What writing a document into SQLite came to.
struct SqliteResult {
  std::vector<Notice> notices;  // beforeRecord is 0: no block here
  std::optional<ReadStop> stop;
  bool cancelled = false;  // `cancel` ended it; the table was rolled back
  std::string ended;       // how reading ended (reader/read_end.h)
  std::optional<ReadSummary> end;
};

// The first read of the document at `path`, before it is opened to be
// read: under "auto" the texts that rank the code pages, and the values the
// survey looks at, in one pass that `cancel` calls off.  It settles
// `options.encoding` and keeps the survey in `options.pipeline.survey`.  A
// document that cannot be read is left to BlockReader, which tells why.
void ReadFirst(const std::string &path, OpenOptions &options, const std::atomic<bool> &cancel);

class BlockReader {
 public:
  // Opens the document and takes its field list; throws OpenFailure, or
  // std::invalid_argument for an option value nobody can use.  With
  // `handOff` the read runs on a thread of its own and what it reads is
  // written on the calling one (ToSqlite; ExportOptions::handOff).
  BlockReader(const std::string &path, const OpenOptions &options,
              const std::atomic<bool> *cancel = nullptr, bool handOff = false);
  ~BlockReader();
  BlockReader(const BlockReader &) = delete;
  BlockReader &operator=(const BlockReader &) = delete;

  const std::vector<FieldInfo> &fields() const;
  // Makes the survey, unless the options carry the readings of an earlier
  // one, and tells each field's reading; `cancel` calls it off (the
  // readings are then of the records seen, for no further use).
  void Survey(const std::atomic<bool> &cancel);
  const std::vector<de4reader::ColumnReading> &readings();
  // The encoding the texts are read in: the one asked for, or the one
  // "auto" chose.
  const std::string &encoding() const;

  // Fills `block` (cleared first) with up to `most` records; fewer only
  // when reading has ended.  False when no block came within `wait`: the
  // read goes on, and the next call waits again.  Throws
  // std::runtime_error when the filter does something the reader cannot
  // follow.
  bool ReadBlock(RecordBlock &block, std::size_t most, std::chrono::milliseconds wait);
  bool finished() const;
  // Once finished: set when reading stopped before the end of the data.
  const std::optional<ReadStop> &stop() const;
  // Once finished: how reading ended, as one of the tokens of
  // reader/read_end.h ("end_of_file", ...); empty before.
  const std::string &ended() const;
  // Once finished without a failure: what the read delivered and passed
  // over, and how it ended.
  const std::optional<ReadSummary> &end() const;
  // The data file the filter found (empty when it found none yet).
  const std::string &dataFile() const;

  // The whole document, from the start, into a table of an SQLite
  // database (named after the file when `table` is empty); throws
  // OpenFailure, or std::runtime_error with the writer's message.  A read
  // that stops early still commits what it delivered.
  // Setting `cancel` ends the read (the survey of dates too) at the next
  // record and rolls the table back.
  static SqliteResult ToSqlite(const std::string &path, const OpenOptions &options,
                               const std::string &outPath, const std::string &table, bool replace,
                               const std::atomic<bool> &cancel);
  // Every record into a workbook at `outPath` of one sheet, named after the
  // file, as de4 xlsx writes it; the file appears only once it is whole,
  // and a read called off leaves it as it was.  The result is as
  // ToSqlite's, with a Misfit notice for each column whose values a
  // spreadsheet cannot hold as they are.
  static SqliteResult ToXlsx(const std::string &path, const OpenOptions &options,
                             const std::string &outPath, const std::atomic<bool> &cancel);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Where the filter module is looked for, in turn: beside this module's
// file (the build tree, a wheel), then the library directory of the
// install it sits in, then the one it was built for (the installed
// packages).
std::vector<std::string> FilterModuleCandidates();

}  // namespace de4py

#endif
