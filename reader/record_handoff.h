// Records on two threads: a read runs on a thread of its own and hands its
// records over, a block at a time, to a sink on the calling thread, so that
// reading and writing take turns no longer.
//
//   reading thread:  read -> packer (records and events into a block)
//   calling thread:  block -> replay -> downstream sink and observer
//
// A block holds the values of some thousands of records (texts and stored
// bytes copied into one buffer) and what the read told its ReadObserver
// between them.  The blocks are few and used again with their buffers, so
// what the hand-off holds stays the same whatever the size of the data.
// The sink and the observer are called on the calling thread alone, in the
// order the read made the calls: downstream the read looks as it would on
// one thread, only later (progress is told a block late at most).
#ifndef DE4_READER_RECORD_HANDOFF_H
#define DE4_READER_RECORD_HANDOFF_H

#include <cstddef>
#include <functional>

#include "reader/document_reader.h"
#include "reader/records.h"

namespace de4reader {

struct HandOffOptions {
  // Blocks in all: one filled, one written, the rest waiting (at least 2).
  std::size_t blocks = 3;
  // A block is handed over once it holds this many records, or this many
  // bytes of values (whichever comes first; a record is never split).
  std::size_t blockRecords = 4096;
  std::size_t blockBytes = 256 * 1024;
};

// The read to run: it delivers to `sink`, tells `observer`, and returns
// how it ended (DocumentReader::Read with `observer` in its options).
using HandedRead = std::function<ReadOutcome(RecordSink &sink, ReadObserver &observer)>;

// Runs `read` on a thread of its own and returns what it returned; its
// records reach `downstream`, and what it tells its observer reaches
// `observer` (may be null), on the calling thread.
//
// A failure on either side ends both, and nothing is left running:
//   - what `read` throws is thrown here once the records and events before
//     it have reached `downstream`;
//   - what `downstream` or `observer` throws is thrown here once the read
//     has stopped (at its next record or event); the records it had read
//     ahead are dropped.
// When `downstream` ends the read (Record returns false), the read stops
// at its next record and `downstream` gets End with an outcome as of the
// last record it took: recordsDelivered, stoppedAt (the end of that record
// once the record length is known) and the damaged records and end markers
// passed over before it, cancelled set, and none of the ends of the data
// file that the read may have met beyond it.  The counts that only the
// read knows (deleted records, unconvertible bytes) are as far as it read,
// at most a block further.
// When no thread can be started, `read` runs on the calling thread straight
// into `downstream`.
ReadOutcome ReadHandingOver(const HandedRead &read, RecordSink &downstream, ReadObserver *observer,
                            const HandOffOptions &options = {});

}  // namespace de4reader

#endif
