/*
 * Passes the titles, headers, rows and closing line of a StatementExport to ExportHelper, as a PDF
 * or as a workbook. Both functions match Writer, so a screen can choose either through one
 * pointer.
 */
#pragma once

#include <QWidget>
#include <variant>

#include "services/statements/statement_export.h"
#include "widgets/export_helper.h"

// Hands a statement's export tables to the shared table exports.
namespace StatementExporting {

inline std::vector<WorkbookRow> workbookRows(const StatementExport& e) {
    std::vector<WorkbookRow> rows;
    rows.reserve(e.workbookRows.size());
    for (const auto& source : e.workbookRows) {
        WorkbookRow row;
        for (const StatementCell& cell : source)
            std::visit([&row](const auto& v) { row.emplace_back(v); }, cell);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Either export below, for a screen that writes both the same way.
using Writer = void (*)(QWidget* screen, ExportSources sources, const StatementExport& e, ExportHelper::Done done);

inline void pdf(QWidget* screen, ExportSources sources, const StatementExport& e, ExportHelper::Done done) {
    ExportHelper::exportPdf(screen, std::move(sources), e.pdfTitle, e.pdfHeaders, e.pdfRows, e.pdfWidths, e.pdfSubtitle,
                            e.pdfFooter, std::move(done));
}

// The PDF rows go through as they are; the workbook rows are converted first.
inline void excel(QWidget* screen, ExportSources sources, const StatementExport& e, ExportHelper::Done done) {
    ExportHelper::exportExcel(screen, std::move(sources), e.workbookTitle, e.workbookHeaders, workbookRows(e),
                              e.summaryLine, std::move(done));
}

} // namespace StatementExporting
