#include "reader/record_handoff.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace de4reader {

namespace {

// One value as a block keeps it.  Texts, and stored bytes longer than
// eight, lie in the block's text buffer at `offset`; up to eight stored
// bytes lie in the cell.
struct Cell {
  ValueKind kind;
  uint32_t size;
  union {
    int64_t integer;
    uint64_t offset;
    uint8_t bytes[8];
  };
};
static_assert(sizeof(Cell) == 16);

struct RecordEntry {
  int64_t offset;
  uint64_t index;
  std::size_t values;
};

// What the read told besides its records, before the record
// `beforeRecord` of its block (or after the last one).
struct Event {
  enum class Kind : uint8_t { Begin, Skipped, PassedEndMarker, Progress, End };
  Kind kind;
  std::size_t beforeRecord;
  int64_t offset;
  int64_t second;  // Skipped: the length; PassedEndMarker: the bytes after; Progress: records
  int64_t third;   // PassedEndMarker: the length
};

// Elements of a trivially copyable type, appended as they are; grown,
// never shrunk.  A cache line's worth of room on either side keeps the
// elements off the lines of what lies beside them, which the other thread
// may be writing.
template <typename T>
class Buffer {
 public:
  T *data() { return items_; }
  const T *data() const { return items_; }
  std::size_t size() const { return size_; }
  // Room for `more` elements after those in use, which now count as used.
  T *Extend(std::size_t more) {
    if (capacity_ - size_ < more) Grow(more);
    T *at = items_ + size_;
    size_ += more;
    return at;
  }
  void Clear() { size_ = 0; }

 private:
  static_assert(std::is_trivially_copyable_v<T>);
  static constexpr std::size_t kGuard = (64 + sizeof(T) - 1) / sizeof(T);
  void Grow(std::size_t more) {
    const std::size_t capacity = std::max(2 * capacity_, size_ + more + 256 / sizeof(T));
    std::unique_ptr<T[]> grown(new T[kGuard + capacity + kGuard]);
    T *items = grown.get() + kGuard;
    if (size_ > 0) std::memcpy(items, items_, size_ * sizeof(T));
    storage_ = std::move(grown);
    items_ = items;
    capacity_ = capacity;
  }
  std::unique_ptr<T[]> storage_;
  T *items_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct alignas(64) Block {
  // A text buffer from the start: an empty text points into it too.
  Block() {
    text.Extend(1);
    text.Clear();
  }

  Buffer<Cell> cells;  // the records' values, one record after the other
  Buffer<RecordEntry> records;
  Buffer<char> text;
  std::vector<double> reals;  // the numbers of the Real values, in order
  std::vector<Event> events;
  const DocumentInfo *info = nullptr;  // Begin's
  std::optional<ReadOutcome> outcome;  // End's

  void Clear() {
    cells.Clear();
    records.Clear();
    text.Clear();
    reals.clear();
    events.clear();
    info = nullptr;
    outcome.reset();
  }
  bool empty() const { return records.size() == 0 && events.empty(); }
  std::size_t bytes() const {
    return cells.size() * sizeof(Cell) + records.size() * sizeof(RecordEntry) + text.size();
  }
};

// Why the read is to stop: the downstream sink ended it, or failed.
enum class Stop : uint8_t { None, Ended, Abandoned };

// Thrown on the reading thread to leave the read when the downstream side
// has failed.
struct Abandoned {};

// The blocks and who holds them, and how the reading thread ended.
class Exchange {
 public:
  explicit Exchange(std::size_t blocks) {
    blocks = std::max<std::size_t>(blocks, 2);
    for (std::size_t i = 0; i < blocks; ++i) {
      owned_.push_back(std::make_unique<Block>());
      empty_.push_back(owned_.back().get());
    }
    full_.reserve(blocks);
  }

  Stop stop() const { return stop_.load(std::memory_order_relaxed); }

