#!/usr/bin/env bash
# The 32-bit builds: the Windows module, cross-built with mingw-w64, with a
# check of what it exports and imports and a host program that loads it
# under wine; then the filter library built for 32-bit Linux, where the
# multilib compiler is installed.  Without mingw-w64 or wine the Windows
# part is skipped, plainly, and does not fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

# The module's exports, exactly: the entry points under their plain names.
expected_exports="VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns
VwGetSectionData VwLocalDown VwLocalUp VwSetData VwSetSectionData VwSetSoRtn
VwSetUser VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord
VwStreamSection VwStreamSeek VwStreamTell"
expected_exports=$(tr -s ' \n' '\n' <<<"$expected_exports" | sort)

fail() { echo "windows host test: FAILED: $*" >&2; exit 1; }

windows_tests() {
  local start=$SECONDS
  echo "== windows"
  cmake --preset windows >/dev/null
  cmake --build --preset windows -j "$jobs"

  local dll=build/windows/de4filter.dll
  local table
  table=$(i686-w64-mingw32-objdump -p "$dll")
  local exports imports
  exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
                 on && /^[[:space:]]*$/ {on = 0}
                 on && /^[[:space:]]*\[ *[0-9]+\]/ {print $NF}' <<<"$table" | sort)
  imports=$(awk '/DLL Name:/ {print $NF}' <<<"$table" | sort -u)
  if [ "$exports" != "$expected_exports" ]; then
    diff <(echo "$expected_exports") <(echo "$exports") >&2 || true
    fail "de4filter.dll exports other names than the 20 entry points"
  fi
  [ "$imports" = "KERNEL32.dll" ] ||
    fail "de4filter.dll imports from: $(echo $imports)"
  echo "de4filter.dll: exports the 20 entry points, imports from KERNEL32.dll only"

  # A fresh, throwaway wine prefix; no display, no add-on installers, no
  # debug chatter, and a time limit so that nothing can hang the run.
  local prefix=$PWD/build/windows/wineprefix
  rm -rf "$prefix"
  local status=0 output
  output=$(env -u DISPLAY WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all \
             WINEDLLOVERRIDES="mscoree,mshtml=" \
             timeout -k 10 300 wine build/windows/windows_host_test.exe 2>&1) ||
    status=$?
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  output=$(tr -d '\r' <<<"$output" | grep -Ev '^wine: (created the configuration directory|configuration in) ' || true)
  echo "$output"
  [ "$status" -ne 124 ] || fail "the host test did not finish within 300 s"
  [ "$status" -eq 0 ] || fail "the host test exited with $status"
  tail -n 1 <<<"$output" | grep -Eq '^[0-9]+ passed, 0 failed$' ||
    fail "the host test gave no closing count"
  echo "windows host test: passed ($((SECONDS - start)) s)"
}

m32_build() {
  local start=$SECONDS
  echo "== m32"
  cmake --preset m32 >/dev/null
  cmake --build --preset m32 -j "$jobs"
  local library=build/m32/libde4filter.so
  objdump -f "$library" | grep -q 'file format elf32-i386' ||
    fail "$library is not a 32-bit library"
  local exports
  exports=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
  [ "$exports" = "$expected_exports" ] ||
    fail "$library exports other names than the 20 entry points"
  echo "m32 build: 32-bit layout checks compiled, 20 entry points ($((SECONDS - start)) s)"
}

if command -v i686-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null &&
   command -v i686-w64-mingw32-objdump >/dev/null; then
  windows_tests
else
  echo "windows host test: SKIPPED (no mingw-w64/wine)"
fi

# The multilib compiler is there when it can link a 32-bit program.
if echo 'int main() { return 0; }' |
   g++ -m32 -x c++ - -o /dev/null >/dev/null 2>&1; then
  m32_build
else
  echo "m32 build: SKIPPED (no g++-multilib)"
fi
