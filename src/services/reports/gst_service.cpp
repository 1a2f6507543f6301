/*
 * Works out a shop's GST return for a month, a quarter or a financial year, and the GSTR-1 tables
 * of a month. The return methods check the permission and the period, then have reportsOf give one
 * report per month, either from a kept summary or worked by monthly from the documents readMonth
 * gathers. setOffInTurn must then go through those reports in calendar order, since the credit one
 * month leaves is the next one's opening credit. Quarters and years are merged from their set-off
 * months. The GSTR-1 methods use no summaries: they need the bills and customers themselves, so
 * they call readMonth directly.
 */
#include "services/reports/gst_service.h"

#include <QDebug>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/core/text_pool.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "database/report_reads.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/common/historical_journal_source.h"
#include "services/gst/gst_places.h"
#include "services/reports/gst_month_figures.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/error_handler.h"

namespace {

// A null token means the run cannot be cancelled. Cancelling works by exception, so the caller
// gets no partial report.
void checkCancel(const GstService::CancelToken* cancel) {
    if (cancel && cancel->load()) throw AppException(AppErrorHandler::kCancelled);
}

// Both ends count, so a document stamped exactly at d.to still belongs to the month.
bool inRange(const QDateTime& at, const GstPeriodDocuments& d) { return at >= d.from && at <= d.to; }

// Keeps the first of each id in the order met and drops empty ones: "a", "", "b", "a" gives "a",
// "b". A list of nothing but empty ids comes back empty, which lets the callers skip the query.
QStringList distinct(const QStringList& ids) {
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids)
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            out << id;
        }
    return out;
}

// A null list stands for a category the reply does not hold, and reads as no documents of that
// kind rather than as a failure.
std::vector<QJsonObject> objectsOf(const std::vector<QJsonObject>* list) {
    return list ? *list : std::vector<QJsonObject>{};
}

// A record whose "items" is missing or is not an array gives an empty array, so it counts as a
// document without lines.
QJsonArray itemsOf(const QJsonObject& record) { return record.value(QStringLiteral("items")).toArray(); }

} // namespace

GstService::GstService(Dependencies deps) : m_deps(std::move(deps)) {}

// Without a permission callback the answer is a refusal, so a session not fully set up gets no
// figures.
void GstService::require(const QString& permission) const {
    if (!m_deps.session.hasPermission || !m_deps.session.hasPermission(permission))
        throw AppException(AppErrorHandler::kForbidden);
}

// Callers run this before they build dates from the numbers, because QDate turns a month of 13
// into an invalid date instead of reporting it.
void GstService::checkMonth(int month, int year) {
    if (month < 1 || month > 12) throw ValidationException(QStringLiteral("Month must be from 1 to 12."));
    if (year < 1900 || year > 9999) throw ValidationException(QStringLiteral("Year is out of range."));
}

// Decided by the month's first moment alone, so a month comes wholly from one source and is never
// split between the two. The device clock is asked here, not the session's.
bool GstService::readsFromCloud(int month, int year) const {
    const QDateTime now = m_deps.deviceClock->now();
    return SalesHistory::readsFromCloud(GstPeriodDocuments::monthStart(month, year), now);
}

