#!/usr/bin/env python3
"""Prints what a spreadsheet reader sees in workbooks: each one's path as
given, each sheet's name, then each cell that holds a value with its row
and column, its openpyxl type, number format and value (repr); the
workbook's timestamps are left out.  Two workbooks hold the same cells when their listings are equal."""
import sys

import openpyxl


def main(paths):
    for path in paths:
        workbook = openpyxl.load_workbook(path, read_only=True)
        print(f"workbook {path}")
        for sheet in workbook.worksheets:
            print(f"sheet {sheet.title!r}")
            for row in sheet.iter_rows():
                for cell in row:
                    if cell.value is None:
                        continue
                    print(f"{cell.coordinate} {cell.data_type} {cell.number_format!r} "
                          f"{cell.value!r}")
        workbook.close()


if __name__ == "__main__":
    main(sys.argv[1:])
