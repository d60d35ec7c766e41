/*
 * Plays the host for one document: it calls the filter's entry points in order against a TestHost
 * and collects broken expectations in a DriveReport. DriveOnce points the file-wide observer at
 * its local state, and the registered routines count fields and values there and fold what they
 * receive into a trace. The phase must be set before the entry point it names is called, because
 * the routines check it and problem texts start with it. DriveDocument adds a second, plainer run
 * when both runs should give the same trace.
 */
#include "support/document_driver.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "filter/platform/fixed_memory.h"

namespace de4test {

namespace {

constexpr char kDocumentName[] = "F.DBS";
// Register hands both words to VwSetUser and CheckWords expects them back. They differ from each
// other, so a swap shows as well.
constexpr uint32_t kWord1 = 0x0DE40001u;
constexpr uint32_t kWord2 = 0xF00DCAFEu;
// Enough to tell what went wrong; a broken loop would otherwise repeat its
// complaint for every record.
constexpr std::size_t kMaxProblems = 16;

enum class Phase { Setup, Open, Section, Read, ReadRecord, Teardown };

const char *PhaseName(Phase phase) {
  switch (phase) {
    case Phase::Setup: return "setup";
    case Phase::Open: return "VwStreamOpen";
    case Phase::Section: return "VwStreamSection";
    case Phase::Read: return "VwStreamRead";
    case Phase::ReadRecord: return "VwStreamReadRecord";
    case Phase::Teardown: return "teardown";
  }
  return "?";
}

// What the output routines have seen of the current document.
struct Observer {
  // Borrowed from DriveOnce. Problem and the routines write through it without a null test, so it
  // must be set before the filter is called.
  DriveReport *report = nullptr;
  Phase phase = Phase::Setup;
  bool faulted = false;  // the host misbehaves: counts need not add up

  // Section.
  int sectionCalls = 0;  // routines 18 to 99 in the current section
  bool sectionEnded = false;
  bool fieldsComplete = false;  // routine 17 came
  // One entry per definition from routine 15, in order. A value's place in its record is the index
  // that tells how its pointer may be read.
  std::vector<uint32_t> valueTypes;

  // Records.
  int valuesSinceBreak = 0;
  // Set back to 0 before VwStreamRead and before each VwStreamReadRecord; with routine 5
  // registered, the latter has to bring exactly one call.
  int breaksInCall = 0;
  int recordsInRead = 0;
  // Starts below the lowest valid position, so a first record at 0 passes the strictly rising
  // check.
  int64_t lastPosition = -1;
  int32_t lastBreakCode = 0;
  int32_t lastBreakValue = 0;
  // Stays -1 until a record is delivered. ReadDocument copies this and lastDelivered into its
  // position list before it reads again, because the later reads overwrite lastDelivered.
  int32_t firstDelivered = -1;
  int32_t lastDelivered = -1;

  // Everything the routines received, in order, folded into one word.
  uint64_t trace = 14695981039346656037u;
  // Xors in one byte and multiplies, so both content and order change the word. No length goes in,
  // and the routines mix in a number of their own first to keep their calls apart.
  void Mix(const void *bytes, std::size_t size) {
    const auto *p = static_cast<const uint8_t *>(bytes);
    for (std::size_t i = 0; i < size; ++i) trace = (trace ^ p[i]) * 1099511628211u;
  }
  // Widens the argument first, so 16-bit and 32-bit results go in as eight bytes too.
  void Mix(int64_t word) { Mix(&word, sizeof word); }

  // Announced field counts hold only when the whole list was announced and
  // no call of the host failed.
  bool Exact() const { return !faulted && fieldsComplete; }

