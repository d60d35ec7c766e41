"""The ctest python_stubs: mypy --strict over typed_use.py against the
stubs of the built package (MYPYPATH names the build tree).  Exits 77,
which ctest counts as skipped, where mypy is not installed."""
import os
import pathlib
import sys
import tempfile

try:
    from mypy import api
except ImportError:
    print("mypy is not installed (Debian's package mypy; scripts/install-deps.sh installs it): "
          "the stubs are not checked")
    sys.exit(77)

# pandas has no stubs of its own in Debian: its types are Any here.
CONFIG = """\
[mypy]
strict = True
[mypy-pandas.*]
ignore_missing_imports = True
"""

if not os.environ.get("MYPYPATH"):
    sys.exit("MYPYPATH names the folder that holds the built package de4filter")
with tempfile.TemporaryDirectory() as scratch:
    config = pathlib.Path(scratch) / "mypy.ini"
    config.write_text(CONFIG)
    report, errors, status = api.run(["--config-file", str(config),
                                      "--cache-dir", str(pathlib.Path(scratch) / "cache"),
                                      str(pathlib.Path(__file__).with_name("typed_use.py"))])
sys.stdout.write(report)
sys.stderr.write(errors)
sys.exit(status)