// Fills the month from the shop's own database. Each kind of document is read before its lines,
// because the lines are asked for by the ids just collected. d.from and d.to must already be set.
void GstService::readLocal(GstPeriodDocuments& d, const QString& vendorId) {
    AppDatabase& db = *m_deps.session.database();
    // A year is twelve of these: only the columns the return reads are read, straight into the
    // month's records, and the texts the month's bills and lines repeat (customers, products,
    // codes, units) are held once each.
    TextPool billTexts, lineTexts;
    QStringList ids;
    db.invoiceDao().forEachTaxInvoiceInDateRange(
        vendorId, d.from, d.to,
        [&d, &ids](InvoiceTaxRow&& row) {
            GstBill bill;
            bill.invoiceId = std::move(row.invoiceId);
            bill.invoiceNo = std::move(row.invoiceNo);
            bill.invoiceDate = std::move(row.invoiceDate);
            bill.customerId = std::move(row.customerId);
            bill.customerName = std::move(row.customerName);
            bill.customerGst = std::move(row.customerGst);
            bill.deliveryState = std::move(row.deliveryState);
            bill.totalAmount = row.totalAmount;
            // The id is noted before the bill is moved away on the next step; afterwards the
            // bill's texts can no longer be relied on.
            ids << bill.invoiceId;
            d.addInvoice(std::move(bill));
        },
        &billTexts);
    if (!ids.isEmpty()) {
        // A bill's lines come one after another: its place is looked up once for all of them.
        GstBill* bill = nullptr;
        QString billId;
        db.invoiceDao().forEachTaxLineOfInvoices(
            vendorId, ids,
            [&](InvoiceLineTaxRow&& row) {
                // Looks the bill up only when the id changes. A line whose bill is not among the
                // month's is dropped, and the bill held from before stays valid for the lines that
                // follow.
                if (!bill || row.invoiceId != billId) {
                    const auto at = d.invoiceAt.constFind(row.invoiceId);
                    if (at == d.invoiceAt.constEnd()) return;
                    // This pointer outlives the callback, which holds only as long as no bill is
                    // added to d.invoices while the lines are being read.
                    bill = &d.invoices[std::size_t(*at)];
                    billId = row.invoiceId;
                }
                bill->lines.push_back(GstSaleLine::of(std::move(row)));
            },
            &lineTexts);
    }

    for (QString& no : db.invoiceDao().getCancelledInvoiceNumbersInDateRange(vendorId, d.from, d.to))
        d.cancelledInvoiceNos.push_back(std::move(no));

    for (const SalesReturnRow& row : db.returnsDao().getSalesReturnsInDateRange(vendorId, d.from, d.to))
        d.salesReturns.push_back(SalesReturnRowMapper::toModel(row));
    // The list is used again for the returns; left uncleared, it would also ask for lines under
    // the bills' ids.
    ids.clear();
    for (const SalesReturn& r : d.salesReturns) ids << r.returnId;
    if (!ids.isEmpty())
        for (const SalesReturnLineItemRow& row : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, ids))
            d.salesReturnLines[row.returnId].push_back(SalesReturnLineItemRowMapper::toModel(row));

    // Each goods receipt is one live purchase of the supplier, dated and owed as received; a
    // cancelled receipt's purchase is withdrawn and so counts nowhere.
    TransactionSearch search;
    search.vendorId = vendorId;
    search.type = FinancialTransactionType::purchase;
    search.fromMs = d.from.toMSecsSinceEpoch();
    // The last millisecond of d.to belongs to the month, so the bound handed over lies one past
    // it.
    search.untilMs = d.to.toMSecsSinceEpoch() + 1;
    // One statement for the month: pages by offset would walk the month's other transactions again
    // for each page.
    std::vector<FinancialTransactionRow> purchases;
    db.financialDao().eachFoundTransaction(
        search, [&purchases](FinancialTransactionRow&& row) { purchases.push_back(std::move(row)); });
    // A purchase names its batch through referenceId. The ids are collected first so that one
    // query fetches the batches, instead of one query per purchase.
    QStringList batchIds;
    for (const FinancialTransactionRow& t : purchases)
        if (t.referenceId && !t.referenceId->isEmpty()) batchIds << *t.referenceId;
    QHash<QString, ProductBatchRow> batches;
    if (!batchIds.isEmpty())
        for (ProductBatchRow& row : db.productDao().getBatchesByIds(vendorId, distinct(batchIds)))
            batches.insert(row.batchId, std::move(row));
    for (const FinancialTransactionRow& t : purchases) {
        const auto batch = t.referenceId ? batches.constFind(*t.referenceId) : batches.constEnd();
        // A purchase with no reference, or one that matches no batch read, is left out: without
        // the batch there is neither a product nor a GST rate to report it under.
        if (batch == batches.constEnd()) continue;
        GstReceipt receipt;
        receipt.date = t.date;
        receipt.supplierId = t.entityId;
        receipt.batchId = batch->batchId;
        receipt.productId = batch->productId;
        // The credit side is taken when it is above zero, otherwise the debit side. Receipts read
        // here carry this amount owed, while those from readCloud carry goodsValue instead, so
        // code that reads receipts must handle both.
        receipt.amount = t.creditAmount > 0 ? t.creditAmount : t.debitAmount;
        receipt.gstRate = batch->gstRate;
        d.receipts.push_back(std::move(receipt));
    }

    for (const PurchaseReturnRow& row : db.returnsDao().getPurchaseReturnsInDateRange(vendorId, d.from, d.to))
        d.purchaseReturns.push_back(PurchaseReturnRowMapper::toModel(row));
    ids.clear();
    for (const PurchaseReturn& r : d.purchaseReturns) ids << r.returnId;
    if (!ids.isEmpty())
        for (const PurchaseReturnLineItemRow& row : db.returnsDao().getPurchaseReturnItemsByReturnIds(vendorId, ids))
            d.purchaseReturnLines[row.returnId].push_back(PurchaseReturnLineItemRowMapper::toModel(row));
}

