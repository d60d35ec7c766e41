/*
 * Drives the filter over one definition file and gathers what it sends back into a Document.
 * ReadDocument opens and wraps the file, registers the On... routines and gives the filter a
 * Collector's address as two user words, through which the routines reach their shared state. The
 * field list has to arrive before the records, because OnValue reads each value by the type of the
 * field at its position. A routine that meets something unusable notes it in the Collector, and
 * ReadDocument throws once the filter has returned.
 */
#include "document_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "cli_error.h"
#include "posix_host.h"

namespace de4cli {

namespace {

// Everything the output routines fill.  The filter hands the two user
// words back with every call; together they carry this collector's
// address.
struct Collector {
  Document *document = nullptr;
  TextDecoder *decoder = nullptr;
  Record pending;  // values since the last routine 5
  bool fieldsEnded = false;
  std::string protocolError;  // first thing the filter did that de4 cannot use

  // Keeps the first message only, as later ones may just follow from it.
  void Fail(const std::string &what) {
    if (protocolError.empty()) protocolError = what;
  }
};

// Widened to 64 bits first, because shifting a 32-bit address by 32 would be undefined. With
// 32-bit pointers word2 is simply 0.
void SplitAddress(Collector *collector, uint32_t &word1, uint32_t &word2) {
  auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(collector));
  word1 = static_cast<uint32_t>(bits);
  word2 = static_cast<uint32_t>(bits >> 32);
}

// The inverse of SplitAddress: words 0x34567890 and 0x00007f12 give 0x00007f1234567890. The
// Collector must stay at the same address while the filter holds the words.
Collector *Join(uint32_t word1, uint32_t word2) {
  uint64_t bits = (static_cast<uint64_t>(word2) << 32) | word1;
  return reinterpret_cast<Collector *>(static_cast<uintptr_t>(bits));
}

int32_t DE4_CALL OnBreak(int32_t code, int32_t /*value*/, uint32_t w1,
                         uint32_t w2) {
  Collector *c = Join(w1, w2);
  if (code == DE4_BREAK_RECORD) {
    // A moved-from vector has no promised content, so the clear() below makes sure that OnValue
    // starts the next record at field 0.
    c->document->records.push_back(std::move(c->pending));
    c->pending.clear();
    return 0;
  }
  // No further record: what arrived of this one is not a record.
  c->document->outcome.valuesOfAbandonedRecords += c->pending.size();
  c->pending.clear();
  if (code != DE4_BREAK_END)
    c->Fail("the filter sent break code " + std::to_string(code));
  return 1;
}

// The number of pending values is the index of the field this one belongs to: with two pending, it
// is read as fields[2]. A null pointer therefore still adds a Null value, or the rest of the
// record would shift by one field.
int32_t DE4_CALL OnValue(const void *value, uint32_t w1, uint32_t w2) {
  Collector *c = Join(w1, w2);
  const std::vector<Field> &fields = c->document->fields;
  // Guards the index used below. The surplus value is dropped and the failure noted.
  if (c->pending.size() >= fields.size()) {
    c->Fail("the filter sent more values in a record than it announced fields");
    return 0;
  }
  Value v;
  if (value != nullptr) {
    switch (fields[c->pending.size()].type) {
      case ValueType::Text:
        v.kind = Value::Kind::Text;
        v.text = c->decoder->ToUtf8(static_cast<const char *>(value));
        break;
      case ValueType::Integer:
        v.kind = Value::Kind::Integer;
        // Copied bytewise because the pointer need not be aligned for an int32_t.
        std::memcpy(&v.integer, value, sizeof v.integer);
        break;
      case ValueType::Bytes4:
      case ValueType::Bytes8: {
        std::size_t n = fields[c->pending.size()].type == ValueType::Bytes4 ? 4 : 8;
        const auto *bytes = static_cast<const uint8_t *>(value);
        v.kind = Value::Kind::Bytes;
        v.bytes.assign(bytes, bytes + n);
        break;
      }
    }
  }
  c->pending.push_back(std::move(v));
  return 0;
}

int32_t DE4_CALL OnFieldsBegin(uint32_t w1, uint32_t w2) {
  // A list that begins anew replaces the earlier one instead of adding to it.
  Join(w1, w2)->document->fields.clear();
  return 0;
}

int32_t DE4_CALL OnFieldDefinition(const FieldDefinition *definition,
                                   uint32_t w1, uint32_t w2) {
  Collector *c = Join(w1, w2);
  Field field;
  // strnlen stops at the array's end, so a name that fills it without a terminating zero is not
  // read past.
  field.name = c->decoder->ToUtf8(std::string_view(
      definition->name, strnlen(definition->name, sizeof definition->name)));
  field.displayWidth = definition->displayWidth;
  field.precision = definition->precision;
  switch (definition->valueType) {
    case DE4_VALUE_TEXT: field.type = ValueType::Text; break;
    case DE4_VALUE_INT32: field.type = ValueType::Integer; break;
    case DE4_VALUE_BYTES4: field.type = ValueType::Bytes4; break;
    case DE4_VALUE_BYTES8: field.type = ValueType::Bytes8; break;
    default:
      c->Fail("the filter announced the field '" + field.name +
              "' with value type " + std::to_string(definition->valueType));
      // Only a placeholder: the failure just noted makes ReadDocument throw, so this field never
      // reaches the caller.
      field.type = ValueType::Text;
  }
  c->document->fields.push_back(std::move(field));
  return 0;
}

// Becomes fieldListComplete; without this call the list counts as broken off.
int32_t DE4_CALL OnFieldsEnd(uint32_t w1, uint32_t w2) {
  Join(w1, w2)->fieldsEnded = true;
  return 0;
}

int32_t DE4_CALL OnSectionBegin(int32_t, int32_t, int32_t, uint32_t, uint32_t) {
  return 0;
}

int32_t DE4_CALL OnSectionEnd(int32_t, int32_t, int32_t, int32_t, uint32_t,
                              uint32_t) {
  return 0;
}

// Gives routines of different signatures the one type setSoRtn takes. The compiler can no longer
// check them, so each must be registered at the position whose signature it has.
template <typename Routine>
De4Routine AsRoutine(Routine routine) {
  return reinterpret_cast<De4Routine>(routine);
}

// Tears the filter's side down in the host's order, however the reading
// ends.
class FilterSession {
 public:
  // Takes over the definition file, which the destructor closes. The entries and the host are held
  // by reference and must outlive the session.
  FilterSession(const FilterEntries &entries, PosixHost &host,
                HostFile *definition)
      : entries_(entries), host_(host), definition_(definition) {}
  // Undoes the steps in reverse: the stream, then the instance block, then the file beneath them.
  // It also runs when ReadDocument throws, even after a failed streamOpen.
  ~FilterSession() {
    if (stream != nullptr) {
      entries_.streamClose();
      HostFile *back = nullptr;
      entries_.localDown(stream, &back);
    }
    if (block != nullptr) entries_.freeProc(block);
    host_.CloseFile(definition_);
  }
  // A copy would close and free the same things a second time.
  FilterSession(const FilterSession &) = delete;
  FilterSession &operator=(const FilterSession &) = delete;