  // Texts past kMaxProblems are dropped. The prefix is the phase at the time of the call, as in
  // "VwStreamRead: result not 0". DriveDocument appends its own lines directly, outside this
  // limit.
  void Problem(const std::string &what) {
    if (report->problems.size() < kMaxProblems)
      report->problems.push_back(std::string(PhaseName(phase)) + ": " + what);
  }
  void CheckWords(uint32_t w1, uint32_t w2, const char *routine) {
    if (w1 != kWord1 || w2 != kWord2)
      Problem(std::string("routine ") + routine + " got foreign user words");
  }
  void ExpectPhase(Phase wanted, const char *routine) {
    if (phase != wanted) Problem(std::string("routine ") + routine + " called");
  }
  void ExpectRecordPhase(const char *routine) {
    if (phase != Phase::Read && phase != Phase::ReadRecord)
      Problem(std::string("routine ") + routine + " called");
  }
};

// The routines are handed only the two user words, not a pointer to their state, so they find it
// here. It is set for the length of one DriveOnce, which allows one drive at a time; while it is
// null, routine 5 answers 1 and the others 0.
Observer *observer = nullptr;

// Fixed blocks allocated before the current document, for the call trace.
long blocksAtStart = 0;
std::string Allocations() {
  return " allocations " + std::to_string(de4filter::FixedBlocksAllocated() - blocksAtStart);
}

// Declared early because DriveDocument calls it before its body, which stands in the second
// unnamed namespace below.
DriveReport DriveOnce(const PackedDocument &document);

// Judges one routine 5 call and returns what the filter has to act on: 0 to go on, 1 to stop. The
// end code, an unknown code and the record that reaches kRecordLimit get 1. Break wraps it so that
// its several returns share one trace line.
int32_t BreakAnswer(int32_t code, int32_t value, uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 1;
  o->CheckWords(w1, w2, "5");
  o->ExpectRecordPhase("5");
  ++o->breaksInCall;
  o->lastBreakCode = code;
  o->lastBreakValue = value;
  o->Mix(5);
  o->Mix(code);
  o->Mix(value);
  // Taken and cleared before the code is looked at, so the next record counts from zero whichever
  // branch returns.
  int values = o->valuesSinceBreak;
  o->valuesSinceBreak = 0;
  auto announced = static_cast<int>(o->valueTypes.size());
  if (code == DE4_BREAK_END) {
    if (value != 0) o->Problem("break code 2 with value " + std::to_string(value));
    // The end may come in the middle of a record, so only a surplus is a problem here. With 3
    // fields, 2 values before break code 2 pass and 4 do not, while a delivered record needs
    // exactly 3.
    if (o->Exact() && values > announced)
      o->Problem(std::to_string(values) + " values before break code 2, " +
                 std::to_string(announced) + " fields");
    return 1;
  }
  if (code != DE4_BREAK_RECORD) {
    o->Problem("break code " + std::to_string(code));
    return 1;
  }
  ++o->report->recordsDelivered;
  if (o->Exact() && values != announced)
    o->Problem("record at " + std::to_string(value) + " delivered with " + std::to_string(values) +
               " values, " + std::to_string(announced) + " fields");
  if (value < 0) o->Problem("record delivered at " + std::to_string(value));
  if (o->firstDelivered < 0) o->firstDelivered = value;
  o->lastDelivered = value;
  if (o->phase == Phase::Read) {
    // Each read begins where the last delivered record ended.
    if (value <= o->lastPosition)
      o->Problem("record at " + std::to_string(value) + " after one at " +
                 std::to_string(o->lastPosition));
    o->lastPosition = value;
    // Counting before the test makes record number kRecordLimit the one answered with 1.
    // ReadDocument can then tell this stop from one the filter made by itself.
    if (++o->recordsInRead >= kRecordLimit) return 1;
  }
  return 0;
}

int32_t DE4_CALL Break(int32_t code, int32_t value, uint32_t w1, uint32_t w2) {
  int32_t answer = BreakAnswer(code, value, w1, w2);
  TraceLine("5(" + std::to_string(code) + "," + std::to_string(value) + ") -> " +
            std::to_string(answer));
  return answer;
}

// The value as the announced type reads it, for the call trace.
void TraceValue(const void *value, std::size_t index, const std::vector<uint32_t> &valueTypes) {
  if (!CallTraceOn()) return;
  if (value == nullptr) return TraceLine("9 null");
  if (index >= valueTypes.size()) return TraceLine("9 unannounced");
  switch (valueTypes[index]) {
    // The bound of 256 ends the scan when the text has no terminator.
    case DE4_VALUE_TEXT:
      return TraceLine("9 t:" + Hex(value, strnlen(static_cast<const char *>(value), 256)));
    case DE4_VALUE_INT32:
    case DE4_VALUE_BYTES4: return TraceLine("9 b:" + Hex(value, 4));
    case DE4_VALUE_BYTES8: return TraceLine("9 b:" + Hex(value, 8));
    default: return TraceLine("9 type " + std::to_string(valueTypes[index]));
  }
}

// Receives one field value, or null for none, and finds its type by its place since the last
// routine 5 call. That type decides how much is read from the pointer: at most 256 bytes for a
// text, otherwise 4 or 8.
int32_t DE4_CALL Value(const void *value, uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  // Must run before valuesSinceBreak is raised below, or the trace would read the value with the
  // next field's type.
  TraceValue(value, static_cast<std::size_t>(o->valuesSinceBreak), o->valueTypes);
  o->CheckWords(w1, w2, "9");
  o->ExpectRecordPhase("9");
  ++o->report->valuesHanded;
  auto index = static_cast<std::size_t>(o->valuesSinceBreak++);
  // Two tags keep a null apart from an empty text, which adds no bytes of its own to the trace.
  o->Mix(value == nullptr ? 90 : 91);
  if (index >= o->valueTypes.size()) {
    if (o->Exact())
      o->Problem("value " + std::to_string(index + 1) + " of a record with " +
                 std::to_string(o->valueTypes.size()) + " fields");
    return 0;  // its layout is unknown: do not look at it
  }
  if (value == nullptr) return 0;
  // Four-byte values leave the upper half zero, so the eight bytes mixed in below are defined for
  // both sizes. Copying also asks no alignment of the pointer.
  uint8_t bytes[8] = {};
  switch (o->valueTypes[index]) {
    case DE4_VALUE_TEXT: {
      // No text of a field exceeds 255 characters.
      std::size_t length = strnlen(static_cast<const char *>(value), 256);
      if (length > 255)
        o->Problem("text of field " + std::to_string(index + 1) + " longer than 255 characters");
      o->Mix(value, length);
      return 0;
    }
    case DE4_VALUE_INT32:
    case DE4_VALUE_BYTES4: std::memcpy(bytes, value, 4); break;
    case DE4_VALUE_BYTES8: std::memcpy(bytes, value, 8); break;
    default: return 0;  // reported when announced
  }
  o->Mix(bytes, sizeof bytes);
  return 0;
}

int32_t DE4_CALL SectionBegin(int32_t a, int32_t b, int32_t c, uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  TraceLine("18(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
  o->CheckWords(w1, w2, "18");
  o->ExpectPhase(Phase::Section, "18");
  // sectionCalls is raised after the comparison, so routine 18 must find it at 0 and routine 13
  // must find it at 1.
  if (o->sectionCalls++ != 0) o->Problem("routine 18 not first");
  o->Mix(18);
  o->Mix(a);
  o->Mix(b);
  o->Mix(c);
  if (a != 2 || b != 0 || c != 0) o->Problem("routine 18 arguments");
  return 0;
}

int32_t DE4_CALL FieldsBegin(uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  TraceLine("13");
  o->CheckWords(w1, w2, "13");
  o->ExpectPhase(Phase::Section, "13");
  if (o->sectionCalls++ != 1) o->Problem("routine 13 not second");
  o->Mix(13);
  o->valueTypes.clear();
  // Keeps Exact false until routine 17 closes the new list, so a half-announced list is not held
  // against value counts.
  o->fieldsComplete = false;
  return 0;
}

// Checks one definition and adds its value type to valueTypes. Bad contents are reported but the
// entry is still added, because the place of later values depends on one entry per definition. A
// null definition adds none.
int32_t DE4_CALL FieldDef(const FieldDefinition *def, uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  o->CheckWords(w1, w2, "15");
  o->ExpectPhase(Phase::Section, "15");
  ++o->sectionCalls;
  if (def == nullptr) {
    TraceLine("15 null");
    o->Problem("routine 15 without a definition");
    return 0;
  }
  FieldDefinition d;
  // Working on a copy asks no alignment of def.
  std::memcpy(&d, def, sizeof d);
  if (CallTraceOn()) TraceLine("15 " + Hex(&d, sizeof d));
  o->Mix(15);
  o->Mix(&d, sizeof d);
  // Built before the type is added, so with an empty list the texts speak of field 1.
  std::string field = "field " + std::to_string(o->valueTypes.size() + 1);
  if (d.size != 68) o->Problem(field + " definition size " + std::to_string(d.size));
  // The search stays inside the array, so a name without a terminator is noticed without reading
  // past it. After a terminator the rest must be zero too: for the name AB, index 2 to the end.
  const char *end = static_cast<const char *>(std::memchr(d.name, 0, sizeof d.name));
  if (end == nullptr) {
    o->Problem(field + " name without a terminator");
  } else {
    for (const char *p = end; p < d.name + sizeof d.name; ++p)
      if (*p != 0) {
        o->Problem(field + " name not zero-filled");
        break;
      }
  }
  if (d.valueType != DE4_VALUE_TEXT && d.valueType != DE4_VALUE_INT32 &&
      d.valueType != DE4_VALUE_BYTES4 && d.valueType != DE4_VALUE_BYTES8)
    o->Problem(field + " value type " + std::to_string(d.valueType));
  if (d.numberStyle != 0 && d.numberStyle != 4)
    o->Problem(field + " number style " + std::to_string(d.numberStyle));
  if (d.numberClass != 0 && d.numberClass != 8)
    o->Problem(field + " number class " + std::to_string(d.numberClass));
  if (d.category != 1 && d.category != 2)
    o->Problem(field + " category " + std::to_string(d.category));
  o->valueTypes.push_back(d.valueType);
  ++o->report->fieldsAnnounced;
  return 0;
}

int32_t DE4_CALL FieldsEnd(uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  TraceLine("17");
  o->CheckWords(w1, w2, "17");
  o->ExpectPhase(Phase::Section, "17");
  ++o->sectionCalls;
  // From here on value counts are compared with the announced fields, unless the host is faulted.
  o->fieldsComplete = true;
  o->Mix(17);
  return 0;
}

int32_t DE4_CALL SectionEnd(int32_t a, int32_t b, int32_t c, int32_t d, uint32_t w1, uint32_t w2) {
  Observer *o = observer;
  if (o == nullptr) return 0;
  TraceLine("99(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
            std::to_string(d) + ")");
  o->CheckWords(w1, w2, "99");
  o->ExpectPhase(Phase::Section, "99");
  ++o->sectionCalls;
  if (o->sectionEnded) o->Problem("routine 99 twice");
  // ReadDocument looks at this once VwStreamSection has returned; a section without routine 99 is
  // a problem.
  o->sectionEnded = true;
  o->Mix(99);
  o->Mix(a);
  o->Mix(b);
  o->Mix(c);
  o->Mix(d);
  if (a != 84 || b != 2154340 || c != 0 || d != 0) o->Problem("routine 99 arguments");
  return 0;
}

// The casts hide the real signatures from the compiler, so the parameters of the functions above
// must match what the filter passes for that routine number. Without break, routine 5 is set to
// null explicitly.
void Register(InstanceBlock *block, bool withBreak) {
  VwSetSoRtn(DE4_ROUTINE_BREAK, withBreak ? reinterpret_cast<De4Routine>(&Break) : nullptr, block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&Value), block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_BEGIN, reinterpret_cast<De4Routine>(&FieldsBegin), block);
  VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&FieldDef), block);
  VwSetSoRtn(DE4_ROUTINE_FIELDS_END, reinterpret_cast<De4Routine>(&FieldsEnd), block);
  VwSetSoRtn(DE4_ROUTINE_SECTION_BEGIN, reinterpret_cast<De4Routine>(&SectionBegin), block);
  VwSetSoRtn(DE4_ROUTINE_SECTION_END, reinterpret_cast<De4Routine>(&SectionEnd), block);
  VwSetUser(kWord1, kWord2, block);
}

