"""Reads that end early: at a damaged record, past it with skip_damaged, or left by the caller."""
import subprocess
import sys
import warnings

import pytest

import de4filter
from conftest import MANY_IDS


def test_without_skip_damaged_the_read_stops_at_the_damaged_record(databases):
    path = databases / "MIDBAD.DBS"
    records = []
    with pytest.raises(de4filter.ReadStopped) as error:
        for record in de4filter.open(path):
            records.append(record)
    assert records == [("one", None)]
    assert (error.value.offset, error.value.records_delivered) == (8, 1)
    with pytest.raises(de4filter.ReadStopped) as error:
        de4filter.open(path).to_pandas()
    assert error.value.frame["NAME"].tolist() == ["one"]
    db = de4filter.open(path)
    with pytest.raises(de4filter.ReadStopped) as error:
        list(db.iter_pandas(5))
    assert error.value.frame["NAME"].tolist() == ["one"]
    assert (db.info.records, db.info.ended) == (1, "damaged_record")


def test_skip_damaged_warns_once_per_record_passed_over_and_goes_on(databases):
    path = databases / "MIDBAD.DBS"
    with de4filter.open(path, skip_damaged=True) as db:
        for read in (list, lambda db: [tuple(d.values()) for d in db.dicts()],
                     lambda db: list(db.to_pandas().itertuples(index=False, name=None)),
                     lambda db: [row for frame in db.iter_pandas(1)
                                 for row in frame.itertuples(index=False, name=None)]):
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                records = read(db)
            assert [r[0] for r in records] == ["one", "two", "six"]
            assert [w.category for w in caught] == [de4filter.DamagedRecordWarning]
            assert "byte 8" in str(caught[0].message)


def test_a_warning_made_an_error_ends_the_read(databases):
    with de4filter.open(databases / "MIDBAD.DBS", skip_damaged=True) as db:
        records = iter(db)
        assert next(records) == ("one", None)
        with warnings.catch_warnings():
            warnings.simplefilter("error", de4filter.DamagedRecordWarning)
            with pytest.raises(de4filter.DamagedRecordWarning):
                next(records)


def test_a_cut_last_record_is_passed_over_like_any_other(databases):
    with de4filter.open(databases / "CUT.DBS", skip_damaged=True) as db:
        with pytest.warns(de4filter.DamagedRecordWarning, match="byte 18"):
            assert list(db) == [("one", 1)]


def test_an_iterator_left_part_way_ends_its_read(databases):
    # The read runs ahead of the caller; dropping the iterator must end it.
    with de4filter.open(databases / "MANY.DBS") as db:
        for _ in range(20):
            records = iter(db)
            assert next(records)[0] == 0
            del records
        assert [record[0] for record in db] == MANY_IDS


def test_a_read_left_part_way_was_cancelled_unless_a_later_one_began(databases):
    with de4filter.open(databases / "MANY.DBS") as db:
        first = iter(db)
        next(first)
        assert db.info.ended is None  # it may go on
        del first
        assert (db.info.records, db.info.ended) == (1, "cancelled")
        older = iter(db)
        next(older)
        assert len(list(db)) == len(MANY_IDS)
        del older
        assert (db.info.records, db.info.ended) == (len(MANY_IDS), "end_marker")


def test_the_interpreter_exits_cleanly_with_a_read_left_running(databases):
    script = (
        "import de4filter, sys\n"
        f"db = de4filter.open({str(databases / 'MANY.DBS')!r})\n"
        "records = iter(db)\n"
        "next(records)\n"
        "cycle = [records]\n"
        "cycle.append(cycle)  # kept alive until the very end\n"
        "sys.exit(0)\n")
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                         timeout=120)
    assert (run.returncode, run.stderr) == (0, "")


def test_an_end_marker_that_records_follow_is_warned_of(databases, tmp_path):
    path = databases / "MARKED.DBS"
    with pytest.warns(de4filter.EndMarkerWarning, match="byte 18"):
        de4filter.open(path).to_sqlite(tmp_path / "marked.db")
    for read in (list, lambda db: list(db.to_pandas().itertuples(index=False, name=None))):
        with de4filter.open(path) as db, pytest.warns(de4filter.EndMarkerWarning) as caught:
            assert read(db) == [("one", 1), ("two", 2)]
        assert [str(w.message) for w in caught] == [
            f"{path}: reading ended at an end marker at byte 18 of {databases / 'MARKED.dbm'}, "
            "but 28 bytes (about 3 records) from it on look like records and were not delivered; "
            "skip_damaged=True reads on past it"]
    with de4filter.open(path, skip_damaged=True) as db:
        with pytest.warns(de4filter.EndMarkerWarning, match="read on past an end marker at byte 18"):
            assert list(db) == [("one", 1), ("two", 2), ("four", 4), ("five", 5)]
    # Before any record: the definition gives the length to read on by.
    with de4filter.open(databases / "MARKFIRST.DBS", skip_damaged=True) as db:
        with pytest.warns(de4filter.EndMarkerWarning, match="read on past an end marker at byte 0"):
            assert list(db) == [("two", 2)]


def test_a_record_in_the_marker_slot_is_warned_of_also_with_skip_damaged(databases):
    path = databases / "MARKLAST.DBS"
    for skip_damaged in (False, True):
        with de4filter.open(path, skip_damaged=skip_damaged) as db:
            with pytest.warns(de4filter.EndMarkerWarning) as caught:
                assert list(db) == [("one", 1)]
            assert db.info.ended == "end_marker_data_follows"
        assert [str(w.message) for w in caught] == [
            f"{path}: reading ended at an end marker at byte 9 of {databases / 'MARKLAST.dbm'}, "
            "but the rest of that record slot holds data, which was not delivered "
            "(only zeros and end markers follow it)"]


def test_a_file_that_ends_with_its_marker_reads_without_a_warning(databases):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert len(list(de4filter.open(databases / "MANY.DBS"))) == len(MANY_IDS)
