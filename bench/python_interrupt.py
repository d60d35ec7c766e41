#!/usr/bin/python3
"""How long Ctrl-C takes to end a long call of the Python module.

Generates the benchmark database (bench/make_database, 1,000,000 records by
default; it has a date field), exports it once with `de4 sqlite` for the
comparison, then, each case in a fresh interpreter, starts the call, sends
the process SIGINT after --after seconds and measures the time from the
signal to the KeyboardInterrupt that ends the call:

  to_sqlite         db.to_sqlite(out.db)  (the table is rolled back)
  to_sqlite_iso     the same with dates="iso" (the survey of dates first)
  to_pandas_iso     db.to_pandas() with dates="iso"
  first_record_iso  next(iter(db)) with dates="iso" (waits for the survey)
  to_pandas         db.to_pandas()
  sqlite3_fetchall  Python's own sqlite3: execute("SELECT * ...").fetchall()

Prints the median and the largest figure of each case over the rounds (the
aim: under 0.2 s), and whether the table was rolled back.

    /usr/bin/python3 bench/python_interrupt.py [--records N] [--rounds R] [--after S]
"""
import argparse
import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "release"

CHILD = r"""
import json, os, signal, sqlite3, sys, threading, time
case, path, copy, after = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])
sent = []
def interrupt():
    sent.append(time.perf_counter())
    os.kill(os.getpid(), signal.SIGINT)
signal.signal(signal.SIGINT, signal.default_int_handler)  # also when started in the background
import de4filter
if "pandas" in case:
    import pandas
out = os.path.join(os.path.dirname(path), f"out-{os.getpid()}.db")
iso = {"dates": "iso"} if case.endswith("_iso") else {}
db = de4filter.open(path, **iso)
connection = sqlite3.connect(copy)
timer = threading.Timer(after, interrupt)
timer.start()
ended = None
try:
    if case.startswith("to_sqlite"):
        db.to_sqlite(out)
    elif case.startswith("to_pandas"):
        db.to_pandas()
    elif case == "first_record_iso":
        next(iter(db))
    else:
        connection.execute("SELECT * FROM big").fetchall()
except KeyboardInterrupt:
    ended = time.perf_counter()
timer.join()
rolled_back = None
if case.startswith("to_sqlite"):
    check = sqlite3.connect(out)
    rolled_back = check.execute("SELECT count(*) FROM sqlite_master").fetchone()[0] == 0
    check.close()
    os.remove(out)
print(json.dumps({"seconds": None if ended is None else ended - sent[0],
                  "rolled_back": rolled_back}))
"""

CASES = ["to_sqlite", "to_sqlite_iso", "to_pandas_iso", "first_record_iso", "to_pandas",
         "sqlite3_fetchall"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--after", type=float, default=0.3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)
        dbs = tmp / "big.DBS"
        subprocess.run([str(BUILD / "bench" / "make_database"), "--records", str(args.records),
                        str(dbs)], check=True, capture_output=True)
        copy = tmp / "copy.db"
        subprocess.run([str(BUILD / "de4"), "-q", "sqlite", str(dbs), "--table", "big", "-o",
                        str(copy)], check=True)
        env = dict(os.environ, PYTHONPATH=str(BUILD))
        print(f"Ctrl-C {args.after} s into each call, {args.records} records, "
              f"{args.rounds} rounds")
        for case in CASES:
            figures, rolled = [], set()
            for _ in range(args.rounds):
                run = subprocess.run([sys.executable, "-c", CHILD, case, str(dbs), str(copy),
                                      str(args.after)], env=env, capture_output=True, text=True)
                result = json.loads(run.stdout) if run.returncode == 0 else {"seconds": None}
                figures.append(result["seconds"])
                rolled.add(result.get("rolled_back"))
            done = [f for f in figures if f is not None]
            line = f"  {case:18}"
            if len(done) < len(figures):
                line += f" not interrupted in {len(figures) - len(done)} of {len(figures)} rounds"
            if done:
                line += (f" median {statistics.median(done) * 1000:7.1f} ms,"
                         f" largest {max(done) * 1000:7.1f} ms")
            if rolled != {None}:
                line += f", rolled back: {sorted(map(str, rolled))}"
            print(line)


if __name__ == "__main__":
    main()