// Sets up the one fault of a drive. File calls fail through the TestHost, but allocation faults
// are set in the fixed-block code outside it, so DriveOnce has to switch those off separately.
void ArmFault(TestHost &host, const HostBehaviour &behaviour) {
  Call kind = Call::Read;
  switch (behaviour.fault) {
    case HostFault::None: return;
    case HostFault::Allocation:
      de4filter::SetAllocationFault(behaviour.faultAt, behaviour.persistent);
      return;
    case HostFault::Read: kind = Call::Read; break;
    case HostFault::Seek: kind = Call::Seek; break;
    case HostFault::Tell: kind = Call::Tell; break;
    case HostFault::Open: kind = Call::Open; break;
    case HostFault::Close: kind = Call::Close; break;
  }
  host.FailCall(kind, behaviour.faultAt, behaviour.persistent);
}

// Called whatever VwStreamOpen returned, so the filter has to fill the info even when it refuses a
// document. The 13 bytes compared include the terminating zero of the name.
void CheckInfo(Observer &o, const FilterInfo &info) {
  if (info.typeCode != 122 || info.infoWord != 0x10100 ||
      std::memcmp(info.formatName, "DataEase 4.x", 13) != 0)
    o.Problem("FilterInfo not filled");
}

// Without routine 5 the host cannot count records: then at most `limit`
// may have been delivered.
void CheckPositionData(Observer &o, InstanceBlock *block, bool withBreak, uint32_t limit) {
  PositionData position{};
  VwGetData(&position, block);
  TraceLine("VwGetData " + std::to_string(position.recordOffset) + " " +
            std::to_string(position.recordsDelivered));
  if (!withBreak) {
    if (position.recordsDelivered > limit)
      o.Problem(std::to_string(position.recordsDelivered) + " records delivered, at most " +
                std::to_string(limit) + " without routine 5");
    return;
  }
  // The report counts deliveries over the whole drive, so the filter's count must add up as well:
  // 3 records from the read and 2 from later single reads make 5.
  if (position.recordsDelivered != static_cast<uint32_t>(o.report->recordsDelivered))
    o.Problem("position data counts " + std::to_string(position.recordsDelivered) + " records, " +
              std::to_string(o.report->recordsDelivered) + " delivered");
}

