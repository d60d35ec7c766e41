"""Read DataEase 4.x databases: the field list, then the records as tuples or
dicts, an SQLite table or pandas DataFrames.

    import de4filter
    with de4filter.open("CUSTOMER.DBS") as db:
        for record in db:
            print(record)
        print(db.info)
"""
from ._de4filter import (
    DamagedDefinition,
    DamagedRecordWarning,
    Database,
    DataFileNotFound,
    Error,
    Field,
    FrameIterator,
    NotADatabase,
    ReadInfo,
    ReadStopped,
    RecordIterator,
    ValueWarning,
    __version__,
    open,
)

__all__ = [
    "DamagedDefinition",
    "DamagedRecordWarning",
    "Database",
    "DataFileNotFound",
    "Error",
    "Field",
    "FrameIterator",
    "NotADatabase",
    "ReadInfo",
    "ReadStopped",
    "RecordIterator",
    "ValueWarning",
    "__version__",
    "open",
]

# The classes are the package's: their names read de4filter.Database, not
# the compiled part's.
for _class in (Database, FrameIterator, ReadInfo, RecordIterator):
    _class.__module__ = __name__
del _class