  // The reading side: a block to fill, once one is free; null once the
  // read is to stop.
  Block *TakeEmpty() {
    std::unique_lock<std::mutex> lock(mutex_);
    readerWakes_.wait(lock, [&] { return !empty_.empty() || stop() != Stop::None; });
    if (stop() != Stop::None) return nullptr;
    Block *block = empty_.back();
    empty_.pop_back();
    return block;
  }
  void Hand(Block *block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      full_.push_back(block);
    }
    consumerWakes_.notify_one();
  }
  // The read has returned `outcome` or thrown `failure`; `last`, when
  // given, is the block it was filling.
  void Finish(Block *last, std::optional<ReadOutcome> outcome, std::exception_ptr failure) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (last != nullptr && !last->empty()) full_.push_back(last);
      returned_ = std::move(outcome);
      failure_ = std::move(failure);
      done_ = true;
    }
    consumerWakes_.notify_one();
  }

  // The calling side: the next full block, in the order they were handed
  // over; null once the read has ended and every block has been taken.
  Block *TakeFull() {
    std::unique_lock<std::mutex> lock(mutex_);
    consumerWakes_.wait(lock, [&] { return !full_.empty() || done_; });
    if (full_.empty()) return nullptr;
    Block *block = full_.front();
    full_.erase(full_.begin());
    return block;
  }
  void GiveBack(Block *block) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      empty_.push_back(block);
    }
    readerWakes_.notify_one();
  }
  void Halt(Stop how) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (how > stop()) stop_.store(how, std::memory_order_relaxed);
    }
    readerWakes_.notify_one();
  }

  // Once the reading thread has been joined.
  const std::optional<ReadOutcome> &returned() const { return returned_; }
  const std::exception_ptr &failure() const { return failure_; }

 private:
  std::mutex mutex_;
  std::condition_variable readerWakes_;
  std::condition_variable consumerWakes_;
  std::vector<std::unique_ptr<Block>> owned_;
  std::vector<Block *> empty_;  // guarded by mutex_
  std::vector<Block *> full_;   // guarded by mutex_, oldest first
  bool done_ = false;           // guarded by mutex_
  std::optional<ReadOutcome> returned_;
  std::exception_ptr failure_;
  // Read by the reading thread at every record: a cache line of its own
  // (the last member, so the class's alignment pads the line after it).
  alignas(64) std::atomic<Stop> stop_{Stop::None};
};

// The reading thread's sink and observer: packs what the read gives into
// the block being filled, and hands the block over when it is full.
class Packer : public RecordSink, public ReadObserver {
 public:
  Packer(Exchange &exchange, const HandOffOptions &options, bool observed)
      : exchange_(exchange), options_(options), observed_(observed), block_(exchange.TakeEmpty()) {}

  // The block being filled, given up: the read has ended.
  Block *Release() { return std::exchange(block_, nullptr); }

  void Begin(const DocumentInfo &info) override {
    if (!Going()) return;
    block_->info = &info;
    Add({Event::Kind::Begin, 0, 0, 0, 0});
  }

  bool Record(const RecordView &record) override {
    if (!Going()) return false;
    Pack(record);
    Block &block = *block_;
    if (block.records.size() >= options_.blockRecords || block.bytes() >= options_.blockBytes) {
      exchange_.Hand(Release());
      block_ = exchange_.TakeEmpty();
      if (!Going()) return false;
      block_->Clear();
    }
    return true;
  }

  void End(const ReadOutcome &outcome) override {
    if (!Going()) return;
    block_->outcome = outcome;
    Add({Event::Kind::End, 0, 0, 0, 0});
  }