// Fills the same structure as readLocal, but from the server's JSON. Being offline is reported as
// such before the server is asked; month and year serve only the error messages.
void GstService::readCloud(GstPeriodDocuments& d, const QString& vendorId, int month, int year) {
    if (!m_deps.isOnline || !m_deps.isOnline()) throw AppException(kOffline);
    HistoricalJournalSource* source = m_deps.history ? m_deps.history() : nullptr;
    const QStringList categories{QStringLiteral("invoices"), QStringLiteral("salesReturns"),
                                 QStringLiteral("batches"), QStringLiteral("purchaseReturns")};
    // A missing source and a failed fetch both end as nullopt and so raise the same error. An
    // empty month must not be mistaken for either.
    const auto reply = source ? source->fetchHistoricalData(d.from, d.to, categories) : std::nullopt;
    if (!reply)
        throw AppException(QStringLiteral("Failed to fetch historical data for %1/%2 from server.").arg(month).arg(year));
    const auto list = [&reply](const char* category) {
        const auto it = reply->find(QString::fromLatin1(category));
        return objectsOf(it == reply->end() ? nullptr : &it->second);
    };
    const auto now = m_deps.session.now;
    // The server may hand back more than the month: only the vendor's live documents of the range
    // count, and bills only once completed in some form (neither draft nor cancelled).
    try {
        for (const QJsonObject& json : list("invoices")) {
            Invoice invoice = ChangeSetDecoders::jsonToInvoice(json, now);
            // Only the number of a cancelled bill is kept. This has to come before the isSale
            // test, whose `continue` would pass over the bill, and so it repeats the vendor,
            // deletion and date limits itself.
            if (invoice.status == InvoiceStatus::cancelled && invoice.vendorId == vendorId && !invoice.isDeleted &&
                invoice.invoiceDate >= d.from && invoice.invoiceDate <= d.to)
                d.cancelledInvoiceNos.push_back(std::move(invoice.invoiceNo));
            if (!SalesHistory::isSale(invoice, vendorId, d.from, d.to)) continue;
            GstBill bill = GstBill::of(std::move(invoice));
            // The lines are taken from the JSON record, as the decoded invoice has already been
            // moved into the bill. Array elements that are not objects are skipped.
            for (const QJsonValue& item : itemsOf(json)) {
                if (!item.isObject()) continue;
                bill.lines.push_back(GstSaleLine::of(ChangeSetDecoders::jsonToInvoiceLineItem(item.toObject(), now)));
            }
            d.addInvoice(std::move(bill));
        }
        for (const QJsonObject& json : list("salesReturns")) {
            SalesReturn ret = ChangeSetDecoders::jsonToSalesReturn(json, now);
            if (ret.vendorId != vendorId || ret.isDeleted || !inRange(ret.returnDate, d)) continue;
            // The entry is made even when the return has no items, so such a return has an empty
            // list of lines here.
            auto& lines = d.salesReturnLines[ret.returnId];
            for (const QJsonValue& item : itemsOf(json))
                if (item.isObject()) lines.push_back(ChangeSetDecoders::jsonToSalesReturnLineItem(item.toObject(), now));
            // Moved last, because the id and the checks above still need the return.
            d.salesReturns.push_back(std::move(ret));
        }
        for (const QJsonObject& json : list("batches")) {
            ProductBatch batch = ChangeSetDecoders::jsonToBatch(json, now);
            // The day the goods were received decides the month, as the return date does for
            // returns.
            if (batch.vendorId != vendorId || batch.isDeleted || !inRange(batch.receivedDate, d)) continue;
            GstReceipt receipt;
            receipt.date = batch.receivedDate;
            receipt.supplierId = batch.supplierId;
            receipt.batchId = batch.batchId;
            receipt.productId = batch.productId;
            receipt.gstRate = batch.gstRate;
            // The goods' value is what the stored tax was charged on: the batch's cost holds the tax
            // too when its supplier gave no credit.
            const double tax = batch.cgst + batch.sgst + batch.igst;
            // A batch without a rate counts as 0 %, which also keeps the division below from
            // running on a zero rate.
            const double rate = batch.gstRate.value_or(0.0);
            // Works back from the tax: 120 of tax at 12 % gives 120 * 100 / 12 = 1000 of goods.
            // With no rate or no tax there is nothing to work back from, so cost times quantity is
            // used: 10 units at 50 give 500.
            receipt.goodsValue = rate > 0 && tax > 0 ? tax * 100.0 / rate : batch.costPrice * batch.quantityReceived;
            d.receipts.push_back(std::move(receipt));
        }
        for (const QJsonObject& json : list("purchaseReturns")) {
            PurchaseReturn ret = ChangeSetDecoders::jsonToPurchaseReturn(json, now);
            if (ret.vendorId != vendorId || ret.isDeleted || !inRange(ret.returnDate, d)) continue;
            auto& lines = d.purchaseReturnLines[ret.returnId];
            for (const QJsonValue& item : itemsOf(json))
                if (item.isObject())
                    lines.push_back(ChangeSetDecoders::jsonToPurchaseReturnLineItem(item.toObject(), now));
            d.purchaseReturns.push_back(std::move(ret));
        }
    } catch (const AppException& e) {
        // A document the figures cannot read would leave the return short: say so rather than
        // file a smaller figure.
        throw AppException(QStringLiteral("Historical data for %1/%2 from server could not be read: %3")
                               .arg(month)
                               .arg(year)
                               .arg(e.message()));
    }
}