  // Both stay null until ReadDocument fills them, so the destructor undoes only the steps that
  // were reached.
  InstanceBlock *block = nullptr;
  BufferedStream *stream = nullptr;

 private:
  const FilterEntries &entries_;
  PosixHost &host_;
  HostFile *definition_;
};

// The names the filter tried, each once: by name and next to the
// definition file often come to the same file.
std::string Names(const std::vector<PosixHost::OpenAttempt> &attempts) {
  std::vector<std::string> seen;
  std::string out;
  for (const PosixHost::OpenAttempt &attempt : attempts) {
    if (std::find(seen.begin(), seen.end(), attempt.path) != seen.end()) continue;
    seen.push_back(attempt.path);
    if (!out.empty()) out += ", ";
    out += attempt.path;
  }
  return out;
}

// Whether the data file ends at `offset`: nothing left, or the byte there
// is a status byte that ends the data (16 and above).
void LookAtDataEnd(ReadOutcome &outcome) {
  // When the file is unnamed or cannot be opened, the size stays -1 and endedEarly stays false.
  if (outcome.dataFile.empty()) return;
  std::ifstream data(outcome.dataFile, std::ios::binary | std::ios::ate);
  if (!data) return;
  outcome.dataFileSize = static_cast<int64_t>(data.tellg());
  if (outcome.stoppedAt >= outcome.dataFileSize) return;
  data.seekg(outcome.stoppedAt);
  // For a file of 1000 bytes with the stop at 999, a 0x1A there (26) is a proper end, while a 0 or
  // 1 means that reading broke off early. A failed read counts as early too.
  int status = data.get();
  outcome.endedEarly = status == EOF || status < 16;
}

}  // namespace

