#!/usr/bin/env bash
# Installs what the build and the tests need and the machine image lacks.
# Safe to run again: it installs only what is missing.
#
# The Windows toolchain (mingw-w64, wine with its 32-bit part, and the
# 32-bit Linux compiler) is big, so it comes only in CI (CI=true) or when
# asked for with DE4_WINDOWS=1.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for pkg in cmake ninja-build g++ libgtest-dev libbenchmark-dev libsqlite3-dev libcli11-dev nlohmann-json3-dev; do
  have "$pkg" || need+=("$pkg")
done

# The SQL dumps are tested by loading them into a real PostgreSQL server
# and through the sqlite3 program.
for pkg in postgresql postgresql-client sqlite3; do
  have "$pkg" || need+=("$pkg")
done

windows_need=()
if [ "${CI:-}" = true ] || [ "${DE4_WINDOWS:-}" = 1 ]; then
  for pkg in g++-mingw-w64-i686 wine wine32:i386 g++-multilib; do
    have "$pkg" || windows_need+=("$pkg")
  done
fi

if [ ${#need[@]} -gt 0 ] || [ ${#windows_need[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${need[*]} ${windows_need[*]} (run as root, or install them)" >&2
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
fi
