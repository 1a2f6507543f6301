#pragma once

#include <QByteArray>
#include <optional>

#include "services/reports/gst_report_data.h"

// A month's GST figures as the kept months hold them: every amount bit for bit (a year summed from
// kept months equals one summed from months worked afresh), every count and each HSN entry in the
// order first met with the count and first names of its products (never every name: a month kept
// costs the same however many products a code covers). The period and the shop's two flags are not held: they are the reader's.
namespace GstMonthFigures {

QByteArray encode(const GstReportData& month);
// The figures of `encoded` as a report of the month, or none for a text this build did not write
// (another shape, or a figure worked by other arithmetic): the month is then worked afresh.
std::optional<GstReportData> decode(const QByteArray& encoded, int month, int year);

} // namespace GstMonthFigures
