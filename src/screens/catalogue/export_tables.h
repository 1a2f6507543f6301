#pragma once

#include <functional>

#include "services/documents/export_sources.h"
#include "services/documents/table_document.h"
#include "services/documents/table_workbook.h"

class QWidget;

// The tables a list screen exports, built whole from what it lists and without any widget, so that
// what a user gets can be read off them; the export helper writes them.
namespace ExportTables {

// A workbook export: one worksheet of `rows` under `headers`, an optional line under them.
using Workbook = TableWorkbook::Content;
// A PDF export: the table under the shop's letterhead, its columns in the relative `columnWidths`.
using Pdf = TableDocument::Content;

// Through the export helper; `done` runs on the GUI thread when it has ended.
void write(QWidget* screen, ExportSources sources, const Workbook& table, std::function<void()> done);
void write(QWidget* screen, ExportSources sources, const Pdf& table, std::function<void()> done);

} // namespace ExportTables
