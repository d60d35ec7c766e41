"""Records and fields read through the module carry the values de4 gives."""
import datetime
import warnings

import pytest

import de4filter
from conftest import SAMPLE, as_json, de4_records


def database(databases, name):
    return SAMPLE if name == "sample" else databases / f"{name}.DBS"


# The same reading in de4's flags and in open()'s arguments.
TYPED = {
    "as stored": ((), {}),
    "iso dates": (("--dates", "iso"), {"dates": "iso"}),
    "ieee numbers": (("--numbers", "ieee"), {"numbers": "ieee"}),
    "dmy, pivot 90": (("--dates", "iso", "--date-order", "dmy", "--century-pivot", "90",
                       "--numbers", "ieee"),
                      {"dates": "iso", "date_order": "dmy", "century_pivot": 90,
                       "numbers": "ieee"}),
    "trimmed, blanks missing": (("--trim", "--blank-null"), {"trim": True, "blank_null": True}),
    "first field a text, snake names": (("--type", "1=text", "--names", "snake"),
                                         {"types": {1: "text"}, "names": "snake"}),
}


@pytest.mark.parametrize("typed", TYPED)
@pytest.mark.parametrize("name", ["sample", "KINDS", "BLANKS", "MANY"])
def test_every_record_has_the_values_de4_gives(databases, name, typed):
    path = database(databases, name)
    flags, arguments = TYPED[typed]
    expected = de4_records(path, *flags)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", de4filter.ValueWarning)
        db = de4filter.open(path, **arguments)
        dicts = [{key: as_json(value) for key, value in record.items()}
                 for record in db.dicts()]
        tuples = list(db)
    db.close()
    assert dicts == expected
    assert [tuple(as_json(v) for v in record) for record in tuples] == \
        [tuple(record.values()) for record in expected]


def test_values_have_their_python_types(databases):
    with de4filter.open(databases / "KINDS.DBS", dates="stored", numbers="stored") as db:
        first, second, third = db
    assert first[:5] == ("J\u00fcrgen", "ab\\", 7, -2, 100000)
    assert first[5:7] == (bytes.fromhex("00000000004e9d40"), bytes.fromhex("00002040"))
    assert first[7:10] == ("03/15/89", "09:30:00", "red")
    # A missing value is None; an empty text stays an empty text.
    assert second[:5] == ("", None, None, None, None)
    assert third[2:5] == (-1, 32767, 2147483647)
    assert all(type(v) in (str, int, bytes, type(None)) for r in (first, second, third)
               for v in r)
    # Nothing here has values typed.
    assert not any(isinstance(v, (float, datetime.date, datetime.time))
                   for v in first + second + third)


def test_fields_are_named_tuples_in_file_order(databases):
    with de4filter.open(databases / "KINDS.DBS") as db:
        fields = db.fields
    assert fields[0] == de4filter.Field("NAME", 12, "text", 12, "text")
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


def test_encoding_auto_reads_with_the_code_page_that_fits(databases):
    # encoding="auto", the default.
    with de4filter.open(databases / "RUSSIAN.DBS") as db:
        assert db.encoding == "cp866"
        assert [r[0] for r in db] == ["\u0418\u0432\u0430\u043d\u043e\u0432 "
                                      "\u041f\u0451\u0442\u0440",
                                      "\u0421\u043c\u0438\u0440\u043d\u043e\u0432\u0430 "
                                      "\u041e\u043b\u044c\u0433\u0430"]
    with de4filter.open(SAMPLE) as db:
        assert db.encoding == "cp437"


def test_trim_blank_null_types_and_names_shape_the_values():
    with de4filter.open(SAMPLE, trim=True, blank_null=True, names="snake",
                        types={"SINCE": "date", "BALANCE": "number", 1: "text"}) as db:
        first, second = list(db.dicts())[:2]
    assert list(first)[:4] == ["cust_no", "name", "phone", "tax_id"]
    assert first["cust_no"] == "1001" and first["region"] == "NE"
    assert first["since"] == datetime.date(1989, 3, 15)
    assert first["balance"] == 1875.5
    assert first["discount"] == 2.5  # as the survey reads it
    assert second["notes"] is None and second["phone"] == "(555)-9  -"
    for bad, error in [({"types": {"NAME": "number"}}, ValueError),
                       ({"types": {"NOSUCH": "text"}}, ValueError),
                       ({"types": {"NAME": "float"}}, ValueError),
                       ({"types": ["NAME"]}, TypeError),
                       ({"names": "camel"}, ValueError),
                       ({"trim": 1}, TypeError)]:
        with pytest.raises(error):
            de4filter.open(SAMPLE, **bad)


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