// Returned as a set so that it can be read once and shared by all the months of a report.
QSet<QString> GstService::nonGstProducts() {
    const QString vendorId = m_deps.session.vendorId ? m_deps.session.vendorId() : QString();
    QSet<QString> ids;
    for (const QString& id : m_deps.session.database()->productDao().getNonGstProductIds(vendorId)) ids.insert(id);
    return ids;
}

// Gathers what the computation needs for one month: the documents first, then the records they
// refer to, since the ids to look up come from the documents. `withCustomers` adds the customers,
// and `fromFile` forces the local database even for a month readsFromCloud would send to the
// server.
GstService::Month GstService::readMonth(int month, int year, bool withCustomers, const QSet<QString>& nonGst,
                                        const CancelToken* cancel, bool fromFile) {
    checkMonth(month, year);
    checkCancel(cancel);
    const QString vendorId = m_deps.session.vendorId ? m_deps.session.vendorId() : QString();
    Month m;
    GstPeriodDocuments& d = m.documents;
    // The range is set before either reader runs, because both select documents by it.
    d.from = GstPeriodDocuments::monthStart(month, year);
    d.to = GstPeriodDocuments::monthEnd(month, year);
    m.lookups.shop = m_deps.currentVendor ? m_deps.currentVendor() : std::nullopt;
    d.fromCloud = !fromFile && readsFromCloud(month, year);
    if (d.fromCloud)
        readCloud(d, vendorId, month, year);
    else
        readLocal(d, vendorId);
    checkCancel(cancel);

    // Products, suppliers, customers and earlier bills are looked up in the local database even
    // when the month's documents came from the server.
    AppDatabase& db = *m_deps.session.database();
    GstLookups& k = m.lookups;
    k.nonGstProductIds = nonGst;
    // Products are looked up for receipts and sales return lines only. A computation that needs
    // the product of a sale line or a purchase return line has to add those ids here.
    QStringList productIds, supplierIds;
    for (const GstReceipt& r : d.receipts) {
        productIds << r.productId;
        supplierIds << r.supplierId;
    }
    for (const auto& lines : d.salesReturnLines)
        for (const SalesReturnLineItem& l : lines) productIds << l.productId;
    productIds = distinct(productIds);
    supplierIds = distinct(supplierIds);
    if (!productIds.isEmpty())
        for (const ProductRow& row : db.productDao().getProductsByIds(vendorId, productIds))
            k.products.insert(row.productId, ProductRowMapper::toModel(row));
    if (!supplierIds.isEmpty())
        for (const SupplierRow& row : db.supplierDao().getSuppliersByIds(vendorId, supplierIds))
            k.suppliers.insert(row.supplierId, SupplierRowMapper::toModel(row));
    // The bills returned this month but made earlier decide which table the note goes to: those
    // not among the month's own are read.
    QStringList earlier;
    // A bill of April returned in May is found here when May is read. It goes into
    // returnedInvoices, not d.invoices, so it is not counted among May's own bills. Returns that
    // name no bill are passed over.
    for (const SalesReturn& r : d.salesReturns)
        if (!r.originalInvoiceId.isEmpty() && !d.invoiceAt.contains(r.originalInvoiceId)) earlier << r.originalInvoiceId;
    earlier = distinct(earlier);
    if (!earlier.isEmpty()) {
        for (InvoiceRow& row : db.invoiceDao().getInvoicesByIds(vendorId, earlier)) {
            GstBill bill = GstBill::of(InvoiceRowMapper::toModelMoved(std::move(row)));
            // Copied out first, because the bill that holds the id is moved in the same call.
            const QString id = bill.invoiceId;
            d.returnedInvoices.insert(id, std::move(bill));
        }
        for (InvoiceLineItemRow& row : db.invoiceDao().getLineItemsForInvoices(vendorId, earlier)) {
            const QString id = row.invoiceId;
            d.returnedLines[id].push_back(GstSaleLine::of(InvoiceLineItemRowMapper::toModelMoved(std::move(row))));
        }
    }
    if (withCustomers) {
        // Customers come from three places, as a return or an earlier bill may name someone who
        // bought nothing this month.
        QStringList customerIds;
        for (const GstBill& i : d.invoices) customerIds << i.customerId;
        for (const GstBill& i : d.returnedInvoices) customerIds << i.customerId;
        for (const SalesReturn& r : d.salesReturns) customerIds << r.customerId;
        customerIds = distinct(customerIds);
        if (!customerIds.isEmpty())
            for (const CustomerRow& row : db.customerDao().getCustomersByIds(vendorId, customerIds))
                k.customers.insert(row.customerId, CustomerRowMapper::toModel(row));
    }
    checkCancel(cancel);
    return m;
}