Document ReadDocument(const FilterLibrary &filter, const std::string &path,
                      TextDecoder &decoder, bool readRecords) {
  const FilterEntries &vw = filter.entries();
  Document document;
  document.path = path;
  document.encoding = decoder.encoding();

  PosixHost host;
  HostFile *definition = host.OpenFile(path);
  if (definition == nullptr)
    throw CliError(kExitFailure,
                   "cannot open " + path + ": " + std::strerror(errno));

  // Created right after the file is opened, so that every throw from here on closes it. The host
  // is declared earlier and so is destroyed after the session.
  FilterSession session(vw, host, definition);
  session.block = vw.allocProc();
  if (session.block == nullptr)
    throw CliError(kExitFailure, "the filter could not allocate its instance");
  vw.localUp(definition, &session.stream, session.block);
  if (session.stream == nullptr)
    throw CliError(kExitFailure, "the filter could not wrap " + path);

  Collector collector;
  collector.document = &document;
  collector.decoder = &decoder;
  // VwLocalUp has reset the routine positions: register after it.
  vw.setSoRtn(DE4_ROUTINE_BREAK, AsRoutine(&OnBreak), session.block);
  vw.setSoRtn(DE4_ROUTINE_FIELD_VALUE, AsRoutine(&OnValue), session.block);
  vw.setSoRtn(DE4_ROUTINE_FIELDS_BEGIN, AsRoutine(&OnFieldsBegin), session.block);
  vw.setSoRtn(DE4_ROUTINE_FIELD_DEF, AsRoutine(&OnFieldDefinition), session.block);
  vw.setSoRtn(DE4_ROUTINE_FIELDS_END, AsRoutine(&OnFieldsEnd), session.block);
  vw.setSoRtn(DE4_ROUTINE_SECTION_BEGIN, AsRoutine(&OnSectionBegin), session.block);
  vw.setSoRtn(DE4_ROUTINE_SECTION_END, AsRoutine(&OnSectionEnd), session.block);
  uint32_t word1 = 0;
  uint32_t word2 = 0;
  SplitAddress(&collector, word1, word2);
  // Has to come before the calls that make the filter send anything, since the routines find the
  // Collector only through these words.
  vw.setUser(word1, word2, session.block);

  FilterInfo info{};
  int16_t opened = vw.streamOpen(session.stream, 0, path.c_str(), &info,
                                 session.block);
  switch (opened) {
    case DE4_OPEN_OK:
      break;
    case DE4_OPEN_NOT_READABLE:
      throw CliError(kExitNotDataEase,
                     path + ": not a DataEase 4.x definition file, or it "
                            "cannot be read (the filter's result -3)");
    case DE4_OPEN_BAD_DEFINITION:
      throw CliError(kExitDamaged,
                     path + ": damaged DataEase 4.x definition file, or "
                            "not one at all (the filter's result -2)");
    case DE4_OPEN_NO_DATA_FILE: {
      std::string message = path + ": data file not found (the filter's result -5)";
      if (!host.OpenAttempts().empty())
        message += "; tried " + Names(host.OpenAttempts());
      else
        message += "; the name has no extension to replace with .dbm, or it "
                   "is longer than 1023 characters";
      throw CliError(kExitNoDataFile, message);
    }
    default:
      throw CliError(kExitFailure, path + ": the filter's open gave the "
                                          "unknown result " +
                                          std::to_string(opened));
  }

  // Fills document.fields through the routines. It must precede streamRead, or OnValue would find
  // no fields and refuse every value.
  vw.streamSection(session.stream, session.block);
  document.fieldListComplete = collector.fieldsEnded;
  if (readRecords && collector.protocolError.empty())
    vw.streamRead(session.stream, session.block);
  // Thrown here and not inside a routine, where the exception would have to unwind through the
  // filter's own frames.
  if (!collector.protocolError.empty())
    throw CliError(kExitFailure, path + ": " + collector.protocolError);
  document.unconvertibleBytes = decoder.unconvertibleBytes();
  // Without records the outcome keeps its defaults, among them a dataFileSize of -1.
  if (!readRecords) return document;

  PositionData position{};
  // Asked after streamRead, so that the offset is the one where reading stopped.
  vw.getData(&position, session.block);
  document.outcome.recordsDelivered = position.recordsDelivered;
  document.outcome.stoppedAt = position.recordOffset;
  // The filter opens only its data file, by the name its probe found.
  document.outcome.dataFile = host.LastOpenedByFilter();
  // Needs stoppedAt and dataFile, both set just above.
  LookAtDataEnd(document.outcome);
  document.unconvertibleBytes = decoder.unconvertibleBytes();
  return document;
}

}  // namespace de4cli
