"""to_xlsx(): one sheet through the workbook writer, read back by openpyxl."""
import datetime
import math
import re

import pytest

import de4filter
from conftest import SAMPLE

openpyxl = pytest.importorskip("openpyxl", reason="openpyxl is missing (Debian: python3-openpyxl)")


# Spreadsheets read an escape _xHHHH_ in a text as the character it names
# (the writer escapes control characters so); openpyxl leaves it in a
# cell's own string, and this reads it as a spreadsheet does.
ESCAPED = re.compile(r"_x([0-9A-Fa-f]{4})_")


def read_as_spreadsheets_do(value):
    if isinstance(value, str):
        return ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), value)
    return value


def cells(path):
    book = openpyxl.load_workbook(path)
    assert len(book.worksheets) == 1
    sheet = book.worksheets[0]
    return sheet.title, [tuple(read_as_spreadsheets_do(c.value) for c in row)
                         for row in sheet.iter_rows()]


def as_cell(value):
    """A record's value as a spreadsheet gives it back."""
    if value is None or value == "":
        return None  # a spreadsheet holds no empty text
    if isinstance(value, float) and not math.isfinite(value):
        return None
    if isinstance(value, bytes):
        return value.hex()
    if isinstance(value, datetime.date):
        return datetime.datetime(value.year, value.month, value.day)
    return value


@pytest.mark.parametrize("name", ["sample", "KINDS", "BLANKS"])
def test_the_sheet_holds_every_record_value_for_value(tmp_path, databases, name):
    path = SAMPLE if name == "sample" else databases / f"{name}.DBS"
    out = tmp_path / "out.xlsx"
    with de4filter.open(path) as db:
        db.to_xlsx(out)
        assert db.info.records == (4 if name == "sample" else db.info.records)
        expected = [tuple(as_cell(v) for v in record) for record in db]
        names = tuple(f.name or None for f in db.fields)  # an empty name is an empty cell
    title, rows = cells(out)
    assert title == path.stem
    assert rows[0] == names
    assert rows[1:] == expected


@pytest.mark.parametrize("call, error, message", [
    (lambda db, out: db.to_xlsx(7), TypeError, "path must be a str or a path-like"),
    (lambda db, out: de4filter.open(SAMPLE, encoding="raw").to_xlsx(out), ValueError,
     "to_xlsx\\(\\) writes texts as UTF-8"),
    (lambda db, out: db.to_xlsx(SAMPLE), de4filter.Error, "which de4 reads"),
])
def test_wrong_arguments_are_refused(tmp_path, call, error, message):
    with de4filter.open(SAMPLE) as db:
        with pytest.raises(error, match=message):
            call(db, tmp_path / "out.xlsx")
