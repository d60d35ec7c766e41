"""Every error raised for a bad argument names it as this module does, never as de4."""
import re

import pytest

import de4filter
from conftest import SAMPLE

# Per keyword of open(), values it refuses: its own checks and the reader's.
BAD_OPEN_ARGUMENTS = [
    ("path", 3),
    ("encoding", None),
    ("encoding", "no-such-code-page"),
    ("dates", "us"),
    ("date_order", "myd"),
    ("century_pivot", 101),
    ("numbers", "float"),
    ("skip_damaged", 1),
    ("deleted", "all"),
    ("deleted", True),
    ("data", 3),
    ("data", "/nonexistent/NOSUCH.dbm"),
    ("trim", "yes"),
    ("blank_null", 0),
    ("types", ["NAME"]),
    ("types", {"NAME": "float"}),
    ("types", {"NOSUCH": "date"}),
    ("types", {99: "text"}),
    ("types", {"NAME": "number"}),
    ("names", "camel"),
    ("columns", []),
    ("columns", ["NOSUCH"]),
    ("columns", "99"),
    ("limit", -1),
    ("nosuch", 1),
]


def open_keywords():
    signature = de4filter.open.__doc__.split("\n\n")[0]
    return re.findall(r"(\w+):", signature)


def assert_names_the_keyword(message, keyword):
    assert keyword in message, message
    assert not re.search(r"--[a-z]", message), message


def test_every_keyword_of_open_has_a_bad_value_here():
    assert set(open_keywords()) <= {keyword for keyword, _ in BAD_OPEN_ARGUMENTS}


@pytest.mark.parametrize("keyword, value", BAD_OPEN_ARGUMENTS)
def test_a_bad_value_of_open_names_its_keyword(keyword, value):
    arguments = {"path": SAMPLE, keyword: value}
    with pytest.raises((TypeError, ValueError, de4filter.Error)) as raised:
        de4filter.open(**arguments)
    assert_names_the_keyword(str(raised.value), keyword)


@pytest.mark.parametrize("keyword, call", [
    ("path", lambda db, out: db.to_sqlite(7)),
    ("table", lambda db, out: db.to_sqlite(out, table="")),
    ("replace", lambda db, out: db.to_sqlite(out, replace=None)),
    # A table that is there already is kept unless replace=True.
    ("replace=True", lambda db, out: (db.to_sqlite(out), db.to_sqlite(out))),
])
def test_a_bad_value_of_to_sqlite_names_its_keyword(tmp_path, keyword, call):
    with pytest.raises((TypeError, ValueError, de4filter.Error)) as raised:
        call(de4filter.open(SAMPLE), tmp_path / "out.db")
    assert_names_the_keyword(str(raised.value), keyword)
