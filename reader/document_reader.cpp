#include "document_reader.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "reader/record_status.h"
#include "reader_error.h"
#include "unique_names.h"

namespace de4reader {

namespace {

// The eight bytes of a stored number, kept per field: the value views
// point at them.
struct StoredBytes {
  uint8_t bytes[8] = {};
};

}  // namespace

struct DocumentReader::State {
  const FilterEntries &vw;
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

  std::string protocolError;  // the first thing the filter did that we cannot use
  std::exception_ptr failure;  // thrown inside an output routine

  State(const FilterEntries &entries, FileProvider &files, TextDecoder &d)
      : vw(entries), host(files), decoder(d) {}

  ~State() {
    HostFiles::Scope scope(host);
    if (stream != nullptr) {
      vw.streamClose();
      HostFile *back = nullptr;
      vw.localDown(stream, &back);
    }
    if (block != nullptr) vw.freeProc(block);
    if (definition != nullptr) host.CloseFile(definition);
  }

  void Fail(const std::string &what) {
    if (protocolError.empty()) protocolError = what;
  }
  void ThrowIfFailed() {
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
    if (!protocolError.empty())
      throw Error(Cause::Failure, info.path + ": " + protocolError, info.path);
  }

  // The byte at `offset` of the data file: 0 to 255, -1 past its end or
  // when it cannot be read.
  int ByteAt(int64_t offset) {
    if (dataFile == nullptr || offset < 0) return -1;
    unsigned char byte = 0;
    std::size_t count = 0;
    if (!dataFile->Seek(static_cast<uint64_t>(offset)) ||
        !dataFile->Read(&byte, 1, count) || count != 1)
      return -1;
    return byte;
  }

  // Whether what follows the end marker at `marker` looks like records:
  // with the record length known, a whole slot after the marker's own that
  // LooksLikeRecord; without it, any byte after the marker's that is not
  // slack.
  bool DataFollowsMarker(int64_t marker, int64_t length, int64_t size) {
    if (dataFile == nullptr || size <= marker + 1) return false;
    const int64_t slot = length > 0 ? length : 1;
    int64_t from = length > 0 ? marker + length : marker + 1;
    // Whole slots at a time, some 64 KiB.
    const int64_t chunk = std::max<int64_t>(1, 65536 / slot) * slot;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(chunk));
    while (from + slot <= size) {
      std::size_t count = 0;
      if (!dataFile->Seek(static_cast<uint64_t>(from)) ||
          !dataFile->Read(bytes.data(), bytes.size(), count) || count == 0)
        return false;
      std::span<const unsigned char> got(bytes.data(), count);
      if (length == 0) {
        if (LooksLikeData(got)) return true;
      } else {
        for (std::size_t at = 0; at + static_cast<std::size_t>(length) <= count;
             at += static_cast<std::size_t>(length))
          if (LooksLikeRecord(got.subspan(at, static_cast<std::size_t>(length)))) return true;
      }
      // On to the first slot not looked at: a short read must not shift
      // the slots against the records.
      const int64_t looked = length > 0 ? static_cast<int64_t>(count) / slot * slot
                                        : static_cast<int64_t>(count);
      if (looked == 0) return false;
      from += looked;
    }
    return false;
  }

  void Reserve(std::size_t more) {
    if (textCapacity - textUsed >= more) return;
    std::size_t capacity = std::max<std::size_t>(2 * textCapacity, textUsed + more + 4096);
    auto grown = std::make_unique<char[]>(capacity);
    if (textUsed > 0) std::memcpy(grown.get(), text.get(), textUsed);
    for (std::size_t i = 0; i < valueCount; ++i) {
      ValueView &view = views[i];
      if (view.kind != ValueKind::Text) continue;
      const auto begin = static_cast<std::size_t>(view.text.data() - text.get());
      view.text = std::string_view(grown.get() + begin, view.text.size());
    }
    text = std::move(grown);
    textCapacity = capacity;
  }

