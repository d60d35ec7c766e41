"""The extension through Debian's python3 and its sqlite3 module: a table
over the sample, a join with an ordinary table, a lookup by rowid, the
refused write and the refusal of a view in a database file."""
import os
import shutil
import sqlite3
import sys
import tempfile

extension, samples = sys.argv[1], sys.argv[2]
scratch = tempfile.mkdtemp(prefix="de4-sqlite-python.")
try:
    for name in ("CUSTOMER.DBS", "CUSTOMER.dbm"):
        shutil.copy(os.path.join(samples, name), scratch)
    form = os.path.join(scratch, "CUSTOMER.DBS")

    def connect(path):
        db = sqlite3.connect(path)
        db.enable_load_extension(True)
        db.load_extension(extension)
        return db

    db = connect(os.path.join(scratch, "view.db"))
    db.execute("CREATE VIRTUAL TABLE customer USING de4(file=?)".replace("?", "'%s'" % form))
    db.execute("CREATE TABLE owed(cust_no INTEGER, amount REAL)")
    db.executemany("INSERT INTO owed VALUES (?, ?)", [(1001, 10.5), (1003, 2.0)])
    rows = db.execute(
        "SELECT c.name, c.balance, o.amount FROM customer c JOIN owed o USING (cust_no) "
        "ORDER BY c.cust_no").fetchall()
    assert rows == [("Ann Smith", 1875.5, 10.5), ("Jürgen Müller", -42.25, 2.0)], rows
    assert db.execute("SELECT name FROM customer WHERE rowid = ?", (4,)).fetchall() == [
        ("O'Brien, Pat",)]
    try:
        db.execute("UPDATE customer SET name = 'x'")
        raise AssertionError("the write was not refused")
    except sqlite3.DatabaseError as error:
        assert "cannot be changed" in str(error), error
    db.execute("CREATE VIEW names AS SELECT name FROM customer")
    db.commit()
    db.close()

    # The schema of a database file cannot make the table read: a view
    # that names it is refused.
    db = connect(os.path.join(scratch, "view.db"))
    try:
        db.execute("SELECT * FROM names").fetchall()
        raise AssertionError("the view was not refused")
    except sqlite3.OperationalError as error:
        assert "unsafe use of virtual table" in str(error), error
    assert db.execute("SELECT count(*) FROM customer").fetchone() == (4,)
    db.close()
    print("ok")
finally:
    shutil.rmtree(scratch)