// Whether a descriptor of the definition file, found as the filter finds
// them, gives a field no bytes.  A fetch of no bytes at the very end of the
// data file is a hit when the window happens to end there and a failure
// otherwise, so such a record may be delivered once and not again.
bool HasZeroWidthField(const Bytes &definition) {
  // Reads a signed little-endian word, or gives 0 when it does not lie wholly in the file. The
  // offsets below come from the file and may be negative or past its end. Bytes FE FF give -2.
  auto word = [&](int64_t at) -> int64_t {
    if (at < 0 || at + 2 > static_cast<int64_t>(definition.size())) return 0;
    auto i = static_cast<std::size_t>(at);
    return static_cast<int16_t>(definition[i] | definition[i + 1] << 8);
  };
  int64_t headerLength1 = word(0);
  // With word(0) at 100 and the word at 102 being 20, the table size is read at 100 + 4 + 20 =
  // 124.
  int64_t tableSize = word(headerLength1 + 4 + word(headerLength1 + 2));
  // A table size of 40 gives two descriptors, whose tested bytes lie at 47 and 63. A zero or
  // negative size gives none.
  for (int64_t i = 0; i < tableSize / 16; ++i) {
    auto at = static_cast<std::size_t>(40 + 16 * i + 7);
    if (at < definition.size() && definition[at] == 0) return true;
  }
  return false;
}

