#!/usr/bin/env bash
# The 32-bit builds: the Windows module, cross-built with mingw-w64, with a
# check of what it exports and imports, of the Windows kit, and a host
# program that links it through the kit's import library, run under wine; then the filter library built for 32-bit Linux, where the
# multilib compiler is installed.  Without mingw-w64 or wine the Windows
# part is skipped, plainly, and does not fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
# A machine shared with other builds: four jobs at most.
[ "$jobs" -le 4 ] || jobs=4

# The module's exports, exactly: the entry points under their plain names.
expected_exports="VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns
VwGetSectionData VwLocalDown VwLocalUp VwSetData VwSetSectionData VwSetSoRtn
VwSetUser VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord
VwStreamSection VwStreamSeek VwStreamTell"
expected_exports=$(tr -s ' \n' '\n' <<<"$expected_exports" | sort)

fail() { echo "windows host test: FAILED: $*" >&2; exit 1; }

# openpyxl's reading of workbooks (tests/support/xlsx_cells.py: each cell's
# value and type, dates' and times' number formats, the sheets' names,
# header, panes, filter and widths; not the timestamps inside): a line
# with each one's path as given, then a line of its JSON.
cells_reader=$PWD/tests/support/xlsx_cells.py
workbook_cells() {
  local book
  for book in "$@"; do
    echo "workbook $book"
    /usr/bin/python3 "$cells_reader" "$book" || return 1
    echo
  done
}

# The kit: exactly its files, the very program, module and header of the
# build, and an import library for the 20 entry points.
windows_kit_check() {
  local version name zip
  version=$(sed -n 's/^project(de4filter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
  name=de4filter-$version-win32
  zip=build/windows/$name.zip
  [ -f "$zip" ] || fail "no Windows kit $zip"
  local listing want
  listing=$(cmake -E tar tf "$zip" | sort)
  want=$(printf '%s\n' "$name/" "$name/README.txt" "$name/LICENSE.txt" "$name/de4filter.def" \
           "$name/de4filter.dll" "$name/de4filter.h" "$name/libde4filter.dll.a" \
           "$name/de4.exe" | sort)
  if [ "$listing" != "$want" ]; then
    diff <(echo "$want") <(echo "$listing") >&2 || true
    fail "$zip holds other files than the kit's seven"
  fi
  local unpacked=build/windows/kit-check
  rm -rf "$unpacked" && mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "../$name.zip")
  cmp -s "$unpacked/$name/de4filter.dll" build/windows/de4filter.dll ||
    fail "the kit's de4filter.dll is not the one built"
  cmp -s "$unpacked/$name/de4.exe" build/windows/de4.exe ||
    fail "the kit's de4.exe is not the one built"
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
  grep -q 'de4 csv C:\\Forms --output-dir C:\\Forms-csv --bom' "$unpacked/$name/README.txt" ||
    fail "the kit's README.txt does not show how to export a folder of forms"
  grep -q 'de4 xlsx C:\\Forms --output-dir C:\\Forms-xlsx' "$unpacked/$name/README.txt" ||
    fail "the kit's README.txt does not show how to write a folder of forms as workbooks"
  echo "windows kit: $name.zip holds de4.exe, the module, its import library for the 20 entry points, the .def, the header and README.txt"
}

windows_tests() {
  local start=$SECONDS
  echo "== windows"
  # The static libxlsxwriter that de4.exe links, built once.
  bash scripts/build-xlsxwriter-mingw.sh build/windows/xlsxwriter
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

  xlsxwriter_static_check "$prefix"

  # Under a UTF-8 locale: with LC_ALL=C wine mangles non-ASCII arguments.
  (export LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all \
          WINEDLLOVERRIDES="mscoree,mshtml="
   unset DISPLAY
   wineserver -p 60
   de4_exe_tests "$prefix")
}

