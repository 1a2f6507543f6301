/*
 * Fills xlsx sheets row by row through libxlsxwriter. State holds the open workbook, the current
 * sheet, two date formats and the next row: addSheet() switches the sheet and rewinds the row,
 * appendRow() writes each cell by its type and moves the row on, and save() gives the workbook up.
 * A sheet must be added before rows are appended or the file is saved. A null workbook pointer
 * marks a saved workbook, and the guards throw on it.
 */
#include "services/documents/workbook.h"

#include <cmath>
#include <xlsxwriter.h>

#include "utils/app_exception.h"

struct WorkbookBuilder::State {
    // Owned by the builder until save() takes it out; the destructor frees it if it is still set.
    lxw_workbook* workbook = nullptr;
    // The sheet and the formats belong to the workbook and go with it, so they are not freed
    // separately.
    lxw_worksheet* sheet = nullptr;
    lxw_format* dateFormat = nullptr;
    lxw_format* dateTimeFormat = nullptr;
    lxw_row_t row = 0;
};

namespace {

[[noreturn]] void fail(const QString& what, lxw_error error) {
    throw AppException(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error)));
}

void check(lxw_error error) {
    if (error != LXW_NO_ERROR) fail(QStringLiteral("Writing the workbook failed"), error);
}

// Milliseconds become a fraction of the seconds: 30 s and 250 ms are passed as 30.25.
lxw_datetime toLxw(const QDate& date, const QTime& time) {
    return lxw_datetime{date.year(), date.month(),  date.day(),
                        time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
}

} // namespace

// Because this delegates, the object counts as constructed before addSheet() runs. If the sheet
// name is refused, the destructor still runs and frees the workbook.
WorkbookBuilder::WorkbookBuilder(const QString& path, const QString& sheetName) : WorkbookBuilder(path) {
    addSheet(sheetName);
}

WorkbookBuilder::WorkbookBuilder(const QString& path) : m_state(std::make_unique<State>()) {
    const QByteArray file = path.toUtf8();
    m_state->workbook = workbook_new(file.constData());
    if (!m_state->workbook) throw AppException(QStringLiteral("Cannot create the workbook ") + path);
    m_state->dateFormat = workbook_add_format(m_state->workbook);
    format_set_num_format(m_state->dateFormat, "dd mmm yyyy");
    m_state->dateTimeFormat = workbook_add_format(m_state->workbook);
    format_set_num_format(m_state->dateTimeFormat, "dd mmm yyyy, hh:mm AM/PM");
}

WorkbookBuilder::~WorkbookBuilder() {
    // Never saved (a failure on the way): free it without writing a file.
    if (m_state->workbook) lxw_workbook_free(m_state->workbook);
}

void WorkbookBuilder::addSheet(const QString& sheetName) {
    if (!m_state->workbook) throw AppException(QStringLiteral("The workbook is already saved"));
    const QByteArray name = sheetName.toUtf8();
    // Checked before adding because the check returns an error code that can be put into words,
    // while the add call reports failure only as null.
    if (const lxw_error refused = workbook_validate_sheet_name(m_state->workbook, name.constData());
        refused != LXW_NO_ERROR)
        fail(QStringLiteral("The sheet name \"%1\" is refused").arg(sheetName), refused);
    m_state->sheet = workbook_add_worksheet(m_state->workbook, name.constData());
    if (!m_state->sheet) throw AppException(QStringLiteral("Cannot add the sheet ") + sheetName);
    m_state->row = 0;
}

QString WorkbookBuilder::nonFiniteText(double value) {
    // NaN must be tested first: it compares false with everything and would otherwise come out as
    // "-Infinity".
    if (std::isnan(value)) return QStringLiteral("NaN");
    return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

void WorkbookBuilder::appendRow(const WorkbookRow& cells) {
    if (!m_state->workbook) throw AppException(QStringLiteral("The workbook is already saved"));
    if (!m_state->sheet) throw AppException(QStringLiteral("The workbook has no sheet yet"));
    lxw_worksheet* sheet = m_state->sheet;
    const lxw_row_t row = m_state->row;
    const auto writeText = [&](lxw_col_t col, const QString& text) {
        // The writer has no empty text cell: an empty text leaves the cell empty.
        if (text.isEmpty()) return;
        const QByteArray utf8 = text.toUtf8();
        check(worksheet_write_string(sheet, row, col, utf8.constData(), nullptr));
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        // The cell's index is its column, so a skipped cell leaves a gap and does not shift the
        // cells after it. A cell of nothing matches no branch below.
        const auto col = lxw_col_t(i);
        const WorkbookCell& cell = cells[i];
        if (const double* number = std::get_if<double>(&cell)) {
            if (std::isfinite(*number))
                check(worksheet_write_number(sheet, row, col, *number, nullptr));
            else
                writeText(col, nonFiniteText(*number));
        } else if (const qint64* whole = std::get_if<qint64>(&cell)) {
            check(worksheet_write_number(sheet, row, col, double(*whole), nullptr));
        } else if (const QString* text = std::get_if<QString>(&cell)) {
            writeText(col, *text);
        } else if (const QDate* date = std::get_if<QDate>(&cell)) {
            // An invalid date leaves its cell empty rather than failing the row.
            if (!date->isValid()) continue;
            lxw_datetime value = toLxw(*date, QTime(0, 0));
            check(worksheet_write_datetime(sheet, row, col, &value, m_state->dateFormat));
        } else if (const QDateTime* moment = std::get_if<QDateTime>(&cell)) {
            if (!moment->isValid()) continue;
            // The date and time are taken as the moment itself shows them; a spreadsheet cell
            // carries no time zone.
            lxw_datetime value = toLxw(moment->date(), moment->time());
            check(worksheet_write_datetime(sheet, row, col, &value, m_state->dateTimeFormat));
        }
    }
    // Reached only when every cell went in. If one throws, the row number stays, and the next
    // append starts on the same row. For a row without cells this step is the whole effect.
    ++m_state->row;
}

void WorkbookBuilder::appendText(const QString& text) { appendRow({text}); }

void WorkbookBuilder::appendEmptyRow() { appendRow({}); }

void WorkbookBuilder::save() {
    if (!m_state->workbook) throw AppException(QStringLiteral("The workbook is already saved"));
    if (!m_state->sheet) throw AppException(QStringLiteral("The workbook has no sheet yet"));
    // Taken out before closing, because workbook_close() frees the workbook even when writing
    // fails and the destructor must not free it again. A failed save therefore cannot be repeated
    // on this builder.
    lxw_workbook* workbook = std::exchange(m_state->workbook, nullptr);
    check(workbook_close(workbook));
}
