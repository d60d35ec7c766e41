#include "block_reader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "reader/column_names.h"
#include "reader/encoding_ranking.h"
#include "reader/form_survey.h"
#include "reader/export_pipeline.h"
#include "reader/filter_module.h"
#include "reader/system_files_posix.h"
#include "reader/read_end.h"
#include "reader/read_texts.h"
#include "reader/reader_error.h"
#include "reader/text_decoder.h"
#include "reader/typed_records.h"
#include "reader/unique_names.h"
#include "writers/sql_writer.h"
#include "writers/sqlite_writer.h"
#include "writers/atomic_file.h"
#include "writers/byte_sink.h"
#include "writers/table_name.h"
#include "writers/xlsx_writer.h"

namespace de4py {

namespace {

// The filter module, loaded once for the process at the first open and
// never unloaded: a read left running on its thread at the interpreter's
// exit must not find the module gone.
const de4reader::FilterEntries &Entries() {
  static const de4reader::FilterModule
      *module = de4reader::FilterModule::LoadFirst(FilterModuleCandidates()).release();
  return module->entries();
}

OpenFailure::Cause CauseOf(de4reader::Cause cause) {
  switch (cause) {
    case de4reader::Cause::NotDataEase: return OpenFailure::Cause::NotADatabase;
    case de4reader::Cause::DamagedDefinition: return OpenFailure::Cause::DamagedDefinition;
    case de4reader::Cause::NoDataFile: return OpenFailure::Cause::NoDataFile;
    default: return OpenFailure::Cause::Other;
  }
}

// A definition file that cannot be opened is told the way Python tells it
// (FileNotFoundError, PermissionError, ...): by its errno.  A pipe or a
// device opens but is refused by the reader, with its own message.
void CheckReadable(const std::string &path) {
  int error = 0;
  std::string why;
  int fd = de4reader::OpenRegularFile(path, error, why);
  if (fd >= 0) ::close(fd);
  if (error == 0) return;
  OpenFailure failure(OpenFailure::Cause::File, "cannot open " + path, path);
  failure.error = error;
  throw failure;
}

ReadStop StopOf(const de4reader::DocumentInfo &info, const de4reader::ReadOutcome &outcome) {
  ReadStop stop;
  stop.offset = outcome.stoppedAt;
  stop.dataFile = info.dataFile;
  stop.recordsDelivered = outcome.recordsDelivered;
  stop.reason = de4reader::ReadEndText(info, outcome);
  return stop;
}

// What a read's end has to tell besides a stop: records after the end
// marker it ended at, and the stored bytes without a character.
void AddEndNotices(std::vector<Notice> &notices, std::size_t beforeRecord,
                   const de4reader::DocumentInfo &info, const de4reader::ReadOutcome &outcome) {
  if (outcome.dataAfterEndMarker)
    notices.push_back({Notice::Kind::EndMarker, beforeRecord, outcome.stoppedAt,
                       de4reader::ReadEndText(info, outcome)});
  if (std::string text = de4reader::UnconvertibleText(info, outcome); !text.empty())
    notices.push_back({Notice::Kind::Unconvertible, beforeRecord, -1, std::move(text)});
}

Notice MisfitNotice(std::size_t beforeRecord, const de4reader::Misfit &misfit) {
  std::string message = "the value of " + misfit.field + " in the record at byte " +
                        std::to_string(misfit.offset);
  if (!misfit.value.empty()) message += ", '" + std::string(misfit.value) + "',";
  message += " " + std::string(misfit.why) + ": it became None";
  return {Notice::Kind::Misfit, beforeRecord, misfit.offset, message};
}

// Python's float holds NaN and the infinities.
constexpr de4reader::Target kPythonTarget{{true, true}, "Python"};
constexpr de4reader::Target kSqliteTarget{de4reader::kSqliteTarget, "SQLite"};

// Dates come as YYYY-MM-DD and times as HH:MM:SS: digits in known places.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count && i < text.size(); ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

// Reading runs on a worker thread of its own, which hands over full blocks
// through a short queue: the worker fills one block while the queue holds
// up to kQueued more and the caller turns one into Python objects.  The
// queue lets the worker run on while the caller is held up (a busy machine,
// a slow loop body), and bounds what exists to kQueued + 2 blocks, whatever
// the size of the data.  Blocks are used again, with their buffers.
//
// The read is the reader library's export pipeline, with this state as its
// writer and its observers; the cancel flag ends the survey and the read
// alike.  The damaged records passed over and the values that did not fit
// become notices of the block being filled: before its next record.
struct BlockReader::State : de4reader::RecordSink,
                            de4reader::ReadObserver,
                            de4reader::MisfitObserver {
  std::string path;
  OpenOptions options;
  std::size_t most = 256;
  std::unique_ptr<de4reader::TextDecoder> decoder;
  de4reader::SystemFiles files;
  std::unique_ptr<de4reader::ExportPipeline> pipeline;
  std::vector<FieldInfo> fields;

  std::mutex mutex;
  std::condition_variable changed;
  static constexpr std::size_t kQueued = 4;
  std::deque<RecordBlock> queued;      // guarded by mutex
  std::vector<RecordBlock> spare;      // guarded by mutex: blocks to fill again
  bool workerDone = false;             // guarded by mutex
  std::string failure;                 // guarded by mutex
  std::optional<ReadStop> stop;        // guarded by mutex until workerDone
  std::string ended;                   // likewise
  std::optional<ReadSummary> summary;  // likewise
  std::atomic<bool> cancel{false};
  std::thread worker;
  bool finished = false;  // the caller's side

  RecordBlock filling;  // the worker's side

  ~State() override {
    if (worker.joinable()) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        cancel = true;
      }
      changed.notify_all();
      worker.join();
    }
  }

