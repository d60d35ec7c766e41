// The filter session of one document: the instance and stream a
// DocumentReader drives, the record in flight, and the output routines the
// filter calls back, which fill that record.  Only the reader's own files
// include it.
#ifndef DE4_READER_DOCUMENT_SESSION_H
#define DE4_READER_DOCUMENT_SESSION_H

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document_reader.h"
#include "reader_error.h"

namespace de4reader {

// The eight bytes of a stored number, kept per field: the value views
// point at them.
struct StoredBytes {
  uint8_t bytes[8] = {};
};

struct DocumentReader::State {
  const FilterEntries &filter;
  HostFiles host;
  TextDecoder &decoder;
  DocumentInfo info;

  HostFile *definition = nullptr;
  InstanceBlock *block = nullptr;
  BufferedStream *stream = nullptr;
  bool read = false;

  // The record in flight: the values as they come, texts in `text`.
  std::vector<ValueType> types;  // each field's, looked up per value
  std::vector<ValueView> views;
  std::vector<StoredBytes> numbers;
  std::size_t valueCount = 0;
  // What OnValue looks at for every value, kept where one load finds it.
  std::size_t fieldCount = 0;
  ValueView *viewAt = nullptr;
  const ValueType *typeAt = nullptr;
  StoredBytes *numberAt = nullptr;
  bool shortTexts = false;  // the decoder's WriteShortText may take a text
  // The record's texts, one after the other.  Grown, never shrunk: after
  // the first records no value allocates.  The views of a record point
  // into it; when it moves, they are moved along.
  std::unique_ptr<char[]> text;
  std::size_t textUsed = 0;
  std::size_t textCapacity = 0;
  std::string converted;  // encodings that need iconv convert here first
  int32_t breakCode = 0;
  RecordRun *run = nullptr;  // while the filter reads record after record
  uint64_t recordIndex = 0;  // of the record in flight
  std::string firstUnconvertibleField;
  uint64_t firstUnconvertibleRecord = 0;

  // The host's own look at the data file: its size and status bytes.
  std::unique_ptr<FileSource> dataFile;
  // The record length by the definition file (record_length.h); 0 when
  // it cannot be told.
  int64_t recordLength = 0;
  // Deleted records read too, or alone: the view after the filter's
  // values tells each record's status (deleted_records.h).
  DeletedRecords deleted = DeletedRecords::Skip;

  std::string protocolError;   // the first thing the filter did that we cannot use
  std::exception_ptr failure;  // thrown inside an output routine

  State(const FilterEntries &entries, FileProvider &files, TextDecoder &d)
      : filter(entries), host(files), decoder(d) {}
  ~State();

  void Fail(const std::string &what) {
    if (protocolError.empty()) protocolError = what;
  }
  void ThrowIfFailed() {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    if (!protocolError.empty())
      throw Error(Cause::Failure, info.path + ": " + protocolError, info.path);
  }


  // Registers the output routines below and this state as the filter's
  // user words (after VwLocalUp, which resets the routine positions).
  void RegisterRoutines();

  // Sets up the record buffers for the field list just announced.
  void PrepareRecords();

  void Reserve(std::size_t more);
  void AppendText(std::string_view stored);

  static State *From(uint32_t word1, uint32_t word2) {
    uint64_t bits = (static_cast<uint64_t>(word2) << 32) | word1;
    return reinterpret_cast<State *>(static_cast<uintptr_t>(bits));
  }


  // The text of value `i` by the general way: longer ones, those with
  // characters to convert, those of iconv's encodings.
  [[gnu::noinline]] int32_t OtherText(std::size_t i, const char *stored);
  [[gnu::noinline]] int32_t TooManyValues();

  // Output routines.  Nothing may be thrown through the filter: a failure
  // is kept and thrown once the filter has returned.
  // Defined with the read: a delivered record is handed on from here.
  static int32_t DE4_CALL OnBreak(int32_t code, int32_t, uint32_t w1, uint32_t w2);
  // Per value: one look-up of the field's type and one store or copy.
  // Anything else is a call at the end, so that the common values need
  // none.
  static int32_t DE4_CALL OnValue(const void *value, uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL OnFieldsBegin(uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL OnFieldDefinition(const FieldDefinition *definition, uint32_t w1,
                                            uint32_t w2);
  static int32_t DE4_CALL OnFieldsEnd(uint32_t w1, uint32_t w2);
  static int32_t DE4_CALL OnSectionBegin(int32_t, int32_t, int32_t, uint32_t, uint32_t);
  static int32_t DE4_CALL OnSectionEnd(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t);
};

}  // namespace de4reader

#endif
