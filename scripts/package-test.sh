#!/usr/bin/env bash
# The install as a host developer and a user meet it.  Builds the package
# preset (the module, de4 and the Python package for /usr), then:
#   1. cmake --install into a temporary prefix: exactly the files that an
#      install should hold, the module with its SONAME, de4 and the Python
#      package finding the module of their install;
#   2. builds examples/ from there as a project of its own (find_package)
#      and with a plain cc line (pkg-config), runs both on the sample and
#      compares their output with examples/expected-sample.txt;
#   3. makes the five Debian packages (cpack: libde4filter0,
#      libde4filter-dev, de4, python3-de4filter, libsqlite3-mod-de4), checks
#      their files and
#      dependencies, asks lintian (when installed) and runs the de4 inside;
#   4. in CI only (CI=true, or DE4_DEB_INSTALL=1; it needs root and changes
#      the machine): installs the five with dpkg -i, runs the installed de4,
#      python3 -c 'import de4filter' and sqlite3's `.load libde4sqlite` with
#      no path, builds the example against the
#      installed files, then purges them (dpkg -P: nothing left behind).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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
packages=(libde4filter0 libde4filter-dev de4 python3-de4filter libsqlite3-mod-de4)
installed_package=false
cleanup() {
  if [ "$installed_package" = true ]; then dpkg -P "${packages[@]}" >/dev/null || true; fi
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
python_dir=lib/python3/dist-packages/de4filter
# The compiled part's name carries the interpreter's ABI: ABI here.
abi_name() { sed 's|_de4filter\.cpython-[^/]*\.so$|_de4filter.ABI.so|'; }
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
$libdir/libde4sqlite.so
$libdir/pkgconfig/de4filter.pc
$python_dir/__init__.py
$python_dir/__init__.pyi
$python_dir/_de4filter.ABI.so
$python_dir/_de4filter.pyi
$python_dir/py.typed
share/doc/de4/copyright
share/doc/libde4filter-dev/copyright
share/doc/libde4filter0/copyright
share/doc/libsqlite3-mod-de4/copyright
share/doc/python3-de4filter/copyright
share/man/man1/de4.1.gz
EOF
)
# What the packages hold besides: the Debian changelogs and lintian
# overrides, which a plain install leaves out.
debian_only="share/doc/de4/changelog.Debian.gz
share/doc/libde4filter-dev/changelog.Debian.gz
share/doc/libde4filter0/changelog.Debian.gz
share/doc/libsqlite3-mod-de4/changelog.Debian.gz
share/doc/python3-de4filter/changelog.Debian.gz
share/lintian/overrides/libde4filter0
share/lintian/overrides/libsqlite3-mod-de4"
got=$(cd "$prefix" && find . -not -type d | sed 's|^\./||' | abi_name | sort)
if [ "$got" != "$want" ]; then
  diff <(echo "$want") <(echo "$got") >&2 || true
  fail "cmake --install put other files in place than the install's"
fi
# de4 finds the module of the install it sits in, without --filter.
prefix_version=$("$prefix/bin/de4" --version 2>&1) ||
  fail "the installed de4 --version: $prefix_version"
grep -q "$prefix/$libdir/libde4filter.so.$major" <<<"$prefix_version" ||
  fail "the installed de4 does not load the module of its install: $prefix_version"