// Runs the three reading steps on an opened document. Their order matters: the section supplies
// the value types that Value needs, and the sequential read supplies record positions to go back
// to.
void ReadDocument(Observer &o, BufferedStream *stream, InstanceBlock *block,
                  const PackedDocument &document) {
  o.phase = Phase::Section;
  TraceLine("VwStreamSection");
  int16_t sectionResult = VwStreamSection(stream, block);
  TraceLine("VwStreamSection -> " + std::to_string(sectionResult) + Allocations());
  if (sectionResult != 0) o.Problem("result not 0");
  if (!o.sectionEnded) o.Problem("no routine 99");

  o.phase = Phase::Read;
  o.breaksInCall = 0;
  o.valuesSinceBreak = 0;
  TraceLine("VwStreamRead");
  int16_t readResult = VwStreamRead(stream, block);
  TraceLine("VwStreamRead -> " + std::to_string(readResult) + Allocations());
  if (readResult != 0) o.Problem("result not 0");
  bool withBreak = document.behaviour.withBreak;
  if (withBreak && o.breaksInCall == 0) o.Problem("no routine 5");
  // A record answered with 0 obliges the filter to go on, so the last call should be the end code
  // unless the limit was reached.
  if (withBreak && o.lastBreakCode == DE4_BREAK_RECORD && o.recordsInRead < kRecordLimit)
    o.Problem("stopped after a record although routine 5 gave 0");
  // Without routine 5 the read ends after its first record.
  CheckPositionData(o, block, withBreak, 1);

  // A host goes back to records it saw, and to positions it made up.
  std::vector<int32_t> positions = {
      0,
      o.firstDelivered,
      o.lastDelivered,
      static_cast<int32_t>(std::min<std::size_t>(document.data.size(), INT32_MAX)),
      -1,
      INT32_MAX};
  bool zeroWidth = HasZeroWidthField(document.definition);
  // Positions can repeat and are then simply read again. With a single record at 0 the first three
  // are 0; with no record delivered, -1 occurs three times.
  for (int32_t position : positions) {
    o.phase = Phase::ReadRecord;
    o.breaksInCall = 0;
    o.valuesSinceBreak = 0;
    TraceLine("VwStreamReadRecord " + std::to_string(position));
    int16_t result = VwStreamReadRecord(stream, position, block);
    TraceLine("VwStreamReadRecord -> " + std::to_string(result) + Allocations());
    // With no routine 5 there is no break to examine, so a non-zero result is the one thing
    // checked.
    if (!withBreak) {
      if (result == 0) o.Problem("result 0 without routine 5");
      continue;
    }
    // The checks below use the last break code and value, which would be left over from an earlier
    // position if no call had come.
    if (o.breaksInCall != 1) {
      o.Problem(std::to_string(o.breaksInCall) + " routine 5 calls at " + std::to_string(position));
      continue;
    }
    if (o.lastBreakCode == DE4_BREAK_RECORD && o.lastBreakValue != position)
      o.Problem("record read at " + std::to_string(position) + " reported at " +
                std::to_string(o.lastBreakValue));
    // A record that was delivered once is there to be read again, as long
    // as the host hands over whole windows without fail.
    bool seen = position >= 0 && (position == positions[1] || position == positions[2]);
    // seen works from the copied positions, as the observer's lastDelivered moves with each new
    // delivery. Its test for position >= 0 leaves out the -1 that stands for no record.
    if (seen && !o.faulted && document.behaviour.dataReadLimit == 0 && !zeroWidth &&
        o.lastBreakCode != DE4_BREAK_RECORD)
      o.Problem("record at " + std::to_string(position) + " delivered before, not again");
    // Outside VwStreamRead, BreakAnswer gives 1 for the end code and 0 for a record, and the entry
    // point has to pass that answer on.
    int16_t expected = o.lastBreakCode == DE4_BREAK_END ? 1 : 0;
    if (result != expected) o.Problem("result not routine 5's");
  }
  // At most one record from the read and one per position: 1 + 6 = 7.
  CheckPositionData(o, block, withBreak, 1 + static_cast<uint32_t>(positions.size()));
}

}  // namespace

