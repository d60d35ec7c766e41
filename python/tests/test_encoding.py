"""Stored bytes that the chosen code page cannot convert are counted in a warning."""
import warnings

import pytest

import de4filter


@pytest.mark.parametrize("encoding", ["utf-8", "ascii"])
def test_bytes_without_a_character_are_warned_of_with_the_count_and_the_first_field(
        databases, encoding):
    path = databases / "KINDS.DBS"
    for read in (list, lambda db: db.to_pandas()):
        with de4filter.open(path, encoding=encoding) as db:
            with pytest.warns(de4filter.UnconvertibleTextWarning) as caught:
                read(db)
        assert len(caught) == 1
        message = str(caught[0].message)
        assert f"have no character in {encoding}" in message
        assert message.endswith("(the first in the field NAME of record 1)")
        assert int(message.split(": ")[1].split()[0]) > 0


def test_a_code_page_that_converts_every_byte_gives_no_warning(databases):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        list(de4filter.open(databases / "KINDS.DBS", encoding="cp437"))