// Works one month from its documents, without customers and without a set-off; the set-off depends
// on earlier months and is added by setOffInTurn.
GstReportData GstService::monthly(int month, int year, const QSet<QString>& nonGst, const CancelToken* cancel,
                                  bool fromFile) {
    const Month m = readMonth(month, year, false, nonGst, cancel, fromFile);
    GstReportData report(month, year);
    report.hasGstin = m.lookups.shop && !m.lookups.shop->gstNumber.isEmpty();
    report.hasState = m.lookups.shop && !m.lookups.shop->state.isEmpty();
    GstComputation::addMonth(report, m.documents, m.lookups);
    return report;
}

// Gives one report per date, in the order of `months`, which must not be empty: the smallest and
// largest keys are dereferenced below. `read`, when given, is raised by one for each month worked
// from documents rather than taken from a summary.
std::vector<GstReportData> GstService::reportsOf(const std::vector<QDate>& months, const CancelToken* cancel,
                                                 const Progress& progress, int* read, bool fromFile) {
    const QString vendorId = m_deps.session.vendorId ? m_deps.session.vendorId() : QString();
    KeptGstMonthsDao store(*m_deps.session.database());
    const std::optional<Vendor> shop = m_deps.currentVendor ? m_deps.currentVendor() : std::nullopt;
    // Stored with each summary and compared on the next run, so a shop that has changed state has
    // its months worked again.
    const QString shopState = shop ? GstPlaces::normaliseState(shop->state) : QString();
    // Runs parallel to `months`: keys[i] belongs to months[i].
    std::vector<int> keys;
    for (const QDate& m : months) keys.push_back(KeptGstMonthsDao::keyOf(m.month(), m.year()));
    // The counters are read before any document: a write after this moves a counter past the one a
    // summary is kept with, so a month read meanwhile is read again next time, never kept stale.
    const std::map<int, qint64> changes = store.changes(vendorId, keys);
    // Asks for the whole span from the smallest to the largest key, so it may bring months not
    // wanted here; the loop picks them by key.
    const auto kept = store.kept(vendorId, *std::min_element(keys.begin(), keys.end()),
                                 *std::max_element(keys.begin(), keys.end()));
    const qint64 catalogue = changes.at(KeptGstMonthsDao::kCatalogue);
    std::optional<QSet<QString>> nonGst; // read once, and only when some month is worked
    std::vector<KeptGstMonthsDao::Summary> worked;
    std::vector<GstReportData> out;
    for (size_t i = 0; i < months.size(); ++i) {
        checkCancel(cancel);
        const int month = months[i].month(), year = months[i].year(), key = keys[i];
        // Server months are neither taken from the summaries nor added to them, as the change
        // counters that would prove them current are those of the local database.
        const bool local = fromFile || !readsFromCloud(month, year);
        std::optional<GstReportData> report;
        // A summary is used only if the month's counter, the catalogue's counter and the shop's
        // state all match. One kept at counter 7 when the counter now stands at 8 is ignored, and
        // the month is worked again.
        if (const auto it = kept.find(key); local && it != kept.end() && it->second.changes == changes.at(key) &&
                                            it->second.catalogueChanges == catalogue && it->second.shopState == shopState)
            report = GstMonthFigures::decode(it->second.figures, month, year);
        if (!report) {
            if (!nonGst) nonGst = nonGstProducts();
            report = monthly(month, year, *nonGst, cancel, fromFile);
            if (read) ++*read;
            // Kept with the counter read before the documents, not a fresh one; a fresh one could
            // vouch for a change these figures do not include.
            if (local) worked.push_back({key, changes.at(key), catalogue, shopState, GstMonthFigures::encode(*report)});
        }
        // Set from the present shop for kept and worked months alike, so a GSTIN entered after a
        // summary was kept shows at once.
        report->hasGstin = shop && !shop->gstNumber.isEmpty();
        report->hasState = shop && !shop->state.isEmpty();
        out.push_back(std::move(*report));
        // Reported for kept months too, so a year counts from 1 of 12 to 12 of 12 however many
        // were worked.
        if (progress) progress(int(i) + 1, int(months.size()));
    }
    // The last chance to stop before the store is written.
    checkCancel(cancel);
    try {
        store.keep(vendorId, worked);
    } catch (const std::exception& e) {
        // The figures stand; only the next report has more to read (a file refusing writes, say).
        qWarning() << "GstService: the months' figures were not kept:" << e.what();
    }
    return out;
}

