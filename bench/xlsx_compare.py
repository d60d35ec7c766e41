"""Whether two workbooks hold the same cells: the same sheets in the same
order, and in each the same rows of values of the same types (openpyxl,
read-only, so that a workbook of a million rows is read in flat memory).

    python3 bench/xlsx_compare.py A.xlsx B.xlsx

Prints the first difference and exits 1, or prints the count of rows
compared and exits 0.
"""

import itertools
import sys

import openpyxl


def cells(path):
    workbook = openpyxl.load_workbook(path, read_only=True)
    for worksheet in workbook.worksheets:
        yield ("sheet", worksheet.title)
        for number, row in enumerate(worksheet.iter_rows(values_only=True), start=1):
            # A row read back may end in empty cells the other lacks.
            values = list(row)
            while values and values[-1] is None:
                values.pop()
            yield (number, [(type(v).__name__, v) for v in values])
    workbook.close()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    rows = 0
    for left, right in itertools.zip_longest(cells(argv[0]), cells(argv[1])):
        if left != right:
            print(f"xlsx_compare: {argv[0]}: {left}\nxlsx_compare: {argv[1]}: {right}")
            return 1
        rows += left[0] != "sheet"
    print(f"xlsx_compare: {rows} rows alike")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
