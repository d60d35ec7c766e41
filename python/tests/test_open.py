"""open()'s keywords, db.info, and the package as its users see it."""
import pydoc

import pytest

import de4filter
from conftest import MANY_IDS, SAMPLE


def test_the_package_tells_its_version_and_signatures():
    assert de4filter.__version__.count(".") == 2
    text = pydoc.render_doc(de4filter.open)
    assert "open(path: str | os.PathLike, encoding: str = 'auto', *," in text
    methods = pydoc.render_doc(de4filter.Database)
    assert "iter_pandas(self, chunksize: int) -> FrameIterator" in methods
    assert "to_sqlite(self, path: str | os.PathLike, table: str | None = None," in methods
    assert repr(de4filter.Database).startswith("<class 'de4filter.Database'")


def test_encoding_is_positional_and_the_rest_keywords_only():
    assert de4filter.open(SAMPLE, "cp850").info.encoding == "cp850"
    with pytest.raises(TypeError):
        de4filter.open(SAMPLE, "cp437", "iso")


def test_columns_and_limit_choose_fields_and_records(databases):
    with de4filter.open(databases / "MANY.DBS", columns=["id"], limit=5) as db:
        assert [field.name for field in db.fields] == ["ID"]
        assert list(db) == [(i,) for i in MANY_IDS[:5]]
        assert (db.info.records, db.info.ended) == (5, "limit")
    every = de4filter.open(databases / "MANY.DBS")
    names = [field.name for field in every.fields]
    chosen = de4filter.open(databases / "MANY.DBS", columns=list(reversed(names)), limit=0)
    assert [field.name for field in chosen.fields] == list(reversed(names))
    assert list(chosen) == []
    # 1-based numbers, as de4's --columns takes them, alone or mixed with names.
    for columns in (2, [2], [len(names), "id"]):
        numbered = de4filter.open(databases / "MANY.DBS", columns=columns)
        wanted = [2] if columns == 2 else columns
        assert [field.name for field in numbered.fields] == [
            names[c - 1] if isinstance(c, int) else c.upper() for c in wanted]


@pytest.mark.parametrize("arguments, error, message", [
    ({"columns": []}, ValueError, "columns must name at least one field"),
    ({"columns": [1.0]}, TypeError, r"columns must be a field name \(str\) or number \(int\)"),
    ({"columns": True}, TypeError, "not bool"),
    ({"columns": [0]}, ValueError, "columns: there is no field 0"),
    ({"columns": ["NOSUCH"]}, ValueError, "columns: no field is called 'NOSUCH'"),
    ({"columns": ["A,B"]}, ValueError, "holds a comma"),
    ({"limit": -1}, ValueError, "limit must be 0 or more"),
    ({"limit": True}, TypeError, "limit must be an int"),
])
def test_wrong_columns_and_limits_are_refused_by_name(databases, arguments, error, message):
    with pytest.raises(error, match=message):
        de4filter.open(databases / "MANY.DBS", **arguments)


def test_info_counts_during_and_after_reading(databases):
    with de4filter.open(databases / "MANY.DBS") as db:
        info = db.info
        assert (info.records, info.deleted, info.ended) == (0, None, None)
        assert info.data_path.endswith("MANY.dbm") and info.encoding == "cp437"
        records = iter(db)
        for _ in range(300):
            next(records)
        assert (db.info.records, db.info.ended) == (300, None)
        rest = list(records)
        assert db.info.records == 300 + len(rest) == len(MANY_IDS)
        assert db.info.deleted == 20000 - len(MANY_IDS)
        assert db.info.ended == "end_marker"
        assert "ended='end_marker'" in repr(db.info)
