"""deleted="include" and "only": the deleted records back, with a last field
_deleted that tells them, in every way the module gives records."""
import sqlite3

import pytest

import de4filter
from conftest import MANY_IDS, de4_records


def deleted(i):
    return i % 7 == 3  # MANY's deleted records, which keep their values


@pytest.mark.parametrize("which, ids", [
    ("include", list(range(20000))),
    ("only", [i for i in range(20000) if deleted(i)]),
])
def test_records_dicts_and_frames_carry_the_flag(databases, which, ids):
    path = databases / "MANY.DBS"
    with de4filter.open(path, deleted=which) as db:
        field = db.fields[-1]
        assert (field.name, field.value_type) == ("_deleted", "boolean")
        names = [f.name for f in db.fields]
        records = list(db)
        assert db.info.records == len(ids)
    assert [(r[0], r[-1]) for r in records] == [(i, deleted(i)) for i in ids]
    assert all(type(r[-1]) is bool for r in records)
    # The values are what de4 gives with the same option.
    assert de4_records(path, "--deleted", which) == [dict(zip(names, r)) for r in records]

    with de4filter.open(path, deleted=which) as db:
        dicts = list(db.dicts())
    assert [d["_deleted"] for d in dicts] == [deleted(i) for i in ids]

    pandas = pytest.importorskip("pandas")
    with de4filter.open(path, deleted=which) as db:
        frame = db.to_pandas()
    assert str(frame["_deleted"].dtype) == "bool"
    assert frame["_deleted"].tolist() == [deleted(i) for i in ids]
    assert isinstance(frame, pandas.DataFrame)


def test_only_gives_as_many_records_as_the_default_read_passes_over(databases):
    with de4filter.open(databases / "MANY.DBS") as db:
        live = [r[0] for r in db]
        passed_over = db.info.deleted
    assert live == MANY_IDS
    with de4filter.open(databases / "MANY.DBS", deleted="only") as db:
        assert len(list(db)) == passed_over
    with de4filter.open(databases / "MANY.DBS", deleted="skip") as db:
        assert [f.name for f in db.fields] == ["ID", "LABEL", "SIGN", "GROUP"]


def test_to_sqlite_writes_the_flag_as_one_and_zero(tmp_path, databases):
    out = tmp_path / "out.db"
    with de4filter.open(databases / "MANY.DBS", deleted="include", limit=8) as db:
        db.to_sqlite(out)
    with sqlite3.connect(out) as connection:
        rows = connection.execute(
            "SELECT id, _deleted, typeof(_deleted) FROM many ORDER BY rowid").fetchall()
    assert rows == [(i, int(deleted(i)), "integer") for i in range(8)]
