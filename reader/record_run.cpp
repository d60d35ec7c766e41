// The record run: the filter reads record after record, each handed on
// to the sink as it is delivered, and what stopped it is looked at to tell
// how the read ended (or where to go on, past a damaged record).
#include <string>

#include "document_session.h"
#include "end_marker_probe.h"
#include "reader/record_status.h"

namespace de4reader {

// What a read has learnt so far, and the handing on of each record that
// the filter delivers: from the read's own loop or from within the filter's
// break routine.
struct DocumentReader::RecordRun {
  State &s;
  RecordSink &sink;
  const ReadOptions &options;
  ReadOutcome &outcome;
  // The record length, by the definition file (record_length.h).  The
  // filter's moves bear it out: after a record that started where the read
  // began (its status byte says it is live, so nothing was skipped before
  // it), the reading position has moved by exactly one record.  When the
  // definition did not tell it, it is worked out from that move, and until
  // then the moves are kept to count the deleted records passed over once
  // the length is known.
  int64_t length = 0;
  bool lengthBorneOut = false;
  int64_t movedBeforeLength = 0;
  uint64_t recordsBeforeLength = 0;
  int64_t deleted = 0;
  int64_t position = 0;  // where the record in flight began
  uint64_t sinceProgress = 0;

  void CountDeleted(int64_t from, int64_t to, bool delivered) {
    if (length == 0) {
      movedBeforeLength += to - from;
      return;
    }
    const int64_t moved = to - from;
    if (moved != (delivered ? length : 0)) deleted += moved / length - (delivered ? 1 : 0);
  }

  // The filter's reading position now.
  int64_t Reached() const {
    PositionData now{};
    s.filter.getData(&now, s.block);
    return now.recordOffset;
  }

  // The position only grows, a delivered record moves it, and it moves by
  // whole records: anything else would read the same records for ever, or
  // step past a record to where no record starts.
  void CheckMove(int64_t reached, bool delivered) const {
    if (reached < position || (reached == position && delivered) ||
        (length > 0 && (reached - position) % length != 0))
      throw Error(Cause::Failure,
                  s.info.path + ": the filter's reading position went from " +
                      std::to_string(position) + " to " + std::to_string(reached) +
                      (length > 0 ? " (records of " + std::to_string(length) + " bytes)" : ""),
                  s.info.path);
  }

  void StartRecord() {
    s.valueCount = 0;
    s.textUsed = 0;
    s.breakCode = 0;
    s.recordIndex = outcome.recordsDelivered;
  }

  // Hands on the record that the filter delivered, which ends at `reached`.
  // false when the read ends after it: a limit, or a sink that has had
  // enough.
  bool Deliver(int64_t reached) {
    CheckMove(reached, true);
    if (s.valueCount != s.fieldCount)
      throw Error(Cause::Failure,
                  s.info.path + ": the filter delivered a record of " +
                      std::to_string(s.valueCount) + " values for " + std::to_string(s.fieldCount) +
                      " fields",
                  s.info.path);
    if (!lengthBorneOut && IsLiveStatus(ByteAt(s.dataFile.get(), position))) {
      if (length == 0) {
        length = reached - position;
        deleted = movedBeforeLength / length - static_cast<int64_t>(recordsBeforeLength);
      } else if (reached - position != length) {
        throw Error(Cause::Failure,
                    s.info.path + ": the filter read a record of " +
                        std::to_string(reached - position) + " bytes at byte " +
                        std::to_string(position) + ", where the definition file gives " +
                        std::to_string(length),
                    s.info.path);
      }
      lengthBorneOut = true;
    } else if (length == 0) {
      ++recordsBeforeLength;
    }
    CountDeleted(position, reached, true);
    RecordView record;
    record.values = s.views;
    record.offset = length > 0 ? reached - length : position;
    // A record of the next part: the read of that part delivers it.
    if (options.before && record.offset >= *options.before) {
      outcome.rangeEnded = true;
      return false;
    }
    if (s.deleted != DeletedRecords::Skip && !TellDeleted(record.offset)) {
      position = reached;  // a live record, and only deleted ones asked for
      return true;
    }
    record.index = outcome.recordsDelivered;
    ++outcome.recordsDelivered;
    position = reached;
    if (options.observer != nullptr && ++sinceProgress >= options.progressEvery) {
      sinceProgress = 0;
      options.observer->Progress(position, outcome.recordsDelivered);
    }
    // A sink that has had enough ends the read as a limit does.
    if (!sink.Record(record)) {
      outcome.cancelled = true;
      return false;
    }
    return !options.limit || outcome.recordsDelivered < *options.limit;
  }