  void Skipped(int64_t offset, int64_t length) override {
    if (observed_ && Going()) Add({Event::Kind::Skipped, 0, offset, length, 0});
  }
  void PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) override {
    if (observed_ && Going()) Add({Event::Kind::PassedEndMarker, 0, offset, bytesAfter, length});
  }
  void Progress(int64_t offset, uint64_t records) override {
    if (observed_ && Going())
      Add({Event::Kind::Progress, 0, offset, static_cast<int64_t>(records), 0});
  }

 private:
  // False once the downstream side has ended the read; throws Abandoned
  // once it has failed.
  bool Going() {
    const Stop stop = exchange_.stop();
    if (stop == Stop::Abandoned) throw Abandoned{};
    if (stop == Stop::Ended) block_ = nullptr;
    return block_ != nullptr;
  }

  void Add(Event event) {
    event.beforeRecord = block_->records.size();
    block_->events.push_back(event);
  }

  // The values of `record` into the block.  Texts that lie one after the
  // other where they come from (a reader's record buffer) are copied in
  // one go.
  void Pack(const RecordView &record) {
    Block &block = *block_;
    const std::size_t count = record.values.size();
    Cell *cell = block.cells.Extend(count);
    const char *runFrom = nullptr;  // the texts not copied yet
    const char *runTo = nullptr;
    std::size_t runAt = block.text.size();  // where they go
    auto flush = [&] {
      if (runTo != runFrom) {
        const auto size = static_cast<std::size_t>(runTo - runFrom);
        std::memcpy(block.text.Extend(size), runFrom, size);
      }
      runFrom = runTo = nullptr;
      runAt = block.text.size();
    };
    // Where `size` bytes at `from` go in the block's text buffer.
    auto place = [&](const char *from, std::size_t size) -> uint64_t {
      if (size == 0) return 0;
      if (from != runTo) {
        flush();
        runFrom = runTo = from;
      }
      const uint64_t at = runAt + static_cast<uint64_t>(runTo - runFrom);
      runTo = from + size;
      return at;
    };
    for (const ValueView &value : record.values) {
      cell->kind = value.kind;
      switch (value.kind) {
        case ValueKind::Null: cell->size = 0; break;
        case ValueKind::Integer:
        case ValueKind::Boolean: cell->integer = value.integer; break;
        case ValueKind::Bytes:
          cell->size = static_cast<uint32_t>(value.bytes.size());
          if (value.bytes.size() <= sizeof cell->bytes) {
            if (!value.bytes.empty())
              std::memcpy(cell->bytes, value.bytes.data(), value.bytes.size());
          } else {
            cell->offset = place(reinterpret_cast<const char *>(value.bytes.data()),
                                 value.bytes.size());
          }
          break;
        case ValueKind::Real: block.reals.push_back(value.real); [[fallthrough]];
        default:  // the kinds that are a text, and those to come
          cell->size = static_cast<uint32_t>(value.text.size());
          cell->offset = place(value.text.data(), value.text.size());
          break;
      }
      ++cell;
    }
    flush();
    *block.records.Extend(1) = {record.offset, record.index, count};
  }

  Exchange &exchange_;
  const HandOffOptions options_;  // a copy: read at every record
  const bool observed_;
  Block *block_;
};

void RunReader(const HandedRead &read, Exchange &exchange, const HandOffOptions &options,
               bool observed) {
  std::optional<Packer> packer;
  try {
    packer.emplace(exchange, options, observed);
    ReadOutcome outcome = read(*packer, *packer);
    exchange.Finish(packer->Release(), std::move(outcome), nullptr);
  } catch (const Abandoned &) {
    exchange.Finish(nullptr, std::nullopt, nullptr);
  } catch (...) {
    exchange.Finish(packer ? packer->Release() : nullptr, std::nullopt, std::current_exception());
  }
}

// The calling thread's side: each block's records and events to the
// downstream sink and observer, in the order the read made them.
class Replay {
 public:
  Replay(RecordSink &downstream, ReadObserver *observer)
      : downstream_(downstream), observer_(observer) {}

  // False when the downstream sink ended the read.
  bool Give(const Block &block) {
    const Event *event = block.events.data();
    const Event *const lastEvent = event + block.events.size();
    const Cell *cell = block.cells.data();
    const char *const text = block.text.data();
    const double *real = block.reals.data();
    const RecordEntry *entry = block.records.data();
    for (std::size_t r = 0; r < block.records.size(); ++r, ++entry) {
      for (; event != lastEvent && event->beforeRecord == r; ++event) Tell(block, *event);
      if (views_.size() < entry->values) views_.Extend(entry->values - views_.size());
      ValueView *const views = views_.data();
      for (ValueView *view = views; view != views + entry->values; ++view) {
        view->kind = cell->kind;
        switch (cell->kind) {
          case ValueKind::Null: break;
          case ValueKind::Integer: view->integer = cell->integer; break;
          case ValueKind::Boolean:
            view->integer = cell->integer;
            view->text = cell->integer != 0 ? "true" : "false";
            break;
          case ValueKind::Bytes:
            view->bytes = std::span<const uint8_t>(
                cell->size <= sizeof cell->bytes
                    ? cell->bytes
                    : reinterpret_cast<const uint8_t *>(text + cell->offset),
                cell->size);
            break;
          case ValueKind::Real: view->real = *real++; [[fallthrough]];
          default: view->text = std::string_view(text + cell->offset, cell->size); break;
        }
        ++cell;
      }
      RecordView record;
      record.values = std::span<const ValueView>(views, entry->values);
      record.offset = entry->offset;
      record.index = entry->index;
      ++taken_;
      lastOffset_ = entry->offset;
      if (!downstream_.Record(record)) return false;
    }
    for (; event != lastEvent; ++event) Tell(block, *event);
    return true;
  }

