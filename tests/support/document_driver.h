// Drives one document through the whole host sequence and checks what a
// host may rely on, for any pair of files and any host misbehaviour.  The
// fuzz target and the regression replay share it.
//
// A packed document is one byte string:
//   0      behaviour flags (HostBehaviour::FromHeader)
//   1      which call of the faulted kind fails: this byte + 1
//   2      read limits (HostBehaviour::FromHeader)
//   3-4    length of the definition file, little-endian
//   5      the definition file, then the data file to the end
// Missing bytes count as 0; a definition length past the end takes what
// there is.
#ifndef DE4_TESTS_SUPPORT_DOCUMENT_DRIVER_H
#define DE4_TESTS_SUPPORT_DOCUMENT_DRIVER_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace de4test {

enum class HostFault : uint8_t {
  None,
  Read,
  Seek,
  Tell,
  Open,
  Close,
  Allocation,
};

struct HostBehaviour {
  // Every Read of that file hands over at most this much; 0: no limit.
  uint32_t definitionReadLimit = 0;
  uint32_t dataReadLimit = 0;
  // Where the host's file object of the definition file stands when the
  // host hands it over.
  uint32_t startPosition = 0;
  HostFault fault = HostFault::None;
  int faultAt = 1;                 // the faultAt-th call of that kind fails
  bool persistent = false;         // ... and every one after it
  bool upperCaseDataName = false;  // the data file is F.DBM, not F.dbm
  bool withBreak = true;           // routine 5 registered

  // flags: bits 0-1 start position (0, 1, 2048, 100000); bits 2-4 fault
  // (none, Read, Seek, Tell, Open, Close, Allocation, none); bit 5
  // persistent; bit 6 upper-case data name; bit 7 no routine 5.
  // limits: bits 0-1 the definition file's read limit, bits 2-3 the data
  // file's (none, 1, 7, 512 bytes).
  static HostBehaviour FromHeader(uint8_t flags, uint8_t faultByte, uint8_t limits);
  // The three header bytes; values without a code of their own count as
  // the first code.
  Bytes Header() const;
};

struct PackedDocument {
  HostBehaviour behaviour;
  Bytes definition;
  Bytes data;
};

Bytes PackDocument(const PackedDocument &document);
PackedDocument UnpackDocument(const uint8_t *input, std::size_t size);

constexpr std::size_t kHostFaultKinds = 7;

struct DriveReport {
  int16_t openResult = 0;
  int fieldsAnnounced = 0;
  int recordsDelivered = 0;  // routine 5 calls with break code 5
  int valuesHanded = 0;      // routine 9 calls
  uint64_t trace = 0;        // what the routines received, folded
  // How often the filter asked the host for each service in the run,
  // failed calls included: the file routines and the fixed-block
  // allocations, indexed by HostFault (None stays 0).
  std::array<int, kHostFaultKinds> calls{};
  int CallsOf(HostFault kind) const { return calls[static_cast<std::size_t>(kind)]; }
  // Every broken promise to the host; empty when all was well.
  std::vector<std::string> problems;
};

// The host sequence on "F.DBS": VwAllocProc, VwLocalUp, the routines,
// VwStreamOpen and on success VwStreamSection, VwStreamRead (routine 5
// stops at break code 2 and after kRecordLimit records) and
// VwStreamReadRecord at a few positions; then VwLocalDown and VwFreeProc.
// Afterwards no file may be left open and no fixed block alive.  A host
// that serves the definition file in short reads, or hands it over standing
// elsewhere, but otherwise behaves must see exactly what a plain host sees.
constexpr int kRecordLimit = 4000;
DriveReport DriveDocument(const PackedDocument &document);
DriveReport DriveDocument(const uint8_t *input, std::size_t size);

}  // namespace de4test

#endif
