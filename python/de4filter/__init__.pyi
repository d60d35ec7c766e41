import datetime
import os
from typing import (Dict, Generic, Iterator, List, Literal, NamedTuple, Optional, Sequence,
                    Tuple, TypeVar, Union, overload)

import pandas

__version__: str

# A value of a record: None (no value), int, str, bytes (stored bytes of a
# number whose meaning is not decoded, or every text with encoding="raw"),
# float (numbers="auto", the default, and the forms), datetime.date and
# datetime.time (dates="auto", the default, and "iso").
Value = Union[None, bool, int, str, bytes, float, datetime.date, datetime.time]
StrPath = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
# A field named by its name or its 1-based number; the words each string
# option takes (the stubs' own names: they are not in the module).
_FieldKey = Union[str, int]
_DateOrder = Literal["mdy", "dmy", "ymd"]
_DateForm = Literal["auto", "iso", "stored"]
_NumberForm = Literal["auto", "stored", "hex", "ieee", "mbf", "int64"]
_NameStyle = Literal["as-is", "lower", "snake"]
_Deleted = Literal["skip", "include", "only"]
_ColumnKind = Literal["text", "date", "time", "stored", "auto", "ieee", "mbf", "int64", "hex",
                     "number"]
_ValueType = Literal["text", "int32", "bytes4", "bytes8", "boolean"]

# The names of fields and the keys of dicts: str, or the stored bytes with
# encoding="raw".
_Name = TypeVar("_Name", str, bytes)
_Record = TypeVar("_Record")

class Field(NamedTuple, Generic[_Name]):
    name: _Name
    display_width: int
    value_type: _ValueType
    precision: int
    # How the records give it: "text", "integer", "stored", "time",
    # "date (dmy)", "number (IEEE double)", ...; "unknown" without a data file.
    read_as: str

class ReadInfo:
    @property
    def records(self) -> int: ...
    @property
    def deleted(self) -> Optional[int]: ...
    @property
    def ended(self) -> Optional[str]: ...
    @property
    def data_path(self) -> str: ...
    @property
    def encoding(self) -> str: ...

class RecordIterator(Iterator[_Record], Generic[_Record]):
    def __iter__(self) -> "RecordIterator[_Record]": ...
    def __next__(self) -> _Record: ...

class FrameIterator(Iterator[pandas.DataFrame]):
    def __iter__(self) -> "FrameIterator": ...
    def __next__(self) -> pandas.DataFrame: ...

class Database(Generic[_Name]):
    @property
    def fields(self) -> List[Field[_Name]]: ...
    @property
    def path(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    @property
    def info(self) -> ReadInfo: ...
    @property
    def encoding(self) -> str: ...
    def __iter__(self) -> RecordIterator[Tuple[Value, ...]]: ...
    def dicts(self) -> RecordIterator[Dict[_Name, Value]]: ...
    def to_sqlite(self, path: StrPath, table: Optional[str] = None,
                  replace: bool = False) -> None: ...
    def to_xlsx(self, path: StrPath) -> None: ...
    def to_pandas(self) -> pandas.DataFrame: ...
    def iter_pandas(self, chunksize: int) -> FrameIterator: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Database[_Name]": ...
    def __exit__(self, *args: object) -> None: ...

# encoding="raw" gives field names (and texts) as their stored bytes; any
# other encoding as str.  The first matches the literal "raw" only: an
# encoding held in a str is taken for a code page (hence the overlap).
@overload
def open(path: StrPath, encoding: Literal["raw"], *,  # type: ignore[misc]
         dates: Optional[_DateForm] = "auto",
         date_order: Optional[_DateOrder] = None, century_pivot: int = 30,
         numbers: Optional[_NumberForm] = "auto", skip_damaged: bool = False,
         deleted: _Deleted = "skip", data: Optional[StrPath] = None, trim: bool = False,
         blank_null: bool = False,
         types: Optional[Dict[_FieldKey, _ColumnKind]] = None, names: Optional[_NameStyle] = None,
         columns: Union[None, _FieldKey, Sequence[_FieldKey]] = None,
         limit: Optional[int] = None) -> Database[bytes]: ...
@overload
def open(path: StrPath, encoding: str = "auto", *, dates: Optional[_DateForm] = "auto",
         date_order: Optional[_DateOrder] = None, century_pivot: int = 30,
         numbers: Optional[_NumberForm] = "auto", skip_damaged: bool = False,
         deleted: _Deleted = "skip", data: Optional[StrPath] = None, trim: bool = False,
         blank_null: bool = False,
         types: Optional[Dict[_FieldKey, _ColumnKind]] = None, names: Optional[_NameStyle] = None,
         columns: Union[None, _FieldKey, Sequence[_FieldKey]] = None,
         limit: Optional[int] = None) -> Database[str]: ...

class Error(Exception):
    path: str

class NotADatabase(Error): ...
class DamagedDefinition(Error): ...

class DataFileNotFound(Error):
    names_tried: Tuple[str, ...]

class ReadStopped(Error):
    offset: int
    data_file: str
    records_delivered: int
    frame: pandas.DataFrame  # to_pandas() and iter_pandas() only

class DamagedRecordWarning(UserWarning): ...
class ValueWarning(UserWarning): ...
class EndMarkerWarning(DamagedRecordWarning): ...
class UnconvertibleTextWarning(UserWarning): ...