// Finds the credit brought into `first` by setting off every month from the oldest document up to
// the one before it. These months are read from the local database, so the carry needs no
// connection.
GstHeads GstService::carriedInto(const QDate& first, const CancelToken* cancel) {
    const QString vendorId = m_deps.session.vendorId ? m_deps.session.vendorId() : QString();
    const std::optional<qint64> oldest = KeptGstMonthsDao(*m_deps.session.database()).firstDocumentMs(vendorId);
    if (!oldest) return {};
    // No credit can be older than the tax: a document dated before it (an unset date) starts nothing.
    const QDate gstBegan(2017, 7, 1);
    // A first document of 20 August 2023 starts at 1 August 2023, and one of March 2016 at 1 July
    // 2017. Starting on the first of the month keeps the steps below aligned with `first`, which
    // is itself left out.
    QDate from = std::max(QDateTime::fromMSecsSinceEpoch(*oldest).date(), gstBegan);
    from = QDate(from.year(), from.month(), 1);
    std::vector<QDate> before;
    for (QDate m = from; m < first; m = m.addMonths(1)) before.push_back(m);
    GstHeads carry;
    // Nothing comes before `first`, so nothing is carried; reportsOf cannot take an empty list.
    if (before.empty()) return carry;
    // Each month's leftover feeds the next. With CGST alone, a credit of 100 against tax of 60
    // carries 40; a next month with 30 of credit and 90 of tax then has 70 to set off, pays 20 in
    // cash and carries nothing.
    for (const GstReportData& r : reportsOf(before, cancel, {}, nullptr, true))
        carry = GstSetOff::work(carry, r.creditHeads(), r.outputHeads()).creditOut;
    return carry;
}

