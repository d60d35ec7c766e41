/*
 * Reads a whole document into memory when a DocumentReader is constructed, then hands its records
 * out in blocks. The constructor turns the errors of the underlying reader into OpenFailure or
 * std::invalid_argument, and notes an early end as a ReadStop. ReadBlock moves the position in
 * State forward, and finished() compares that position with the number of records. The filter
 * library is looked up next to the module's own file.
 */
#include "reader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <mutex>

#include "cli_error.h"
#include "document_reader.h"
#include "exports.h"
#include "filter_library.h"
#include "text_encoding.h"

namespace de4py {

namespace {

// Takes the names out of the message's text: "...; tried A.dbm, A.DBM" gives A.dbm and A.DBM.
// Without the marker the list is empty.
std::vector<std::string> NamesTried(const std::string &message) {
  std::vector<std::string> names;
  std::size_t at = message.find("; tried ");
  if (at == std::string::npos) return names;
  // 8 is the length of "; tried ".
  std::string rest = message.substr(at + 8);
  for (std::size_t start = 0;;) {
    std::size_t comma = rest.find(", ", start);
    // For the last name comma is npos, and the huge count that results is cut by substr to the
    // rest of the string.
    names.push_back(rest.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 2;
  }
  return names;
}

OpenFailure::Cause CauseOf(int exitCode) {
  switch (exitCode) {
    case de4cli::kExitNotDataEase: return OpenFailure::Cause::NotADatabase;
    case de4cli::kExitDamaged: return OpenFailure::Cause::DamagedDefinition;
    case de4cli::kExitNoDataFile: return OpenFailure::Cause::NoDataFile;
    default: return OpenFailure::Cause::Other;
  }
}

}  // namespace

struct DocumentReader::State {
  ReadOptions options;
  std::vector<FieldInfo> fields;
  de4cli::Document document;
  // Index of the first record not yet handed out by ReadBlock.
  std::size_t next = 0;
  // Set by the constructor, so it is known before the first block is read; the records before the
  // stop are still there to deliver.
  std::optional<ReadStop> stop;
};

DocumentReader::DocumentReader(const std::string &path, const ReadOptions &options)
    : state_(std::make_unique<State>()) {
  state_->options = options;
  // The host's Open routine reaches one host for the whole process: one
  // document is read at a time.
  static std::mutex oneAtATime;
  // Held until the constructor returns, so a second reader waits here while the first reads its
  // whole document.
  std::lock_guard<std::mutex> lock(oneAtATime);
  try {
    de4cli::TextDecoder decoder(options.encoding);
    de4cli::FilterLibrary filter(FilterModulePath());
    state_->document = de4cli::ReadDocument(filter, path, decoder, true);
  } catch (const de4cli::CliError &error) {
    // Not an OpenFailure, since the options are at fault and not the file; pybind11 translates
    // this type to ValueError.
    if (error.exitCode() == de4cli::kExitUsage) throw std::invalid_argument(error.what());
    OpenFailure failure(CauseOf(error.exitCode()), error.what(), path);
    if (failure.cause == OpenFailure::Cause::NoDataFile)
      failure.namesTried = NamesTried(error.what());
    if (std::string(error.what()).rfind("cannot open ", 0) == 0) {
      failure.cause = OpenFailure::Cause::File;
      failure.error = errno;
    }
    throw failure;
  }
  const de4cli::Document &doc = state_->document;
  std::vector<std::string> columns = de4cli::ColumnNames(doc.fields);
  for (std::size_t i = 0; i < doc.fields.size(); ++i) {
    FieldInfo info;
    info.name = doc.fields[i].name;
    info.columnName = columns[i];
    info.displayWidth = doc.fields[i].displayWidth;
    info.valueType = de4cli::ValueTypeName(doc.fields[i].type);
    info.precision = doc.fields[i].precision;
    state_->fields.push_back(std::move(info));
  }
  if (doc.outcome.endedEarly) {
    ReadStop stop;
    stop.offset = doc.outcome.stoppedAt;
    stop.dataFile = doc.outcome.dataFile;
    stop.reason = "the record there could not be read";
    stop.recordsDelivered = doc.outcome.recordsDelivered;
    state_->stop = stop;
  }
}

DocumentReader::~DocumentReader() = default;

const std::vector<FieldInfo> &DocumentReader::fields() const { return state_->fields; }

// Replaces the block's contents with at most `most` records, cell after cell in field order.
// RecordIterator finds a record by multiplying by the number of fields, so each record must give
// one cell per field, missing values included.
void DocumentReader::ReadBlock(RecordBlock &block, std::size_t most) {
  block.Clear();
  const auto &records = state_->document.records;
  const bool raw = state_->options.encoding == de4cli::kRawEncoding;
  while (block.records < most && state_->next < records.size()) {
    for (const de4cli::Value &v : records[state_->next]) {
      Cell cell;
      switch (v.kind) {
        // A new Cell is already Null, so nothing is set, but it is still added below to keep the
        // fields in step.
        case de4cli::Value::Kind::Null: break;
        case de4cli::Value::Kind::Integer:
          cell.kind = Cell::Kind::Integer;
          cell.integer = v.integer;
          break;
        case de4cli::Value::Kind::Text:
          cell.kind = raw ? Cell::Kind::RawText : Cell::Kind::Text;
          // The offset is taken before the text is appended: "ab" and then "cde" get offsets 0 and
          // 2 in "abcde". Offsets stay valid when the buffer grows and moves, where pointers would
          // not.
          cell.offset = block.bytes.size();
          cell.size = static_cast<uint32_t>(v.text.size());
          block.bytes += v.text;
          break;
        case de4cli::Value::Kind::Bytes:
          cell.kind = Cell::Kind::Bytes;
          cell.offset = block.bytes.size();
          cell.size = static_cast<uint32_t>(v.bytes.size());
          block.bytes.append(v.bytes.begin(), v.bytes.end());
          break;
      }
      block.cells.push_back(cell);
    }
    ++block.records;
    ++state_->next;
  }
}

bool DocumentReader::finished() const {
  // True as soon as the last record is in a block, which the caller may not have gone through yet;
  // use up the block before asking.
  return state_->next >= state_->document.records.size();
}

const std::optional<ReadStop> &DocumentReader::stop() const { return state_->stop; }

SqliteResult DocumentReader::ToSqlite(const std::string &, const ReadOptions &,
                                      const std::string &, const std::string &, bool) {
  throw std::runtime_error("to_sqlite is not available yet");
}

// Replaces the file name in the module's own path: /a/b/module.so gives /a/b/libde4filter.so. If
// dladdr cannot tell the path, the bare name is returned.
std::string FilterModulePath() {
  // Any object of this module tells dladdr which file it came from.
  static const char anchor = 0;
  Dl_info info{};
  if (dladdr(&anchor, &info) == 0 ||
      info.dli_fname == nullptr)
    return "libde4filter.so";
  return (std::filesystem::path(info.dli_fname).parent_path() / "libde4filter.so")
      .string();
}

}  // namespace de4py
