// A lean host for the scan benchmarks: both files served from memory, no
// log, no allocation, and output routines that fold every value into a
// checksum the way a real host would look at it.
#ifndef DE4_BENCH_MEMORY_HOST_H
#define DE4_BENCH_MEMORY_HOST_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "de4filter.h"

namespace de4bench {

struct MemoryHost;

struct MemoryFile {
  HostFile routines;
  MemoryHost *host = nullptr;
  const std::vector<uint8_t> *bytes = nullptr;
  uint32_t position = 0;
  bool inUse = false;
};

struct MemoryHost {
  std::string definitionName;
  std::string dataName;
  std::vector<uint8_t> definition;
  std::vector<uint8_t> data;
  MemoryFile definitionFile;
  // The filter holds at most one data file open at a time.
  MemoryFile dataFiles[2];
  int64_t dataReads = 0;  // one per window miss
  int64_t calls = 0;

  static MemoryHost *&Current() {
    static MemoryHost *current = nullptr;
    return current;
  }

  static void Init(MemoryFile &file, MemoryHost *host, const std::vector<uint8_t> *bytes) {
    file.routines = {&Close, &Read, nullptr, &Seek, &Tell, nullptr, &Open};
    file.host = host;
    file.bytes = bytes;
    file.position = 0;
    file.inUse = true;
  }

  HostFile *Definition() {
    Current() = this;
    Init(definitionFile, this, &definition);
    return &definitionFile.routines;
  }

  static MemoryFile *Of(HostFile *file) { return reinterpret_cast<MemoryFile *>(file); }

  static int32_t DE4_CALL Close(HostFile *file) {
    MemoryFile *f = Of(file);
    ++f->host->calls;
    f->inUse = false;
    return 0;
  }
  static int32_t DE4_CALL Read(HostFile *file, void *buffer, uint32_t size, uint32_t *count) {
    MemoryFile *f = Of(file);
    ++f->host->calls;
    if (f->bytes == &f->host->data) ++f->host->dataReads;
    std::size_t total = f->bytes->size();
    std::size_t available = f->position < total ? total - f->position : 0;
    auto n = static_cast<uint32_t>(available < size ? available : size);
    if (n != 0) std::memcpy(buffer, f->bytes->data() + f->position, n);
    f->position += n;
    *count = n;
    return 0;
  }
  static int32_t DE4_CALL Seek(HostFile *file, int32_t origin, uint32_t offset) {
    MemoryFile *f = Of(file);
    ++f->host->calls;
    if (origin != 0) return 1;
    f->position = offset;
    return 0;
  }
  static int32_t DE4_CALL Tell(HostFile *file, uint32_t *position) {
    MemoryFile *f = Of(file);
    ++f->host->calls;
    *position = f->position;
    return 0;
  }
  static int32_t DE4_CALL Open(HostFile **fileOut, int32_t specType, const void *spec, int32_t) {
    MemoryHost *host = Current();
    ++host->calls;
    const char *name = specType == 1   ? static_cast<const char *>(spec)
                       : specType == 9 ? static_cast<const RelativeOpenSpec *>(spec)->baseName
                                       : "";
    if (host->dataName != name) return 1;
    for (MemoryFile &file : host->dataFiles)
      if (!file.inUse) {
        Init(file, host, &host->data);
        *fileOut = &file.routines;
        return 0;
      }
    return 1;
  }
};

// Folds a text, every byte up to its 0 byte, into a checksum the way a
// host that scans or copies texts looks at them: eight bytes at a time.  A
// word is loaded whole where that cannot cross into the next page, and
// put together byte by byte otherwise, so that the fold does not depend on
// where the text lies.
inline uint64_t FoldText(uint64_t h, const void *text) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15u;
  constexpr uintptr_t kPage = 4096;
  const auto *p = static_cast<const uint8_t *>(text);
  for (;; p += 8) {
    uint64_t word = 0;
    if ((reinterpret_cast<uintptr_t>(p) & (kPage - 1)) <= kPage - 8) {
      std::memcpy(&word, p, 8);
    } else {
      for (int i = 0; i < 8 && p[i] != 0; ++i) word |= uint64_t{p[i]} << (8 * i);
      // Past the 0 byte the word holds 0 bytes: the test below finds it.
    }
    uint64_t zeros = (word - kOnes) & ~word & kHighs;
    if (zeros == 0) {
      h = (h ^ word) * kMix;
      continue;
    }
    // The bytes before the first 0 byte (the lowest flag marks it exactly;
    // the byte order of the benchmark machines is little-endian).
    int before = __builtin_ctzll(zeros) / 8;
    if (before != 0) h = (h ^ (word & (~uint64_t{0} >> (64 - 8 * before)))) * kMix;
    return h * 31 + static_cast<uint64_t>(before);
  }
}