// The reports must be consecutive months, oldest first, beginning at `first`. Each gets its setOff
// filled in place, and copies are returned for callers that join them.
std::vector<GstSetOff> GstService::setOffInTurn(std::vector<GstReportData>& reports, const QDate& first,
                                                const CancelToken* cancel) {
    GstHeads carry = carriedInto(first, cancel);
    std::vector<GstSetOff> out;
    for (GstReportData& r : reports) {
        r.setOff = GstSetOff::work(carry, r.creditHeads(), r.outputHeads());
        carry = r.setOff->creditOut;
        out.push_back(*r.setOff);
    }
    return out;
}

GstReportData GstService::generateMonthlyReport(int month, int year, const CancelToken* cancel) {
    require(QStringLiteral("financials_gst_return"));
    const ReportReads reads;
    checkMonth(month, year);
    checkCancel(cancel);
    std::vector<GstReportData> reports = reportsOf({QDate(year, month, 1)}, cancel, {});
    // Called for the setOff it writes into the report; the returned copies are not needed for a
    // single month.
    setOffInTurn(reports, QDate(year, month, 1), cancel);
    return std::move(reports.front());
}

GstReportData GstService::generateQuarterlyReport(int quarter, int year, const CancelToken* cancel) {
    require(QStringLiteral("financials_gst_return"));
    const ReportReads reads;
    if (quarter < 1 || quarter > 4) throw ValidationException(QStringLiteral("Quarter must be from 1 to 4."));
    // Quarters 1, 2 and 3 start in months 4, 7 and 10; quarter 4 starts in January of the next
    // calendar year, so quarter 4 of 2024 covers January to March 2025.
    const int firstMonth = quarter == 4 ? 1 : 3 * quarter + 1;
    const int calendarYear = quarter == 4 ? year + 1 : year;
    GstReportData report(0, year, quarter);
    checkMonth(firstMonth, calendarYear);
    checkCancel(cancel);
    std::vector<QDate> months;
    for (int i = 0; i < 3; ++i) months.emplace_back(calendarYear, firstMonth + i, 1);
    std::vector<GstReportData> reports = reportsOf(months, cancel, {});
    // Set off month by month and then joined, because a later month's credit cannot pay an earlier
    // month's tax. With 100 of CGST due in April and 100 of credit arising in May, April still
    // pays 100 in cash and the credit carries on; setting off the quarter's sums would show
    // neither.
    report.setOff = GstSetOff::over(setOffInTurn(reports, months.front(), cancel));
    for (const GstReportData& m : reports) report.merge(m);
    // merge leaves the flags alone, and reportsOf gave every month the same ones, so the first
    // month's will do.
    report.hasGstin = reports.front().hasGstin;
    report.hasState = reports.front().hasState;
    return report;
}