  void AppendText(std::string_view stored) {
    if (decoder.byTable() || decoder.raw()) {
      Reserve(TextDecoder::kMaxBytesPerByte * stored.size() + 4);
      char *end = decoder.WriteByTable(stored, text.get() + textUsed);
      textUsed = static_cast<std::size_t>(end - text.get());
      return;
    }
    converted.clear();
    decoder.AppendUtf8(stored, converted);
    Reserve(converted.size() + 4);
    std::memcpy(text.get() + textUsed, converted.data(), converted.size());
    textUsed += converted.size();
  }

  static State *From(uint32_t word1, uint32_t word2) {
    uint64_t bits = (static_cast<uint64_t>(word2) << 32) | word1;
    return reinterpret_cast<State *>(static_cast<uintptr_t>(bits));
  }

  // The text of value `i` by the general way: longer ones, those with
  // characters to convert, those of iconv's encodings.
  [[gnu::noinline]] int32_t OtherText(std::size_t i, const char *stored) {
    ValueView &view = views[i];
    // Marked a text only once it is one: a move of the buffer while it is
    // written rebases the texts before it.
    view.kind = ValueKind::Null;
    const std::size_t begin = textUsed;
    const std::size_t unconvertible = decoder.unconvertibleBytes();
    try {
      char *end = nullptr;
      if (shortTexts) {
        Reserve(TextDecoder::kShortMixedRoom);
        end = decoder.WriteShortMixed(stored, text.get() + textUsed);
      }
      if (end != nullptr)
        textUsed = static_cast<std::size_t>(end - text.get());
      else
        AppendText(std::string_view(stored, std::strlen(stored)));
      if (decoder.unconvertibleBytes() != unconvertible && firstUnconvertibleField.empty()) {
        firstUnconvertibleField = info.fields[i].name;
        firstUnconvertibleRecord = recordIndex;
      }
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
    view.kind = ValueKind::Text;
    view.text = std::string_view(text.get() + begin, textUsed - begin);
    return 0;
  }

  [[gnu::noinline]] int32_t TooManyValues() {
    Fail("the filter sent more values in a record than it announced fields");
    return 0;
  }

  // Output routines.  Nothing may be thrown through the filter: a failure
  // is kept and thrown once the filter has returned.
  // Defined with the read: a delivered record is handed on from here.
  static int32_t DE4_CALL OnBreak(int32_t code, int32_t, uint32_t w1, uint32_t w2);

  // Per value: one look-up of the field's type and one store or copy.
  // Anything else is a call at the end, so that the common values need
  // none.
  static int32_t DE4_CALL OnValue(const void *value, uint32_t w1, uint32_t w2) {
    State *s = From(w1, w2);
    const std::size_t i = s->valueCount;
    if (i >= s->fieldCount) [[unlikely]]
      return s->TooManyValues();
    ValueView &view = s->viewAt[i];
    s->valueCount = i + 1;
    if (value == nullptr) {
      view.kind = ValueKind::Null;
      return 0;
    }
    switch (s->typeAt[i]) {
      case ValueType::Text: {
        const auto *stored = static_cast<const char *>(value);
        // Most texts are short and plain: no call, nothing to count.
        if (s->shortTexts && s->textCapacity - s->textUsed >= 16) {
          char *at = s->text.get() + s->textUsed;
          if (char *end = s->decoder.WriteShortText(stored, at)) {
            const auto size = static_cast<std::size_t>(end - at);
            view.kind = ValueKind::Text;
            view.text = std::string_view(at, size);
            s->textUsed += size;
            return 0;
          }
        }
        return s->OtherText(i, stored);
      }
      case ValueType::Integer: {
        int32_t integer = 0;
        std::memcpy(&integer, value, sizeof integer);
        view.kind = ValueKind::Integer;
        view.integer = integer;
        return 0;
      }
      case ValueType::Bytes4:
        view.kind = ValueKind::Bytes;
        std::memcpy(s->numberAt[i].bytes, value, 4);
        return 0;
      case ValueType::Bytes8:
        view.kind = ValueKind::Bytes;
        std::memcpy(s->numberAt[i].bytes, value, 8);
        return 0;
      default:  // typed forms are made after the read, never announced
        view.kind = ValueKind::Null;
        return 0;
    }
  }

  static int32_t DE4_CALL OnFieldsBegin(uint32_t w1, uint32_t w2) {
    From(w1, w2)->info.fields.clear();
    return 0;
  }

  static int32_t DE4_CALL OnFieldDefinition(const FieldDefinition *definition,
                                            uint32_t w1, uint32_t w2) {
    State *s = From(w1, w2);
    try {
      Field field;
      field.name = s->decoder.ToUtf8(std::string_view(
          definition->name, strnlen(definition->name, sizeof definition->name)));
      field.displayWidth = definition->displayWidth;
      field.precision = definition->precision;
      switch (definition->valueType) {
        case DE4_VALUE_TEXT: field.type = ValueType::Text; break;
        case DE4_VALUE_INT32: field.type = ValueType::Integer; break;
        case DE4_VALUE_BYTES4: field.type = ValueType::Bytes4; break;
        case DE4_VALUE_BYTES8: field.type = ValueType::Bytes8; break;
        default:
          s->Fail("the filter announced the field '" + field.name +
                  "' with value type " + std::to_string(definition->valueType));
      }
      s->info.fields.push_back(std::move(field));
    } catch (...) {
      if (!s->failure) s->failure = std::current_exception();
    }
    return 0;
  }

  static int32_t DE4_CALL OnFieldsEnd(uint32_t w1, uint32_t w2) {
    From(w1, w2)->info.fieldListComplete = true;
    return 0;
  }

  static int32_t DE4_CALL OnSectionBegin(int32_t, int32_t, int32_t, uint32_t,
                                         uint32_t) {
    return 0;
  }

  static int32_t DE4_CALL OnSectionEnd(int32_t, int32_t, int32_t, int32_t,
                                       uint32_t, uint32_t) {
    return 0;
  }
};

namespace {

// True for a name whose extension is dbm in any case.
bool IsDataFileName(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return FoldedName(std::string_view(path).substr(dot + 1)) == "dbm";
}

// `path` with its extension replaced by `extension`.
std::string WithExtension(const std::string &path, const std::string &extension) {
  return path.substr(0, path.find_last_of('.') + 1) + extension;
}

template <typename Routine>
De4Routine AsRoutine(Routine routine) {
  return reinterpret_cast<De4Routine>(routine);
}

}  // namespace

DocumentReader::DocumentReader(const FilterEntries &vw, FileProvider &files,
                               const std::string &path, TextDecoder &decoder,
                               const std::optional<std::string> &dataFile)
    : state_(std::make_unique<State>(vw, files, decoder)) {
  State &s = *state_;
  s.info.path = path;
  s.info.encoding = decoder.encoding();
  HostFiles::Scope scope(s.host);
  if (dataFile) {
    s.host.NameDataFile(*dataFile);
  } else if (IsDataFileName(path)) {
    // Its data file would be itself: the filter always asks for NAME.dbm.
    std::vector<std::string> definitions = files.NamesLike(WithExtension(path, "DBS"));
    throw Error(Cause::NotDataEase,
                path + ": looks like a data file (its name ends in .dbm), not a definition "
                       "file: " +
                    (definitions.empty() ? "no NAME.DBS lies beside it"
                                         : "give its definition file " + definitions.front()),
                path);
  }

  std::string why;
  s.definition = s.host.OpenFile(path, why);
  if (s.definition == nullptr)
    throw Error(Cause::Failure, "cannot open " + path + ": " + why, path);
  s.block = vw.allocProc();
  if (s.block == nullptr)
    throw Error(Cause::Failure, "the filter could not allocate its instance", path);
  vw.localUp(s.definition, &s.stream, s.block);
  if (s.stream == nullptr)
    throw Error(Cause::Failure, "the filter could not wrap " + path, path);

  // VwLocalUp has reset the routine positions: register after it.
  vw.setSoRtn(DE4_ROUTINE_BREAK, AsRoutine(&State::OnBreak), s.block);
  vw.setSoRtn(DE4_ROUTINE_FIELD_VALUE, AsRoutine(&State::OnValue), s.block);
  vw.setSoRtn(DE4_ROUTINE_FIELDS_BEGIN, AsRoutine(&State::OnFieldsBegin), s.block);
  vw.setSoRtn(DE4_ROUTINE_FIELD_DEF, AsRoutine(&State::OnFieldDefinition), s.block);
  vw.setSoRtn(DE4_ROUTINE_FIELDS_END, AsRoutine(&State::OnFieldsEnd), s.block);
  vw.setSoRtn(DE4_ROUTINE_SECTION_BEGIN, AsRoutine(&State::OnSectionBegin), s.block);
  vw.setSoRtn(DE4_ROUTINE_SECTION_END, AsRoutine(&State::OnSectionEnd), s.block);
  // The two user words come back with every routine call; together they
  // carry this reader's state.
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&s));
  vw.setUser(static_cast<uint32_t>(bits), static_cast<uint32_t>(bits >> 32),
             s.block);

  FilterInfo filterInfo{};
  int16_t opened = vw.streamOpen(s.stream, 0, path.c_str(), &filterInfo, s.block);
  switch (opened) {
    case DE4_OPEN_OK:
      break;
    case DE4_OPEN_NOT_READABLE:
      throw Error(Cause::NotDataEase,
                  path + ": not a DataEase 4.x definition file, or it "
                         "cannot be read (the filter's result -3)",
                  path);
    case DE4_OPEN_BAD_DEFINITION:
      throw Error(Cause::DamagedDefinition,
                  path + ": damaged DataEase 4.x definition file, or "
                         "not one at all (the filter's result -2)",
                  path);
    case DE4_OPEN_NO_DATA_FILE: {
      std::vector<std::string> tried = s.host.TriedNames();
      // A data file that is there but could not be opened (no descriptor
      // left, no permission, a FIFO, a loop of links) is not a missing one.
      if (HostFiles::OpenRefusal refusal = s.host.Refusal(); !refusal.path.empty())
        throw Error(Cause::Failure,
                    path + ": cannot open the data file " + refusal.path + ": " + refusal.why,
                    refusal.path, std::move(tried), refusal.error);
      std::string message = path + ": data file not found (the filter's result -5)";
      if (const std::vector<std::string> &like = s.host.AmbiguousNames(); !like.empty()) {
        message += "; several files match " + tried.front() + " but for case: ";
        for (std::size_t i = 0; i < like.size(); ++i) message += (i > 0 ? ", " : "") + like[i];
        message += " (rename all but one, or name one outright: de4 --data, Python data=)";
      } else if (dataFile) {
        message += "; the data file named cannot be opened: " + *dataFile;
      } else if (!tried.empty()) {
        message += "; tried ";
        for (std::size_t i = 0; i < tried.size(); ++i)
          message += (i > 0 ? ", " : "") + tried[i];
      } else {
        message += "; the name has no extension to replace with .dbm, or it "
                   "is longer than 1023 characters";
      }
      throw Error(Cause::NoDataFile, message, path, std::move(tried));
    }
    default:
      throw Error(Cause::Failure, path + ": the filter's open gave the unknown result " +
                                      std::to_string(opened),
                  path);
  }
  s.info.formatName = std::string(
      filterInfo.formatName, strnlen(filterInfo.formatName, sizeof filterInfo.formatName));
  // The probe opened the data file by the name it then uses.
  s.info.dataFile = s.host.LastOpenedByFilter();
  s.info.dataFileAskedFor = s.host.LastAskedByFilter();
  if (!s.info.dataFile.empty()) {
    int error = 0;
    s.dataFile = files.Open(s.info.dataFile, why, error);
    if (s.dataFile != nullptr) s.info.dataFileSize = s.dataFile->Size();
  }

  s.info.fieldListComplete = false;
  vw.streamSection(s.stream, s.block);
  s.ThrowIfFailed();
  const std::size_t fieldCount = s.info.fields.size();
  s.types.resize(fieldCount);
  s.views.resize(fieldCount);
  s.numbers.resize(fieldCount);
  for (std::size_t i = 0; i < fieldCount; ++i) {
    s.types[i] = s.info.fields[i].type;
    const std::size_t size = s.types[i] == ValueType::Bytes4 ? 4 : 8;
    s.views[i].bytes = std::span<const uint8_t>(s.numbers[i].bytes, size);
  }
  s.fieldCount = fieldCount;
  s.viewAt = s.views.data();
  s.typeAt = s.types.data();
  s.numberAt = s.numbers.data();
  s.shortTexts = decoder.byTable() || decoder.raw();
}

