#!/usr/bin/env bash
# The Python package as its users get it: builds the wheel
# (python3 -m build --no-isolation --wheel), checks what it holds, installs
# it into a fresh virtual environment (--system-site-packages, for Debian's
# pandas and pytest) and runs the pytest suite against the installed
# package, from outside the source tree.  Then `pip install
# --no-build-isolation .` into another one, offline, and imports it; and
# without cmake on PATH, or without the wheel package, the build names what
# to install.
# Needs the release build's fixture writer and de4 (scripts/test.sh makes
# them; built here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
start=$SECONDS
python=/usr/bin/python3

fail() { echo "python wheel test: FAILED: $*" >&2; exit 1; }

version=$(sed -n 's/^project(de4filter VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== wheel"
cmake --preset release >/dev/null
cmake --build --preset release -j 6 --target python_fixtures de4 >/dev/null
"$python" -m build --no-isolation --wheel --outdir "$work/dist" . >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; fail "python3 -m build"; }
wheel=$(ls "$work"/dist/de4filter-"$version"-*-linux_x86_64.whl) ||
  fail "no Linux x86-64 wheel of version $version"

# The package and the filter, and nothing from the build tree.
files=$("$python" -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$wheel")
package_files=$(grep '^de4filter/' <<<"$files" | sed 's/_de4filter\.cpython-[^.]*\.so$/_de4filter.ABI.so/')
want="de4filter/__init__.py
de4filter/__init__.pyi
de4filter/_de4filter.ABI.so
de4filter/_de4filter.pyi
de4filter/libde4filter.so.0
de4filter/py.typed"
[ "$package_files" = "$want" ] || { diff <(echo "$want") <(echo "$package_files") >&2; fail "the wheel's files"; }
"$python" -m zipfile -e "$wheel" "$work/unpacked"
for object in "$work"/unpacked/de4filter/*.so*; do
  if readelf -d "$object" | grep -E 'RPATH|RUNPATH'; then fail "$object names a library path"; fi
  if strings "$object" | grep -qF "$root/build"; then fail "$object names the build tree"; fi
done

echo "== the wheel in a venv"
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install -q --no-index --no-deps "$wheel"
mkdir "$work/run"
cp -r python/tests "$work/run/tests"
cd "$work/run"
installed=$("$work/venv/bin/python" -c 'import de4filter; print(de4filter.__file__, de4filter.__version__)')
case "$installed" in
  "$work/venv/"*" $version") ;;
  *) fail "the venv imports $installed, not the installed de4filter $version" ;;
esac
DE4_SOURCE_ROOT=$root DE4_PYTHON_FIXTURES=$root/build/release/python/python_fixtures \
  DE4_CLI=$root/build/release/de4 \
  "$work/venv/bin/python" -m pytest -q -p no:cacheprovider tests
cd "$root"

echo "== pip install --no-build-isolation . (offline)"
"$python" -m venv --system-site-packages "$work/venv2"
# A copy of the tree, so that the build leaves nothing in this one.
git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$work" --one-top-level=source
PIP_NO_INDEX=1 "$work/venv2/bin/python" -m pip install -q --no-build-isolation "$work/source" \
  >"$work/pip.log" 2>&1 || { tail -40 "$work/pip.log" >&2; fail "pip install ."; }
(cd "$work" && "$work/venv2/bin/python" -c "
import de4filter
assert de4filter.__file__.startswith('$work/venv2/'), de4filter.__file__
with de4filter.open('$root/samples/CUSTOMER.DBS') as db:
    assert len(list(db)) == db.info.records > 0
") || fail "the package that pip installed"
# Without cmake on PATH the build says what is missing.
mkdir "$work/bare-path"
ln -s "$python" "$work/bare-path/python3"
if PATH=$work/bare-path PIP_NO_INDEX=1 "$python" -m pip wheel -q --no-build-isolation --no-deps \
     -w "$work/bare-wheel" "$work/source" >"$work/bare.log" 2>&1; then
  fail "a build without cmake on PATH succeeded"
fi
grep -q "setup.py: building de4filter needs cmake on PATH (Debian: apt install cmake)" \
  "$work/bare.log" || { tail -20 "$work/bare.log" >&2; fail "no clear message without cmake"; }
# A venv of its own site-packages has ensurepip's pip and setuptools, but
# no wheel: pip install . says what to install.
"$python" -m venv "$work/venv-bare"
if "$work/venv-bare/bin/python" -c 'import wheel' 2>/dev/null ||
   "$work/venv-bare/bin/python" -c 'import setuptools.command.bdist_wheel' 2>/dev/null; then
  echo "pip install . without wheel: SKIPPED (this venv can make wheels)"
else
  if PIP_NO_INDEX=1 "$work/venv-bare/bin/python" -m pip install --no-build-isolation \
       "$work/source" >"$work/no-wheel.log" 2>&1; then
    fail "pip install . without wheel succeeded"
  fi
  grep -qF "setup.py: building de4filter needs the Python package wheel (Debian: apt install python3-wheel;" \
    "$work/no-wheel.log" && ! grep -q Traceback "$work/no-wheel.log" ||
    { tail -20 "$work/no-wheel.log" >&2; fail "no clear message without wheel"; }
fi
echo "python wheel test: passed ($(basename "$wheel"), $((SECONDS - start)) s)"
