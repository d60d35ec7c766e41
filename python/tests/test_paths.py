"""Paths as the file system holds them: names that are not UTF-8 (code page
437 names copied from DOS disks) open as de4 opens them, given as bytes, as
the str os.listdir() makes of them, or as any os.PathLike."""
import os
import pathlib
import shutil
import sqlite3
import warnings

import pytest

import de4filter

# KUNDE with the code page 437 bytes of u-umlaut and o-umlaut: no UTF-8.
STEM = b"K\x81ND\x94"


class BytesPath:
    """An os.PathLike that gives bytes."""

    def __init__(self, path):
        self.path = path

    def __fspath__(self):
        return self.path


def copy_as(databases, name, folder, stem, data_suffix=b".dbm"):
    """NAME's definition and data file in `folder` under the bytes `stem`;
    the definition's path as bytes."""
    folder = os.fsencode(folder)
    definition = os.path.join(folder, stem + b".DBS")
    shutil.copyfile(databases / f"{name}.DBS", definition)
    shutil.copyfile(databases / f"{name}.dbm", os.path.join(folder, stem + data_suffix))
    return definition


def spellings(path):
    """The ways a caller may hold the bytes `path`."""
    listed = os.fsdecode(path)  # what os.listdir(str) gives
    return {"bytes": path, "str": listed, "pathlib": pathlib.Path(listed),
            "PathLike of bytes": BytesPath(path)}


def test_every_spelling_of_a_name_that_is_not_utf8_reads_the_database(databases, tmp_path):
    expected = list(de4filter.open(databases / "MANY.DBS"))
    for data_suffix in (b".dbm", b".DBM"):  # beside it, or found by its case
        folder = tmp_path / data_suffix.decode()[1:]
        folder.mkdir()
        path = copy_as(databases, "MANY", folder, STEM, data_suffix)
        assert os.fsdecode(path) in [str(folder / name) for name in os.listdir(folder)]
        for how, given in spellings(path).items():
            with de4filter.open(given) as db:
                assert list(db) == expected, how
                assert db.path == os.fsdecode(path)
                assert os.fsencode(db.info.data_path) == path[:-4] + data_suffix
                assert "K\\udc81ND\\udc94" in repr(db) and "K\\udc81ND" in repr(db.info)
            with de4filter.open(databases / "MANY.DBS", data=spellings(path[:-4] +
                                                                       data_suffix)[how]) as db:
                assert list(db) == expected, how


def test_to_sqlite_writes_to_a_name_that_is_not_utf8(databases, tmp_path):
    path = copy_as(databases, "KINDS", tmp_path, STEM)
    expected = len(list(de4filter.open(path)))
    for n, (how, target) in enumerate(spellings(os.fsencode(tmp_path) + b"/out\x94.db").items()):
        with de4filter.open(path) as db:
            db.to_sqlite(target, table=f"t{n}")
            assert db.info.records == expected
        assert os.listdir(os.fsencode(tmp_path)).count(b"out\x94.db") == 1, how
    with de4filter.open(path, names="as-is") as db:
        db.to_sqlite(tmp_path / "named.db")  # the table named after the file
    with sqlite3.connect(os.fsencode(tmp_path) + b"/out\x94.db") as connection:
        counts = [connection.execute(f"SELECT count(*) FROM t{n}").fetchone()[0]
                  for n in range(4)]
    assert counts == [expected] * 4
    with sqlite3.connect(tmp_path / "named.db") as connection:
        tables = connection.execute("SELECT name FROM sqlite_master").fetchall()
    assert tables == [("K\ufffdND\ufffd",)]  # as de4 --names as-is names it


def test_errors_give_the_path_back_and_messages_stay_printable(databases, tmp_path):
    missing = os.fsencode(tmp_path) + b"/N\x94NE.DBS"
    with pytest.raises(FileNotFoundError) as error:
        de4filter.open(missing)
    assert os.fsencode(error.value.filename) == missing

    lonely = os.fsencode(tmp_path) + b"/" + STEM + b".DBS"
    shutil.copyfile(databases / "MANY.DBS", lonely)
    with pytest.raises(de4filter.DataFileNotFound) as error:
        de4filter.open(lonely)
    assert os.fsencode(error.value.path) == lonely
    assert STEM + b".dbm" in [os.path.basename(os.fsencode(name))
                              for name in error.value.names_tried]
    str(error.value).encode("utf-8")  # no lone surrogate: it prints anywhere

    damaged = copy_as(databases, "MIDBAD", tmp_path, b"B\x81D")
    with pytest.raises(de4filter.ReadStopped) as error:
        list(de4filter.open(damaged))
    assert os.fsencode(error.value.data_file) == damaged[:-4] + b".dbm"
    assert "B\\x81D" in str(error.value)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        list(de4filter.open(damaged, skip_damaged=True))
    assert [w.category for w in caught] == [de4filter.DamagedRecordWarning]
    assert "B\\x81D" in str(caught[0].message)

    db = de4filter.open(damaged)
    db.close()
    with pytest.raises(ValueError, match=r"B\\x81D.* is closed"):
        list(db)


@pytest.mark.parametrize("call", [
    lambda databases, tmp: de4filter.open(str(databases / "MANY.DBS") + "\0.x"),
    lambda databases, tmp: de4filter.open(databases / "MANY.DBS", data=b"MANY.dbm\0"),
    lambda databases, tmp: de4filter.open(databases / "MANY.DBS").to_sqlite(
        str(tmp / "out.db") + "\0"),
])
def test_a_path_with_a_nul_character_is_refused(databases, tmp_path, call):
    # The file system would take the name only up to the NUL: another file.
    with pytest.raises(ValueError, match="must not hold a NUL character"):
        call(databases, tmp_path)
    assert os.listdir(tmp_path) == []


def test_a_text_argument_that_utf8_cannot_hold_is_a_value_error(databases, tmp_path):
    with pytest.raises(ValueError, match="table must be text that UTF-8 can hold"):
        de4filter.open(databases / "MANY.DBS").to_sqlite(tmp_path / "out.db", table="t\udc94")
