"""The same workbook as bench/xlsx_library.cpp, as a Python user would write
it: xlsxwriter (Debian's python3-xlsxwriter) in constant memory over the
rows of the SQLite reference table.

    python3 bench/xlsx_python.py REF.sqlite TABLE OUT.xlsx SHEET NAME:KIND:WIDTH...

KIND is text, integer, number, date or time; dates and times come as their
ISO texts and are written as date and time cells, missing values and empty
texts as empty cells, a bold frozen header row with an autofilter on each sheet.
"""

import datetime
import sqlite3
import sys

import xlsxwriter

ROWS_BELOW_HEADER = 1048575
LARGEST_EXACT_INTEGER = 2**53
MARCH_1900 = datetime.date(1900, 3, 1)


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    database, table, output, sheet = argv[:4]
    columns = []
    for spec in argv[4:]:
        name, kind, width = spec.rsplit(":", 2)
        columns.append((name, kind, float(width)))

    connection = sqlite3.connect(f"file:{database}?mode=ro", uri=True)
    rows = connection.execute('SELECT * FROM "%s"' % table.replace('"', '""'))
    workbook = xlsxwriter.Workbook(output, {"constant_memory": True})
    bold = workbook.add_format({"bold": True})
    date_format = workbook.add_format({"num_format": "yyyy-mm-dd"})
    time_format = workbook.add_format({"num_format": "hh:mm:ss"})

    sheets = 0
    worksheet = None
    row = 0

    def finish_sheet():
        if worksheet is not None:
            worksheet.autofilter(0, 0, row, len(columns) - 1)

    def start_sheet():
        nonlocal sheets, worksheet, row
        finish_sheet()
        sheets += 1
        worksheet = workbook.add_worksheet(sheet if sheets == 1 else f"{sheet} ({sheets})")
        for col, (name, _, width) in enumerate(columns):
            worksheet.set_column(col, col, width)
            worksheet.write_string(0, col, name, bold)
        worksheet.freeze_panes(1, 0)
        row = 0

    start_sheet()
    for values in rows:
        if row == ROWS_BELOW_HEADER:
            start_sheet()
        row += 1
        for col, value in enumerate(values):
            # An empty text is an empty cell, as libxlsxwriter writes it.
            if value is None or value == "":
                continue
            kind = columns[col][1]
            if kind == "integer" and isinstance(value, int) and abs(value) <= LARGEST_EXACT_INTEGER:
                worksheet.write_number(row, col, value)
            elif kind == "number" and isinstance(value, (int, float)):
                worksheet.write_number(row, col, value)
            elif kind == "date":
                day = datetime.date.fromisoformat(value)
                if day >= MARCH_1900:
                    worksheet.write_datetime(row, col, day, date_format)
                else:
                    worksheet.write_string(row, col, value)
            elif kind == "time":
                worksheet.write_datetime(row, col, datetime.time.fromisoformat(value), time_format)
            else:
                worksheet.write_string(row, col, str(value))
    finish_sheet()
    workbook.close()
    connection.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
