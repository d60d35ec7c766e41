#include "form_scan.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "reader/read_texts.h"
#include "reader/system_files_posix.h"
#include "reader/text_decoder.h"
#include "reader/typed_records.h"
#include "filter_loading.h"
#include "sqlite_api.h"
#include "pinned_bytes.h"
#include "warning_list.h"

namespace de4sqlite {

namespace {

// SQLite holds the infinities, not NaN (a misfit, written as NULL).
constexpr de4reader::Target kSqliteValues{de4reader::kSqliteTarget, "SQLite"};

// Rows to a block: enough that the hand-over costs little beside them.
constexpr std::size_t kBlockRows = 1024;
// Blocks waiting besides the one being filled and the one being stepped.
constexpr std::size_t kQueued = 2;

// A value held in its block: texts and stored bytes in the block's bytes,
// each followed by a 0.
struct HeldValue {
  de4reader::ValueKind kind;
  bool terminated;  // a text that holds no 0 of its own: it ends at the 0
  uint32_t size;
  std::size_t at;
  int64_t integer;
  double real;
};

struct Block {
  std::vector<HeldValue> values;  // rows * columns
  std::vector<int64_t> rowids;
  PinnedBytes bytes;
  void Clear() {
    values.clear();
    rowids.clear();
    bytes.Release();
  }
};

}  // namespace

struct FormScan::State : de4reader::RecordSink, de4reader::ReadObserver, de4reader::MisfitObserver {
  const FormSource &source;
  de4reader::ExportOptions options;
  std::string path;

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Block> queued;  // guarded by mutex
  std::vector<Block> spare;  // guarded by mutex
  bool readDone = false;     // guarded by mutex
  std::string failure;       // guarded by mutex, once readDone
  std::atomic<bool> cancel{false};
  std::thread worker;

  Block filling;        // the reading thread's
  Block current;        // the cursor's
  std::size_t row = 0;  // in current
  bool started = false;
  bool ended = false;
  const de4reader::DocumentInfo *info = nullptr;  // while reading
  int64_t recordLength = 0;

  State(const FormSource &from, std::optional<int64_t> slot)
      : source(from), options(from.options), path(from.path) {
    options.readObserver = this;
    options.misfitObserver = this;
    options.cancel = &cancel;
    options.handOff = false;
    recordLength = source.recordLength;
    if (slot) {
      options.from = (*slot - 1) * recordLength;
      options.before = *slot * recordLength;
    }
  }

  void Warn(int64_t offset, std::string message) {
    AddWarning({source.table, path, offset, std::move(message)});
  }

  // Waits for room in the queue and puts the block there; false when the
  // scan has ended.
  bool Hand() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return queued.size() < kQueued || cancel.load(); });
    if (cancel) return false;
    queued.push_back(std::move(filling));
    filling = Block();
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
    try {
      de4reader::SystemFiles files;
      de4reader::TextDecoder decoder(source.encoding);
      de4reader::ExportPipeline pipeline(FilterEntries(), files, path, decoder, options);
      info = &pipeline.info();
      const de4reader::ReadOutcome outcome = pipeline.Read(*this, kSqliteValues).read;
      if (!outcome.cancelled) {
        const std::string end = de4reader::ReadEndText(*info, outcome);
        if (!end.empty() && !outcome.dataAfterEndMarker)
          failed = end;
        else if (!end.empty())
          Warn(outcome.stoppedAt, path + ": " + end);
        if (std::string text = de4reader::UnconvertibleText(*info, outcome); !text.empty())
          Warn(-1, std::move(text));
      }
      info = nullptr;
    } catch (const std::exception &error) {
      failed = error.what();
    }
    if (!cancel && !filling.rowids.empty()) Hand();
    std::lock_guard<std::mutex> lock(mutex);
    readDone = true;
    failure = failed;
    changed.notify_all();
  }

  // RecordSink, on the reading thread.
  void Begin(const de4reader::DocumentInfo &) override {}
  void End(const de4reader::ReadOutcome &) override {}
  // Where the value's bytes now are in the block being filled.
  std::size_t Keep(const void *bytes, std::size_t count) {
    const int64_t at = filling.bytes.Append(bytes, count);
    if (at < 0) throw std::length_error("a record too large for a block of rows");
    return static_cast<std::size_t>(at);
  }

  bool Record(const de4reader::RecordView &record) override {
    const std::size_t columns = source.columns;
    // A record whose bytes would not fit the block goes to the next one.
    std::size_t needed = 0;
    for (const de4reader::ValueView &value : record.values)
      needed += value.kind == de4reader::ValueKind::Bytes ? value.bytes.size() + 1
                                                          : value.text.size() + 1;
    if (!filling.rowids.empty() && filling.bytes.size() + needed + 64 > PinnedBytes::kCapacity &&
        !Hand())
      return false;
    for (std::size_t i = 0; i < columns; ++i) {
      HeldValue held{de4reader::ValueKind::Null, false, 0, 0, 0, 0.0};
      if (i < record.values.size()) {
        const de4reader::ValueView &value = record.values[i];
        held.kind = value.kind;
        switch (value.kind) {
          case de4reader::ValueKind::Null: break;
          case de4reader::ValueKind::Integer: held.integer = value.integer; break;
          case de4reader::ValueKind::Boolean:  // 1 or 0, as de4 sqlite writes it
            held.kind = de4reader::ValueKind::Integer;
            held.integer = value.integer;
            break;
          case de4reader::ValueKind::Real: held.real = value.real; break;
          case de4reader::ValueKind::Bytes:
            held.size = static_cast<uint32_t>(value.bytes.size());
            held.at = Keep(value.bytes.data(), value.bytes.size());
            break;
          case de4reader::ValueKind::Text:
          case de4reader::ValueKind::Date:
          case de4reader::ValueKind::Time:
            held.kind = de4reader::ValueKind::Text;
            held.size = static_cast<uint32_t>(value.text.size());
            held.terminated = value.text.find('\0') == std::string_view::npos;
            held.at = Keep(value.text.data(), value.text.size());
            break;
        }
      }
      filling.values.push_back(held);
    }
    filling.rowids.push_back(recordLength > 0 ? record.offset / recordLength + 1
                                              : static_cast<int64_t>(record.index) + 1);
    if (filling.rowids.size() < kBlockRows) return !cancel.load(std::memory_order_relaxed);
    return Hand();
  }

  // ReadObserver and MisfitObserver, on the reading thread.
  void Skipped(int64_t offset, int64_t length) override {
    if (info != nullptr) Warn(offset, de4reader::SkippedText(*info, offset, length));
  }
  void PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) override {
    if (info != nullptr)
      Warn(offset, de4reader::PassedEndMarkerText(*info, offset, bytesAfter, length));
  }
  void DoesNotFit(const de4reader::Misfit &misfit) override {
    Warn(misfit.offset, de4reader::DescribeMisfit(misfit) + ": it became NULL");
  }
  void MoreDidNotFit(const std::string &, const std::string &field, uint64_t more,
                     std::string_view why) override {
    Warn(-1, path + ": " + std::to_string(more) + " more values of " + field +
                 " did not fit (the last " + std::string(why) + "): they became NULL");
  }
};

