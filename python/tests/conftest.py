"""Shared fixtures: the built module, the builder databases, and de4 itself
for the values every record must have."""
import datetime
import json
import os
import pathlib
import shutil
import subprocess

import pytest

SOURCE_ROOT = pathlib.Path(os.environ.get("DE4_SOURCE_ROOT",
                                          pathlib.Path(__file__).parents[2]))
SAMPLE = SOURCE_ROOT / "samples" / "CUSTOMER.DBS"
# The IDs of MANY's live records: every seventh record is deleted.
MANY_IDS = [i for i in range(20000) if i % 7 != 3]


@pytest.fixture(scope="session")
def databases(tmp_path_factory):
    """The directory with the builder databases (NAME.DBS and NAME.dbm)."""
    maker = os.environ.get("DE4_PYTHON_FIXTURES")
    if not maker:
        pytest.fail("DE4_PYTHON_FIXTURES names the program that writes the databases")
    out = tmp_path_factory.mktemp("databases")
    subprocess.run([maker, str(out)], check=True)
    return out


@pytest.fixture
def broken(tmp_path):
    """Files that cannot be opened as a database, each for one reason."""
    (tmp_path / "EMPTY.DBS").write_bytes(b"")
    (tmp_path / "EMPTY.dbm").write_bytes(b"")
    definition = SAMPLE.read_bytes()
    (tmp_path / "CUT.DBS").write_bytes(definition[:60])  # ends in the descriptors
    shutil.copy(SAMPLE.with_suffix(".dbm"), tmp_path / "CUT.dbm")
    (tmp_path / "NODATA.DBS").write_bytes(definition)
    return tmp_path


def de4(*arguments):
    """Runs the built de4; its standard output."""
    program = os.environ.get("DE4_CLI")
    if not program:
        pytest.skip("de4 is not part of this build")
    run = subprocess.run([program, *map(str, arguments)], capture_output=True)
    assert run.returncode in (0, 6), run.stderr.decode()
    return run.stdout


def de4_records(path, *options):
    """Every record as de4's JSON Lines give it: one dict per record."""
    lines = de4("json", path, "--lines", *options).decode().splitlines()
    return [json.loads(line) for line in lines]


def as_json(value):
    """A Python value as de4's JSON writes it: stored bytes as hex, dates
    and times in ISO form."""
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    return value
