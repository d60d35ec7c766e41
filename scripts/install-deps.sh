#!/usr/bin/env bash
# Installs what the build and the tests need and the machine image lacks.
# Safe to run again: it installs only what is missing.
#
# The Windows toolchain (mingw-w64, wine with its 32-bit part, and the
# 32-bit Linux compiler) is big, so it comes only in CI (CI=true) or when
# asked for with DE4_WINDOWS=1.  clang with libFuzzer, for the fuzz step,
# comes in CI too, or with DE4_FUZZ=1, and so does lintian, the judge of
# the Debian packages.  LibreOffice, which reads back the workbooks of
# de4 xlsx (scripts/xlsx-libreoffice-check.sh), comes in CI too, or with
# DE4_LIBREOFFICE=1.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# One package a line, each with what needs it.
packages=(
  cmake ninja-build g++ libgtest-dev libbenchmark-dev libsqlite3-dev
  dpkg-dev      # the package test: the .deb's dependencies (dpkg-shlibdeps)
  pkg-config    # the package test: the example host's plain cc line
  groff-base    # the package test: the man page's check
  sqlite3 time  # the SQL dump tests, the throughput benchmark
  libcli11-dev  # de4's command line
  nlohmann-json3-dev # the tests' JSON checks
  postgresql postgresql-client # the SQL dumps, loaded into a real server
  valgrind      # the scan's instruction count (bench/scan_callgrind.sh)
  clang-format  # the layout of the C and C++ sources (scripts/format.sh)
  python3-dev python3-pybind11  # the Python module (python/)
  python3-pytest python3-pandas # its tests, and to_pandas()
  mypy          # its stubs' check (the ctest python_stubs)
  python3-setuptools python3-wheel python3-build python3-venv # its wheel and pip install .
  libxlsxwriter-dev # de4 xlsx and to_xlsx(): the workbooks
  python3-openpyxl  # the workbooks read back by the tests
  python3-xlsxwriter # the workbook benchmark's Python side
)
for pkg in "${packages[@]}"; do
  have "$pkg" || need+=("$pkg")
done

if [ "${CI:-}" = true ] || [ "${DE4_FUZZ:-}" = 1 ]; then
  for pkg in clang libclang-rt-dev lintian; do
    have "$pkg" || need+=("$pkg")
  done
fi

# Calc without its recommendations is enough to convert workbooks headless.
office_need=()
if [ "${CI:-}" = true ] || [ "${DE4_LIBREOFFICE:-}" = 1 ]; then
  have libreoffice-calc-nogui || office_need+=(libreoffice-calc-nogui)
fi

windows_need=()
if [ "${CI:-}" = true ] || [ "${DE4_WINDOWS:-}" = 1 ]; then
  # The posix thread model of mingw-w64 builds de4.exe (std::thread); the
  # static zlib of mingw-w64 goes into its libxlsxwriter, which is built
  # from Debian's source package (scripts/build-xlsxwriter-mingw.sh, with
  # dpkg-dev's dpkg-source).
  for pkg in g++-mingw-w64-i686 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix wine wine32:i386 \
             g++-multilib libz-mingw-w64-dev dpkg-dev; do
    have "$pkg" || windows_need+=("$pkg")
  done
fi

if [ ${#need[@]} -gt 0 ] || [ ${#windows_need[@]} -gt 0 ] || [ ${#office_need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} ${windows_need[*]} ${office_need[*]} (run as root, or install them)" >&2
    exit 1
  fi
  # wine32 is an i386 package.
  if [ ${#windows_need[@]} -gt 0 ] &&
     ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  if [ ${#need[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
  fi
  if [ ${#windows_need[@]} -gt 0 ]; then
    echo "installing ${windows_need[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o Dpkg::Use-Pty=0 "${windows_need[@]}" >/dev/null
  fi
  if [ ${#office_need[@]} -gt 0 ]; then
    echo "installing ${office_need[*]}"
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o Dpkg::Use-Pty=0 "${office_need[@]}" >/dev/null
  fi
fi
