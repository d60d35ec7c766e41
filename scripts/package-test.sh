#!/usr/bin/env bash
# The install as a host developer and a user meet it.  Builds the package
# preset (the module and de4 for /usr), then:
#   1. cmake --install into a temporary prefix: exactly the files that an
#      install should hold, the module with its SONAME;
#   2. builds examples/ from there as a project of its own (find_package)
#      and with a plain cc line (pkg-config), runs both on the sample and
#      compares their output with examples/expected-sample.txt;
#   3. makes the .deb (cpack) and checks its files and dependencies, and
#      runs the de4 inside it;
#   4. in CI only (CI=true, or DE4_DEB_INSTALL=1; it needs root and changes
#      the machine): installs the .deb with dpkg -i, runs the installed de4
#      and builds the example against the installed files, then removes the
#      package again (dpkg -P: the package leaves nothing behind).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
start=$SECONDS

fail() { echo "package test: FAILED: $*" >&2; exit 1; }

version=$(sed -n 's/^project(de4filter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
major=${version%%.*}
sample=samples/CUSTOMER.DBS
expected=examples/expected-sample.txt

echo "== package"
cmake --preset package >/dev/null
cmake --build --preset package -j "$jobs" >/dev/null
build=build/package
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

work=$(mktemp -d)
installed_package=false
cleanup() {
  if [ "$installed_package" = true ]; then dpkg -P de4filter >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a program on the sample; its output must be the expected text.
same_as_expected() {
  local what=$1
  shift
  local out=$work/out.txt
  "$@" "$sample" >"$out" || fail "$what exited with $?"
  diff -u "$expected" "$out" >&2 || fail "$what: output differs from $expected"
}

# --------------------------------------------------------------------------
# 1. The files of an install.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
want=$(sort <<EOF
bin/de4
include/de4filter.h
$libdir/cmake/de4filter/de4filterConfig.cmake
$libdir/cmake/de4filter/de4filterConfigVersion.cmake
$libdir/cmake/de4filter/de4filterTargets-release.cmake
$libdir/cmake/de4filter/de4filterTargets.cmake
$libdir/libde4filter.so
$libdir/libde4filter.so.$major
$libdir/libde4filter.so.$version
$libdir/pkgconfig/de4filter.pc
share/doc/de4filter/LICENSE
share/man/man1/de4.1
EOF
)
got=$(cd "$prefix" && find . -not -type d | sed 's|^\./||' | sort)
if [ "$got" != "$want" ]; then
  diff <(echo "$want") <(echo "$got") >&2 || true
  fail "cmake --install put other files in place than the install's"
fi
# de4 finds the module of the install it sits in, without --filter.
prefix_version=$("$prefix/bin/de4" --version 2>&1) ||
  fail "the installed de4 --version: $prefix_version"
grep -q "$prefix/$libdir/libde4filter.so" <<<"$prefix_version" ||
  fail "the installed de4 does not load the module of its install: $prefix_version"
soname=$(objdump -p "$prefix/$libdir/libde4filter.so.$version" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = "libde4filter.so.$major" ] || fail "SONAME is '$soname'"
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$prefix/share/man/man1/de4.1" 2>&1)
  [ -z "$warnings" ] || fail "the man page: $warnings"
  grep -q "^\.TH DE4 1 \"\" \"de4filter $version\"" "$prefix/share/man/man1/de4.1" ||
    fail "the man page does not name version $version"
fi
echo "install: the module ($soname), header, de4, CMake package, de4filter.pc and man page"

# --------------------------------------------------------------------------
# 2. The example host, built against the install.
cmake -S examples -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/example" >/dev/null
same_as_expected "de4_dump built with find_package" "$work/example/de4_dump"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion de4filter)" = "$version" ] ||
  fail "pkg-config gives version $(pkg-config --modversion de4filter)"
read -r -a flags <<<"$(pkg-config --cflags --libs de4filter)"
cc -std=c99 -Wall -Wextra -pedantic -Werror examples/de4_dump.c "${flags[@]}" \
   -o "$work/de4_dump_pc"
same_as_expected "de4_dump built with pkg-config" \
  env LD_LIBRARY_PATH="$(pkg-config --variable=libdir de4filter)" "$work/de4_dump_pc"
unset PKG_CONFIG_PATH
echo "example host: the same output built with find_package and with pkg-config"

# --------------------------------------------------------------------------
# 3. The Debian package.
rm -f "$build"/de4filter_*.deb
cpack --preset package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$build"/de4filter_"$version"_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = de4filter ] || fail "$deb: package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: version"
depends=$(dpkg-deb -f "$deb" Depends)
depend_names=$(sed 's/ ([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
for dependency in libc6 libsqlite3-0 libstdc++6; do
  grep -qxF "$dependency" <<<"$depend_names" ||
    fail "$deb does not depend on $dependency: $depends"
done
deb_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}' | sort)
deb_want=$(sed 's|^|usr/|' <<<"$want" | sort)
if [ "$deb_files" != "$deb_want" ]; then
  diff <(echo "$deb_want") <(echo "$deb_files") >&2 || true
  fail "$deb holds other files than the install's"
fi
grep -q "^prefix=/usr$" <(dpkg-deb --fsys-tarfile "$deb" |
  tar -xO "./usr/$libdir/pkgconfig/de4filter.pc") ||
  fail "the package's de4filter.pc does not name the prefix /usr"

# The de4 inside it, unpacked, with the module beside it in the package.
dpkg-deb -x "$deb" "$work/root"
"$build/de4" show "$sample" >"$work/show.txt" 2>/dev/null
"$work/root/usr/bin/de4" show "$sample" \
  --filter "$work/root/usr/$libdir/libde4filter.so.$major" >"$work/show-deb.txt" 2>/dev/null ||
  fail "the packaged de4 show exited with $?"
cmp -s "$work/show.txt" "$work/show-deb.txt" ||
  fail "the packaged de4 shows the sample otherwise than the built one"
echo "deb: $(basename "$deb"), the install's files, Depends: $depends"

# --------------------------------------------------------------------------
# 4. Installed with dpkg, as a user installs it.
if [ "${CI:-}" != true ] && [ "${DE4_DEB_INSTALL:-}" != 1 ]; then
  echo "dpkg -i: SKIPPED (installs into the machine: CI=true or DE4_DEB_INSTALL=1)"
elif [ "$(id -u)" -ne 0 ]; then
  echo "dpkg -i: SKIPPED (needs root)"
else
  dpkg -i "$deb" >/dev/null
  installed_package=true
  module=/usr/$libdir/libde4filter.so.$major
  [ -f "$module" ] || fail "dpkg -i put no $module in place"
  # de4 finds the installed module by itself.
  version_text=$(/usr/bin/de4 --version 2>&1) || fail "de4 --version: $version_text"
  grep -q "$version" <<<"$version_text" ||
    fail "de4 --version does not name $version: $version_text"
  grep -q "/usr/$libdir/libde4filter.so" <<<"$version_text" ||
    fail "de4 --version does not name the installed module: $version_text"
  echo "$version_text"
  /usr/bin/de4 show "$sample" >"$work/show-installed.txt" 2>/dev/null ||
    fail "the installed de4 show exited with $?"
  cmp -s "$work/show.txt" "$work/show-installed.txt" ||
    fail "the installed de4 shows the sample otherwise than the built one"
  # The example against the files in /usr, found without any path given.
  cmake -S examples -B "$work/example-usr" -G Ninja >/dev/null
  cmake --build "$work/example-usr" >/dev/null
  same_as_expected "de4_dump built with find_package on /usr" "$work/example-usr/de4_dump"
  read -r -a flags <<<"$(pkg-config --cflags --libs de4filter)"
  cc -std=c99 -Wall -Wextra -pedantic -Werror examples/de4_dump.c "${flags[@]}" \
     -o "$work/de4_dump_usr"
  same_as_expected "de4_dump built with pkg-config on /usr" "$work/de4_dump_usr"
  dpkg -P de4filter >/dev/null
  installed_package=false
  [ ! -e /usr/bin/de4 ] && [ ! -e "$module" ] || fail "dpkg -P left files behind"
  ! dpkg-query -W de4filter >/dev/null 2>&1 || fail "dpkg -P left the package known"
  echo "dpkg -i: installed, de4 show and the example host work from /usr, dpkg -P removed it"
fi
echo "package test: passed ($((SECONDS - start)) s)"
