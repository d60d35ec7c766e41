// Drives the filter through one document as a host does: wrap the
// definition file, register the output routines, open, announce the fields,
// then record after record into a sink, and tear down.
//
// Per value the work is a look-up and a copy into buffers that the next
// record reuses; nothing of a record outlives the sink's call.
#ifndef DE4_READER_DOCUMENT_READER_H
#define DE4_READER_DOCUMENT_READER_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "deleted_records.h"
#include "filter_entries.h"
#include "host_files.h"
#include "records.h"
#include "text_decoder.h"

namespace de4reader {

// Told about the read while it runs.
class ReadObserver {
 public:
  virtual ~ReadObserver() = default;
  // A damaged record at `offset` of `length` bytes was passed over.
  virtual void Skipped(int64_t /*offset*/, int64_t /*length*/) {}
  // An end marker at `offset` was read past (skipDamaged): `bytesAfter`
  // bytes from it to the end of the data file look like records of
  // `length` bytes.
  virtual void PassedEndMarker(int64_t /*offset*/, int64_t /*bytesAfter*/, int64_t /*length*/) {}
  // Now and then: the data-file offset reached and the records so far.
  virtual void Progress(int64_t /*offset*/, uint64_t /*records*/) {}
};

struct ReadOptions {
  std::optional<uint64_t> limit;  // the first N records only
  // Go on with the next record when one cannot be read before the end of
  // the data file, and past an end marker that records follow.
  bool skipDamaged = false;
  ReadObserver *observer = nullptr;
  // Records between two Progress calls.
  uint32_t progressEvery = 4096;
  // A part of the data file only: the records that begin at `from` (a
  // record's first byte) or later and before `before`.  A read that comes
  // to a record at `before` or past it ends there (ReadOutcome::rangeEnded).
  int64_t from = 0;
  std::optional<int64_t> before;
};

class DocumentReader {
 public:
  // Opens the document at `path` through `files`: VwStreamOpen, then the
  // field list.  Throws Error when it cannot be opened (the cause tells
  // which VwStreamOpen result or host failure it was).  `entries`, `files`
  // and `decoder` must outlive the reader.  `dataFile`, when given, answers
  // the filter's every request for its data file.  With `definitionAlone`
  // a data file that cannot be found or opened is no error: the document
  // opens with its definition and no records, and info().dataFileMissing
  // says why (for what needs only the fields).
  DocumentReader(const FilterEntries &entries, FileProvider &files, const std::string &path,
                 TextDecoder &decoder, const std::optional<std::string> &dataFile = std::nullopt,
                 bool definitionAlone = false);
  ~DocumentReader();
  DocumentReader(const DocumentReader &) = delete;
  DocumentReader &operator=(const DocumentReader &) = delete;

  const DocumentInfo &info() const;
  // The length of a record by the definition file; 0 when it does not tell.
  int64_t recordLength() const;

  // Deleted records read too (Include) or alone (Only): info() gains a
  // last field, kDeletedColumn, a Boolean that tells each record delivered
  // whether it was deleted.  Called before anything looks at the fields.
  // Without the record length (0) the deleted records are passed over as
  // by default, and the field says false for every record.
  void RecoverDeleted(DeletedRecords mode);
  DeletedRecords deletedRecords() const;

  // Hands every record to `sink` (Begin, Record per record, End) and tells
  // how the read ended.  A read that stops early is no error here: the
  // outcome tells it.  Throws Error when the filter breaks its contract,
  // and whatever the sink throws.  One read per reader.
  ReadOutcome Read(RecordSink &sink, const ReadOptions &options = {});

 private:
  struct State;
  struct RecordRun;
  std::unique_ptr<State> state_;
};

}  // namespace de4reader

#endif