def test_next_and_the_bound_next_take_turns_on_one_iterator():
    # for and next() take the type's slot, it.__next__() the bound method:
    # one read, one position, one end.
    with de4filter.open(SAMPLE) as db:
        expected = list(db)
        records = iter(db)
        taken = [next(records), records.__next__(), next(records), records.__next__()]
        assert taken == expected
        with pytest.raises(StopIteration):
            next(records)
        with pytest.raises(StopIteration):
            records.__next__()
        db.close()
        with pytest.raises(ValueError, match="closed"):
            next(records)


def test_typed_values_are_dates_times_and_floats(databases):
    with de4filter.open(databases / "KINDS.DBS", dates="iso", numbers="ieee") as db:
        first, second, _ = db
    assert first[5:9] == (1875.5, 2.5, datetime.date(1989, 3, 15), datetime.time(9, 30))
    assert type(first[5]) is float and type(first[4]) is int
    # A date of no digits is a missing value, stored zero bytes are the number 0.
    assert second[5:9] == (0.0, 0.0, None, datetime.time(23, 59, 59))


def test_a_value_that_is_no_date_becomes_none_with_a_warning():
    # The sample's dates are month first: read day first, two are no dates.
    with pytest.warns(de4filter.ValueWarning) as caught:
        records = list(de4filter.open(SAMPLE, dates="iso", date_order="dmy"))
    assert [r[10] for r in records] == [None, None, datetime.date(1999, 1, 12), None]
    assert [str(w.message).split(": ", 1)[1] for w in caught] == [
        "the value of SINCE in the record at byte 0, '03/15/89', is not a date (dmy): "
        "it became None",
        "the value of SINCE in the record at byte 585, '02/29/00', is not a date (dmy): "
        "it became None"]


def test_dates_are_read_in_the_order_their_values_fit_by_default(databases):
    days = [datetime.date(1999, 7, day) for day in range(13, 28)]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert [r[0] for r in de4filter.open(databases / "DAYFIRST.DBS")] == days
        # date_order breaks ties only; the values tell the order here.
        assert [r[0] for r in de4filter.open(databases / "DAYFIRST.DBS", date_order="mdy")] == days
        assert [r[0] for r in de4filter.open(databases / "DAYFIRST.DBS", dates="stored")][:1] == \
            ["13/07/99"]
    first = next(iter(de4filter.open(SAMPLE)))
    assert first[10:12] == (datetime.date(1989, 3, 15), datetime.time(9, 30))


def test_a_columns_misfits_are_told_ten_times_then_by_their_count(databases):
    with pytest.warns(de4filter.ValueWarning) as caught:
        records = list(de4filter.open(databases / "DAYFIRST.DBS", dates="iso"))
    assert records == [(None,)] * 15
    messages = [str(w.message).split(": ", 1)[1] for w in caught]
    assert len(messages) == 11
    assert messages[-1] == \
        "5 more values of DUE did not fit (the last is not a date (mdy)): they became None"


def test_read_as_tells_what_open_s_survey_decided(databases):
    with de4filter.open(SAMPLE) as db:
        assert [f.read_as for f in db.fields[7:12]] == [
            "integer", "number (IEEE double)", "number (IEEE single)", "date (mdy)", "time"]
    assert de4filter.open(databases / "DAYFIRST.DBS").fields[0].read_as == "date (dmy)"
    stored = de4filter.open(SAMPLE, numbers="stored", dates="stored", types={"BALANCE": "mbf"})
    assert [f.read_as for f in stored.fields[8:12]] == [
        "number (MBF double)", "stored", "text", "text"]