GstService::AnnualReport GstService::generateAnnualReport(int year, const CancelToken* cancel,
                                                         const Progress& progress) {
    require(QStringLiteral("financials_gst_return"));
    const ReportReads reads;
    AnnualReport annual;
    // Both ends are checked because the year runs into the next one: 9999 passes for April but is
    // refused for March of 10000.
    checkMonth(4, year);
    checkMonth(3, year + 1);
    checkCancel(cancel);
    std::vector<QDate> months;
    for (int i = 0; i < 12; ++i) {
        // i = 0 gives 4, i = 8 gives 12 and i = 9 wraps round to 1, where the calendar year moves
        // on by one.
        const int month = (3 + i) % 12 + 1; // April ... March
        months.emplace_back(month >= 4 ? year : year + 1, month, 1);
    }
    // monthsRead counts only months of this year worked from documents; the earlier months
    // carriedInto goes through are not included.
    annual.months = reportsOf(months, cancel, progress, &annual.monthsRead);
    // Has to run before aggregateReports, which joins the set-offs only when every month has one.
    setOffInTurn(annual.months, months.front(), cancel);
    annual.total = aggregateReports(annual.months, year);
    return annual;
}

GstReportData GstService::aggregateReports(const std::vector<GstReportData>& reports, int year) {
    GstReportData total(0, year);
    std::vector<GstSetOff> setOffs;
    for (const GstReportData& r : reports) {
        total.merge(r);
        if (r.setOff) setOffs.push_back(*r.setOff);
    }
    // Months set off in turn are one period; months without (made otherwise) are set off as one.
    if (!reports.empty() && setOffs.size() == reports.size()) total.setOff = GstSetOff::over(setOffs);
    // With no reports the total stays at zero and both flags stay false.
    if (!reports.empty()) {
        total.hasGstin = reports.front().hasGstin;
        total.hasState = reports.front().hasState;
    }
    return total;
}

// Gives the same tables as gstr1Tables, but under the export permission instead of the one for
// viewing the return.
Gstr1Data GstService::gstr1Data(int month, int year, const CancelToken* cancel) {
    require(QStringLiteral("financials_export_gst"));
    const ReportReads reads;
    checkMonth(month, year);
    checkCancel(cancel);
    // Customers are read here, unlike for the monthly figures.
    const Month m = readMonth(month, year, true, nonGstProducts(), cancel);
    return GstComputation::gstr1(month, year, m.documents, m.lookups);
}

Gstr1Data GstService::gstr1Tables(int month, int year, const CancelToken* cancel) {
    require(QStringLiteral("financials_gst_return"));
    const ReportReads reads;
    checkMonth(month, year);
    checkCancel(cancel);
    const Month m = readMonth(month, year, true, nonGstProducts(), cancel);
    return GstComputation::gstr1(month, year, m.documents, m.lookups);
}
