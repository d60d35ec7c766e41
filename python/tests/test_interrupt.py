"""Ctrl-C ends every long call between two blocks, and the interpreter's exit
never aborts with a read running on another thread."""
import os
import signal
import sqlite3
import subprocess
import sys
import threading
import time

import pytest

import de4filter
from conftest import MANY_IDS


def repeated(databases, tmp, name, copies):
    """NAME's definition with its data file's records `copies` times over."""
    records = (databases / f"{name}.dbm").read_bytes()
    if records.endswith(b"\x1a"):
        records = records[:-1]
    (tmp / f"{name}.DBS").write_bytes((databases / f"{name}.DBS").read_bytes())
    (tmp / f"{name}.dbm").write_bytes(records * copies + b"\x1a")
    return tmp / f"{name}.DBS"


@pytest.fixture(scope="module")
def large(databases, tmp_path_factory):
    """Databases that take a good while to read: 800,000 records and more."""
    tmp = tmp_path_factory.mktemp("large")
    return {"MANY": repeated(databases, tmp, "MANY", 48),
            "DATED": repeated(databases, tmp, "DATED", 1_600_000)}


def interrupted(call, after=0.02):
    """Runs call() with a SIGINT sent `after` seconds after it began; True
    when the call was interrupted by it."""
    # A run started in the background of a script inherits SIGINT ignored,
    # and Python then leaves it so: the test sets Python's own handler.
    before = signal.signal(signal.SIGINT, signal.default_int_handler)
    began, ended = threading.Event(), threading.Event()

    def send():
        # Counted from the call, not from the thread's start: on a busy
        # machine this thread can start long before the caller runs again.
        began.wait()
        if not ended.wait(after):
            os.kill(os.getpid(), signal.SIGINT)

    sender = threading.Thread(target=send)
    sender.start()
    try:
        began.set()
        call()
    except KeyboardInterrupt:
        return True
    finally:
        ended.set()
        # A busy machine can hold the signal back until the call has ended:
        # it then lands here, and the call was not interrupted.
        while True:
            try:
                sender.join()
                time.sleep(0.001)
                break
            except KeyboardInterrupt:
                pass
        signal.signal(signal.SIGINT, before)
    return False


def test_ctrl_c_rolls_the_table_of_to_sqlite_back(large, tmp_path):
    out = tmp_path / "out.db"
    with sqlite3.connect(out) as connection:
        connection.execute("CREATE TABLE kept (x)")
    for options in ({}, {"dates": "iso"}):
        for name in ("MANY", "DATED"):
            with de4filter.open(large[name], **options) as db:
                assert interrupted(lambda: db.to_sqlite(out))
                assert db.info.ended == "cancelled"
            with sqlite3.connect(out) as connection:
                tables = connection.execute("SELECT name FROM sqlite_master").fetchall()
            assert tables == [("kept",)]


def test_ctrl_c_leaves_the_workbook_of_to_xlsx_as_it_was(large, tmp_path):
    out = tmp_path / "out.xlsx"
    with de4filter.open(large["MANY"]) as db:
        for _ in range(5):
            # A call that ended before Ctrl-C came wrote the workbook.
            out.write_bytes(b"an earlier file")
            if interrupted(lambda: db.to_xlsx(out)) and db.info.ended == "cancelled":
                break
        else:
            pytest.skip("every read ended before Ctrl-C came")
    assert out.read_bytes() == b"an earlier file"
    assert [p.name for p in tmp_path.iterdir()] == ["out.xlsx"]


def loop(db):
    """A loop of the caller's own, where Ctrl-C lands in Python code."""
    for record in db:
        record[0] + 1


@pytest.mark.parametrize("read", ["iterate", "loop", "dicts", "to_pandas", "iter_pandas"])
def test_a_read_ended_by_ctrl_c_tells_it_was_cancelled(large, read):
    if read.endswith("pandas"):
        pytest.importorskip("pandas")
    reads = {"iterate": list, "loop": loop, "dicts": lambda db: list(db.dicts()),
             "to_pandas": lambda db: db.to_pandas(),
             "iter_pandas": lambda db: list(db.iter_pandas(1000))}
    with de4filter.open(large["MANY"]) as db:
        # On a busy machine Ctrl-C may come only once every record is read:
        # that read tells its end, and the next one is tried.
        for _ in range(5):
            if interrupted(lambda: reads[read](db)) and db.info.records < len(MANY_IDS) * 48:
                break
        else:
            pytest.fail("Ctrl-C came after the end of every read")
        assert (db.info.ended, db.info.deleted) == ("cancelled", None)


@pytest.mark.parametrize("options", [{}, {"dates": "iso"}])
def test_ctrl_c_ends_the_survey_of_open_and_the_read(large, options):
    # Imported first, so that Ctrl-C finds the read and not the import.
    pytest.importorskip("pandas")
    # open() makes the survey, in parts at once on a machine of many cores:
    # the Ctrl-C comes soon.
    assert interrupted(lambda: de4filter.open(large["DATED"], **options), after=0.005)
    with de4filter.open(large["DATED"], **options) as db:
        assert interrupted(db.to_pandas)
    with de4filter.open(large["MANY"]) as db:
        assert interrupted(db.to_pandas)


# Under AddressSanitizer (the dev build) the sanitizer's own bookkeeping
# may complain on stderr about a thread that the interpreter's exit ended
# part way through the taking of its lock; the exit itself stays clean.
SANITIZED = "libasan" in os.environ.get("LD_PRELOAD", "")

# The exit comes once every thread has read the database through at
# least once, so that it finds them inside the module's calls (pandas
# imported before, not by the first read).
EXIT_WHILE_READING = """
import sys, threading, time
import de4filter
path, how = sys.argv[1], sys.argv[2]
if how == "to_pandas":
    import pandas
have_read = threading.Semaphore(0)
def read(n):
    while True:
        db = de4filter.open(path)
        if how == "iterate":
            list(db)
        elif how == "to_pandas":
            db.to_pandas()
        else:
            db.to_sqlite(sys.argv[3] + f"/{n}.db", replace=True)
        have_read.release()
for n in range(4):
    threading.Thread(target=read, args=(n,), daemon=True).start()
for n in range(4):
    have_read.acquire()
time.sleep(0.05)
"""


@pytest.mark.parametrize("how", ["iterate", "to_pandas", "to_sqlite"])
def test_the_interpreter_exits_cleanly_while_daemon_threads_read(databases, tmp_path, how):
    # A thread ended by the exit while inside the module, with Python
    # objects on its stack, crashed about one exit in three: ten exits
    # find it nearly always.
    if how == "to_pandas":
        pytest.importorskip("pandas")
    for _ in range(10):
        run = subprocess.run([sys.executable, "-c", EXIT_WHILE_READING,
                              str(databases / "MANY.DBS"), how, str(tmp_path)],
                             capture_output=True, timeout=60)
        assert run.returncode == 0, run.stderr.decode()
        if not SANITIZED:
            assert run.stderr.decode() == ""