  // Waits for room in the queue, then puts the block there; false when
  // reading has been called off.
  bool Hand() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return queued.size() < kQueued || cancel.load(); });
    if (cancel) return false;
    queued.push_back(std::move(filling));
    filling = RecordBlock();
    if (!spare.empty()) {
      filling = std::move(spare.back());
      spare.pop_back();
    }
    lock.unlock();
    changed.notify_all();
    filling.Clear();
    return true;
  }

  void Run() {
    std::string failed;
    std::optional<ReadStop> stopped;
    std::string end;
    std::optional<ReadSummary> summarized;
    try {
      de4reader::ReadOutcome outcome = pipeline->Read(*this, kPythonTarget).read;
      end = de4reader::ReadEndName(de4reader::EndOf(outcome));
      if (outcome.endedEarly) stopped = StopOf(pipeline->info(), outcome);
      AddEndNotices(filling.notices, filling.records, pipeline->info(), outcome);
      summarized = ReadSummary{outcome.recordsDelivered, outcome.deletedRecords, end};
    } catch (const std::exception &error) {
      failed = error.what();
    }
    // What was read before the end goes first, then the end.
    if (!cancel && (filling.records > 0 || !filling.notices.empty())) Hand();
    std::lock_guard<std::mutex> lock(mutex);
    workerDone = true;
    failure = failed;
    stop = stopped;
    ended = end;
    summary = summarized;
    changed.notify_all();
  }

  // RecordSink, on the worker.
  void Begin(const de4reader::DocumentInfo &) override {}
  void End(const de4reader::ReadOutcome &) override {}
  bool Record(const de4reader::RecordView &record) override {
    for (const de4reader::ValueView &value : record.values) {
      Cell cell;
      switch (value.kind) {
        case de4reader::ValueKind::Integer:
          cell.kind = Cell::Kind::Integer;
          cell.integer = value.integer;
          break;
        case de4reader::ValueKind::Text:
          cell.kind = decoder->raw() ? Cell::Kind::RawText : Cell::Kind::Text;
          cell.offset = filling.bytes.size();
          cell.size = static_cast<uint32_t>(value.text.size());
          filling.bytes.append(value.text);
          break;
        case de4reader::ValueKind::Bytes:
          cell.kind = Cell::Kind::Bytes;
          cell.offset = filling.bytes.size();
          cell.size = static_cast<uint32_t>(value.bytes.size());
          filling.bytes.append(reinterpret_cast<const char *>(value.bytes.data()),
                               value.bytes.size());
          break;
        case de4reader::ValueKind::Date:
          cell.kind = Cell::Kind::Date;
          cell.date = {static_cast<int16_t>(Digits(value.text, 0, 4)),
                       static_cast<uint8_t>(Digits(value.text, 5, 2)),
                       static_cast<uint8_t>(Digits(value.text, 8, 2))};
          break;
        case de4reader::ValueKind::Time:
          cell.kind = Cell::Kind::Time;
          cell.time = {static_cast<uint8_t>(Digits(value.text, 0, 2)),
                       static_cast<uint8_t>(Digits(value.text, 3, 2)),
                       static_cast<uint8_t>(Digits(value.text, 6, 2))};
          break;
        case de4reader::ValueKind::Real:
          cell.kind = Cell::Kind::Real;
          cell.real = value.real;
          break;
        case de4reader::ValueKind::Boolean:
          cell.kind = Cell::Kind::Boolean;
          cell.integer = value.integer;
          break;
        case de4reader::ValueKind::Null: break;
      }
      filling.cells.push_back(cell);
    }
    if (++filling.records < most) return !cancel.load(std::memory_order_relaxed);
    return Hand();
  }

  // ReadObserver and MisfitObserver, on the worker.
  void Skipped(int64_t offset, int64_t length) override {
    filling.notices.push_back({Notice::Kind::Skipped, filling.records, offset,
                               de4reader::SkippedText(pipeline->info(), offset, length)});
  }
  void PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) override {
    filling.notices.push_back({Notice::Kind::EndMarker, filling.records, offset,
                               de4reader::PassedEndMarkerText(pipeline->info(), offset, bytesAfter,
                                                              length)});
  }
  void DoesNotFit(const de4reader::Misfit &misfit) override {
    filling.notices.push_back(MisfitNotice(filling.records, misfit));
  }
  void MoreDidNotFit(const std::string &, const std::string &field, uint64_t more,
                     std::string_view why) override {
    filling.notices.push_back({Notice::Kind::Misfit, filling.records, -1,
                               std::to_string(more) + " more values of " + field +
                                   " did not fit (the last " + std::string(why) +
                                   "): they became None"});
  }
};

