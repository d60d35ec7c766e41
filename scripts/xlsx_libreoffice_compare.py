"""Whether LibreOffice reads a workbook of de4 xlsx as de4 json has the form:
the values of its first sheet as LibreOffice saved them to CSV, and the type
LibreOffice gave each cell in a flat ODF spreadsheet (office:value-type).

    python3 scripts/xlsx_libreoffice_compare.py SHEET.csv SHEET.fods FORM.json FIELDS.json HEADER.csv

FORM.json is `de4 json` of the form, FIELDS.json `de4 fields --json`,
HEADER.csv `de4 csv` (its first line is the header).  Prints one line per
column with the types LibreOffice read, then each difference; exits 1 when
there is one.
"""

import csv
import json
import math
import sys
import xml.etree.ElementTree as ElementTree

TABLE = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
LARGEST_EXACT_INTEGER = 2**53
MARCH_1900 = "1900-03-01"
# Differences shown before the rest are only counted.
SHOWN = 20


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.reader(file))


def first_sheet_types(path):
    """The value type of every cell of the first sheet, row by row, without
    the header: None for an empty cell, trailing empty cells left off."""
    rows = []
    for _, element in ElementTree.iterparse(path, events=("end",)):
        if element.tag == TABLE + "table":
            break
        if element.tag != TABLE + "table-row":
            continue
        cells = []
        for cell in element:
            if cell.tag not in (TABLE + "table-cell", TABLE + "covered-table-cell"):
                continue
            repeat = int(cell.get(TABLE + "number-columns-repeated", "1"))
            cells.extend([cell.get(OFFICE + "value-type")] * repeat)
        while cells and cells[-1] is None:
            cells.pop()
        # Alike rows come as one repeated row; so does the empty rest of the sheet.
        rows.extend([cells] * int(element.get(TABLE + "number-rows-repeated", "1")))
        element.clear()
    while rows and not rows[-1]:
        rows.pop()
    return rows[1:]


def expected_type(value, read_as):
    # An empty text is an empty cell.
    if value is None or value == "":
        return None
    if isinstance(value, bool):
        return "boolean"
    if isinstance(value, int):
        return "float" if abs(value) <= LARGEST_EXACT_INTEGER else "string"
    if isinstance(value, float):
        return "float" if math.isfinite(value) else None
    if read_as == "date" and len(value) == 10 and value >= MARCH_1900:
        return "date"
    if read_as == "time":
        return "time"
    return "string"


def same_value(shown, value):
    if value is None:
        return shown == ""
    if isinstance(value, int) and abs(value) > LARGEST_EXACT_INTEGER:
        return shown == str(value)
    if isinstance(value, (int, float)):
        if not math.isfinite(value):
            return shown == ""
        try:
            number = float(shown)
        except ValueError:
            return False
        return math.isclose(number, value, rel_tol=1e-12, abs_tol=1e-300)
    return shown == value


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    sheet = read_csv(argv[0])
    types = first_sheet_types(argv[1])
    with open(argv[2], encoding="utf-8") as file:
        records = json.load(file, object_pairs_hook=lambda pairs: [v for _, v in pairs])
    with open(argv[3], encoding="utf-8") as file:
        fields = json.load(file)["fields"]
    header = read_csv(argv[4])[0]
    read_as = [field["read_as"] for field in fields]

    differences = []

    def differ(text):
        differences.append(text)

    # A last column without a name or a value is no column to LibreOffice.
    def named(row):
        row = list(row)
        while row and row[-1] == "":
            row.pop()
        return row

    if not sheet or named(sheet[0]) != named(header):
        differ(f"header: LibreOffice {sheet[:1]}, de4 csv {header}")
    rows = sheet[1:]
    if len(rows) != len(records):
        differ(f"rows: LibreOffice {len(rows)}, de4 json {len(records)}")
    seen = [set() for _ in header]
    for number, (row, record) in enumerate(zip(rows, records), start=2):
        cell_types = types[number - 2] if number - 2 < len(types) else []
        for col, value in enumerate(record):
            shown = row[col] if col < len(row) else ""
            got = cell_types[col] if col < len(cell_types) else None
            if col < len(seen) and got is not None:
                seen[col].add(got)
            if not same_value(shown, value):
                differ(f"row {number}, column {col + 1}: LibreOffice {shown!r}, de4 json {value!r}")
            want = expected_type(value, read_as[col] if col < len(read_as) else "text")
            if got != want:
                differ(f"row {number}, column {col + 1}: LibreOffice reads a {got}, de4 wrote a {want} ({value!r})")

    for name, kinds in zip(header, seen):
        print(f"  {name}: {', '.join(sorted(kinds)) or 'empty'}")
    for text in differences[:SHOWN]:
        print(f"  differs: {text}")
    if len(differences) > SHOWN:
        print(f"  ... and {len(differences) - SHOWN} more differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
