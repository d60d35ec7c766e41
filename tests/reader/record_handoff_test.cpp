// Records handed from a reading thread to the calling one: the downstream
// sink and observer see what a read on one thread would show them, in the
// same order, at any block boundary, and a failure on either side ends both.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "reader/record_handoff.h"

using namespace de4reader;

namespace {

constexpr int64_t kLength = 100;  // the scripted records' length

// A read as DocumentReader makes one: Begin, records with the observer's
// calls between them, Progress and End.  Record i has a text that lies
// beside the next one in one buffer, an empty text, an integer, stored
// bytes (4, 8 or 12 of them), a null, a text of its own and a real.
struct Script {
  std::size_t records = 0;
  // Observer calls: before record i (i == records: after the last).
  std::vector<std::size_t> skippedBefore;
  std::vector<std::size_t> markerBefore;
  std::size_t progressEvery = 3;
  // Throws after delivering this many records.
  std::optional<std::size_t> failAfter;
  // Delivered before the read stopped (by Record returning false or an
  // exception going through).
  std::atomic<std::size_t> delivered{0};

  ReadOutcome operator()(RecordSink &sink, ReadObserver &observer) {
    static const DocumentInfo info = [] {
      DocumentInfo d;
      d.path = "SCRIPT.DBS";
      d.fields.resize(7);
      return d;
    }();
    ReadOutcome outcome;
    outcome.recordLength = kLength;
    outcome.deletedRecords = 0;
    sink.Begin(info);
    std::string buffer;
    std::string own;
    std::vector<ValueView> values(7);
    uint8_t stored[12];
    int64_t position = 0;
    auto tell = [&](std::size_t i) {
      if (std::count(skippedBefore.begin(), skippedBefore.end(), i) > 0) {
        observer.Skipped(position, kLength);
        ++outcome.damagedRecordsSkipped;
        position += kLength;
      }
      if (std::count(markerBefore.begin(), markerBefore.end(), i) > 0) {
        observer.PassedEndMarker(position, 5000, kLength);
        ++outcome.endMarkersPassed;
        position += kLength;
      }
    };
    for (std::size_t i = 0; i < records; ++i) {
      if (failAfter && i == *failAfter) throw std::runtime_error("the read broke");
      tell(i);
      // Texts of several lengths, up to one longer than a small block.
      std::string first = std::to_string(i);
      first.append(i % 7 == 3 ? 300 : i % 5, 'x');
      buffer = first + "second" + std::to_string(i);
      own = "own-" + std::to_string(i * 31);
      values[0] = {.kind = ValueKind::Text,
                   .text = std::string_view(buffer).substr(0, first.size())};
      values[1] = {.kind = ValueKind::Text, .text = std::string_view(buffer).substr(first.size())};
      values[2] = {.kind = ValueKind::Integer, .integer = -static_cast<int64_t>(i) * 1000003};
      for (std::size_t b = 0; b < sizeof stored; ++b) stored[b] = static_cast<uint8_t>(i + b);
      values[3] = {.kind = ValueKind::Bytes,
                   .bytes = std::span<const uint8_t>(stored, 4 + 4 * (i % 3))};
      values[4] = {.kind = ValueKind::Null};
      values[5] = {.kind = i % 2 ? ValueKind::Date : ValueKind::Text, .text = own};
      values[6] = {.kind = ValueKind::Real, .text = "0.5", .real = 0.5 + static_cast<double>(i)};
      if (i % 4 == 1) values[1].text = {};
      ++outcome.recordsDelivered;
      position += kLength;
      if (outcome.recordsDelivered % progressEvery == 0)
        observer.Progress(position, outcome.recordsDelivered);
      RecordView record;
      record.values = values;
      record.offset = position - kLength;
      record.index = i;
      ++delivered;
      if (!sink.Record(record)) {
        outcome.cancelled = true;
        break;
      }
    }
    if (!outcome.cancelled) tell(records);
    outcome.stoppedAt = position;
    // What the end of the data said; a read ended by its sink never gets
    // there.
    if (!outcome.cancelled) outcome.endedEarly = true;
    observer.Progress(position, outcome.recordsDelivered);
    sink.End(outcome);
    return outcome;
  }
};

// Writes down every call it gets, in order; can fail or end the read at a
// given call.
class Log : public RecordSink, public ReadObserver {
 public:
  std::vector<std::string> lines;
  std::optional<std::size_t> throwAtRecord;
  std::optional<std::size_t> stopAtRecord;
  bool throwAtBegin = false;
  bool throwAtEnd = false;