soname=$(objdump -p "$prefix/$libdir/libde4filter.so.$version" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = "libde4filter.so.$major" ] || fail "SONAME is '$soname'"
# The Python package of the install loads the module of the install.
python_module=$(cd "$work" && PYTHONPATH=$prefix/lib/python3/dist-packages /usr/bin/python3 -c "
import de4filter
with de4filter.open('$root/$sample') as db:
    print(de4filter.__version__, len(list(db)))") ||
  fail "the installed Python package: $python_module"
[ "$python_module" = "$version 4" ] || fail "the installed Python package gives $python_module"
# The SQLite extension of the install loads the module beside it.
extension_rows=$(cd "$root/samples" && LD_LIBRARY_PATH=$prefix/$libdir sqlite3 :memory: \
  ".load libde4sqlite" "CREATE VIRTUAL TABLE temp.c USING de4(file='CUSTOMER.DBS')" \
  "SELECT count(*) FROM c" 2>&1) || fail "the installed SQLite extension: $extension_rows"
[ "$extension_rows" = 4 ] || fail "the installed SQLite extension gives $extension_rows"
zcat "$prefix/share/man/man1/de4.1.gz" >"$work/de4.1"
if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$work/de4.1" 2>&1)
  [ -z "$warnings" ] || fail "the man page: $warnings"
fi
grep -q "^\.TH DE4 1 \"\" \"de4filter $version\"" "$work/de4.1" ||
  fail "the man page does not name version $version"
echo "install: the module ($soname), header, de4, CMake package, de4filter.pc, man page, Python package, SQLite extension"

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
# 3. The Debian packages.
rm -f "$build"/*.deb
cpack --preset package >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=()
deb_files=
for package in "${packages[@]}"; do
  deb=$(ls "$build/${package}_${version}-1_"*.deb) || fail "cpack made no $package"
  debs+=("$deb")
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "$deb: version"
  # The synopsis, then the long description: lines of text, each indented
  # by one space, none begun by a list's ';'.
  description=$(dpkg-deb -f "$deb" Description)
  synopsis=$(head -n 1 <<<"$description")
  long=$(tail -n +2 <<<"$description")
  [ -n "$synopsis" ] && [ "${synopsis#;}" = "$synopsis" ] ||
    fail "$deb: the synopsis is '$synopsis'"
  [ -n "$long" ] && ! grep -qv '^ [^ ;]' <<<"$long" ||
    fail "$deb: the long description is not plain lines:"$'\n'"$description"
  depends=$(dpkg-deb -f "$deb" Depends)
  depend_names=$(sed 's/ ([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
  case $package in
    libde4filter0) needs="libc6" ;;
    libde4filter-dev) needs="libde4filter0" ;;
    de4) needs="libde4filter0 libc6 libsqlite3-0 libxlsxwriter4 libstdc++6" ;;
    python3-de4filter) needs="libde4filter0 python3 libc6 libsqlite3-0 libxlsxwriter4 libstdc++6" ;;
    # SQLite is the loading program's: the extension links none.
    libsqlite3-mod-de4) needs="libde4filter0 libc6 libstdc++6" ;;
  esac
  for dependency in $needs; do
    grep -qxF "$dependency" <<<"$depend_names" ||
      fail "$deb does not depend on $dependency: $depends"
  done
  if [ "$package" != libde4filter0 ]; then
    grep -qF "libde4filter0 (= $version-1)" <<<"$depends" ||
      fail "$deb does not depend on libde4filter0 of its version: $depends"
  fi
  dpkg-deb -x "$deb" "$work/root"
  deb_files+=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\.\//, "", $6); print $6}')$'\n'
done
# ldconfig by trigger, not from the maintainer scripts.
dpkg-deb -I "${debs[0]}" triggers | grep -qx "activate-noawait ldconfig" ||
  fail "libde4filter0 has no ldconfig trigger"
! dpkg-deb -I "${debs[0]}" postinst | grep -v '^#' | grep -q ldconfig ||
  fail "libde4filter0 calls ldconfig"
for object in "$work/root/usr/bin/de4" "$work/root/usr/$libdir/libde4filter.so.$version" \
              "$work/root/usr/$python_dir"/_de4filter.*.so "$work/root/usr/$libdir/libde4sqlite.so"; do
  [ -z "$(readelf -S "$object" | grep -E '\.(symtab|debug_info)')" ] ||
    fail "$object is not stripped"
done
deb_files=$(grep -v '^$' <<<"$deb_files" | abi_name | sort)
deb_want=$(printf '%s\n%s\n' "$want" "$debian_only" | sed 's|^|usr/|' | sort)
if [ "$deb_files" != "$deb_want" ]; then
  diff <(echo "$deb_want") <(echo "$deb_files") >&2 || true
  fail "the packages hold other files than the install's"
fi
grep -q "^prefix=/usr$" "$work/root/usr/$libdir/pkgconfig/de4filter.pc" ||
  fail "the package's de4filter.pc does not name the prefix /usr"
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1 || true
  grep -v '^running with root privileges' "$work/lintian.txt" || true
  ! grep -q '^E: ' "$work/lintian.txt" || fail "lintian reports errors"
  echo "lintian: no errors"
else
  echo "lintian: SKIPPED (not installed)"
fi

# The de4 inside them, unpacked, with the module of libde4filter0.
"$build/de4" show "$sample" >"$work/show.txt" 2>/dev/null
"$work/root/usr/bin/de4" show "$sample" \
  --filter "$work/root/usr/$libdir/libde4filter.so.$major" >"$work/show-deb.txt" 2>/dev/null ||
  fail "the packaged de4 show exited with $?"
cmp -s "$work/show.txt" "$work/show-deb.txt" ||
  fail "the packaged de4 shows the sample otherwise than the built one"
echo "debs: $(cd "$build" && echo *.deb)"

# --------------------------------------------------------------------------
# 4. Installed with dpkg, as a user installs it.
if [ "${CI:-}" != true ] && [ "${DE4_DEB_INSTALL:-}" != 1 ]; then
  echo "dpkg -i: SKIPPED (installs into the machine: CI=true or DE4_DEB_INSTALL=1)"
elif [ "$(id -u)" -ne 0 ]; then
  echo "dpkg -i: SKIPPED (needs root)"
else
  dpkg -i "${debs[@]}" >/dev/null
  installed_package=true
  module=/usr/$libdir/libde4filter.so.$major
  [ -f "$module" ] || fail "dpkg -i put no $module in place"
  # de4 finds the installed module by itself.
  version_text=$(/usr/bin/de4 --version 2>&1) || fail "de4 --version: $version_text"
  grep -q "$version" <<<"$version_text" ||
    fail "de4 --version does not name $version: $version_text"
  grep -q "/usr/$libdir/libde4filter.so.$major" <<<"$version_text" ||
    fail "de4 --version does not name the installed module: $version_text"
  echo "$version_text"
  /usr/bin/de4 show "$sample" >"$work/show-installed.txt" 2>/dev/null ||
    fail "the installed de4 show exited with $?"
  cmp -s "$work/show.txt" "$work/show-installed.txt" ||
    fail "the installed de4 shows the sample otherwise than the built one"
  # The Python package, with libde4filter0's module.
  python_text=$(cd / && /usr/bin/python3 -c "
import de4filter
assert de4filter.__file__ == '/usr/lib/python3/dist-packages/de4filter/__init__.py', de4filter.__file__
with de4filter.open('$root/$sample') as db:
    print(de4filter.__version__, len(list(db)))") || fail "python3 -c 'import de4filter': $python_text"
  [ "$python_text" = "$version 4" ] || fail "the installed Python package gives $python_text"
  # The example against the files in /usr, found without any path given.
  cmake -S examples -B "$work/example-usr" -G Ninja >/dev/null
  cmake --build "$work/example-usr" >/dev/null
  same_as_expected "de4_dump built with find_package on /usr" "$work/example-usr/de4_dump"
  # The extension from the library directory, loaded by its name alone.
  rows=$(cd "$root/samples" && sqlite3 :memory: ".load libde4sqlite" \
    "CREATE VIRTUAL TABLE temp.c USING de4(file='CUSTOMER.DBS')" "SELECT count(*) FROM c" 2>&1) ||
    fail "sqlite3 .load libde4sqlite: $rows"
  [ "$rows" = 4 ] || fail "the installed SQLite extension gives $rows"
  read -r -a flags <<<"$(pkg-config --cflags --libs de4filter)"
  cc -std=c99 -Wall -Wextra -pedantic -Werror examples/de4_dump.c "${flags[@]}" \
     -o "$work/de4_dump_usr"
  same_as_expected "de4_dump built with pkg-config on /usr" "$work/de4_dump_usr"
  dpkg -P "${packages[@]}" >/dev/null
  installed_package=false
  [ ! -e /usr/bin/de4 ] && [ ! -e "$module" ] && [ ! -e /usr/$python_dir ] ||
    fail "dpkg -P left files behind"
  for package in "${packages[@]}"; do
    ! dpkg-query -W "$package" >/dev/null 2>&1 || fail "dpkg -P left $package known"
  done
  echo "dpkg -i: installed ${packages[*]}; de4 show, import de4filter, .load libde4sqlite and the example host work from /usr; dpkg -P removed them"
fi
echo "package test: passed ($((SECONDS - start)) s)"