// Output routines that fold every value into one checksum: texts as
// FoldText does, numbers as their stored bytes.
struct Fold {
  // The value type of each field, from routine 15; fields past the table
  // are read as texts.
  static constexpr std::size_t kMaxFields = 256;
  uint32_t valueTypes[kMaxFields] = {};
  std::size_t fields = 0;
  std::size_t index = 0;
  uint64_t checksum = 0;
  int64_t records = 0;
  int64_t values = 0;
  int64_t nulls = 0;

  static Fold *&Current() {
    static Fold *current = nullptr;
    return current;
  }

  static int32_t DE4_CALL Break(int32_t code, int32_t, uint32_t, uint32_t) {
    Fold *f = Current();
    f->index = 0;
    if (code != DE4_BREAK_RECORD) return 1;
    ++f->records;
    return 0;
  }
  static int32_t DE4_CALL Value(const void *value, uint32_t, uint32_t) {
    Fold *f = Current();
    ++f->values;
    std::size_t index = f->index++;
    if (value == nullptr) {
      ++f->nulls;
      return 0;
    }
    uint64_t h = f->checksum;
    switch (index < kMaxFields ? f->valueTypes[index] : uint32_t{DE4_VALUE_TEXT}) {
      case DE4_VALUE_TEXT: h = FoldText(h, value); break;
      case DE4_VALUE_BYTES8: {
        uint64_t v;
        std::memcpy(&v, value, 8);
        h = h * 31 + v;
        break;
      }
      default: {
        uint32_t v;
        std::memcpy(&v, value, 4);
        h = h * 31 + v;
        break;
      }
    }
    f->checksum = h;
    return 0;
  }
  static int32_t DE4_CALL FieldDef(const FieldDefinition *def, uint32_t, uint32_t) {
    Fold *f = Current();
    if (f->fields < kMaxFields) f->valueTypes[f->fields++] = def->valueType;
    return 0;
  }

  void Register(InstanceBlock *block) {
    Current() = this;
    VwSetSoRtn(DE4_ROUTINE_BREAK, reinterpret_cast<De4Routine>(&Break), block);
    VwSetSoRtn(DE4_ROUTINE_FIELD_VALUE, reinterpret_cast<De4Routine>(&Value), block);
    VwSetSoRtn(DE4_ROUTINE_FIELD_DEF, reinterpret_cast<De4Routine>(&FieldDef), block);
    VwSetUser(1, 2, block);
  }
};

// One document open on a MemoryHost, its field list announced.
struct OpenScan {
  OpenScan(MemoryHost &host, Fold &fold) {
    block = VwAllocProc();
    VwLocalUp(host.Definition(), &stream, block);
    fold.Register(block);
    FilterInfo info{};
    opened = VwStreamOpen(stream, 0, host.definitionName.c_str(), &info, block) == 0;
    if (opened) VwStreamSection(stream, block);
  }
  ~OpenScan() {
    HostFile *file = nullptr;
    VwLocalDown(stream, &file);
    VwFreeProc(block);
  }
  OpenScan(const OpenScan &) = delete;
  OpenScan &operator=(const OpenScan &) = delete;

  // Reads the whole data file again from its first record.
  void ReadAll() {
    PositionData start{0, 0};
    VwSetData(&start, block);
    VwStreamRead(stream, block);
  }

  InstanceBlock *block = nullptr;
  BufferedStream *stream = nullptr;
  bool opened = false;
};

}  // namespace de4bench

#endif
