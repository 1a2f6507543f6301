/*
 * Turns one month's GST figures into a byte array and back again. A shape number comes first, then
 * the report's own amounts and counts, then the number of HSN entries and the entries themselves.
 * Both directions go through the same field visitors, so writer and reader agree on the order.
 * Reading yields no report unless the shape matches and the bytes are used up exactly.
 */
#include "services/reports/gst_month_figures.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// Moved whenever the fields held or the arithmetic of a month's figures change, so that figures
// kept by an earlier build are worked again rather than read.
constexpr quint32 kShape = 0x47530002;

// Every amount and count of a report, in one order for writing and reading.
template <class Report, class Visit>
void eachField(Report& r, Visit&& v) {
    // The order of these two lists is the byte layout. Doubles and counts stand apart because a
    // braced list of pointers must hold one type.
    for (auto* d : {&r.totalTaxableValue, &r.outputCgst, &r.outputSgst, &r.outputIgst, &r.purchaseTaxableValue,
                    &r.itcCgst, &r.itcSgst, &r.itcIgst, &r.salesReturnTaxable, &r.salesReturnCgst,
                    &r.salesReturnSgst, &r.salesReturnIgst, &r.purchaseReturnTaxable, &r.purchaseReturnCgst,
                    &r.purchaseReturnSgst, &r.purchaseReturnIgst, &r.intraStateTaxable, &r.intraStateCgst,
                    &r.intraStateSgst, &r.interStateTaxable, &r.interStateIgst, &r.registeredItcCgst,
                    &r.registeredItcSgst, &r.registeredItcIgst, &r.unregisteredItcCgstOrIgst, &r.unregisteredItcSgst,
                    &r.unregisteredPurchaseValue, &r.nilRatedTaxable, &r.salesReturnNilRated})
        v(*d);
    for (auto* i : {&r.registeredBatchCount, &r.unregisteredBatchCount, &r.totalInvoices, &r.b2bInvoices,
                    &r.invoicesMissingHsn, &r.b2bMissingGstin})
        v(*i);
}

template <class Summary, class Visit>
void eachAmount(Summary& s, Visit&& v) {
    for (auto* d : {&s.gstRate, &s.quantity, &s.totalValue, &s.taxableValue, &s.cgst, &s.sgst, &s.igst,
                    &s.returnQuantity, &s.returnTotalValue, &s.returnTaxableValue, &s.returnCgst, &s.returnSgst,
                    &s.returnIgst})
        v(*d);
}

} // namespace

namespace GstMonthFigures {

QByteArray encode(const GstReportData& month) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Pinned, along with the precision below, so the bytes do not depend on the Qt in use; decode
    // must set the same two values.
    s.setVersion(QDataStream::Qt_6_4);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    s << kShape;
    // The visitor takes pointers to non-const fields, so it runs over a copy.
    GstReportData copy = month;
    eachField(copy, [&s](auto& f) { s << f; });
    s << quint32(month.hsnSummary.size());
    for (const HsnSummaryMap::Entry& e : month.hsnSummary.entries()) {
        HsnWiseSummary h = e.summary;
        s << e.key << h.hsnCode << h.description << h.products << qint32(h.productCount) << h.productCountExact << h.uqc;
        eachAmount(h, [&s](double& d) { s << d; });
    }
    return out;
}

std::optional<GstReportData> decode(const QByteArray& encoded, int month, int year) {
    QDataStream s(encoded);
    s.setVersion(QDataStream::Qt_6_4);
    s.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 shape = 0;
    s >> shape;
    if (shape != kShape) return std::nullopt;
    GstReportData r(month, year);
    eachField(r, [&s](auto& f) { s >> f; });
    quint32 entries = 0;
    s >> entries;
    // The status check ends the loop at the first failed read, however large a damaged entry count
    // is.
    for (quint32 i = 0; i < entries && s.status() == QDataStream::Ok; ++i) {
        QString key, code;
        HsnWiseSummary h;
        qint32 count = 0;
        s >> key >> code >> h.description >> h.products >> count >> h.productCountExact >> h.uqc;
        h.productCount = count;
        eachAmount(h, [&s](double& d) { s >> d; });
        // Looked up only after eachAmount, which is what fills in gstRate.
        HsnWiseSummary& entry = r.hsnSummary.findOrAdd(key, code, h.gstRate);
        // The code was read into its own variable and h.hsnCode is still empty, so assigning h
        // whole would blank it.
        const QString hsnCode = entry.hsnCode;
        entry = h;
        entry.hsnCode = hsnCode;
    }
    // Leftover bytes count as a failure too, not just a short stream.
    if (s.status() != QDataStream::Ok || !s.atEnd()) return std::nullopt;
    return r;
}

} // namespace GstMonthFigures
