"""A typed use of de4filter.  `mypy --strict` checks it against the stubs
(the ctest python_stubs, check_stubs.py) and test_stubs.py runs it against
the module: what the stubs say is what the code does.  Each misuse is an
error to mypy (its `type: ignore` would be unused otherwise) and to the
module."""
import datetime
import os
import pathlib
import warnings
from typing import Callable, Dict, List, Literal, Optional, Tuple, Type, Union, assert_type

import de4filter

Value = Union[None, int, str, bytes, float, datetime.date, datetime.time]


def use(folder: pathlib.Path, out: pathlib.Path) -> None:
    """Reads the builder databases in `folder` as a typed program would,
    writing into the folder `out`."""
    kinds = folder / "KINDS.DBS"
    with de4filter.open(kinds) as db:
        assert_type(db, de4filter.Database[str])
        field = db.fields[0]
        assert_type(field, de4filter.Field[str])
        assert_type(field.name, str)
        assert isinstance(field.name, str)
        assert_type(field.value_type, Literal["text", "int32", "bytes4", "bytes8", "boolean"])
        assert {f.value_type for f in db.fields} <= {"text", "int32", "bytes4", "bytes8"}
        for record in db:
            assert_type(record, Tuple[Value, ...])
            assert isinstance(record, tuple)
        for entry in db.dicts():
            assert_type(entry, Dict[str, Value])
            assert all(isinstance(key, str) for key in entry)
        ended: Optional[str] = db.info.ended
        assert isinstance(ended, str)
        assert isinstance(db.path, str) and isinstance(db.info.data_path, str)

    with de4filter.open(os.fsencode(kinds), "raw") as raw:
        assert_type(raw, de4filter.Database[bytes])
        assert_type(raw.fields[0].name, bytes)
        assert isinstance(raw.fields[0].name, bytes)
        for stored in raw.dicts():
            assert_type(stored, Dict[bytes, Value])
            assert all(isinstance(key, bytes) for key in stored)

    # Every string option in the words it takes; fields by name or number.
    typed = de4filter.open(pathlib.Path(kinds), "cp850", dates="iso", date_order="dmy",
                           century_pivot=50, numbers="ieee", skip_damaged=True, trim=True,
                           blank_null=True, types={"CODE": "text", 1: "text"}, names="snake",
                           columns=[1, "CODE"], limit=2)
    assert [f.name for f in typed.fields] == ["NAME", "CODE"]
    assert list(next(typed.dicts())) == ["name", "code"]
    assert len(list(typed)) == 2
    assert de4filter.open(kinds, columns=2).fields[0].name == "CODE"
    for frame in typed.iter_pandas(1):
        assert len(frame) == 1
    typed.to_sqlite(out / "typed.db", table="typed", replace=True)
    typed.to_xlsx(out / "typed.xlsx")

    # The warnings' real bases.
    marker: Type[de4filter.DamagedRecordWarning] = de4filter.EndMarkerWarning
    assert issubclass(marker, de4filter.DamagedRecordWarning)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        list(de4filter.open(folder / "MIDBAD.DBS", skip_damaged=True))
    assert [w.category for w in caught] == [de4filter.DamagedRecordWarning]

    try:
        de4filter.open(folder / "NO DATA.DBS")
    except FileNotFoundError as error:
        assert error.filename == str(folder / "NO DATA.DBS")
    try:
        list(de4filter.open(folder / "MIDBAD.DBS"))
    except de4filter.ReadStopped as stop:
        assert_type(stop.records_delivered, int)
        assert isinstance(stop.path, str) and stop.records_delivered == 1


# Called with the folder of the builder databases; each raises TypeError or
# ValueError.
MISUSES: List[Callable[[pathlib.Path], object]] = [
    lambda folder: de4filter.open(folder / "KINDS.DBS", dates="ISO"),  # type: ignore[call-overload]
    lambda folder: de4filter.open(folder / "KINDS.DBS", numbers="float"),  # type: ignore[call-overload]
    lambda folder: de4filter.open(folder / "KINDS.DBS", date_order="dym"),  # type: ignore[call-overload]
    lambda folder: de4filter.open(folder / "KINDS.DBS", names="upper"),  # type: ignore[call-overload]
    lambda folder: de4filter.open(folder / "KINDS.DBS", types={"CODE": "int"}),  # type: ignore[dict-item]
    lambda folder: de4filter.open(folder / "KINDS.DBS", columns=[1.5]),  # type: ignore[list-item]
    lambda folder: de4filter.open(folder / "KINDS.DBS", limit="2"),  # type: ignore[call-overload]
    lambda folder: de4filter.open(7),  # type: ignore[call-overload]
    lambda folder: de4filter.open(folder / "KINDS.DBS").iter_pandas("2"),  # type: ignore[arg-type]
    lambda folder: de4filter.open(folder / "KINDS.DBS").to_sqlite(7),  # type: ignore[arg-type]
]
