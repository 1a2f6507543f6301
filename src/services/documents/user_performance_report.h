#pragma once

#include <QDate>
#include <QDateTime>
#include <optional>
#include <vector>

#include "models/user_performance_report.h"
#include "models/vendor.h"
#include "services/documents/engine/laid_out_document.h"

class PrintingService;

// The staff figures of a period as an A4 report: a running letterhead with the period, one table row
// per user and the page number at the foot. Printed through the system's dialog only.
namespace UserPerformanceDocument {

struct Input {
    QDate firstDay;
    QDate lastDay;
    std::vector<UserPerformanceReport> reports; // in the order to print
    std::optional<Vendor> shop;
};

// "User_Performance_Report_dd/MM/yyyy_to_dd/MM/yyyy.pdf".
QString jobName(const QDate& firstDay, const QDate& lastDay);
// The job name as the file the dialog proposes (the slashes become "_").
QString proposedFileName(const QDate& firstDay, const QDate& lastDay);

// Dated "Generated:" with `now` (the device's local time).
doc::LaidOutDocument build(const Input& input, const QDateTime& now);
// Builds the report and shows the print dialog; a cancelled dialog is not a failure. Failures reach
// the caller.
void print(PrintingService& printing, const Input& input, const QDateTime& now);

} // namespace UserPerformanceDocument
