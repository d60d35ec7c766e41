#!/usr/bin/env bash
# Workbooks of de4 xlsx read back by LibreOffice: the sample, the databases
# of every kind of value (of the Python and the Windows tests), one in code
# page 858 and a generated one are each written by the release build's de4,
# converted by soffice --headless to CSV (the cells as shown) and to a flat
# ODF spreadsheet (the type LibreOffice gave each cell), and compared with
# de4 json of the same form (scripts/xlsx_libreoffice_compare.py).  Each
# conversion runs with a profile of its own; soffice converts the first
# sheet only, and each of these databases is one form.
#
#   bash scripts/xlsx-libreoffice-check.sh
#
# Prints, per database, the types LibreOffice read in each column.  Where
# soffice is missing it says so and skips (exit 0).  Exit status 1 when a
# workbook differs or a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

say() { echo "xlsx-libreoffice-check: $*"; }
fail() { say "FAILED: $*" >&2; exit 1; }

if ! command -v soffice >/dev/null 2>&1; then
  say "soffice is missing, skipped (scripts/install-deps.sh installs libreoffice-calc-nogui with DE4_LIBREOFFICE=1, and in CI)"
  exit 0
fi
# Debian's openpyxl and xlsxwriter belong to the system's interpreter, which
# another python3 earlier in PATH may hide; this check needs only the
# standard library.
python=python3
command -v python3 >/dev/null 2>&1 || python=/usr/bin/python3

cmake --preset release >/dev/null
cmake --build --preset release -j 4 --target de4 make_database make_windows_fixtures python_fixtures >/dev/null ||
  fail "could not build de4 and the databases"
build=build/release
de4="$PWD/$build/de4"
"$de4" xlsx --help >/dev/null 2>&1 || fail "this de4 has no xlsx command"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/de4-xlsx-libreoffice.XXXXXX")"
trap 'rm -rf -- "$scratch"' EXIT
mkdir -p "$scratch/windows" "$scratch/python" "$scratch/generated"
"$build/tests/make_windows_fixtures" "$scratch/windows" KINDS EURO >/dev/null ||
  fail "make_windows_fixtures failed"
"$build/python/python_fixtures" "$scratch/python" KINDS DATED >/dev/null ||
  fail "python_fixtures failed"
"$build/bench/make_database" --records 3000 "$scratch/generated/GENERATED.DBS" >/dev/null ||
  fail "make_database failed"

databases=(
  samples/CUSTOMER.DBS
  "$scratch/python/KINDS.DBS"
  "$scratch/python/DATED.DBS"
  "$scratch/windows/KINDS.DBS"
  "$scratch/windows/EURO.DBS"
  "$scratch/generated/GENERATED.DBS"
)
# Separator, quote, UTF-8, from line 1, no column formats, the default
# language, texts quoted only where needed, special numbers, the cells as
# shown (without it times come in the language's 12-hour form).
csv_filter='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true'

convert() { # WORKBOOK FORMAT PROFILE
  soffice --headless "-env:UserInstallation=file://$scratch/$3" --convert-to "$2" \
    --outdir "$(dirname "$1")" "$1" >"$scratch/$3.log" 2>&1 ||
    fail "soffice could not convert $1 to ${2%%:*}: $(tail -n 3 "$scratch/$3.log")"
}

failed=0
n=0
for database in "${databases[@]}"; do
  n=$((n + 1))
  out="$scratch/book-$n"
  mkdir -p "$out"
  name="$(basename "$database" .DBS)"
  "$de4" xlsx "$database" -o "$out/$name.xlsx" 2>"$out/de4.err" ||
    fail "de4 xlsx $database: $(tail -n 3 "$out/de4.err")"
  "$de4" json "$database" >"$out/form.json" 2>/dev/null || fail "de4 json $database"
  "$de4" fields --json "$database" >"$out/fields.json" 2>/dev/null || fail "de4 fields $database"
  "$de4" csv "$database" >"$out/form.csv" 2>/dev/null || fail "de4 csv $database"
  convert "$out/$name.xlsx" "$csv_filter" "profile-csv-$n"
  convert "$out/$name.xlsx" fods "profile-fods-$n"
  [ -f "$out/$name.csv" ] && [ -f "$out/$name.fods" ] || fail "soffice wrote nothing for $database"
  label="${database#"$scratch"/}"
  if "$python" scripts/xlsx_libreoffice_compare.py "$out/$name.csv" "$out/$name.fods" \
       "$out/form.json" "$out/fields.json" "$out/form.csv" >"$out/compare.txt"; then
    say "$label: LibreOffice reads what de4 json has; its types per column:"
  else
    say "$label: LibreOffice reads other values or types than de4 json has:"
    failed=1
  fi
  cat "$out/compare.txt"
done
[ "$failed" = 0 ] || fail "LibreOffice read workbooks otherwise than de4 json"
say "all ${#databases[@]} workbooks read back alike"