  // Whether the record at `offset` was deleted, by its status byte in the
  // data file (the filter read it as live), in the view after the
  // filter's values; false when the record is to be passed over.
  bool TellDeleted(int64_t offset) {
    const bool wasDeleted = length > 0 && IsDeletedStatus(ByteAt(s.dataFile.get(), offset));
    if (!wasDeleted && s.deleted == DeletedRecords::Only) return false;
    ValueView &flag = s.views[s.fieldCount];
    flag.kind = ValueKind::Boolean;
    flag.integer = wasDeleted ? 1 : 0;
    flag.text = wasDeleted ? "true" : "false";
    if (wasDeleted) ++outcome.deletedRecovered;
    return true;
  }

  // Routine 5 with break code 5 while VwStreamRead runs: the record is
  // handed on from within the filter, which goes on with the next one
  // while this returns 0.  Nothing may be thrown through the filter.
  int32_t DeliverInLoop() {
    if (s.failure || !s.protocolError.empty()) return 1;
    try {
      if (!Deliver(Reached())) return 1;
    } catch (...) {
      s.failure = std::current_exception();
      return 1;
    }
    StartRecord();
    return 0;
  }
};

int32_t DE4_CALL DocumentReader::State::OnBreak(int32_t code, int32_t, uint32_t w1, uint32_t w2) {
  State *s = From(w1, w2);
  s->breakCode = code;
  if (code == DE4_BREAK_RECORD && s->run != nullptr) return s->run->DeliverInLoop();
  if (code != DE4_BREAK_RECORD && code != DE4_BREAK_END)
    s->Fail("the filter sent break code " + std::to_string(code));
  // The end of the data, or a record the filter cannot read: the read
  // looks at what stopped it.
  return 1;
}

ReadOutcome DocumentReader::Read(RecordSink &sink, const ReadOptions &options) {
  State &s = *state_;
  if (s.read) throw Error(Cause::Usage, "a document is read once per reader");
  s.read = true;
  ReadOutcome outcome;
  outcome.dataFileSize = s.info.dataFileSize;
  const std::size_t failedOpensBefore = s.host.FailedOpens();
  sink.Begin(s.info);

  RecordRun run{s, sink, options, outcome};
  run.length = s.recordLength;
  PositionData filterAt{};
  s.filter.getData(&filterAt, s.block);
  run.position = filterAt.recordOffset;
  if (options.from > 0) {
    if (options.from > INT32_MAX)
      throw Error(Cause::Usage,
                  s.info.path + ": no record can begin at byte " + std::to_string(options.from));
    run.position = options.from;
  }
  if (s.deleted != DeletedRecords::Skip && run.length > 0) s.host.ServeDeletedAsLive(run.length);
  // The filter's calls back for files find this reader's host: set once
  // for the whole read, not per record.
  HostFiles::Scope scope(s.host);
  for (;;) {
    if (options.limit && outcome.recordsDelivered >= *options.limit) {
      outcome.limitReached = true;
      break;
    }
    // The filter reads record after record within one call, handing each
    // on from its break routine, until the end of the data or a record it
    // cannot read.  After a record passed over it is told where to go on.
    if (filterAt.recordOffset != run.position) {
      filterAt.recordOffset = static_cast<int32_t>(run.position);
      s.filter.setData(&filterAt, s.block);
    }
    run.StartRecord();
    s.run = &run;
    s.filter.streamRead(s.stream, s.block);
    s.run = nullptr;
    s.ThrowIfFailed();
    if (outcome.rangeEnded) break;
    if (outcome.cancelled) break;
    if (s.breakCode == DE4_BREAK_RECORD) continue;  // the limit, seen above
    s.filter.getData(&filterAt, s.block);
    const int64_t reached = filterAt.recordOffset;
    run.CheckMove(reached, false);
    int64_t &position = run.position;
    const int64_t length = run.length;

    // No record: the end of the data, or one that cannot be read.
    outcome.valuesOfAbandonedRecords += s.valueCount;
    const int64_t size = outcome.dataFileSize;
    const bool atFileEnd = size >= 0 && reached >= size;
    const int status = atFileEnd ? -1 : ByteAt(s.dataFile.get(), reached);
    run.CountDeleted(position, reached, false);
    position = reached;
    if (atFileEnd) break;
    // What stopped the filter lies in the next part: its read looks at it.
    if (options.before && reached >= *options.before) {
      outcome.rangeEnded = true;
      break;
    }
    if (status < 0 && s.dataFile != nullptr && size >= 0) {
      // Inside the file, yet the byte there cannot be read.
      outcome.readError = true;
      outcome.endedEarly = true;
      break;
    }
    if (IsEndStatus(status)) {
      const AfterMarker after = LookPastMarker(s.dataFile.get(), reached, length, size);
      if (!after.data) break;
      // Data in the marker's own slot alone: past it there is nothing to
      // read on to, only slack that the filter would take for records.
      if (!after.pastItsSlot || !options.skipDamaged || length == 0 ||
          reached + length > INT32_MAX) {
        outcome.dataAfterEndMarker = true;
        outcome.dataOnlyInMarkerSlot = !after.pastItsSlot;
        outcome.bytesAfterEndMarker = size - reached;
        break;
      }
      if (options.observer != nullptr)
        options.observer->PassedEndMarker(reached, size - reached, length);
      ++outcome.endMarkersPassed;
      position = reached + length;
      continue;
    }
    if (!options.skipDamaged) {
      outcome.endedEarly = true;
      outcome.recordsAfterDamaged = length > 0 &&
                                    !IsEndStatus(ByteAt(s.dataFile.get(), reached + length));
      break;
    }
    if (length == 0) {
      outcome.endedEarly = true;
      outcome.recordLengthUnknown = true;
      break;
    }
    if (options.observer != nullptr) options.observer->Skipped(reached, length);
    ++outcome.damagedRecordsSkipped;
    if (reached + length > INT32_MAX) {
      outcome.endedEarly = true;
      break;
    }
    position = reached + length;
  }
  // The filter opens its data file afresh as it reads: when that failed
  // (no descriptor left, the file taken away), the read ended for that
  // reason, not at a damaged record.
  if (outcome.endedEarly && s.host.FailedOpens() != failedOpensBefore) {
    const HostFiles::OpenRefusal &failed = s.host.LastFailedOpen();
    throw Error(Cause::Failure,
                s.info.path + ": cannot open the data file " + failed.path + " at byte " +
                    std::to_string(run.position) + ": " + failed.why,
                failed.path, {}, failed.error);
  }
  outcome.stoppedAt = run.position;
  outcome.recordLength = run.length;
  outcome.deletedRecords = run.length > 0 ? run.deleted : (run.position == 0 ? 0 : -1);
  outcome.unconvertibleBytes = s.decoder.unconvertibleBytes();
  outcome.firstUnconvertibleField = s.firstUnconvertibleField;
  outcome.firstUnconvertibleRecord = s.firstUnconvertibleRecord;
  if (options.observer != nullptr)
    options.observer->Progress(run.position, outcome.recordsDelivered);
  sink.End(outcome);
  return outcome;
}

}  // namespace de4reader