void ReadFirst(const std::string &path, OpenOptions &options, const std::atomic<bool> &cancel) {
  try {
    CheckReadable(path);
    de4reader::SystemFiles files;
    de4reader::ExportOptions exportOptions = options.pipeline;
    exportOptions.cancel = &cancel;
    exportOptions.surveyThreads = std::max(1u, std::thread::hardware_concurrency());
    exportOptions.moreFiles = [] { return std::make_unique<de4reader::SystemFiles>(); };
    de4reader::FormSurveyRequest request = de4reader::SurveyRequestFor(exportOptions);
    request.rankTexts = options.encoding == de4reader::kAutoEncoding;
    auto found = std::make_shared<de4reader::FormSurvey>(de4reader::SurveyForm(Entries(), files,
                                                                               path, request));
    if (cancel.load()) return;
    if (found->ranking) options.encoding = found->ranking->candidates.front().encoding;
    found->ranking.reset();
    if (!found->plan.empty()) options.pipeline.survey = std::move(found);
  } catch (const std::exception &) {
    // BlockReader opens it again and tells what is wrong.
  }
}

BlockReader::BlockReader(const std::string &path, const OpenOptions &options,
                         const std::atomic<bool> *cancel, bool handOff)
    : state_(std::make_unique<State>()) {
  State &s = *state_;
  s.path = path;
  s.options = options;
  de4reader::ExportOptions exportOptions = options.pipeline;
  exportOptions.readObserver = &s;
  exportOptions.misfitObserver = &s;
  exportOptions.cancel = cancel != nullptr ? cancel : &s.cancel;
  exportOptions.handOff = handOff;
  try {
    CheckReadable(path);
    if (s.options.encoding == de4reader::kAutoEncoding)
      s.options.encoding = de4reader::RankEncodings(Entries(), s.files, {path}, std::nullopt,
                                                    options.pipeline.dataFile)
                               .candidates.front()
                               .encoding;
    s.decoder = std::make_unique<de4reader::TextDecoder>(s.options.encoding);
    s.pipeline = std::make_unique<de4reader::ExportPipeline>(Entries(), s.files, path, *s.decoder,
                                                             exportOptions);
  } catch (const de4reader::Error &error) {
    if (error.cause() == de4reader::Cause::Usage) throw std::invalid_argument(error.what());
    OpenFailure failure(CauseOf(error.cause()), error.what(),
                        error.path().empty() ? path : error.path());
    failure.namesTried = error.tried();
    // A data file that could not be opened is an OSError, as with open().
    if (error.systemError() != 0) {
      failure.cause = OpenFailure::Cause::File;
      failure.error = error.systemError();
    }
    throw failure;
  }
  // The fields as the records give them: the chosen ones, in their order.
  std::vector<de4reader::Field> fields = s.pipeline->info().fields;
  if (const auto &chosen = s.pipeline->columns()) {
    std::vector<de4reader::Field> all = std::move(fields);
    fields.clear();
    for (std::size_t c : *chosen) fields.push_back(all.at(c));
  }
  std::vector<std::string> names;
  for (const de4reader::Field &field : fields)
    names.push_back(de4reader::StyledFieldName(field, options.pipeline.names));
  std::vector<std::string> columns = de4reader::UniqueNames(names);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    FieldInfo info;
    info.name = fields[i].name;
    info.columnName = columns[i];
    info.displayWidth = fields[i].displayWidth;
    info.valueType = de4reader::ValueTypeName(fields[i].type);
    info.precision = fields[i].precision;
    s.fields.push_back(std::move(info));
  }
}