  void Begin(const DocumentInfo &info) override {
    if (throwAtBegin) throw std::runtime_error("Begin refused");
    lines.push_back("begin " + info.path + " " + std::to_string(info.fields.size()));
  }
  bool Record(const RecordView &record) override {
    if (throwAtRecord && record.index == *throwAtRecord) throw std::runtime_error("disk full");
    std::string line = "record " + std::to_string(record.index) + " at " +
                       std::to_string(record.offset) + ":";
    for (const ValueView &value : record.values) {
      line += ' ';
      line += std::to_string(static_cast<int>(value.kind));
      line += '=';
      switch (value.kind) {
        case ValueKind::Null: break;
        case ValueKind::Integer: line += std::to_string(value.integer); break;
        case ValueKind::Bytes:
          for (uint8_t b : value.bytes) line += std::to_string(b) + ".";
          break;
        case ValueKind::Real: line += std::to_string(value.real) + "/"; [[fallthrough]];
        default: line += "'" + std::string(value.text) + "'";
      }
    }
    lines.push_back(line);
    return !(stopAtRecord && record.index == *stopAtRecord);
  }
  void End(const ReadOutcome &outcome) override {
    if (throwAtEnd) throw std::runtime_error("commit failed");
    lines.push_back(Describe(outcome));
  }
  void Skipped(int64_t offset, int64_t length) override {
    lines.push_back("skipped " + std::to_string(offset) + " " + std::to_string(length));
  }
  void PassedEndMarker(int64_t offset, int64_t bytesAfter, int64_t length) override {
    lines.push_back("marker " + std::to_string(offset) + " " + std::to_string(bytesAfter) + " " +
                    std::to_string(length));
  }
  void Progress(int64_t offset, uint64_t records) override {
    lines.push_back("progress " + std::to_string(offset) + " " + std::to_string(records));
  }

