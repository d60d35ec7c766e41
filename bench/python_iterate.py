#!/usr/bin/python3
"""Python access, paired with Python's own sqlite3 over the same rows.

Generates the benchmark database (bench/make_database, 1,000,000 records by
default), exports it once with `de4 sqlite`, then measures in one run, each
case in a fresh interpreter, the order alternating between rounds:

  iterate    `for record in de4filter.open(big.DBS)` (tuples)
  sqlite3    `for row in connection.execute("SELECT * FROM t")` (tuples)
  to_pandas  `de4filter.open(big.DBS).to_pandas()`
  read_sql   `pandas.read_sql("SELECT * FROM t", connection)`
  iter_pandas  `for frame in de4filter.open(big.DBS).iter_pandas(50_000)`
  read_sql_chunks  `pandas.read_sql(..., chunksize=50_000)`, frame by frame

and the peak memory (ru_maxrss) of `iterate` and `iter_pandas` at a tenth
of the size and at the full size.  Prints the medians, the ratios and
whether the targets hold (iterate <= 0.30 x sqlite3, to_pandas <= 0.20 x
read_sql, the memory of iterate within 2 MiB and of iter_pandas within
4 MiB at both sizes).

    /usr/bin/python3 bench/python_iterate.py [--records N] [--rounds R] [--keep DIR]
"""
import argparse
import json
import os
import pathlib
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
BUILD = ROOT / "build" / "release"

CHILD = r"""
import json, resource, sys, time
case, path, table = sys.argv[1:4]
CHUNK = 50_000
start = time.perf_counter()
rows = 0
if case == "iterate":
    import de4filter
    start = time.perf_counter()
    with de4filter.open(path) as db:
        for record in db:
            rows += 1
elif case == "sqlite3":
    import sqlite3
    start = time.perf_counter()
    connection = sqlite3.connect(path)
    for row in connection.execute(f'SELECT * FROM "{table}"'):
        rows += 1
    connection.close()
elif case == "to_pandas":
    import de4filter, pandas
    start = time.perf_counter()
    with de4filter.open(path) as db:
        rows = len(db.to_pandas())
elif case == "read_sql":
    import sqlite3, pandas
    start = time.perf_counter()
    connection = sqlite3.connect(path)
    rows = len(pandas.read_sql(f'SELECT * FROM "{table}"', connection))
    connection.close()
elif case == "iter_pandas":
    import de4filter, pandas
    start = time.perf_counter()
    with de4filter.open(path) as db:
        for frame in db.iter_pandas(CHUNK):
            rows += len(frame)
elif case == "read_sql_chunks":
    import sqlite3, pandas
    start = time.perf_counter()
    connection = sqlite3.connect(path)
    for frame in pandas.read_sql(f'SELECT * FROM "{table}"', connection, chunksize=CHUNK):
        rows += len(frame)
    connection.close()
seconds = time.perf_counter() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
print(json.dumps({"seconds": seconds, "rows": rows, "peak_kib": peak}))
"""


def run_case(case, path, table):
    env = dict(os.environ, PYTHONPATH=str(BUILD))
    out = subprocess.run([sys.executable, "-c", CHILD, case, str(path), table],
                         env=env, check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def make_database(directory, name, records):
    dbs = directory / f"{name}.DBS"
    made = subprocess.run([str(BUILD / "bench" / "make_database"), "--records",
                           str(records), str(dbs)], check=True, capture_output=True,
                          text=True)
    print(f"   {made.stdout.strip()}", file=sys.stderr)
    sqlite = directory / f"{name}.sqlite"
    if sqlite.exists():
        sqlite.unlink()
    subprocess.run([str(BUILD / "de4"), "sqlite", str(dbs), "-o", str(sqlite)],
                   check=True, capture_output=True)
    return dbs, sqlite


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--keep", type=pathlib.Path,
                        help="a directory for the databases, kept afterwards")
    options = parser.parse_args()

    print("== building (release preset)", file=sys.stderr)
    subprocess.run(["cmake", "--preset", "release"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", "--preset", "release", "-j4", "--target", "de4",
                    "de4filter_python", "make_database"], cwd=ROOT, check=True,
                   stdout=subprocess.DEVNULL)

    directory = options.keep or pathlib.Path(tempfile.mkdtemp(prefix="de4py-bench-"))
    directory.mkdir(parents=True, exist_ok=True)
    try:
        print(f"== databases in {directory}", file=sys.stderr)
        big_dbs, big_sqlite = make_database(directory, "big", options.records)
        small_dbs, _ = make_database(directory, "small", max(options.records // 10, 1))

        ours_cases = ("iterate", "to_pandas", "iter_pandas")
        pairs = [("iterate", "sqlite3"), ("to_pandas", "read_sql"),
                 ("iter_pandas", "read_sql_chunks")]
        results = {case: [] for pair in pairs for case in pair}
        for round_ in range(options.rounds):
            for ours, theirs in pairs:
                order = (ours, theirs) if round_ % 2 == 0 else (theirs, ours)
                for case in order:
                    path = big_dbs if case in ours_cases else big_sqlite
                    results[case].append(run_case(case, path, "big"))
        small = [run_case("iterate", small_dbs, "small") for _ in range(options.rounds)]
        small_chunks = [run_case("iter_pandas", small_dbs, "small")
                        for _ in range(options.rounds)]

        rows = {case: {r["rows"] for r in runs} for case, runs in results.items()}
        if len(set().union(*rows.values())) != 1:
            sys.exit(f"the cases read different row counts: {rows}")
        median = {case: statistics.median(r["seconds"] for r in runs)
                  for case, runs in results.items()}
        peak = {case: max(r["peak_kib"] for r in runs) / 1024
                for case, runs in results.items()}
        small_peak = max(r["peak_kib"] for r in small) / 1024
        small_chunks_peak = max(r["peak_kib"] for r in small_chunks) / 1024

        print(f"rows: {rows['iterate'].pop():,} (medians of {options.rounds} paired runs)")
        for case in results:
            print(f"  {case:10s} {median[case]:7.3f} s   peak {peak[case]:7.1f} MiB")
        iterate_ratio = median["iterate"] / median["sqlite3"]
        pandas_ratio = median["to_pandas"] / median["read_sql"]
        growth = peak["iterate"] - small_peak
        chunks_growth = peak["iter_pandas"] - small_chunks_peak
        chunks_ratio = median["iter_pandas"] / median["read_sql_chunks"]
        print(f"iterate / sqlite3     {iterate_ratio:.2f}x  (target <= 0.30x)")
        print(f"to_pandas / read_sql  {pandas_ratio:.2f}x  (target <= 0.20x)")
        print(f"iter_pandas / read_sql(chunksize)  {chunks_ratio:.2f}x")
        print(f"iterate peak memory   {small_peak:.1f} MiB at {options.records // 10:,} "
              f"records, {peak['iterate']:.1f} MiB at {options.records:,} "
              f"(target: within 2 MiB)")
        print(f"iter_pandas peak memory {small_chunks_peak:.1f} MiB at "
              f"{options.records // 10:,} records, {peak['iter_pandas']:.1f} MiB at "
              f"{options.records:,} (target: within 4 MiB)")
        held = (iterate_ratio <= 0.30 and pandas_ratio <= 0.20 and abs(growth) <= 2.0
                and abs(chunks_growth) <= 4.0)
        print("targets met" if held else "targets NOT met")
        return 0 if held else 1
    finally:
        if not options.keep:
            shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