BlockReader::~BlockReader() = default;

void BlockReader::Survey(const std::atomic<bool> &cancel) {
  State &s = *state_;
  s.pipeline->Survey(&cancel);
  const std::vector<de4reader::ColumnReading> &readings = s.pipeline->readings();
  const std::vector<de4reader::Field> &fields = s.pipeline->columnFields();
  for (std::size_t i = 0; i < s.fields.size() && i < readings.size(); ++i) {
    s.fields[i].reading = readings[i];
    const de4reader::ReadingWords words = de4reader::DescribeReading(
        fields[i], readings[i], s.pipeline->info().dataFileMissing.empty());
    s.fields[i].readAs = de4reader::ReadingText(words);
  }
}

const std::vector<de4reader::ColumnReading> &BlockReader::readings() {
  return state_->pipeline->readings();
}

const std::vector<FieldInfo> &BlockReader::fields() const { return state_->fields; }

const std::string &BlockReader::encoding() const { return state_->options.encoding; }

bool BlockReader::ReadBlock(RecordBlock &block, std::size_t most, std::chrono::milliseconds wait) {
  State &s = *state_;
  block.Clear();
  if (s.finished) return true;
  if (!s.worker.joinable()) {
    s.most = most;
    s.worker = std::thread([&s] { s.Run(); });
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.changed.wait_for(lock, wait, [&] { return !s.queued.empty() || s.workerDone; }))
    return false;
  if (!s.queued.empty()) {
    std::swap(block, s.queued.front());
    if (s.spare.size() < State::kQueued) s.spare.push_back(std::move(s.queued.front()));
    s.queued.pop_front();
    lock.unlock();
    s.changed.notify_all();
    return true;
  }
  s.finished = true;
  if (!s.failure.empty()) throw std::runtime_error(s.failure);
  return true;
}

bool BlockReader::finished() const { return state_->finished; }

const std::optional<ReadStop> &BlockReader::stop() const { return state_->stop; }

const std::string &BlockReader::ended() const { return state_->ended; }

const std::optional<ReadSummary> &BlockReader::end() const { return state_->summary; }

const std::string &BlockReader::dataFile() const { return state_->pipeline->info().dataFile; }

