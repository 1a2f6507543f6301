#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

#include "services/documents/export_letterhead.h"
#include "services/documents/workbook.h"

// A list exported as a workbook: one worksheet named after the title holding the shop's lines, the
// title, the export stamp, the header row, the rows, the summary line and the suite's line.
namespace TableWorkbook {

struct Content {
    QString title;
    QStringList headers;
    std::vector<WorkbookRow> rows;
    std::optional<QString> summaryLine;
};

// Writes the workbook to `path`, stamped with `now` (the device's local time). Throws an AppException.
void write(const QString& path, const Content& content, const ExportLetterhead& letterhead, const QDateTime& now);
// The workbook as xlsx bytes (written in a temporary folder of its own). Throws an AppException,
// also when the writer gave nothing.
QByteArray bytes(const Content& content, const ExportLetterhead& letterhead, const QDateTime& now);

} // namespace TableWorkbook
