#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

// A cell of a written row: nothing, a decimal or a whole number (number cells), a text (always a text
// cell, so "=..." never becomes a formula), a date ("dd mmm yyyy") or a date with its time
// ("dd mmm yyyy, hh:mm AM/PM").
using WorkbookCell = std::variant<std::monostate, double, qint64, QString, QDate, QDateTime>;
using WorkbookRow = std::vector<WorkbookCell>;

// Writes worksheets of rows into an xlsx file, in the order they are added. Rows go one under the other from the first row,
// cells from the first column; a cell of nothing (or an empty text) is left empty and the cells after
// it keep their columns. A number that is not finite is written as its text. Failures throw an
// AppException with the writer's reason.
class WorkbookBuilder {
public:
    // The file at `path` is written by save(); `sheetName` must be one the writer accepts (see
    // ExportNames::sheetName).
    WorkbookBuilder(const QString& path, const QString& sheetName);
    // A workbook whose sheets are all added with addSheet().
    explicit WorkbookBuilder(const QString& path);
    ~WorkbookBuilder();
    WorkbookBuilder(const WorkbookBuilder&) = delete;
    WorkbookBuilder& operator=(const WorkbookBuilder&) = delete;

    // Adds a worksheet after the others; the rows appended from now on go into it.
    void addSheet(const QString& sheetName);
    void appendRow(const WorkbookRow& cells);
    void appendText(const QString& text);
    // A row with nothing in it.
    void appendEmptyRow();
    // Writes and closes the file; nothing can be appended after it.
    void save();

    // The text a number that is not finite is written as.
    static QString nonFiniteText(double value);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