SqliteResult BlockReader::ToSqlite(const std::string &path, const OpenOptions &options,
                                   const std::string &outPath, const std::string &table,
                                   bool replace, const std::atomic<bool> &cancel) {
  OpenOptions named = options;
  if (!named.namesGiven) named.pipeline.names = de4reader::NameStyle::Snake;
  // The filter's read on one thread, SQLite's work on this one.
  BlockReader document(path, named, &cancel, true);
  State &s = *document.state_;
  de4writers::SqliteDatabase database(outPath);
  de4writers::SqliteTableWriter writer(
      database,
      table.empty() ? de4writers::SqlTableNames({path}, std::nullopt, named.pipeline.names,
                                                de4writers::SqlDialect::Sqlite)[0]
                    : table,
      replace);
  de4reader::ReadOutcome outcome = s.pipeline->Read(writer, kSqliteTarget).read;
  // No record reaches the block here: every notice came before record 0.
  SqliteResult result;
  result.notices = std::move(s.filling.notices);
  result.cancelled = outcome.cancelled;
  result.ended = de4reader::ReadEndName(de4reader::EndOf(outcome));
  AddEndNotices(result.notices, 0, s.pipeline->info(), outcome);
  if (outcome.endedEarly) result.stop = StopOf(s.pipeline->info(), outcome);
  result.end = ReadSummary{outcome.recordsDelivered, outcome.deletedRecords, result.ended};
  return result;
}

SqliteResult BlockReader::ToXlsx(const std::string &path, const OpenOptions &options,
                                 const std::string &outPath, const std::atomic<bool> &cancel) {
  // A workbook holds every number but NaN and the infinities, which the
  // sheet writer leaves empty and counts.
  constexpr de4reader::Target kXlsxTarget{de4reader::kTextTarget, "xlsx"};
  BlockReader document(path, options, &cancel, true);
  State &s = *document.state_;
  de4writers::AtomicFile file(outPath);
  de4writers::RefuseToOverwrite(file.target(), outPath, path);
  de4writers::RefuseToOverwrite(file.target(), outPath, s.pipeline->info().dataFile);
  de4writers::ByteSink out(file.fd(), outPath);
  de4writers::XlsxWorkbook book(out);
  de4writers::XlsxSheetWriter sheet(book, de4writers::DefaultTableName(path));
  de4reader::ReadOutcome outcome = s.pipeline->Read(sheet, kXlsxTarget).read;
  if (!outcome.cancelled) {
    book.Close();
    file.Commit();
  }
  SqliteResult result;
  result.notices = std::move(s.filling.notices);
  for (const de4writers::XlsxNotes::Column &column : sheet.notes().columns) {
    auto note = [&](uint64_t count, const char *what) {
      if (count > 0)
        result.notices.push_back({Notice::Kind::Misfit, 0, 0,
                                  "field \"" + column.field + "\": " + std::to_string(count) + " " +
                                      what});
    };
    note(column.nonFinite, "NaN or infinite numbers written as empty cells");
    note(column.bigIntegers, "integers beyond 2^53 written as text");
    note(column.earlyDates, "dates before 1900-03-01 written as text");
  }
  result.cancelled = outcome.cancelled;
  result.ended = de4reader::ReadEndName(de4reader::EndOf(outcome));
  AddEndNotices(result.notices, 0, s.pipeline->info(), outcome);
  if (outcome.endedEarly) result.stop = StopOf(s.pipeline->info(), outcome);
  result.end = ReadSummary{outcome.recordsDelivered, outcome.deletedRecords, result.ended};
  return result;
}

std::vector<std::string> FilterModuleCandidates() {
  std::vector<std::string> candidates;
  // Any object of this module tells dladdr which file it came from.
  static const char anchor = 0;
  Dl_info info{};
  if (dladdr(&anchor, &info) != 0 && info.dli_fname != nullptr) {
    const std::filesystem::path here = std::filesystem::path(info.dli_fname).parent_path();
    candidates.push_back((here / de4reader::kModuleFileName).string());
    candidates.push_back((here / DE4_PYTHON_RELATIVE_LIBDIR / de4reader::kModuleFileName)
                             .lexically_normal()
                             .string());
  }
  candidates.push_back(std::string(DE4_PYTHON_FILTER_DIR) + "/" + de4reader::kModuleFileName);
  return candidates;
}

}  // namespace de4py