DriveReport DriveDocument(const uint8_t *input, std::size_t size) {
  return DriveDocument(UnpackDocument(input, size));
}

DriveReport DriveDocument(const PackedDocument &document) {
  DriveReport report = DriveOnce(document);
  // How the host serves the definition file, in short reads or from a file
  // object that stands elsewhere, must not change what the filter reports.
  const HostBehaviour &b = document.behaviour;
  // A fault or a data read limit may change what is reported, so such runs are not compared. With
  // no definition limit and start position 0, a second run would only repeat the first.
  if (b.fault == HostFault::None && b.dataReadLimit == 0 &&
      (b.definitionReadLimit != 0 || b.startPosition != 0)) {
    PackedDocument plain = document;
    plain.behaviour.definitionReadLimit = 0;
    plain.behaviour.startPosition = 0;
    DriveReport reference = DriveOnce(plain);
    // The open result is part of the trace, so a differing result counts even when no routine was
    // called.
    if (reference.trace != report.trace)
      report.problems.push_back(
          "the routines saw other calls than with whole reads from position 0");
    // Problems of the plain run are added under a prefix; the counts and the trace in the report
    // stay those of the first run.
    for (const std::string &problem : reference.problems)
      report.problems.push_back("whole reads: " + problem);
  }
  return report;
}

