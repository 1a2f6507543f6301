#include <QTime>

#include "services/reports/gst_period.h"
#include "services/reports/gst_places.h"
#include "utils/app_exception.h"

QDateTime GstPeriodDocuments::monthStart(int month, int year) { return QDateTime(QDate(year, month, 1), QTime(0, 0)); }

QDateTime GstPeriodDocuments::monthEnd(int month, int year) {
    const QDate first(year, month, 1);
    return QDateTime(first.addMonths(1).addDays(-1), QTime(23, 59, 59, 999));
}

namespace GstComputation {

namespace {

const std::vector<InvoiceLineItem> kNoInvoiceLines;
const std::vector<SalesReturnLineItem> kNoReturnLines;
const std::vector<PurchaseReturnLineItem> kNoPurchaseReturnLines;

template <class Map, class List>
const List& linesOf(const Map& map, const QString& id, const List& none) {
    const auto it = map.constFind(id);
    return it == map.constEnd() ? none : *it;
}

QString shopPlace(const GstLookups& lookups) {
    if (!lookups.shop || lookups.shop->state.trimmed().isEmpty()) return QStringLiteral("00-Unknown");
    if (auto place = GstPlaces::placeOfState(lookups.shop->state)) return *place;
    return lookups.shop->state;
}

// The delivery state, else the customer's stored state, else the GSTIN's state, else (intra-state
// only) the shop's.
std::optional<QString> placeOfSupply(const std::optional<QString>& deliveryState, const Customer* customer,
                                     const std::optional<QString>& gstin, bool interState,
                                     const GstLookups& lookups) {
    if (deliveryState)
        if (auto place = GstPlaces::placeOfState(*deliveryState)) return place;
    if (customer && customer->state)
        if (auto place = GstPlaces::placeOfState(*customer->state)) return place;
    if (auto place = GstPlaces::placeOfGstin(gstin)) return place;
    if (!interState) return shopPlace(lookups);
    return std::nullopt;
}

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

template <class Line>
void addToGroups(std::vector<Gstr1Data::RateGroup>& groups, double rate, const Line& line) {
    Gstr1Data::RateGroup* group = nullptr;
    for (auto& g : groups)
        if (g.rate == rate) group = &g;
    if (!group) {
        groups.push_back({rate, 0, 0, 0, 0});
        group = &groups.back();
    }
    group->taxable += line.amount;
    group->cgst += line.cgst;
    group->sgst += line.sgst;
    group->igst += line.igst;
}

} // namespace

bool isGstLine(const InvoiceLineItem& line, const QSet<QString>& nonGst) {
    return line.gstRate.has_value() && !nonGst.contains(line.productId);
}

bool isInterState(const std::vector<InvoiceLineItem>& lines, const QSet<QString>& nonGst) {
    for (const InvoiceLineItem& l : lines)
        if (isGstLine(l, nonGst) && l.igst > 0) return true;
    return false;
}

void addMonth(GstReportData& r, const GstPeriodDocuments& d, const GstLookups& k) {
    const QString shopState = k.shop ? GstPlaces::normaliseState(k.shop->state) : QString();
    r.totalInvoices += int(d.invoices.size());
    for (const Invoice& invoice : d.invoices) {
        if (present(invoice.customerGst)) {
            ++r.b2bInvoices;
            if (!GstPlaces::isValidGstin(*invoice.customerGst)) ++r.b2bMissingGstin;
        }
        const auto& lines = linesOf(d.invoiceLines, invoice.invoiceId, kNoInvoiceLines);
        double taxable = 0, cgst = 0, sgst = 0, igst = 0;
        bool missingHsn = false;
        for (const InvoiceLineItem& l : lines) {
            if (!isGstLine(l, k.nonGstProductIds)) continue;
            taxable += l.amount;
            cgst += l.cgst;
            sgst += l.sgst;
            igst += l.igst;
            if (l.hsnCode.isEmpty()) missingHsn = true;
            const QString code = l.hsnCode.isEmpty() ? QStringLiteral("N/A") : l.hsnCode;
            HsnWiseSummary& s = r.hsnSummary.findOrAdd(HsnWiseSummary::keyOf(l.hsnCode, *l.gstRate), code, *l.gstRate);
            s.taxableValue += l.amount;
            s.cgst += l.cgst;
            s.sgst += l.sgst;
            s.igst += l.igst;
        }
        r.totalTaxableValue += taxable;
        r.outputCgst += cgst;
        r.outputSgst += sgst;
        r.outputIgst += igst;
        if (isInterState(lines, k.nonGstProductIds)) {
            r.interStateTaxable += taxable;
            r.interStateIgst += igst;
        } else {
            r.intraStateTaxable += taxable;
            r.intraStateCgst += cgst;
            r.intraStateSgst += sgst;
        }
        if (missingHsn) ++r.invoicesMissingHsn;
    }

    for (const SalesReturn& ret : d.salesReturns)
        for (const SalesReturnLineItem& l : linesOf(d.salesReturnLines, ret.returnId, kNoReturnLines)) {
            if (k.nonGstProductIds.contains(l.productId)) continue;
            r.salesReturnTaxable += l.amount;
            r.salesReturnCgst += l.cgst;
            r.salesReturnSgst += l.sgst;
            r.salesReturnIgst += l.igst;
        }

    for (const ProductBatch& b : d.batches) {
        const auto product = k.products.constFind(b.productId);
        if (product == k.products.constEnd() || !product->hsnApplicable) continue;
        // The rate the receipt was taxed at; the product's only for a batch that stored none.
        const std::optional<double> rate = b.gstRate ? b.gstRate : product->gstRate;
        if (!rate) continue;
        const double value = b.costPrice * b.quantityReceived;
        r.purchaseTaxableValue += value;
        const double tax = *rate / 100.0 * value;
        const auto supplier = k.suppliers.constFind(b.supplierId);
        const bool found = supplier != k.suppliers.constEnd();
        const bool registered = found && present(supplier->gstNumber);
        const QString supplierState =
            found && !GstPlaces::normaliseState(supplier->state).isEmpty() ? GstPlaces::normaliseState(supplier->state)
                                                                           : shopState;
        const bool inter = !supplierState.isEmpty() && !shopState.isEmpty() && supplierState != shopState;
        if (registered) {
            ++r.registeredBatchCount;
            if (inter) {
                r.itcIgst += tax;
                r.registeredItcIgst += tax;
            } else {
                r.itcCgst += tax / 2;
                r.itcSgst += tax / 2;
                r.registeredItcCgst += tax / 2;
                r.registeredItcSgst += tax / 2;
            }
        } else {
            ++r.unregisteredBatchCount;
            r.unregisteredPurchaseValue += value;
            if (inter) {
                r.unregisteredItcCgstOrIgst += tax;
            } else {
                r.unregisteredItcCgstOrIgst += tax / 2;
                r.unregisteredItcSgst += tax / 2;
            }
        }
    }

    for (const PurchaseReturn& ret : d.purchaseReturns)
        for (const PurchaseReturnLineItem& l : linesOf(d.purchaseReturnLines, ret.returnId, kNoPurchaseReturnLines)) {
            if (k.nonGstProductIds.contains(l.productId)) continue;
            r.purchaseReturnTaxable += l.amount;
            r.purchaseReturnCgst += l.cgst;
            r.purchaseReturnSgst += l.sgst;
            r.purchaseReturnIgst += l.igst;
        }
}

Gstr1Data gstr1(int month, int year, const GstPeriodDocuments& d, const GstLookups& k) {
    Gstr1Data out;
    out.month = month;
    out.year = year;
    const auto customerOf = [&k](const QString& id) -> const Customer* {
        const auto it = k.customers.constFind(id);
        return it == k.customers.constEnd() ? nullptr : &*it;
    };
    for (const Invoice& invoice : d.invoices) {
        Gstr1Data::InvoiceRows rows;
        rows.invoice = invoice;
        rows.b2b = present(invoice.customerGst);
        const auto& lines = linesOf(d.invoiceLines, invoice.invoiceId, kNoInvoiceLines);
        for (const InvoiceLineItem& l : lines) {
            if (!isGstLine(l, k.nonGstProductIds)) continue;
            addToGroups(rows.groups, *l.gstRate, l);
            const QString key = HsnWiseSummary::keyOf(l.hsnCode, *l.gstRate);
            Gstr1Data::Hsn* entry = nullptr;
            for (auto& h : out.hsn)
                if (h.key == key) entry = &h;
            if (!entry) {
                out.hsn.push_back({key, l.hsnCode.isEmpty() ? QStringLiteral("N/A") : l.hsnCode, l.productName});
                entry = &out.hsn.back();
            }
            entry->qty += l.deliveredQuantity;
            entry->total += l.amount + l.cgst + l.sgst + l.igst;
            entry->taxable += l.amount;
            entry->igst += l.igst;
            entry->cgst += l.cgst;
            entry->sgst += l.sgst;
        }
        bool inter = isInterState(lines, k.nonGstProductIds);
        if (rows.groups.empty()) {
            rows.groups.push_back({0, invoice.subtotal, invoice.cgst, invoice.sgst, invoice.igst});
            inter = invoice.igst > 0;
        }
        const auto place =
            placeOfSupply(invoice.deliveryState, customerOf(invoice.customerId), invoice.customerGst, inter, k);
        if (!place)
            throw AppException(QStringLiteral("Place of supply unknown for invoice ") + invoice.invoiceNo +
                               QStringLiteral("."));
        rows.placeOfSupply = *place;
        out.invoices.push_back(std::move(rows));
    }
    for (const SalesReturn& ret : d.salesReturns) {
        Gstr1Data::ReturnRows rows;
        rows.salesReturn = ret;
        const Customer* customer = customerOf(ret.customerId);
        rows.registered = customer && present(customer->gstNumber);
        if (rows.registered) rows.receiverGstin = *customer->gstNumber;
        bool inter = false;
        for (const SalesReturnLineItem& l : linesOf(d.salesReturnLines, ret.returnId, kNoReturnLines)) {
            addToGroups(rows.groups, l.gstRate, l);
            if (l.igst > 0) inter = true;
        }
        if (rows.groups.empty()) {
            rows.groups.push_back({0, ret.subtotal, ret.cgst, ret.sgst, ret.igst});
            inter = ret.igst > 0;
        }
        const auto place = placeOfSupply(std::nullopt, customer, customer ? customer->gstNumber : std::nullopt,
                                         inter, k);
        if (!place)
            throw AppException(QStringLiteral("Place of supply unknown for invoice ") + ret.originalInvoiceNo +
                               QStringLiteral("."));
        rows.placeOfSupply = *place;
        out.returns.push_back(std::move(rows));
    }
    return out;
}

} // namespace GstComputation
