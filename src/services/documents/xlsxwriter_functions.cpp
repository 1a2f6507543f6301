// The spreadsheet writer's functions the program calls, each forwarding to the writer's own, which
// is loaded on the first export (utils/lazy_library.h) rather than at start. Without the writer no
// workbook is made and the writer's error text tells why.

#include "services/documents/xlsxwriter_functions.h"

#pragma GCC visibility push(hidden)
#include <xlsxwriter.h>
#pragma GCC visibility pop

#include "utils/lazy_library.h"

namespace {

// One library object serves all the forwarders below. It is constructed on the first call, not at
// program start.
LazyLibrary& writer() {
    static LazyLibrary library(QUARNO_XLSXWRITER_SONAME);
    return library;
}

} // namespace

// Loading is attempted first, so the text reflects a real attempt and not merely that nothing has
// been tried yet.
QString spreadsheetWriterFailure() {
    writer().load();
    return QString::fromUtf8(writer().failure());
}

extern "C" {

// These definitions carry the writer's own names, signatures and C linkage, so code written
// against xlsxwriter.h links to them unchanged. Each tests `function` before calling through it.
void format_set_num_format(lxw_format* format, const char* num_format) {
    QUARNO_LAZY_FUNCTION(writer(), format_set_num_format);
    if (function) function(format, num_format);
}

// Without the writer the error number has no text of its own, so the loading failure is returned
// whatever the number. The cast only fits the C signature; callers must not change or free the
// text.
char* lxw_strerror(lxw_error error_num) {
    QUARNO_LAZY_FUNCTION(writer(), lxw_strerror);
    return function ? function(error_num) : const_cast<char*>(writer().failure());
}

void lxw_workbook_free(lxw_workbook* workbook) {
    QUARNO_LAZY_FUNCTION(writer(), lxw_workbook_free);
    if (function) function(workbook);
}

lxw_format* workbook_add_format(lxw_workbook* workbook) {
    QUARNO_LAZY_FUNCTION(writer(), workbook_add_format);
    return function ? function(workbook) : nullptr;
}

lxw_worksheet* workbook_add_worksheet(lxw_workbook* workbook, const char* sheetname) {
    QUARNO_LAZY_FUNCTION(writer(), workbook_add_worksheet);
    return function ? function(workbook, sheetname) : nullptr;
}

lxw_error workbook_close(lxw_workbook* workbook) {
    QUARNO_LAZY_FUNCTION(writer(), workbook_close);
    // The code stands in for "not loaded". WorkbookBuilder only compares it with LXW_NO_ERROR and
    // takes the wording from lxw_strerror(), which then gives the loading failure.
    return function ? function(workbook) : LXW_ERROR_MEMORY_MALLOC_FAILED;
}

// Null makes the WorkbookBuilder constructor throw at once, before it asks for formats or sheets.
lxw_workbook* workbook_new(const char* filename) {
    QUARNO_LAZY_FUNCTION(writer(), workbook_new);
    return function ? function(filename) : nullptr;
}

lxw_error workbook_validate_sheet_name(lxw_workbook* workbook, const char* sheetname) {
    QUARNO_LAZY_FUNCTION(writer(), workbook_validate_sheet_name);
    return function ? function(workbook, sheetname) : LXW_ERROR_MEMORY_MALLOC_FAILED;
}

// The three write functions share one fallback: an error code, so that a cell which was not
// written is reported and not silently lost.
lxw_error worksheet_write_datetime(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, lxw_datetime* datetime,
                                   lxw_format* format) {
    QUARNO_LAZY_FUNCTION(writer(), worksheet_write_datetime);
    return function ? function(worksheet, row, col, datetime, format) : LXW_ERROR_MEMORY_MALLOC_FAILED;
}

lxw_error worksheet_write_number(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, double number,
                                 lxw_format* format) {
    QUARNO_LAZY_FUNCTION(writer(), worksheet_write_number);
    return function ? function(worksheet, row, col, number, format) : LXW_ERROR_MEMORY_MALLOC_FAILED;
}

lxw_error worksheet_write_string(lxw_worksheet* worksheet, lxw_row_t row, lxw_col_t col, const char* string,
                                 lxw_format* format) {
    QUARNO_LAZY_FUNCTION(writer(), worksheet_write_string);
    return function ? function(worksheet, row, col, string, format) : LXW_ERROR_MEMORY_MALLOC_FAILED;
}

} // extern "C"
