#!/usr/bin/env bash
# libxlsxwriter for the 32-bit Windows build, static, from Debian's own
# source package of it: built with its own CMake by the posix mingw-w64
# compilers, with its bundled minizip and MD5 code (mingw has neither the
# system minizip nor OpenSSL that Debian's binary package uses), against
# the static zlib of libz-mingw-w64-dev.  It goes into a folder of the
# build tree (build/windows/xlsxwriter, or the one given) and is kept
# there: a second run finds it and builds nothing.
#
# apt is given a deb-src entry of this build's own, in a scratch folder
# beside its lists and caches; the machine's sources are only read, to
# find the archive and the suite.
set -euo pipefail
cd "$(dirname "$0")/.."

version=1.1.4
root=$(realpath -m "${1:-build/windows/xlsxwriter}")
prefix=$root/install
stamp=$prefix/.built-$version
triplet=i686-w64-mingw32
zlib=/usr/$triplet/lib/libz.a

if [ -f "$stamp" ] && [ -f "$prefix/lib/libxlsxwriter.a" ] &&
   [ -f "$prefix/include/xlsxwriter.h" ]; then
  echo "libxlsxwriter $version for $triplet: built already in $prefix"
  exit 0
fi

fail() { echo "build-xlsxwriter-mingw: $*" >&2; exit 1; }
command -v $triplet-gcc-posix >/dev/null ||
  fail "no $triplet-gcc-posix (gcc-mingw-w64-i686-posix; DE4_WINDOWS=1 scripts/install-deps.sh)"
[ -f "$zlib" ] || fail "no $zlib (libz-mingw-w64-dev; DE4_WINDOWS=1 scripts/install-deps.sh)"
command -v dpkg-source >/dev/null || fail "no dpkg-source (dpkg-dev)"

# The archive and suite of the machine's first Debian source of binary
# packages: a deb822 stanza (sources.list.d/*.sources) or a one-line entry.
archive= suite= keyring=
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  read -r archive suite keyring < <(awk '
    /^[[:space:]]*$/ { if (deb && uri != "") { print uri, suite, key; done = 1; exit } deb = 0; uri = ""; key = "" }
    /^Types:/ { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { suite = $2 }
    /^Signed-By:/ { key = $2 }
    END { if (!done && deb && uri != "") print uri, suite, key }' "$file") || true
  [ -z "$archive" ] || break
done
if [ -z "$archive" ]; then
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    read -r archive suite < <(awk '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        print $i, $(i + 1); exit }' "$file") || true
    [ -z "$archive" ] || break
  done
fi
[ -n "$archive" ] && [ -n "$suite" ] || fail "no Debian archive found in /etc/apt/sources.list*"
[ -n "$keyring" ] || keyring=/usr/share/keyrings/debian-archive-keyring.gpg

scratch=$root/apt
rm -rf "$scratch" && mkdir -p "$scratch/sources.list.d" "$scratch/lists/partial" \
  "$scratch/cache/archives/partial" "$scratch/download"
# apt downloads as its own user where it may write.
if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$scratch/download"; fi
echo "deb-src [signed-by=$keyring] $archive $suite main" >"$scratch/sources.list"
apt_own=(-o "Dir::Etc::SourceList=$scratch/sources.list"
         -o "Dir::Etc::SourceParts=$scratch/sources.list.d"
         -o "Dir::State::Lists=$scratch/lists"
         -o "Dir::Cache=$scratch/cache")
echo "libxlsxwriter $version: the source package from $archive $suite"
apt-get "${apt_own[@]}" -qq update
(cd "$scratch/download" && apt-get "${apt_own[@]}" -qq source --download-only libxlsxwriter)
dsc=$(ls "$scratch/download"/libxlsxwriter_"$version"-*.dsc 2>/dev/null | head -n 1)
[ -n "$dsc" ] ||
  fail "apt-get source gave no libxlsxwriter $version: $(ls "$scratch/download" | tr '\n' ' ')"

source=$root/source
rm -rf "$source" "$root"/libxlsxwriter_"$version"*
# apt checked every file it fetched against the archive's signed index;
# the uploader's signature on the .dsc would need a keyring of Debian's
# developers, which no build machine has.
dpkg-source --no-check -x "$dsc" "$source" >/dev/null

build=$root/build
rm -rf "$build" "$prefix"
cmake -S "$source" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF -DUSE_NO_MD5=OFF \
  -DUSE_STANDARD_TMPFILE=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
  -DZLIB_INCLUDE_DIR=/usr/$triplet/include -DZLIB_LIBRARY="$zlib" 2>&1 >/dev/null |
  { grep -v '^zlib version: ' || true; } >&2
cmake --build "$build" -j 4 >/dev/null
cmake --install "$build" >/dev/null
[ -f "$prefix/lib/libxlsxwriter.a" ] || fail "the build made no $prefix/lib/libxlsxwriter.a"
rm -rf "$scratch" "$build" "$source" "$root"/libxlsxwriter_"$version"*
touch "$stamp"
echo "libxlsxwriter $version for $triplet: built into $prefix"
