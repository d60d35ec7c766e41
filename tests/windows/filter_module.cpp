#include "filter_module.h"

#include <cstring>

namespace de4win {

const char *const kExportNames[kExportCount] = {
    "VwAllocProc",   "VwFreeProc",       "VwLocalUp",        "VwLocalDown",
    "VwSetSoRtn",    "VwSetUser",        "VwGetRtns",        "VwGetInfo",
    "VwGetData",     "VwSetData",        "VwStreamSeek",     "VwStreamTell",
    "VwStreamClose", "VwDoSpecial",      "VwGetSectionData", "VwSetSectionData",
    "VwStreamOpen",  "VwStreamSection",  "VwStreamRead",     "VwStreamReadRecord",
};

namespace {
HMODULE module = nullptr;
De4Routine addresses[kExportCount] = {};
}  // namespace

bool LoadFilter(const char *path, std::string *error) {
  module = LoadLibraryA(path);
  if (module == nullptr) {
    *error = "LoadLibrary(" + std::string(path) + ") failed, error " +
             std::to_string(GetLastError());
    return false;
  }
  for (std::size_t i = 0; i < kExportCount; ++i)
    // Through the generic routine type: GetProcAddress's own type matches
    // no entry point.
    addresses[i] = reinterpret_cast<De4Routine>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module, kExportNames[i])));
  return true;
}

void UnloadFilter() {
  if (module != nullptr) FreeLibrary(module);
  module = nullptr;
  for (De4Routine &address : addresses) address = nullptr;
}

HMODULE FilterModule() { return module; }

De4Routine Address(const char *name) {
  for (std::size_t i = 0; i < kExportCount; ++i)
    if (std::strcmp(kExportNames[i], name) == 0) return addresses[i];
  return nullptr;
}

}  // namespace de4win

// ---------------------------------------------------------------------------
// The entry points, forwarded to the module.  Each looks its export up as
// a routine of its own type: decltype of the forwarder is exactly the type
// de4filter.h gives the entry point.
#define DE4_MODULE_ENTRY(name) \
  reinterpret_cast<decltype(&name)>(de4win::Address(#name))

extern "C" {

InstanceBlock *DE4_CALL VwAllocProc(void) {
  return DE4_MODULE_ENTRY(VwAllocProc)();
}
void DE4_CALL VwFreeProc(InstanceBlock *block) {
  DE4_MODULE_ENTRY(VwFreeProc)(block);
}
void DE4_CALL VwLocalUp(HostFile *hostFile, BufferedStream **streamOut,
                        InstanceBlock *block) {
  DE4_MODULE_ENTRY(VwLocalUp)(hostFile, streamOut, block);
}
HostFile *DE4_CALL VwLocalDown(BufferedStream *stream, HostFile **hostFileOut) {
  return DE4_MODULE_ENTRY(VwLocalDown)(stream, hostFileOut);
}
De4Routine DE4_CALL VwSetSoRtn(int16_t id, De4Routine routine,
                               InstanceBlock *block) {
  return DE4_MODULE_ENTRY(VwSetSoRtn)(id, routine, block);
}
void DE4_CALL VwSetUser(uint32_t word1, uint32_t word2, InstanceBlock *block) {
  DE4_MODULE_ENTRY(VwSetUser)(word1, word2, block);
}
De4Routine *DE4_CALL VwGetRtns(De4Routine *table, uint16_t version) {
  return DE4_MODULE_ENTRY(VwGetRtns)(table, version);
}
int16_t DE4_CALL VwGetInfo(void *out, uint16_t item) {
  return DE4_MODULE_ENTRY(VwGetInfo)(out, item);
}
void DE4_CALL VwGetData(PositionData *data, InstanceBlock *block) {
  DE4_MODULE_ENTRY(VwGetData)(data, block);
}
void DE4_CALL VwSetData(const PositionData *data, InstanceBlock *block) {
  DE4_MODULE_ENTRY(VwSetData)(data, block);
}
int16_t DE4_CALL VwStreamSeek(void) { return DE4_MODULE_ENTRY(VwStreamSeek)(); }
int16_t DE4_CALL VwStreamTell(void) { return DE4_MODULE_ENTRY(VwStreamTell)(); }
void DE4_CALL VwDoSpecial(void) { DE4_MODULE_ENTRY(VwDoSpecial)(); }
void DE4_CALL VwStreamClose(void) { DE4_MODULE_ENTRY(VwStreamClose)(); }
void DE4_CALL VwGetSectionData(void) { DE4_MODULE_ENTRY(VwGetSectionData)(); }
void DE4_CALL VwSetSectionData(void) { DE4_MODULE_ENTRY(VwSetSectionData)(); }
int16_t DE4_CALL VwStreamOpen(BufferedStream *stream, uint32_t reserved,
                              const char *name, FilterInfo *info,
                              InstanceBlock *block) {
  return DE4_MODULE_ENTRY(VwStreamOpen)(stream, reserved, name, info, block);
}
int16_t DE4_CALL VwStreamSection(BufferedStream *stream, InstanceBlock *block) {
  return DE4_MODULE_ENTRY(VwStreamSection)(stream, block);
}
int16_t DE4_CALL VwStreamRead(BufferedStream *stream, InstanceBlock *block) {
  return DE4_MODULE_ENTRY(VwStreamRead)(stream, block);
}
int16_t DE4_CALL VwStreamReadRecord(BufferedStream *stream, int32_t position,
                                    InstanceBlock *block) {
  return DE4_MODULE_ENTRY(VwStreamReadRecord)(stream, position, block);
}

}  // extern "C"
