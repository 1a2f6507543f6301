#pragma once

#include <QDateTime>

#include "models/print_settings.h"
#include "services/documents/engine/laid_out_document.h"

class PrintSettingsService;

// The one-page test document that shows a set of print settings, so that a user can check the printer
// and the paper before saving them. Lives with the document engine because it draws; the settings
// service it prints through stays free of Qt Gui.
namespace TestPrint {

constexpr const char* kJobName = "Quarno_Test_Print.pdf";

QString printerLabel(const PrintSettings& settings);
QString paperLabel(const PrintSettings& settings);

// The test page for these settings, stamped with `now` (the device's local time).
doc::LaidOutDocument build(const PrintSettings& settings, const QDateTime& now);

// Prints the test page with these settings (saved or not) to their printer or the system dialog; the
// stored settings are not touched. Logs that the test was dispatched only after it printed.
void run(PrintSettingsService& service, const PrintSettings& settings, const QDateTime& now);

} // namespace TestPrint