DocumentReader::~DocumentReader() = default;

const DocumentInfo &DocumentReader::info() const { return state_->info; }

// What a read has learnt so far, and the handing on of each record that
// the filter delivers: from the read's own loop or from within the filter's
// break routine.
struct DocumentReader::RecordRun {
  State &s;
  RecordSink &sink;
  const ReadOptions &options;
  ReadOutcome &outcome;
  // The record length is worked out from what the filter reports: after a
  // record that started where the read began (its status byte says it is
  // live, so nothing was skipped before it), the reading position has moved
  // by exactly one record.  Until then the moves are kept to count the
  // deleted records passed over once the length is known.
  int64_t length = 0;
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
    s.vw.getData(&now, s.block);
    return now.recordOffset;
  }

  // The position only grows, and a delivered record moves it: anything
  // else would read the same records for ever.
  void CheckMove(int64_t reached, bool delivered) const {
    if (reached < position || (reached == position && delivered))
      throw Error(Cause::Failure,
                  s.info.path + ": the filter's reading position went from " +
                      std::to_string(position) + " to " + std::to_string(reached),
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
    if (s.valueCount != s.views.size())
      throw Error(Cause::Failure,
                  s.info.path + ": the filter delivered a record of " +
                      std::to_string(s.valueCount) + " values for " +
                      std::to_string(s.views.size()) + " fields",
                  s.info.path);
    if (length == 0 && IsLiveStatus(s.ByteAt(position))) {
      length = reached - position;
      deleted = movedBeforeLength / length - static_cast<int64_t>(recordsBeforeLength);
    } else if (length == 0) {
      ++recordsBeforeLength;
    }
    CountDeleted(position, reached, true);
    RecordView record;
    record.values = s.views;
    record.offset = length > 0 ? reached - length : position;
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

int32_t DE4_CALL DocumentReader::State::OnBreak(int32_t code, int32_t, uint32_t w1,
                                                uint32_t w2) {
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
  PositionData filterAt{};
  s.vw.getData(&filterAt, s.block);
  run.position = filterAt.recordOffset;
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
      s.vw.setData(&filterAt, s.block);
    }
    run.StartRecord();
    s.run = &run;
    s.vw.streamRead(s.stream, s.block);
    s.run = nullptr;
    s.ThrowIfFailed();
    if (outcome.cancelled) break;
    if (s.breakCode == DE4_BREAK_RECORD) continue;  // the limit, seen above
    s.vw.getData(&filterAt, s.block);
    const int64_t reached = filterAt.recordOffset;
    run.CheckMove(reached, false);
    int64_t &position = run.position;
    const int64_t length = run.length;

    // No record: the end of the data, or one that cannot be read.
    outcome.valuesOfAbandonedRecords += s.valueCount;
    const int64_t size = outcome.dataFileSize;
    const bool atFileEnd = size >= 0 && reached >= size;
    const int status = atFileEnd ? -1 : s.ByteAt(reached);
    run.CountDeleted(position, reached, false);
    position = reached;
    if (atFileEnd) break;
    if (status < 0 && s.dataFile != nullptr && size >= 0) {
      // Inside the file, yet the byte there cannot be read.
      outcome.readError = true;
      outcome.endedEarly = true;
      break;
    }
    if (IsEndStatus(status)) {
      if (!s.DataFollowsMarker(reached, length, size)) break;
      if (!options.skipDamaged || length == 0 || reached + length > INT32_MAX) {
        outcome.dataAfterEndMarker = true;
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
  outcome.deletedRecords =
      run.length > 0 ? run.deleted : (run.position == 0 ? 0 : -1);
  outcome.unconvertibleBytes = s.decoder.unconvertibleBytes();
  outcome.firstUnconvertibleField = s.firstUnconvertibleField;
  outcome.firstUnconvertibleRecord = s.firstUnconvertibleRecord;
  if (options.observer != nullptr)
    options.observer->Progress(run.position, outcome.recordsDelivered);
  sink.End(outcome);
  return outcome;
}

}  // namespace de4reader