# The static libxlsxwriter alone, as de4.exe links it: a program that
# imports only system DLLs writes, under wine, a workbook that openpyxl reads
# back with the sheet's non-ASCII name, a text of digits kept as text, a
# number and a date.
xlsxwriter_static_check() {
  local prefix=$1 exe=build/windows/xlsxwriter_static.exe
  local work=$PWD/build/windows/xlsxwriter-check
  local imports
  imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $NF}' | sort -u | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll msvcrt.dll " ] ||
    fail "xlsxwriter_static.exe imports from: $imports"
  rm -rf "$work" && mkdir -p "$work/temporary"
  local status=0 output
  output=$(cd "$work" && env -u DISPLAY LC_ALL=C.UTF-8 WINEPREFIX="$prefix" WINEARCH=win32 \
             WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
             timeout -k 10 120 wine "$OLDPWD/$exe" Müller.xlsx temporary 2>&1) ||
    status=$?
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  [ "$status" -eq 0 ] || fail "xlsxwriter_static.exe exited with $status: $output"
  [ -z "$(ls -A "$work/temporary")" ] || fail "xlsxwriter_static.exe left its temporary files"
  local cells
  cells=$(/usr/bin/python3 "$cells_reader" "$work/Müller.xlsx") ||
    fail "openpyxl cannot read the workbook of xlsxwriter_static.exe"
  local want='"title": "Müller",.*"rows": \[\[\["s", "CODE"\], \["s", "AMOUNT"\], \["s", "DAY"\]\], \[\["s", "00123"\], \["n", 12.5\], \["d", "1999-12-31", "yyyy-mm-dd"\]\]\]'
  grep -q "$want" <<<"$cells" ||
    fail "openpyxl reads otherwise the workbook of xlsxwriter_static.exe: $cells"
  echo "libxlsxwriter for Windows: linked statically, imports KERNEL32.dll and msvcrt.dll only, its workbook read back by openpyxl"
}

