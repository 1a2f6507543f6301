#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

#include "services/documents/engine/laid_out_document.h"
#include "services/documents/export_letterhead.h"

// A list exported as a PDF: landscape A4 pages under the shop's letterhead and the title band, the
// table with its header row on every page, an optional summary box after the last row, and the page
// number at the foot of each page.
namespace TableDocument {

struct Content {
    QString title;
    QStringList headers;
    std::vector<QStringList> rows;
    // Relative column widths, by column; a column without one counts 1, extra ones are ignored.
    std::vector<double> columnWidths;
    QString subtitle;
    // The summary box under the table; an empty text still gives the (empty) box.
    std::optional<QString> footer;
};

constexpr double kPageWidth = 841.89;
constexpr double kPageHeight = 595.28;

// The document, stamped "Generated: " with `now`'s date (the device's local time).
doc::LaidOutDocument build(const Content& content, const ExportLetterhead& letterhead, const QDateTime& now);
// "<safe title>_yyyyMMdd_HHmm.pdf".
QString fileName(const QString& title, const QDateTime& now);

} // namespace TableDocument
