#!/usr/bin/python3
"""Every cell of a workbook as openpyxl reads it, as JSON on stdout.

    xlsx_cells.py BOOK.xlsx

{"sheets": [{"title": ..., "freeze": "A2", "filter": "A1:N5",
             "bold": [true, ...], "widths": [9.7, ...], "rows": [[CELL, ...], ...]}]}
where a CELL is null (empty), ["n", NUMBER], ["s", TEXT], ["d", "YYYY-MM-DD"]
(a date cell) or ["t", "HH:MM:SS"] (a time cell), with its number format
after it for dates and times.  Exit 3 when openpyxl is missing.
"""
import datetime
import json
import re
import sys

try:
    import openpyxl
    from openpyxl.utils import get_column_letter
except ImportError:
    print("openpyxl is missing (Debian: python3-openpyxl)", file=sys.stderr)
    sys.exit(3)


# A control character of a text is written _xHHHH_ (XML holds no carriage
# return as such), which spreadsheets read back as the character; openpyxl
# leaves it so in a cell's own string (constant-memory workbooks have no
# shared strings), and this reads it as a spreadsheet does.
ESCAPED = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescaped(text):
    return ESCAPED.sub(lambda m: chr(int(m.group(1), 16)), text)


def cell_of(cell):
    value = cell.value
    if value is None:
        return None
    if isinstance(value, bool):
        return ["b", value]
    if isinstance(value, (int, float)):
        return ["n", value]
    if isinstance(value, datetime.datetime):
        if value.time() != datetime.time(0):
            return ["x", value.isoformat(), cell.number_format]
        return ["d", value.date().isoformat(), cell.number_format]
    if isinstance(value, datetime.date):
        return ["d", value.isoformat(), cell.number_format]
    if isinstance(value, datetime.time):
        return ["t", value.strftime("%H:%M:%S"), cell.number_format]
    if isinstance(value, str):
        return ["s", unescaped(value)]
    return ["?", repr(value)]


def main():
    book = openpyxl.load_workbook(sys.argv[1])
    sheets = []
    for sheet in book.worksheets:
        rows = [[cell_of(c) for c in row] for row in sheet.iter_rows()]
        header = next(sheet.iter_rows(max_row=1), ())
        widths = [sheet.column_dimensions[get_column_letter(i + 1)].width
                  for i in range(sheet.max_column)]
        sheets.append({
            "title": sheet.title,
            "freeze": sheet.freeze_panes,
            "filter": sheet.auto_filter.ref,
            "bold": [bool(c.font and c.font.b) for c in header],
            "widths": widths,
            "rows": rows,
        })
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


main()