# de4.exe under wine against the Linux de4 of the release build, on the
# sample, on databases of every field kind, deleted records and code pages
# 866 and 858 (make_windows_fixtures), and from a folder with a non-ASCII name:
# stdout byte for byte, stderr and the exit code alike.  One wine server is
# kept running for the whole batch, which makes a run take a fraction of a
# second.
de4_exe_tests() {
  local start=$SECONDS prefix=$1
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$jobs" --target de4 make_windows_fixtures make_database >/dev/null
  local linux=$PWD/build/release/de4 exe=$PWD/build/windows/de4.exe
  local work=$PWD/build/windows/de4-compare
  rm -rf "$work" && mkdir -p "$work/linux" "$work/wine" "$work/Müller Akten"
  build/release/tests/make_windows_fixtures "$work/fx" >/dev/null
  cp samples/CUSTOMER.DBS samples/CUSTOMER.dbm "$work/Müller Akten/"
  mkdir -p "$work/samples" && cp samples/CUSTOMER.DBS samples/CUSTOMER.dbm "$work/samples/"

  # The objdump of de4.exe: only Windows system DLLs, no runtime DLL.
  local imports
  imports=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $NF}' | sort -u | tr '\n' ' ')
  [ "$imports" = "KERNEL32.dll SHELL32.dll msvcrt.dll " ] ||
    fail "de4.exe imports from: $imports"

  # Each case: a name, then the arguments, separated by |.  A name with !
  # says what differs on purpose on stderr: the help's line for sqlite, the
  # encodings that an unknown name suggests (Windows has no iconv, no latin1).
  local cases=() db name
  for db in "samples/CUSTOMER.DBS" "fx/KINDS.DBS" "fx/RUSSIAN.DBS|--encoding|cp866" \
            "Müller Akten/CUSTOMER.DBS"; do
    name=$(basename "${db%%|*}" .DBS)
    [ "${db#Müller}" = "$db" ] || name=akten
    cases+=("$name.info|info|$db" "$name.fields|fields|$db" "$name.fields-json|fields|--json|$db"
            "$name.show|show|$db" "$name.csv|csv|$db"
            "$name.csv-options|csv|$db|--delimiter|;|--no-header|--null|NULL|--dates|iso"
            "$name.tsv|tsv|$db" "$name.json|json|$db" "$name.jsonl|json|--lines|$db|--numbers|ieee"
            "$name.sql|sql|$db" "$name.sql-sqlite|sql|--dialect|sqlite|$db"
            "$name.list|list|$db" "$name.list-json|list|--json|$db"
            "$name.encodings|encodings|$db")
  done
  cases+=("kinds.raw|csv|fx/KINDS.DBS|--encoding|raw" "kinds.limit|show|fx/KINDS.DBS|--limit|1"
          "kinds.columns|csv|fx/KINDS.DBS|--columns|NAME,STATE"
          "kinds.strict|sql|fx/KINDS.DBS|--strict" "two.sql|sql|samples/CUSTOMER.DBS|fx/KINDS.DBS"
          "missing|csv|fx/MISSING.DBS" "nodata|csv|fx/NODATA.DBS" "garbage|info|fx/GARBAGE.DBS"
          "folder|csv|fx" "bad-option|csv|--frobnicate|samples/CUSTOMER.DBS"
          "!bad-encoding|csv|samples/CUSTOMER.DBS|--encoding|no-such-page" "!no-command|"
          "version-less|csv"
          "kinds.values|csv|fx/KINDS.DBS|--trim|--blank-null|--names|snake|--line-end|lf|--bom"
          "kinds.type|json|fx/KINDS.DBS|--type|BORN=text|--type|AT=text|--type|DIGITS=date|--names|lower"
          "sample.deleted|csv|samples/CUSTOMER.DBS|--deleted|include"
          "sample.deleted-only|json|samples/CUSTOMER.DBS|--deleted|only"
          "russian.auto|json|fx/RUSSIAN.DBS|--encoding|auto"
          "euro.csv|csv|fx/EURO.DBS|--encoding|cp858" "euro.encodings|encodings|fx/EURO.DBS"
          "encodings-json|encodings|--json|fx/RUSSIAN.DBS|samples/CUSTOMER.DBS"
          "list-folder|list|fx" "list-two|list|Müller Akten|samples")
  local case arguments
  for case in "${cases[@]}"; do
    IFS='|' read -r -a arguments <<<"$case"
    name=${arguments[0]#!}
    arguments=("${arguments[@]:1}")
    (cd "$work" && "$linux" "${arguments[@]}" >"linux/$name.out" 2>"linux/$name.err"
     echo $? >"linux/$name.rc") || true
    (cd "$work" && wine "$exe" "${arguments[@]}" >"wine/$name.out" 2>"wine/$name.err" </dev/null
     echo $? >"wine/$name.rc") || true
  done

  # --output-dir on folders (one with a non-ASCII name, one whose forms
  # partly fail) into a folder with a non-ASCII name: the same files, the
  # same exit codes.
  local side
  for side in linux wine; do
    local run=("$linux")
    [ "$side" = linux ] || run=(wine "$exe")
    (cd "$work" && "${run[@]}" csv "Müller Akten" samples --output-dir "$side/Ausgabe ü" --bom -q \
       >"$side/dir.out" 2>"$side/dir.err" </dev/null; echo $? >"$side/dir.rc") || true
    (cd "$work" && "${run[@]}" json fx --keep-going -q --output-dir "$side/Ausgabe ü/fx" \
       >"$side/dir-fx.out" 2>"$side/dir-fx.err" </dev/null; echo $? >"$side/dir-fx.rc") || true
  done

  # de4 xlsx: one form, several into one workbook, options, standard output
  # and --output-dir with -j, each written under the same name on both sides
  # (stderr names it) and then moved aside.
  local xlsx_cases=("sample|samples/CUSTOMER.DBS" "kinds|fx/KINDS.DBS"
                    "russian|fx/RUSSIAN.DBS|--encoding|cp866" "akten|Müller Akten/CUSTOMER.DBS"
                    "euro|fx/EURO.DBS" "three|samples/CUSTOMER.DBS|fx/KINDS.DBS|fx/EURO.DBS"
                    "kinds-options|fx/KINDS.DBS|--names|snake|--trim|--blank-null|--limit|2|--type|BORN=text"
                    "kinds-columns|fx/KINDS.DBS|--columns|NAME,STATE|--numbers|stored|--dates|stored"
                    "sample-deleted|samples/CUSTOMER.DBS|--deleted|include")
  for side in linux wine; do
    local run=("$linux")
    [ "$side" = linux ] || run=(wine "$exe")
    mkdir -p "$work/$side/xlsx"
    for case in "${xlsx_cases[@]}"; do
      IFS='|' read -r -a arguments <<<"$case"
      name=${arguments[0]}
      (cd "$work" && "${run[@]}" xlsx "${arguments[@]:1}" -o "Mappe $name.xlsx" \
         >"$side/xlsx-$name.out" 2>"$side/xlsx-$name.err" </dev/null
       echo $? >"$side/xlsx-$name.rc"
       mv "Mappe $name.xlsx" "$side/xlsx/" 2>/dev/null) || true
    done
    (cd "$work" && "${run[@]}" xlsx samples/CUSTOMER.DBS -o - >"$side/xlsx/standard output.xlsx" \
       2>"$side/xlsx-stdout.err" </dev/null; echo $? >"$side/xlsx-stdout.rc") || true
    (cd "$work" && "${run[@]}" xlsx fx "Müller Akten" --keep-going -j 4 --output-dir "Mappen ü" \
       >"$side/xlsx-dir.out" 2>"$side/xlsx-dir.err" </dev/null; echo $? >"$side/xlsx-dir.rc"
     rm -rf "$side/xlsx/Mappen ü"; mv "Mappen ü" "$side/xlsx/") || true
  done

  # -o over an existing file, in the folder with the non-ASCII name; -o NUL;
  # sqlite, which this build does without.
  printf 'old\n' >"$work/Müller Akten/out.csv"
  (cd "$work" && wine "$exe" csv samples/CUSTOMER.DBS -o "Müller Akten/out.csv" -q \
     >wine/o.out 2>wine/o.err </dev/null; echo $? >wine/o.rc) || true
  (cd "$work" && wine "$exe" csv samples/CUSTOMER.DBS -o NUL -q \
     >wine/nul.out 2>wine/nul.err </dev/null; echo $? >wine/nul.rc) || true
  # The program itself in that folder finds the module beside it.
  cp "$exe" build/windows/de4filter.dll "$work/Müller Akten/"
  (cd "$work" && wine "Müller Akten/de4.exe" csv samples/CUSTOMER.DBS \
     >wine/moved.out 2>wine/moved.err </dev/null; echo $? >wine/moved.rc) || true
  (cd "$work" && wine "$exe" sqlite samples/CUSTOMER.DBS -o new.db \
     >wine/sqlite.out 2>wine/sqlite.err </dev/null; echo $? >wine/sqlite.rc) || true
  # With options of the user's: the hint repeats them, and what it says,
  # run from a batch file, writes what de4 sql writes on Linux.
  local sqlite_options=(--table 'my "t"' --encoding cp858 -q --limit 2 --dates iso
                        --type NAME=text --keep-going)
  (cd "$work" && wine "$exe" sqlite fx/EURO.DBS -o "Müller Akten/new.db" --replace \
     --busy-timeout 250 "${sqlite_options[@]}" \
     >wine/sqlite-options.out 2>wine/sqlite-options.err </dev/null
   echo $? >wine/sqlite-options.rc) || true
  local hint hint_dump
  hint=$(sed -n 's/^de4: this de4 is built without SQLite; //p' "$work/wine/sqlite-options.err")
  hint_dump=${hint%% | *}
  if [ "${hint_dump#de4 sql }" != "$hint_dump" ]; then
    printf '@..\\de4.exe %s\r\n' "${hint_dump#de4 }" >"$work/hint.bat"
    (cd "$work" && wine cmd /c hint.bat >wine/hint.out 2>wine/hint.err </dev/null
     echo $? >wine/hint.rc) || true
    (cd "$work" && "$linux" sql --dialect sqlite fx/EURO.DBS "${sqlite_options[@]}" \
       >linux/hint.out 2>linux/hint.err; echo $? >linux/hint.rc) || true
  fi
  # Ctrl-C (SIGINT, which wine gives the console handler) while -o writes:
  # the temporary file goes, the name stays free, the exit code is that of
  # an interrupted program (STATUS_CONTROL_C_EXIT, 58 in its low byte).
  build/release/bench/make_database --records 1000000 "$work/BIG.DBS" >/dev/null
  local interrupted pid
  (cd "$work" && exec wine "$exe" csv BIG.DBS -o big.csv -q >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    ls -A "$work" | grep -q '^\.big\.csv\.de4-' && break
    sleep 0.05
  done
  kill -INT "$pid" 2>/dev/null || true
  interrupted=0
  wait "$pid" || interrupted=$?
  if [ -e "$work/big.csv" ]; then
    interrupted="finished before Ctrl-C"
  else
    [ "$interrupted" = 58 ] || fail "de4.exe ended by Ctrl-C with exit $interrupted"
    if ls -A "$work" | grep -q '\.de4-'; then fail "Ctrl-C left de4.exe's temporary file"; fi
    interrupted="temporary file removed"
  fi
  # The same with xlsx, a second into the records: the library's temporary
  # files in Windows' temporary folder (tmp.*) and the workbook's go too.
  local temporary
  temporary=$(cd "$work" && wine cmd /c echo %TEMP% </dev/null | tr -d '\r')
  temporary=$(cd "$work" && winepath -u "$temporary" 2>/dev/null)
  [ -d "$temporary" ] || fail "wine's temporary folder is not $temporary"
  (cd "$work" && exec wine "$exe" xlsx BIG.DBS -o big.xlsx -q >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    ls -A "$work" | grep -q '^\.big\.xlsx\.de4-' && break
    sleep 0.05
  done
  sleep 1
  local seen
  seen=$(find "$temporary" -maxdepth 1 -name 'tmp.*' | wc -l)
  kill -INT "$pid" 2>/dev/null || true
  local interruptedXlsx=0
  wait "$pid" || interruptedXlsx=$?
  if [ -e "$work/big.xlsx" ]; then
    interrupted="$interrupted; xlsx finished before Ctrl-C"
  else
    [ "$interruptedXlsx" = 58 ] || fail "de4.exe xlsx ended by Ctrl-C with exit $interruptedXlsx"
    if ls -A "$work" | grep -q '\.de4-'; then fail "Ctrl-C left de4.exe xlsx's temporary file"; fi
    local left
    left=$(find "$temporary" -maxdepth 1 \( -name 'de4-xlsx-*' -o -name 'tmp.*' \) | head -n 3)
    [ -z "$left" ] || fail "Ctrl-C left temporary files of de4.exe xlsx: $left"
    interrupted="$interrupted; xlsx's temporary files removed ($seen of the library's seen)"
  fi
  # And while the library writes the workbook's file in the temporary
  # folder (it holds it open): the handler waits for it, then removes it.
  (cd "$work" && exec wine "$exe" xlsx BIG.DBS -o big.xlsx -q >/dev/null 2>&1) &
  pid=$!
  local book=
  for _ in $(seq 1200); do
    book=$(find "$temporary" -maxdepth 1 -name 'de4-xlsx-*.xlsx' -size +100k 2>/dev/null | head -n 1)
    [ -n "$book" ] && break
    sleep 0.05
  done
  kill -INT "$pid" 2>/dev/null || true
  interruptedXlsx=0
  wait "$pid" || interruptedXlsx=$?
  if [ -e "$work/big.xlsx" ] || [ -z "$book" ]; then
    interrupted="$interrupted; xlsx finished before Ctrl-C in its workbook's file"
  else
    [ "$interruptedXlsx" = 58 ] ||
      fail "de4.exe xlsx ended by Ctrl-C in its workbook's file with exit $interruptedXlsx"
    if ls -A "$work" | grep -q '\.de4-'; then fail "Ctrl-C left de4.exe xlsx's temporary file"; fi
    [ ! -e "$book" ] || fail "Ctrl-C left the workbook's file of de4.exe xlsx: $book"
    interrupted="$interrupted; and its workbook's file"
  fi
  # The same with four forms written at once: every temporary file goes.
  mkdir -p "$work/bigs" "$work/bigs-out"
  local form
  for form in A B C D; do
    cp "$work/BIG.DBS" "$work/bigs/$form.DBS"
    cp "$work/BIG.dbm" "$work/bigs/$form.dbm"
  done
  (cd "$work" && exec wine "$exe" csv bigs --output-dir bigs-out -j 4 -q >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 200); do
    [ "$(ls -A "$work/bigs-out" | grep -c '\.de4-')" -ge 2 ] && break
    sleep 0.05
  done
  kill -INT "$pid" 2>/dev/null || true
  local interruptedJobs=0
  wait "$pid" || interruptedJobs=$?
  if [ "$(ls "$work/bigs-out" | grep -c '\.csv$')" = 4 ]; then
    interrupted="$interrupted; -j 4 finished before Ctrl-C"
  else
    [ "$interruptedJobs" = 58 ] || fail "de4.exe -j 4 ended by Ctrl-C with exit $interruptedJobs"
    if ls -A "$work/bigs-out" | grep -q '\.de4-'; then
      fail "Ctrl-C left temporary files of de4.exe -j 4: $(ls -A "$work/bigs-out" | tr '\n' ' ')"
    fi
    interrupted="$interrupted; every temporary file of -j 4 removed"
  fi
  rm -rf "$work/bigs" "$work/bigs-out"
  rm -f "$work/BIG.DBS" "$work/BIG.dbm" "$work/big.csv" "$work/big.xlsx"

  # As if dropped onto it in Explorer: started in a console of its own
  # (start /wait, which starts it in its own folder: Explorer gives whole
  # paths), under a terminal (script) that presses the key it waits for.
  local explorer=skipped
  if command -v script >/dev/null; then
    explorer=ran
    (cd "$work" && printf 'xx' |
       timeout -k 5 60 script -qefc "wine start /wait /unix '$exe' 'Z:$work/Müller Akten' Z:$work/fx/KINDS.DBS Z:$work/fx/GARBAGE.DBS" \
         /dev/null >/dev/null 2>&1; echo $? >wine/explorer.rc) || true
  fi
  wineserver -k 2>/dev/null || true

  local failed=0 differing=()
  for case in "${cases[@]}"; do
    name=${case%%|*}
    local parts=(out err rc)
    [ "${name#!}" = "$name" ] || parts=(out rc)
    name=${name#!}
    for part in "${parts[@]}"; do
      if ! cmp -s "$work/linux/$name.$part" "$work/wine/$name.$part"; then
        differing+=("$name.$part")
        failed=1
      fi
    done
  done
  if [ "$failed" -ne 0 ]; then
    local first=${differing[0]}
    diff <(od -c "$work/linux/$first" | head -20) <(od -c "$work/wine/$first" | head -20) >&2 || true
    fail "de4.exe differs from de4 in: ${differing[*]}"
  fi
  # The workbooks hold the same cells (openpyxl's listing of each).
  local workbook listing=() xlsx_parts=()
  for case in "${xlsx_cases[@]}" stdout dir; do
    for part in out err rc; do xlsx_parts+=("xlsx-${case%%|*}.$part"); done
  done
  for part in "${xlsx_parts[@]}"; do
    [ ! -e "$work/linux/$part" ] && [ ! -e "$work/wine/$part" ] && continue
    cmp -s "$work/linux/$part" "$work/wine/$part" ||
      fail "de4.exe xlsx differs from de4 in $part: $(head -c 600 "$work/wine/$part")"
  done
  for side in linux wine; do
    local books=()
    mapfile -t books < <(cd "$work/$side/xlsx" && find . -name '*.xlsx' | LC_ALL=C sort)
    (cd "$work/$side/xlsx" && workbook_cells "${books[@]}") >"$work/$side/xlsx.cells" ||
      fail "openpyxl cannot read the workbooks of $side"
  done
  diff -u "$work/linux/xlsx.cells" "$work/wine/xlsx.cells" >&2 ||
    fail "de4.exe xlsx wrote other cells than de4"
  for workbook in sample three kinds-options "Mappen ü/KINDS" "Mappen ü/CUSTOMER" "standard output"; do
    grep -q "^workbook .*$workbook.xlsx\$" "$work/wine/xlsx.cells" ||
      fail "de4.exe xlsx wrote no $workbook.xlsx: $(cat "$work/wine/xlsx-dir.err")"
  done
  listing=($(grep -c '^workbook ' "$work/wine/xlsx.cells") $(grep -o '"title": ' "$work/wine/xlsx.cells" | wc -l))
  diff -r "$work/linux/Ausgabe ü" "$work/wine/Ausgabe ü" >&2 ||
    fail "de4.exe --output-dir wrote other files than de4"
  [ -s "$work/wine/Ausgabe ü/CUSTOMER.csv" ] && [ -s "$work/wine/Ausgabe ü/fx/KINDS.json" ] ||
    fail "de4.exe --output-dir wrote no files: $(cat "$work/wine/dir.err" "$work/wine/dir-fx.err")"
  for part in dir.rc dir-fx.rc dir.out dir-fx.out; do
    cmp -s "$work/linux/$part" "$work/wine/$part" || fail "de4.exe --output-dir differs in $part"
  done
  cmp -s "$work/Müller Akten/out.csv" "$work/linux/CUSTOMER.csv.out" ||
    fail "de4.exe -o over an existing file did not write the CSV in its place"
  [ "$(cat "$work/wine/o.rc")" = 0 ] && [ ! -s "$work/wine/o.out" ] ||
    fail "de4.exe -o: exit $(cat "$work/wine/o.rc"), $(cat "$work/wine/o.err")"
  if ls -A "$work/Müller Akten" | grep -q '\.de4-'; then fail "de4.exe -o left its temporary file"; fi
  cmp -s "$work/wine/moved.out" "$work/linux/CUSTOMER.csv.out" ||
    fail "de4.exe in a folder with a non-ASCII name: $(cat "$work/wine/moved.err")"
  [ "$(cat "$work/wine/nul.rc")" = 0 ] && [ ! -s "$work/wine/nul.out" ] ||
    fail "de4.exe -o NUL: exit $(cat "$work/wine/nul.rc"), $(cat "$work/wine/nul.err")"
  [ "$(cat "$work/wine/sqlite.rc")" = 2 ] &&
    grep -qF 'de4 sql --dialect sqlite samples/CUSTOMER.DBS | sqlite3 new.db does the same' \
      "$work/wine/sqlite.err" ||
    fail "de4.exe sqlite does not point to de4 sql: $(cat "$work/wine/sqlite.err")"
  [ ! -e "$work/new.db" ] || fail "de4.exe sqlite made new.db"
  local want_hint='de4 sql --dialect sqlite fx/EURO.DBS --table "my \"t\"" --encoding cp858 --quiet --keep-going --limit 2 --dates iso --type NAME=text | sqlite3 -cmd ".timeout 250" "Müller Akten/new.db" does the same, but for --replace, which de4 sql does not take'
  [ "$(cat "$work/wine/sqlite-options.rc")" = 2 ] && [ "$hint" = "$want_hint" ] ||
    fail "de4.exe sqlite with options: $(cat "$work/wine/sqlite-options.err")"$'\n'"want: $want_hint"
  [ ! -e "$work/Müller Akten/new.db" ] || fail "de4.exe sqlite made Müller Akten/new.db"
  [ "$(cat "$work/wine/hint.rc")" = 0 ] && [ -s "$work/linux/hint.out" ] &&
    cmp -s "$work/linux/hint.out" "$work/wine/hint.out" ||
    fail "the de4 sql of the sqlite hint, run by de4.exe, writes otherwise than de4 sql: $(cat "$work/wine/hint.err")"
  if [ "$explorer" = ran ]; then
    # The garbage gives the exit code of a damaged file; the others the
    # cells of their de4 xlsx.
    [ "$(cat "$work/wine/explorer.rc")" = 4 ] ||
      fail "de4.exe with dropped files exited with $(cat "$work/wine/explorer.rc")"
    local dropped
    for dropped in CUSTOMER:akten KINDS:kinds; do
      [ -s "$work/Müller Akten xlsx/${dropped%:*}.xlsx" ] &&
        cmp -s <(/usr/bin/python3 "$cells_reader" "$work/linux/xlsx/Mappe ${dropped#*:}.xlsx") \
          <(/usr/bin/python3 "$cells_reader" "$work/Müller Akten xlsx/${dropped%:*}.xlsx") ||
        fail "de4.exe with dropped files did not write ${dropped%:*}.xlsx as de4 xlsx writes it"
    done
    [ -z "$(ls "$work/Müller Akten xlsx" | grep -v '\.xlsx$')" ] ||
      fail "de4.exe with dropped files wrote other files than workbooks"
  fi
  echo "de4.exe: ${#cases[@]} runs alike with de4 (stdout, stderr, exit code), --output-dir on folders, -o over a file and to NUL, run from a non-ASCII folder, sqlite refused with a de4 sql that does the same, Ctrl-C: $interrupted, dropped files: $explorer; xlsx: ${#xlsx_cases[@]} workbooks, standard output and --output-dir -j 4 with the same cells as de4's (${listing[0]} workbooks, ${listing[1]} sheets) ($((SECONDS - start)) s)"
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