  // The outcome for a read that the downstream sink ended, from what the
  // read returned (`read`; none when it failed beyond that point).
  ReadOutcome Ended(const std::optional<ReadOutcome> &read) const {
    ReadOutcome outcome;
    if (read) {
      outcome = *read;
    } else if (info_ != nullptr) {
      outcome.dataFileSize = info_->dataFileSize;
    }
    outcome.recordsDelivered = taken_;
    if (outcome.recordLength > 0) outcome.stoppedAt = lastOffset_ + outcome.recordLength;
    outcome.cancelled = true;
    outcome.limitReached = false;
    outcome.endedEarly = false;
    outcome.readError = false;
    outcome.recordLengthUnknown = false;
    outcome.dataAfterEndMarker = false;
    outcome.dataOnlyInMarkerSlot = false;
    outcome.bytesAfterEndMarker = 0;
    outcome.damagedRecordsSkipped = skipped_;
    outcome.endMarkersPassed = markersPassed_;
    return outcome;
  }

  // As the read ends after the record the downstream sink ended it at.
  void End(const ReadOutcome &outcome) {
    if (observer_ != nullptr) observer_->Progress(outcome.stoppedAt, outcome.recordsDelivered);
    downstream_.End(outcome);
  }

 private:
  void Tell(const Block &block, const Event &event) {
    switch (event.kind) {
      case Event::Kind::Begin:
        info_ = block.info;
        downstream_.Begin(*block.info);
        break;
      case Event::Kind::End: downstream_.End(*block.outcome); break;
      case Event::Kind::Skipped:
        ++skipped_;
        if (observer_ != nullptr) observer_->Skipped(event.offset, event.second);
        break;
      case Event::Kind::PassedEndMarker:
        ++markersPassed_;
        if (observer_ != nullptr)
          observer_->PassedEndMarker(event.offset, event.second, event.third);
        break;
      case Event::Kind::Progress:
        if (observer_ != nullptr)
          observer_->Progress(event.offset, static_cast<uint64_t>(event.second));
        break;
    }
  }

  RecordSink &downstream_;
  ReadObserver *observer_;
  Buffer<ValueView> views_;  // the record being given, as long as the longest
  const DocumentInfo *info_ = nullptr;
  uint64_t taken_ = 0;
  int64_t lastOffset_ = 0;
  uint64_t skipped_ = 0;
  uint64_t markersPassed_ = 0;
};

// The reading thread, stopped and joined however the calling side leaves.
class ReaderThread {
 public:
  ReaderThread(Exchange &exchange, std::thread thread)
      : exchange_(exchange), thread_(std::move(thread)) {}
  ~ReaderThread() {
    if (!thread_.joinable()) return;
    exchange_.Halt(Stop::Abandoned);
    thread_.join();
  }
  ReaderThread(const ReaderThread &) = delete;
  ReaderThread &operator=(const ReaderThread &) = delete;
  void Join() { thread_.join(); }

 private:
  Exchange &exchange_;
  std::thread thread_;
};

}  // namespace

ReadOutcome ReadHandingOver(const HandedRead &read, RecordSink &downstream, ReadObserver *observer,
                            const HandOffOptions &options) {
  Exchange exchange(options.blocks);
  std::thread started;
  try {
    started = std::thread(RunReader, std::cref(read), std::ref(exchange), std::cref(options),
                          observer != nullptr);
  } catch (const std::system_error &) {
    // The read without a thread; an observer that hears nothing when
    // there is none.
    ReadObserver none;
    return read(downstream, observer != nullptr ? *observer : none);
  }
  ReaderThread reader(exchange, std::move(started));
  Replay replay(downstream, observer);
  while (Block *block = exchange.TakeFull()) {
    const bool more = replay.Give(*block);
    exchange.GiveBack(block);
    if (!more) {
      exchange.Halt(Stop::Ended);
      reader.Join();
      const ReadOutcome outcome = replay.Ended(exchange.returned());
      replay.End(outcome);
      return outcome;
    }
  }
  reader.Join();
  if (exchange.failure()) std::rethrow_exception(exchange.failure());
  return *exchange.returned();
}

}  // namespace de4reader
