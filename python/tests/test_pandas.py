"""to_pandas(): one column per field, integers as nullable Int64."""
import subprocess
import sys

import pytest

import de4filter
from conftest import SAMPLE

pandas = pytest.importorskip("pandas")


def test_columns_keep_missing_values_apart_and_integers_nullable(databases):
    with de4filter.open(databases / "KINDS.DBS", dates="stored", numbers="stored") as db:
        frame = db.to_pandas()
        records = list(db)
    assert list(frame.columns) == [
        "NAME", "CODE", "TINY", "SMALL", "BIG", "REAL8", "REAL4", "DAY", "AT", "COLOUR",
        "Caf\u00c9 \"q\"", "name_2", "field13"]
    assert [str(t) for t in frame.dtypes[:7]] == \
        ["object", "object", "Int64", "Int64", "Int64", "object", "object"]
    assert frame["SMALL"].tolist() == [-2, pandas.NA, 32767]
    assert frame["CODE"].tolist() == ["ab\\", None, "Z Z"]
    assert frame["NAME"].tolist()[1] == ""
    for row, record in zip(frame.itertuples(index=False), records):
        assert tuple(None if v is pandas.NA else v for v in row) == record


def test_an_empty_table_still_has_its_columns_and_types(tmp_path, databases):
    (tmp_path / "NONE.DBS").write_bytes((databases / "MANY.DBS").read_bytes())
    (tmp_path / "NONE.dbm").write_bytes(b"\x1a")
    frame = de4filter.open(tmp_path / "NONE.DBS").to_pandas()
    assert frame.shape == (0, 4)
    assert [str(t) for t in frame.dtypes] == ["Int64", "object", "Int64", "object"]


def test_without_pandas_the_message_says_what_is_missing():
    # A fresh interpreter in which pandas cannot be imported.
    script = (
        "import sys; sys.modules['pandas'] = None\n"
        "import de4filter\n"
        f"db = de4filter.open({str(SAMPLE)!r})\n"
        "try:\n"
        "    db.to_pandas()\n"
        "except ImportError as error:\n"
        "    print(error)\n")
    run = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "to_pandas() needs pandas" in run.stdout


def test_every_row_of_a_large_frame_is_its_record(databases):
    with de4filter.open(databases / "MANY.DBS") as db:
        frame = db.to_pandas()
        records = list(db)
    rows = [tuple(None if v is pandas.NA else v for v in row)
            for row in frame.itertuples(index=False, name=None)]
    assert rows == records


def test_typed_numbers_are_nullable_floats_dates_datetime64_and_times_timedelta(databases):
    frame = de4filter.open(databases / "KINDS.DBS", dates="iso", numbers="ieee").to_pandas()
    assert [str(t) for t in frame.dtypes[5:9]] == \
        ["Float64", "Float64", "datetime64[ns]", "timedelta64[ns]"]
    assert frame["REAL8"].tolist() == [1875.5, 0.0, 1875.5]
    assert frame["DAY"].tolist()[0] == pandas.Timestamp("1989-03-15")
    assert frame["DAY"].isna().tolist() == [False, True, False]
    assert frame["AT"].tolist()[1] == pandas.Timedelta(hours=23, minutes=59, seconds=59)


@pytest.mark.parametrize("chunksize", [1, 256, 7000, 10**9])
def test_chunks_together_are_the_whole_frame(databases, chunksize):
    with de4filter.open(databases / "MANY.DBS") as db:
        whole = db.to_pandas()
        chunks = list(db.iter_pandas(chunksize))
        assert db.info.records == len(whole) and db.info.ended == "end_marker"
    assert all(len(chunk) == chunksize for chunk in chunks[:-1])
    assert 0 < len(chunks[-1]) <= chunksize
    joined = pandas.concat(chunks, ignore_index=True)
    pandas.testing.assert_frame_equal(joined, whole)


def test_chunks_of_typed_values_keep_their_types(databases):
    db = de4filter.open(databases / "KINDS.DBS", dates="iso", numbers="ieee")
    chunks = list(db.iter_pandas(2))
    assert [len(chunk) for chunk in chunks] == [2, 1]
    assert str(chunks[1].dtypes["DAY"]) == "datetime64[ns]"
    for chunksize, message in ((0, "chunksize must be 1 or more, not 0$"),
                               (-1, "chunksize must be 1 or more, not -1$"),
                               (2**64, "chunksize must be from 1 to 18446744073709551615")):
        with pytest.raises(ValueError, match=message):
            db.iter_pandas(chunksize)
