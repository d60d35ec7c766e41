"""Read DataEase 4.x databases: the field list, then the records as tuples or
dicts, an SQLite table or pandas DataFrames.

    import de4filter
    with de4filter.open("CUSTOMER.DBS") as db:
        for record in db:
            print(record)
        print(db.info)
"""
import types as _types

from . import _de4filter
from ._de4filter import *  # noqa: F401,F403 (every class, error and function)
from ._de4filter import __version__

__all__ = sorted(name for name in vars(_de4filter) if not name.startswith("_"))

# The classes are the package's: their names read de4filter.Database, not
# the compiled part's.
for _class in (Database, FrameIterator, ReadInfo, RecordIterator):  # noqa: F405
    _class.__module__ = __name__
# The stubs make these generic (Database[str], Field[bytes] with
# encoding="raw"): so they are here, for annotations read at run time.
for _class in (Database, Field, RecordIterator):  # noqa: F405
    _class.__class_getitem__ = classmethod(_types.GenericAlias)
del _class
