#include "filter_module.h"

#include <cstring>

namespace de4test {

namespace {

Export exports[kExportCount];

// Filled by code rather than by an initializer: GCC folds an initializer
// into static data, and there the address of an imported routine becomes
// that of the program's local stub for it, not the module's routine.
void FillExports() {
  std::size_t i = 0;
#define DE4_EXPORT(name) exports[i++] = Export{#name, reinterpret_cast<De4Routine>(&name)}
  DE4_EXPORT(VwAllocProc);
  DE4_EXPORT(VwFreeProc);
  DE4_EXPORT(VwLocalUp);
  DE4_EXPORT(VwLocalDown);
  DE4_EXPORT(VwSetSoRtn);
  DE4_EXPORT(VwSetUser);
  DE4_EXPORT(VwGetRtns);
  DE4_EXPORT(VwGetInfo);
  DE4_EXPORT(VwGetData);
  DE4_EXPORT(VwSetData);
  DE4_EXPORT(VwStreamSeek);
  DE4_EXPORT(VwStreamTell);
  DE4_EXPORT(VwStreamClose);
  DE4_EXPORT(VwDoSpecial);
  DE4_EXPORT(VwGetSectionData);
  DE4_EXPORT(VwSetSectionData);
  DE4_EXPORT(VwStreamOpen);
  DE4_EXPORT(VwStreamSection);
  DE4_EXPORT(VwStreamRead);
  DE4_EXPORT(VwStreamReadRecord);
#undef DE4_EXPORT
}

}  // namespace

const Export (&Exports())[kExportCount] {
  if (exports[0].name == nullptr) FillExports();
  return exports;
}

HMODULE FilterModule() { return GetModuleHandleA("de4filter.dll"); }

De4Routine Address(const char *name) {
  for (const Export &entry : Exports())
    if (std::strcmp(entry.name, name) == 0) return entry.address;
  return nullptr;
}

}  // namespace de4test
