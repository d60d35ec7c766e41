/* The static libxlsxwriter of the Windows build, alone: a workbook with a
 * sheet of a non-ASCII name, a text of digits, a number and a date, written
 * in constant-memory mode into a folder of temporary files of its own.
 * Usage: xlsxwriter_static OUT.xlsx TEMPORARY-FOLDER */
#include <stdio.h>

#include "xlsxwriter.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    fputs("usage: xlsxwriter_static OUT.xlsx TEMPORARY-FOLDER\n", stderr);
    return 2;
  }
  lxw_workbook_options options = {.constant_memory = LXW_TRUE, .tmpdir = argv[2]};
  lxw_workbook *workbook = workbook_new_opt(argv[1], &options);
  if (!workbook) {
    fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  lxw_worksheet *sheet = workbook_add_worksheet(workbook, "M\xC3\xBCller");
  lxw_format *date = workbook_add_format(workbook);
  format_set_num_format(date, "yyyy-mm-dd");
  lxw_datetime day = {.year = 1999, .month = 12, .day = 31};
  if (!sheet || worksheet_write_string(sheet, 0, 0, "CODE", NULL) ||
      worksheet_write_string(sheet, 0, 1, "AMOUNT", NULL) ||
      worksheet_write_string(sheet, 0, 2, "DAY", NULL) ||
      worksheet_write_string(sheet, 1, 0, "00123", NULL) ||
      worksheet_write_number(sheet, 1, 1, 12.5, NULL) ||
      worksheet_write_datetime(sheet, 1, 2, &day, date)) {
    fputs("cannot write the cells\n", stderr);
    return 1;
  }
  lxw_error error = workbook_close(workbook);
  if (error != LXW_NO_ERROR) {
    fprintf(stderr, "cannot write %s: %s\n", argv[1], lxw_strerror(error));
    return 1;
  }
  return 0;
}