  static std::string Describe(const ReadOutcome &o) {
    return "end " + std::to_string(o.recordsDelivered) + " at " + std::to_string(o.stoppedAt) +
           " skipped " + std::to_string(o.damagedRecordsSkipped) + " markers " +
           std::to_string(o.endMarkersPassed) + (o.cancelled ? " cancelled" : "") +
           (o.endedEarly ? " early" : "");
  }
};

// The script run on one thread, straight into `log`.
ReadOutcome Direct(Script &script, Log &log) { return script(log, log); }

ReadOutcome Handed(Script &script, Log &log, const HandOffOptions &options) {
  return ReadHandingOver([&](RecordSink &sink,
                             ReadObserver &observer) { return script(sink, observer); },
                         log, &log, options);
}

TEST(RecordHandoff, TheSinkAndObserverSeeWhatAReadOnOneThreadShowsAtEveryBlockBoundary) {
  constexpr std::size_t kBlock = 4;
  struct Case {
    const char *name;
    std::size_t records;
    std::vector<std::size_t> skippedBefore, markerBefore;
    HandOffOptions options;
  };
  const HandOffOptions byRecords{.blocks = 2, .blockRecords = kBlock, .blockBytes = 1 << 20};
  const Case cases[] = {
      {"no record", 0, {0}, {0}, byRecords},
      {"exactly a block", kBlock, {0, kBlock}, {kBlock}, byRecords},
      {"a block and one", kBlock + 1, {kBlock, kBlock + 1}, {1}, byRecords},
      {"events at each edge",
       3 * kBlock,
       {kBlock, 2 * kBlock},
       {kBlock - 1, 2 * kBlock + 1},
       byRecords},
      // Blocks ended by their bytes: one record each for the long texts.
      {"by bytes", 40, {7, 8}, {20}, {.blocks = 3, .blockRecords = 1000, .blockBytes = 256}},
      {"the defaults", 5000, {4096, 4097}, {4095}, HandOffOptions{}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Script direct{.records = c.records,
                  .skippedBefore = c.skippedBefore,
                  .markerBefore = c.markerBefore};
    Script handed{.records = c.records,
                  .skippedBefore = c.skippedBefore,
                  .markerBefore = c.markerBefore};
    Log expected, got;
    const ReadOutcome want = Direct(direct, expected);
    const ReadOutcome outcome = Handed(handed, got, c.options);
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(Log::Describe(outcome), Log::Describe(want));
  }
}

TEST(RecordHandoff, AFailureOnEitherSideIsThrownOnceWhatCameBeforeItHasArrived) {
  constexpr std::size_t kRecords = 50;
  struct Case {
    const char *name;
    std::optional<std::size_t> readFailsAfter;
    std::optional<std::size_t> sinkThrowsAt;
    bool beginThrows, endThrows;
    const char *message;
  };
  const Case cases[] = {
      {"the read, mid-block", 13, {}, false, false, "the read broke"},
      {"the read, at a block's end", 12, {}, false, false, "the read broke"},
      {"the read, before any record", 0, {}, false, false, "the read broke"},
      {"the writer, mid-block", {}, 13, false, false, "disk full"},
      {"the writer, at the first record", {}, 0, false, false, "disk full"},
      {"the writer's Begin", {}, {}, true, false, "Begin refused"},
      {"the writer's End", {}, {}, false, true, "commit failed"},
      // The writer fails first: the read's later failure never happens.
      {"the writer before the read", 20, 5, false, false, "disk full"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Script direct{.records = kRecords, .failAfter = c.readFailsAfter};
    Script handed{.records = kRecords, .failAfter = c.readFailsAfter};
    Log expected, got;
    for (Log *log : {&expected, &got}) {
      log->throwAtRecord = c.sinkThrowsAt;
      log->throwAtBegin = c.beginThrows;
      log->throwAtEnd = c.endThrows;
    }
    std::string directMessage, handedMessage;
    try {
      Direct(direct, expected);
    } catch (const std::runtime_error &error) {
      directMessage = error.what();
    }
    try {
      Handed(handed, got, {.blocks = 2, .blockRecords = 4});
    } catch (const std::runtime_error &error) {
      handedMessage = error.what();
    }
    EXPECT_EQ(directMessage, c.message);
    EXPECT_EQ(handedMessage, c.message);
    EXPECT_EQ(got.lines, expected.lines);
    // A writer's failure stops the read within the blocks in flight.
    if (c.sinkThrowsAt || c.beginThrows) {
      EXPECT_LE(handed.delivered.load(), c.sinkThrowsAt.value_or(0) + 3 * 4 + 1);
    }
  }
}

TEST(RecordHandoff, AWriterThatEndsTheReadStopsItAndGetsTheEndAsOfItsLastRecord) {
  for (std::size_t stopAt : {0u, 3u, 4u, 9u, 199u}) {
    SCOPED_TRACE(stopAt);
    Script direct{.records = 200, .skippedBefore = {2, 6, 150}, .markerBefore = {5}};
    Script handed{.records = 200, .skippedBefore = {2, 6, 150}, .markerBefore = {5}};
    Log expected, got;
    expected.stopAtRecord = got.stopAtRecord = stopAt;
    const ReadOutcome want = Direct(direct, expected);
    const ReadOutcome outcome = Handed(handed, got, {.blocks = 2, .blockRecords = 4});
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(Log::Describe(outcome), Log::Describe(want));
    EXPECT_LE(handed.delivered.load(), stopAt + 3 * 4 + 1);
  }
}

TEST(RecordHandoff, WithoutAnObserverTheRecordsStillArriveInOrder) {
  Script direct{.records = 30, .skippedBefore = {4}};
  Script handed{.records = 30, .skippedBefore = {4}};
  class Quiet : public ReadObserver {
  } quiet;
  Log expected, got;
  direct(expected, quiet);
  ReadHandingOver([&](RecordSink &sink, ReadObserver &observer) { return handed(sink, observer); },
                  got, nullptr, {.blocks = 2, .blockRecords = 4});
  EXPECT_EQ(got.lines, expected.lines);
}

}  // namespace
