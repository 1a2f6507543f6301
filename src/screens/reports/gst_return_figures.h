/*
 * Takes returns off CGST, SGST and IGST: sales returns from output tax, purchase returns from
 * input credit. The two totals add those net heads. Nothing is rounded or clamped, so output of
 * 100 with 130 returned gives -30.
 */
#pragma once

#include "services/reports/gst_report_data.h"

// The sums and differences the GST return tabs draw from a report.
namespace GstFigures {
inline double netOutputCgst(const GstReportData& r) { return r.outputCgst - r.salesReturnCgst; }
inline double netOutputSgst(const GstReportData& r) { return r.outputSgst - r.salesReturnSgst; }
inline double netOutputIgst(const GstReportData& r) { return r.outputIgst - r.salesReturnIgst; }
inline double netItcCgst(const GstReportData& r) { return r.itcCgst - r.purchaseReturnCgst; }
inline double netItcSgst(const GstReportData& r) { return r.itcSgst - r.purchaseReturnSgst; }
inline double netItcIgst(const GstReportData& r) { return r.itcIgst - r.purchaseReturnIgst; }
inline double netOutputTax(const GstReportData& r) { return netOutputCgst(r) + netOutputSgst(r) + netOutputIgst(r); }
inline double netItc(const GstReportData& r) { return netItcCgst(r) + netItcSgst(r) + netItcIgst(r); }
// Whatever is not B2B counts as B2CS: 10 invoices with 4 B2B give 6.
inline int b2csInvoices(const GstReportData& r) { return r.totalInvoices - r.b2bInvoices; }
} // namespace GstFigures
