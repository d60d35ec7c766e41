"""Every way a database cannot be read has its own exception."""
import errno
import os
import shutil

import pytest

import de4filter
from conftest import SAMPLE


def test_each_cause_of_an_open_failure_has_its_class(broken):
    d = broken
    with pytest.raises(de4filter.NotADatabase) as error:
        de4filter.open(d / "EMPTY.DBS")
    assert error.value.path == str(d / "EMPTY.DBS")
    with pytest.raises(de4filter.DamagedDefinition) as error:
        de4filter.open(d / "CUT.DBS")
    assert error.value.path == str(d / "CUT.DBS")
    with pytest.raises(de4filter.DataFileNotFound) as error:
        de4filter.open(d / "NODATA.DBS")
    assert error.value.path == str(d / "NODATA.DBS")
    assert error.value.names_tried == (str(d / "NODATA.dbm"), str(d / "NODATA.DBM"))
    assert "NODATA.DBM" in str(error.value)
    for cls in (de4filter.NotADatabase, de4filter.DamagedDefinition,
                de4filter.DataFileNotFound, de4filter.ReadStopped):
        assert issubclass(cls, de4filter.Error)
    # A file that cannot be opened is what open() says of it.
    with pytest.raises(FileNotFoundError) as error:
        de4filter.open(d / "GONE.DBS")
    assert error.value.filename == str(d / "GONE.DBS")
    with pytest.raises(IsADirectoryError):
        de4filter.open(d)


def test_a_pipe_in_place_of_the_definition_file_is_refused_not_waited_on(tmp_path):
    fifo = tmp_path / "PIPE.DBS"
    os.mkfifo(fifo)
    with pytest.raises(de4filter.Error, match="not a regular file"):
        de4filter.open(fifo)


def test_a_data_file_that_is_there_but_cannot_be_opened_says_why(tmp_path):
    definition = SAMPLE.read_bytes()
    # A loop of links is the OSError open() gives, not DataFileNotFound.
    (tmp_path / "LOOP.DBS").write_bytes(definition)
    os.symlink("LOOP.dbm", tmp_path / "LOOP.dbm")
    with pytest.raises(OSError) as error:
        de4filter.open(tmp_path / "LOOP.DBS")
    assert not isinstance(error.value, de4filter.DataFileNotFound)
    assert error.value.errno == errno.ELOOP
    assert error.value.filename == str(tmp_path / "LOOP.dbm")
    # A FIFO is refused as such.
    (tmp_path / "FIFO.DBS").write_bytes(definition)
    os.mkfifo(tmp_path / "FIFO.dbm")
    with pytest.raises(de4filter.Error, match="cannot open the data file .*FIFO.dbm: a FIFO"):
        de4filter.open(tmp_path / "FIFO.DBS")


@pytest.mark.parametrize("arguments, error, message", [
    ({"path": 3}, TypeError, "path must be a str or a path-like object, not int"),
    ({"encoding": None}, TypeError, "encoding must be a str, not NoneType"),
    ({"encoding": "no-such-code-page"}, ValueError, "unknown encoding 'no-such-code-page'"),
    ({"dates": "us"}, ValueError, "dates must be one of 'auto', 'iso', 'stored', not 'us'"),
    ({"dates": True}, TypeError, "dates must be a str, not bool"),
    ({"date_order": "myd"}, ValueError, "date_order must be one of 'mdy', 'dmy', 'ymd'"),
    ({"century_pivot": "30"}, TypeError, "century_pivot must be an int, not str"),
    ({"century_pivot": True}, TypeError, "century_pivot must be an int, not bool"),
    ({"century_pivot": 101}, ValueError, "century_pivot must be from 0 to 100, not 101"),
    ({"century_pivot": 2**70}, ValueError, "century_pivot must be from 0 to 100"),
    ({"numbers": "float"}, ValueError, "numbers must be one of 'auto', 'stored', 'hex', 'ieee', 'mbf', 'int64', not 'float'"),
    ({"skip_damaged": 1}, TypeError, "skip_damaged must be True or False, not int"),
])
def test_wrong_arguments_are_refused_with_a_plain_message(arguments, error, message):
    arguments = {"path": SAMPLE, **arguments}
    with pytest.raises(error) as raised:
        de4filter.open(**arguments)
    assert str(raised.value).startswith(message)


def test_a_read_that_stops_early_raises_after_the_records_before_it(databases):
    path = databases / "CUT.DBS"
    with de4filter.open(path) as db:
        records = iter(db)
        assert next(records) == ("one", 1)
        with pytest.raises(de4filter.ReadStopped) as error:
            next(records)
        with pytest.raises(StopIteration):
            next(records)
    stop = error.value
    assert (stop.offset, stop.records_delivered) == (18, 1)
    assert stop.path == str(path) and stop.data_file == str(databases / "CUT.dbm")
    assert "byte 18" in str(stop)


def test_the_data_file_is_found_but_for_case_or_named_outright(tmp_path):
    shutil.copy(SAMPLE, tmp_path / "CUSTOMER.DBS")
    shutil.copy(SAMPLE.with_suffix(".dbm"), tmp_path / "customer.dbm")
    with de4filter.open(tmp_path / "CUSTOMER.DBS") as db:
        assert len(list(db)) == 4
    (tmp_path / "customer.dbm").rename(tmp_path / "copy.dat")
    with pytest.raises(de4filter.DataFileNotFound):
        de4filter.open(tmp_path / "CUSTOMER.DBS")
    with de4filter.open(tmp_path / "CUSTOMER.DBS", data=tmp_path / "copy.dat") as db:
        assert len(list(db)) == 4
    with pytest.raises(TypeError, match="data"):
        de4filter.open(tmp_path / "CUSTOMER.DBS", data=3)
    # Two that match but for case: none is guessed.
    shutil.copy(tmp_path / "copy.dat", tmp_path / "customer.dbm")
    shutil.copy(tmp_path / "copy.dat", tmp_path / "Customer.Dbm")
    with pytest.raises(de4filter.DataFileNotFound, match="several files match"):
        de4filter.open(tmp_path / "CUSTOMER.DBS")