namespace {

// Runs one session from allocation to teardown, then looks for leaks. The TestHost lives in the
// inner scope and is gone before the live blocks are compared. There is a single return, after
// observer has been cleared.
DriveReport DriveOnce(const PackedDocument &document) {
  DriveReport report;
  Observer o;
  o.report = &report;
  const HostBehaviour &behaviour = document.behaviour;
  o.faulted = behaviour.fault != HostFault::None;
  observer = &o;
  // Starting values, so that blocks and requests from before this drive are not charged to it.
  long blocksBefore = de4filter::LiveFixedBlocks();
  long requestsBefore = de4filter::FixedBlockRequests();
  {
    TestHost host;
    host.AddFile(kDocumentName, document.definition);
    host.AddFile(behaviour.upperCaseDataName ? "F.DBM" : "F.dbm", document.data);
    host.SetReadLimit(kDocumentName, behaviour.definitionReadLimit);
    host.SetReadLimit(behaviour.upperCaseDataName ? "F.DBM" : "F.dbm", behaviour.dataReadLimit);
    HostFile *definitionFile = host.OpenAsHost(kDocumentName, behaviour.startPosition);
    // Armed after the host has opened the definition file, so the host's own open cannot be the
    // call that fails.
    ArmFault(host, behaviour);

    blocksAtStart = de4filter::FixedBlocksAllocated();
    InstanceBlock *block = VwAllocProc();
    TraceLine(std::string("VwAllocProc -> ") + (block != nullptr ? "block" : "null"));
    // A null block is accepted, as an allocation fault can cause it. The session is skipped, but
    // the counts and leak checks below still run.
    if (block != nullptr) {
      BufferedStream *stream = nullptr;
      VwLocalUp(definitionFile, &stream, block);
      TraceLine(std::string("VwLocalUp -> ") + (stream != nullptr ? "stream" : "null"));
      Register(block, behaviour.withBreak);

      o.phase = Phase::Open;
      FilterInfo info{};
      TraceLine("VwStreamOpen");
      report.openResult = VwStreamOpen(stream, 0, kDocumentName, &info, block);
      TraceLine("VwStreamOpen -> " + std::to_string(report.openResult) + " " +
                Hex(&info, sizeof info) + Allocations());
      o.Mix(report.openResult);
      CheckInfo(o, info);
      if (report.openResult != DE4_OPEN_OK && report.openResult != DE4_OPEN_NOT_READABLE &&
          report.openResult != DE4_OPEN_BAD_DEFINITION &&
          report.openResult != DE4_OPEN_NO_DATA_FILE)
        o.Problem("result " + std::to_string(report.openResult));
      // VwStreamOpen is called even when VwLocalUp gave no stream, and has to answer
      // DE4_OPEN_NOT_READABLE then.
      if (stream == nullptr && report.openResult != DE4_OPEN_NOT_READABLE)
        o.Problem("no stream, result " + std::to_string(report.openResult));
      if (report.openResult == DE4_OPEN_OK) ReadDocument(o, stream, block, document);

      o.phase = Phase::Teardown;
      HostFile *returned = nullptr;
      VwStreamClose();
      // Reached after a refused open too, and ahead of VwFreeProc, since this call still works
      // with the stream. The file object coming back must be the one passed to VwLocalUp; without
      // a stream that is not checked.
      VwLocalDown(stream, &returned);
      TraceLine(std::string("VwLocalDown ") +
                (returned == definitionFile ? "definition file" : "other"));
      if (stream != nullptr && returned != definitionFile)
        o.Problem("VwLocalDown gave another file object back");
      VwFreeProc(block);
      TraceLine("VwFreeProc" + Allocations());
    }
    // This setting lives outside the host, and ArmFault leaves it alone when a document has no
    // fault, so a persistent one would carry over into the next drive.
    de4filter::SetAllocationFault(0, false);
    host.ClearFaults();
    auto count = [&](HostFault kind, long calls) {
      report.calls[static_cast<std::size_t>(kind)] = static_cast<int>(calls);
    };
    count(HostFault::Read, static_cast<long>(host.LogOf(Call::Read).size()));
    count(HostFault::Seek, static_cast<long>(host.LogOf(Call::Seek).size()));
    count(HostFault::Tell, static_cast<long>(host.LogOf(Call::Tell).size()));
    count(HostFault::Open, static_cast<long>(host.LogOf(Call::Open).size()));
    count(HostFault::Close, static_cast<long>(host.LogOf(Call::Close).size()));
    // The host's logs belong to this drive alone, but the request counter runs on, so its starting
    // value is taken off.
    count(HostFault::Allocation, de4filter::FixedBlockRequests() - requestsBefore);
    // Set again for the case of a null block, where the phase is still Setup.
    o.phase = Phase::Teardown;
    if (host.OpenByFilter() != 0)
      o.Problem(std::to_string(host.OpenByFilter()) + " files left open");
    if (host.ForeignCloses() != 0)
      o.Problem(std::to_string(host.ForeignCloses()) + " closes of files the filter did not open");
  }
  if (de4filter::LiveFixedBlocks() != blocksBefore)
    o.Problem(std::to_string(de4filter::LiveFixedBlocks() - blocksBefore) +
              " fixed blocks left alive");
  // The observer object dies with this function, so the pointer must not outlive it.
  observer = nullptr;
  report.trace = o.trace;
  return report;
}

}  // namespace

}  // namespace de4test
