"""Records and fields read through the module carry the values de4 gives."""
import datetime

import pytest

import de4filter
from conftest import SAMPLE, as_json, de4_records


def database(databases, name):
    return SAMPLE if name == "sample" else databases / f"{name}.DBS"


@pytest.mark.parametrize("name", ["sample", "KINDS", "BLANKS", "MANY"])
def test_every_record_has_the_values_de4_gives(databases, name):
    path = database(databases, name)
    expected = de4_records(path)
    with de4filter.open(path) as db:
        dicts = [{key: as_json(value) for key, value in record.items()}
                 for record in db.dicts()]
        tuples = list(db)
    assert dicts == expected
    assert [tuple(as_json(v) for v in record) for record in tuples] == \
        [tuple(record.values()) for record in expected]


def test_values_have_their_python_types(databases):
    with de4filter.open(databases / "KINDS.DBS") as db:
        first, second, third = db
    assert first[:5] == ("J\u00fcrgen", "ab\\", 7, -2, 100000)
    assert first[5:7] == (bytes.fromhex("00000000004e9d40"), bytes.fromhex("00002040"))
    assert first[7:10] == ("03/15/89", "09:30:00", "red")
    # A missing value is None; an empty text stays an empty text.
    assert second[:5] == ("", None, None, None, None)
    assert third[2:5] == (-1, 32767, 2147483647)
    assert all(type(v) in (str, int, bytes, type(None)) for r in (first, second, third)
               for v in r)
    # Nothing here asks for typed values.
    assert not any(isinstance(v, (float, datetime.date, datetime.time))
                   for v in first + second + third)


def test_fields_are_named_tuples_in_file_order(databases):
    with de4filter.open(databases / "KINDS.DBS") as db:
        fields = db.fields
    assert fields[0] == de4filter.Field("NAME", 12, "text", 12)
    assert fields[0].name == "NAME" and fields[0].display_width == 12
    assert [f.value_type for f in fields[2:7]] == \
        ["int32", "int32", "int32", "bytes8", "bytes4"]
    # Names as stored: the dict keys, not the field list, are made unique.
    assert [f.name for f in fields[10:]] == ["Caf\u00c9 \"q\"", "name", ""]
    with de4filter.open(databases / "KINDS.DBS") as db:
        assert list(next(db.dicts()))[10:] == ["Caf\u00c9 \"q\"", "name_2", "field13"]


def test_the_encoding_decides_how_texts_are_read(databases):
    path = databases / "KINDS.DBS"
    with de4filter.open(path, encoding="latin1") as db:
        assert db.fields[10].name == "Caf\u0090 \"q\""
        assert next(iter(db))[0] == "J\u0081rgen"
    # raw: every text is its stored bytes, the names too.
    with de4filter.open(path, encoding="raw") as db:
        assert db.fields[10].name == b"Caf\x90 \"q\""
        record = next(iter(db))
        assert record[0] == b"J\x81rgen" and record[10] == b"\x82t\xe9"


def test_each_iteration_reads_from_the_start_and_close_ends_reading():
    db = de4filter.open(SAMPLE)
    assert [r[0] for r in db] == [r[0] for r in db] == [1001, 1003, 1004, -32767]
    records = iter(db)
    next(records)
    db.close()
    assert db.closed
    with pytest.raises(ValueError, match="closed"):
        next(records)
    for use in (lambda: iter(db), db.dicts, lambda: db.fields, db.to_pandas):
        with pytest.raises(ValueError, match="closed"):
            use()
    with de4filter.open(str(SAMPLE)) as db:
        pass
    assert db.closed
