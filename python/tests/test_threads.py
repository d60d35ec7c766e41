"""Databases read from several threads at once give what one thread reads."""
import threading

import de4filter
from conftest import MANY_IDS, SAMPLE


def test_two_databases_read_on_two_threads_at_once(databases):
    paths = [databases / "MANY.DBS", SAMPLE, databases / "MANY.DBS", databases / "KINDS.DBS"]
    alone = {str(p): list(de4filter.open(p)) for p in paths}
    start = threading.Barrier(len(paths))
    results = [None] * len(paths)
    failures = []

    def read(i, path):
        try:
            start.wait()
            for _ in range(3):
                with de4filter.open(path) as db:
                    results[i] = list(db)
        except BaseException as error:  # reported below, not lost in the thread
            failures.append(error)

    threads = [threading.Thread(target=read, args=(i, p)) for i, p in enumerate(paths)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert not failures
    for path, result in zip(paths, results):
        assert result == alone[str(path)]
    assert len(alone[str(databases / "MANY.DBS")]) == len(MANY_IDS)


def test_one_database_read_by_two_iterators_on_two_threads(databases):
    db = de4filter.open(databases / "MANY.DBS")
    results = [None, None]

    def read(i):
        results[i] = [record[0] for record in db]

    threads = [threading.Thread(target=read, args=(i,)) for i in range(2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert results[0] == results[1] == MANY_IDS
