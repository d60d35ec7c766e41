#!/usr/bin/env bash
# The 32-bit builds: the Windows module, cross-built with mingw-w64, with a
# check of what it exports and imports, of the Windows kit, and a host
# program that links it through the kit's import library, run under wine; then the filter library built for 32-bit Linux, where the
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

# The kit: exactly its five files, the very module and header of the build,
# and an import library for the 20 entry points.
windows_kit_check() {
  local version name zip
  version=$(sed -n 's/^project(de4filter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  name=de4filter-$version-win32
  zip=build/windows/$name.zip
  [ -f "$zip" ] || fail "no Windows kit $zip"
  local listing want
  listing=$(cmake -E tar tf "$zip" | sort)
  want=$(printf '%s\n' "$name/" "$name/README.txt" "$name/LICENSE.txt" "$name/de4filter.def" \
           "$name/de4filter.dll" "$name/de4filter.h" "$name/libde4filter.dll.a" | sort)
  if [ "$listing" != "$want" ]; then
    diff <(echo "$want") <(echo "$listing") >&2 || true
    fail "$zip holds other files than the kit's six"
  fi
  local unpacked=build/windows/kit-check
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "../$name.zip")
  cmp -s "$unpacked/$name/de4filter.dll" build/windows/de4filter.dll ||
    fail "the kit's de4filter.dll is not the one built"
  cmp -s "$unpacked/$name/de4filter.h" include/de4filter.h ||
    fail "the kit's de4filter.h is not include/de4filter.h"
  cmp -s "$unpacked/$name/de4filter.def" filter/platform/de4filter.def ||
    fail "the kit's de4filter.def is not filter/platform/de4filter.def"
  local imports
  imports=$(i686-w64-mingw32-nm "$unpacked/$name/libde4filter.dll.a" |
              awk '$2 == "I" && $3 ~ /^__imp__Vw/ {sub(/^__imp__/, "", $3); print $3}' | sort -u)
  if [ "$imports" != "$expected_exports" ]; then
    diff <(echo "$expected_exports") <(echo "$imports") >&2 || true
    fail "the kit's import library does not import the 20 entry points"
  fi
  grep -q "de4filter $version" "$unpacked/$name/README.txt" ||
    fail "the kit's README.txt does not name version $version"
  kit_dir=$unpacked/$name
  echo "windows kit: $name.zip holds the module, its import library for the 20 entry points, the .def, the header and README.txt"
}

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
  windows_kit_check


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

  # The C example host, built from the unpacked kit alone, reads the sample
  # as it does on Linux (msvcrt writes text with CR LF).
  i686-w64-mingw32-gcc -std=c99 -Wall -Wextra -pedantic -Werror -I"$kit_dir" \
    examples/de4_dump.c -L"$kit_dir" -lde4filter -o "$kit_dir/de4_dump.exe"
  status=0
  output=$(env -u DISPLAY WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all \
             WINEDLLOVERRIDES="mscoree,mshtml=" \
             timeout -k 10 120 wine "$kit_dir/de4_dump.exe" samples/CUSTOMER.DBS 2>&1) ||
    status=$?
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  [ "$status" -eq 0 ] || fail "de4_dump.exe exited with $status: $output"
  output=$(tr -d '\r' <<<"$output" | grep -Ev '^wine: (created the configuration directory|configuration in) ' || true)
  diff -u examples/expected-sample.txt <(echo "$output") >&2 ||
    fail "de4_dump.exe, built from the kit, prints otherwise than examples/expected-sample.txt"
  echo "windows kit: the C example host built from it prints the expected text under wine"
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

# The multilib compiler is there when it can link a 32-bit program (into a
# scratch directory: a linker run as root must never be handed a device as
# its output).
m32_probe=$(mktemp -d)
if echo 'int main() { return 0; }' |
   g++ -m32 -x c++ - -o "$m32_probe/probe" >/dev/null 2>&1; then
  rm -rf "$m32_probe"
  m32_build
else
  rm -rf "$m32_probe"
  echo "m32 build: SKIPPED (no g++-multilib)"
fi
