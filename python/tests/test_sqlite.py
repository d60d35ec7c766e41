"""to_sqlite(): one table through the reader's SQLite writer, read back."""
import sqlite3

import pytest

import de4filter
from conftest import SAMPLE


def rows(path, table):
    with sqlite3.connect(path) as connection:
        quoted = '"' + table.replace('"', '""') + '"'
        return connection.execute(f"SELECT * FROM {quoted} ORDER BY rowid").fetchall()


@pytest.mark.parametrize("name", ["sample", "KINDS", "BLANKS"])
def test_the_table_holds_every_record_value_for_value(tmp_path, databases, name):
    path = SAMPLE if name == "sample" else databases / f"{name}.DBS"
    out = tmp_path / "out.db"
    with de4filter.open(path, dates="stored", numbers="stored") as db:
        db.to_sqlite(out)
        expected = list(db)
    assert rows(out, path.stem) == expected


def test_an_existing_table_is_refused_unless_replaced(tmp_path, databases):
    out = tmp_path / "out.db"
    with de4filter.open(SAMPLE, dates="stored", numbers="stored") as db:
        db.to_sqlite(str(out), table='t "1"')
        with sqlite3.connect(out) as connection:
            connection.execute("DELETE FROM \"t \"\"1\"\"\" WHERE rowid > 1")
        with pytest.raises(de4filter.Error, match=r"already exists.*\(left as it was; replace=True replaces it\)"):
            db.to_sqlite(out, table='t "1"')
        assert len(rows(out, 't "1"')) == 1
        db.to_sqlite(out, table='t "1"', replace=True)
        assert rows(out, 't "1"') == list(db)
    with de4filter.open(databases / "BLANKS.DBS") as db:
        db.to_sqlite(out)  # a second table beside the first
    assert rows(out, "BLANKS") == [("", None), ("x", "abc")]
    assert len(rows(out, 't "1"')) == 4


def test_a_read_that_stops_early_keeps_what_it_delivered(tmp_path, databases):
    out = tmp_path / "out.db"
    with pytest.raises(de4filter.ReadStopped) as error:
        de4filter.open(databases / "CUT.DBS").to_sqlite(out)
    assert error.value.offset == 18
    assert rows(out, "CUT") == [("one", 1)]
    with pytest.warns(de4filter.DamagedRecordWarning, match="byte 8"):
        de4filter.open(databases / "MIDBAD.DBS", skip_damaged=True).to_sqlite(out)
    assert [r[0] for r in rows(out, "MIDBAD")] == ["one", "two", "six"]


@pytest.mark.parametrize("call, error, message", [
    (lambda db, out: db.to_sqlite(7), TypeError, "path must be a str or a path-like"),
    (lambda db, out: db.to_sqlite(out, table=3), TypeError, "table must be a str, not int"),
    (lambda db, out: db.to_sqlite(out, table=""), ValueError, "table must not be empty"),
    (lambda db, out: db.to_sqlite(out, replace=None), TypeError, "replace must be True or False"),
    (lambda db, out: de4filter.open(SAMPLE, encoding="raw").to_sqlite(out), ValueError,
     "to_sqlite() writes texts as UTF-8"),
])
def test_wrong_arguments_are_refused(tmp_path, call, error, message):
    with pytest.raises(error) as raised:
        call(de4filter.open(SAMPLE), tmp_path / "out.db")
    assert str(raised.value).startswith(message)
    assert not (tmp_path / "out.db").exists()


def test_typed_values_go_in_as_reals_and_iso_texts(tmp_path, databases):
    out = tmp_path / "out.db"
    de4filter.open(databases / "KINDS.DBS", dates="iso", numbers="ieee").to_sqlite(out)
    with sqlite3.connect(out) as connection:
        assert connection.execute(
            "SELECT REAL8, typeof(REAL4), DAY, AT FROM KINDS ORDER BY rowid").fetchall() == [
            (1875.5, "real", "1989-03-15", "09:30:00"),
            (0.0, "real", None, "23:59:59"),
            (1875.5, "real", "2000-02-29", "00:00:00")]
    with pytest.warns(de4filter.ValueWarning, match="SINCE"):
        de4filter.open(SAMPLE, dates="iso", date_order="dmy").to_sqlite(out)
    assert [r[10] for r in rows(out, "CUSTOMER")] == [None, None, "1999-01-12", None]


def columns(path, table):
    with sqlite3.connect(path) as connection:
        return [r[1] for r in connection.execute(f"PRAGMA table_info({table})")]


def test_names_are_snake_case_unless_open_was_given_names(tmp_path, databases):
    out = tmp_path / "out.db"
    with de4filter.open(databases / "KINDS.DBS") as db:
        # The records keep the stored names; the table and its columns need
        # no quotes.
        assert db.fields[10].name == 'Caf\u00c9 "q"' and "Caf\u00c9 \"q\"" in next(db.dicts())
        db.to_sqlite(out)
    assert columns(out, "kinds") == [
        "name", "code", "tiny", "small", "big", "real8", "real4", "day", "at", "colour",
        "cafe_q", "name_2", "field13"]
    with sqlite3.connect(out) as connection:
        assert connection.execute("SELECT count(*) FROM kinds WHERE cafe_q IS NOT NULL").fetchone()[0] == 3
    for style, table, first in [("as-is", "KINDS", "NAME"), ("lower", "kinds", "name"),
                                ("snake", "kinds", "name")]:
        target = tmp_path / f"{style}.db"
        de4filter.open(databases / "KINDS.DBS", names=style).to_sqlite(target)
        with sqlite3.connect(target) as connection:
            assert connection.execute("SELECT name FROM sqlite_master").fetchall() == [(table,)]
        assert columns(target, table)[0] == first
        assert columns(target, table)[10] == ("cafe_q" if style == "snake" else
                                              'caf\u00e9 "q"' if style == "lower" else 'Caf\u00c9 "q"')
