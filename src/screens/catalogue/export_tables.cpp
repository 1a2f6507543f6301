/*
 * Hands a finished table to the export helper, field by field, with the overload deciding between
 * Excel and PDF; the sources and the callback are moved along, while the table is only read.
 */
#include "screens/catalogue/export_tables.h"

#include "widgets/export_helper.h"

namespace ExportTables {

void write(QWidget* screen, ExportSources sources, const Workbook& table, std::function<void()> done) {
    ExportHelper::exportExcel(screen, std::move(sources), table.title, table.headers, table.rows, table.summaryLine,
                              std::move(done));
}

void write(QWidget* screen, ExportSources sources, const Pdf& table, std::function<void()> done) {
    ExportHelper::exportPdf(screen, std::move(sources), table.title, table.headers, table.rows, table.columnWidths,
                            table.subtitle, table.footer, std::move(done));
}

} // namespace ExportTables