FormScan::FormScan(const FormSource &source, std::optional<int64_t> slot)
    : state_(std::make_unique<State>(source, slot)) {
  StartWarnings(source.table);
  State &s = *state_;
  // No record lies before the first slot or past the file's last.
  if (slot && (*slot < 1 || s.recordLength <= 0 || *slot > INT64_MAX / s.recordLength)) {
    s.ended = true;
    return;
  }
  s.worker = std::thread([&s] { s.Run(); });
}

FormScan::~FormScan() {
  State &s = *state_;
  if (s.worker.joinable()) {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.cancel = true;
    }
    s.changed.notify_all();
    s.worker.join();
  }
}

bool FormScan::Next(std::string &error) {
  State &s = *state_;
  if (s.ended) return true;
  if (s.started && s.row + 1 < s.current.rowids.size()) {
    ++s.row;
    return true;
  }
  s.started = true;
  // The values of the block SQLite still holds keep its bytes.
  s.current.bytes.Release();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.current.rowids.empty() && s.spare.size() < kQueued)
    s.spare.push_back(std::move(s.current));
  s.current.Clear();
  s.row = 0;
  s.changed.wait(lock, [&] { return !s.queued.empty() || s.readDone; });
  if (!s.queued.empty()) {
    s.current = std::move(s.queued.front());
    s.queued.pop_front();
    lock.unlock();
    s.changed.notify_all();
    return true;
  }
  s.ended = true;
  if (!s.failure.empty()) {
    error = s.failure;
    return false;
  }
  return true;
}

bool FormScan::atEnd() const { return state_->ended; }

int64_t FormScan::rowid() const { return state_->current.rowids[state_->row]; }

void FormScan::Result(sqlite3_context *context, int column) const {
  const State &s = *state_;
  const HeldValue &value = s.current
                               .values[s.row * s.source.columns + static_cast<std::size_t>(column)];
  // Texts and stored bytes are handed over where they lie, pinned until
  // SQLite lets them go: no copy.
  switch (value.kind) {
    case de4reader::ValueKind::Integer: sqlite3_result_int64(context, value.integer); return;
    case de4reader::ValueKind::Real: sqlite3_result_double(context, value.real); return;
    case de4reader::ValueKind::Bytes:
      s.current.bytes.Pin();
      sqlite3_result_blob(context, s.current.bytes.at(value.at), static_cast<int>(value.size),
                          PinnedBytes::Unpin);
      return;
    case de4reader::ValueKind::Text:
      // A text that ends at its 0 is taken as one, which SQLite need not
      // copy to end it.
      s.current.bytes.Pin();
      sqlite3_result_text(context, s.current.bytes.at(value.at),
                          value.terminated ? -1 : static_cast<int>(value.size), PinnedBytes::Unpin);
      return;
    default: sqlite3_result_null(context); return;
  }
}

}  // namespace de4sqlite
