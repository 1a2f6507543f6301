/*
 * Takes sold goods back, rewrites such a return and cancels it, keeping stock, the customer's
 * credit, the bill's return status and the journal entry in step within one transaction. The
 * writers check the permission first; the two that store lines also check those lines and, for a
 * bill not held here, ask the cloud before the transaction opens. Inside it the stored rows are
 * read again and tested before the return is written. The bill's return status is derived from the
 * stored returns, so that step follows their writing. The reads at the end turn to the cloud for
 * bills only.
 */
#include "services/billing/sales_return_service.h"

#include <QDebug>
#include <algorithm>
#include <QJsonArray>
#include <QLocale>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/billing/returned_quantities.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/common/cloud_lookups.h"
#include "services/inventory/stock_reconciler.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/round.h"
#include "utils/unique_time.h"

namespace {

// What a requested quantity may exceed the returnable one by and still count as equal.
constexpr double kTolerance = 0.000000001;

// deleteReturn finds a return's journal entries by this type together with the return id.
const QString kReferenceType = QStringLiteral("salesReturn");

// Stock is kept in whole units: a line moves its batch by its quantity truncated towards zero.
qint64 wholeUnits(double quantity) { return qint64(std::trunc(quantity)); }

// Quantities are compared per product and batch, not per bill line, so two bill lines of the same
// batch share one returnable total.
QString keyOf(const QString& productId, const QString& batchId) { return productId + u'_' + batchId; }
// A bill line without a batch gets an empty batch part, the same that lineFor puts on the return
// line, so the two keys meet.
QString keyOf(const InvoiceLineItem& line) { return keyOf(line.productId, line.batchId.value_or(QString())); }
QString keyOf(const SalesReturnLineItem& line) { return keyOf(line.productId, line.batchId); }

// A delivered quantity of zero means none was recorded, and the ordered one stands in.
// ReturnedQuantities makes the same choice when it spreads returns over the lines; the two have to
// agree, or a line could be returnable here and already full there.
double soldOf(const InvoiceLineItem& line) {
    return line.deliveredQuantity > 0 ? line.deliveredQuantity : line.orderedQuantity;
}

// Runs before the database is opened for the return, so a malformed request costs no cloud call
// and no transaction.
void requireQuantities(const std::vector<SalesReturnLineItem>& lines) {
    if (lines.empty()) throw ValidationException(SalesReturnService::kNothingToReturn);
    // The finite test is needed beside the comparison: a NaN quantity is not "<= 0" and would pass
    // that alone.
    for (const SalesReturnLineItem& line : lines)
        if (!std::isfinite(line.quantity) || line.quantity <= 0)
            throw ValidationException(QStringLiteral("Returned quantities must be more than zero."));
    // The product of rate and quantity is tested too, because two acceptable factors can give an
    // amount the books cannot hold.
    for (const SalesReturnLineItem& line : lines)
        requireRecordable({line.rate, line.amount, line.cgst, line.sgst, line.igst, line.rate * line.quantity});
}

// Ties the lines to their return and rounds their money in place. Whatever return or vendor id the
// caller left on them is overwritten, so lines cannot be stored under another return.
void stamp(std::vector<SalesReturnLineItem>& lines, const QString& returnId, const QString& vendorId) {
    for (SalesReturnLineItem& line : lines) {
        line.returnId = returnId;
        line.vendorId = vendorId;
        // Stored as the credit is recorded: to the paisa.
        line.amount = round2(line.amount);
        line.cgst = round2(line.cgst);
        line.sgst = round2(line.sgst);
        line.igst = round2(line.igst);
    }
}

// The return's figures, added in paise; the total is not rounded to rupees.
void addUp(SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    // Expects lines that stamp has already rounded. Adding them before that could give a header
    // total a paisa away from the sum of the stored lines.
    BillTotals totals;
    for (const SalesReturnLineItem& line : lines) totals.addLine(line.amount, line.cgst, line.sgst, line.igst, 0);
    r.subtotal = totals.subtotal.rupees();
    r.cgst = totals.cgst.rupees();
    r.sgst = totals.sgst.rupees();
    r.igst = totals.igst.rupees();
    r.totalAmount = totals.raw().rupees();
}

std::vector<SalesReturnLineItemsCompanion> companionsOf(const std::vector<SalesReturnLineItem>& lines) {
    std::vector<SalesReturnLineItemsCompanion> out;
    out.reserve(lines.size());
    for (const SalesReturnLineItem& line : lines) out.push_back(SalesReturnLineItemMapper::toCompanion(line));
    return out;
}

// Gives the lines as they stand in the database now. updateReturn has to call it before it deletes
// them, as the old quantities are needed for the stock and for the returnable limit.
std::vector<SalesReturnLineItem> storedLines(ReturnsDao& returns, const QString& vendorId, const QString& returnId) {
    std::vector<SalesReturnLineItem> out;
    for (const SalesReturnLineItemRow& row : returns.getSalesReturnItems(vendorId, returnId))
        out.push_back(SalesReturnLineItemRowMapper::toModel(row));
    return out;
}

QDateTime later(const QDateTime& a, const QDateTime& b) { return a < b ? b : a; }

// A new version of the return: later than its stored one and than every stock-ledger row it left,
// so the reconciler moves each batch by the difference even when the clock has gone back since.
QDateTime nextVersion(FinancialDao& ledger, const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines,
                      const QDateTime& now) {
    // With the stored version at 10:00:00.000, a ledger row at 10:00:00.005 and a clock set back
    // to 09:58, the result is 10:00:00.006. With a clock ahead of both it is simply the present
    // time.
    QDateTime version = later(now, r.lastModifiedAt.addMSecs(1));
    // The lines passed are the old ones, because the ledger rows left behind are those of the
    // batches the return has touched so far. A batch without such a row does not raise the
    // version.
    for (const SalesReturnLineItem& line : lines)
        if (const auto entry = ledger.getLedgerEntry(r.vendorId, line.batchId, r.returnId))
            version = later(version, entry->lastModifiedAt.addMSecs(1));
    return version;
}

// The same for a money record and the applied-ledger row of its party.
QDateTime nextVersion(FinancialDao& ledger, const FinancialTransaction& t, const QDateTime& now) {
    // The stored record and its applied row can carry different times, so the new version is put a
    // millisecond past whichever is later.
    QDateTime version = later(now, t.lastModifiedAt.addMSecs(1));
    if (const auto applied = ledger.getLedgerEntry(t.vendorId, t.entityId, t.transactionId))
        version = later(version, applied->lastModifiedAt.addMSecs(1));
    return version;
}

// The units of each old line leave its batch again: refused when the batch no longer holds them.
void requireStockToVoid(ProductDao& products, const QString& vendorId, const std::vector<SalesReturnLineItem>& lines,
                        const QString& action) {
    // Taking a return back removes goods that may have been sold again since. If 5 units came back
    // and the batch now holds 3, the change is refused, since the batch would end at minus 2.
    for (const SalesReturnLineItem& line : lines) {
        const auto batch = products.getBatchById(vendorId, line.batchId);
        // A batch not held here has no count to test, so its line is passed over.
        if (!batch) continue;
        // Tested in the same whole units the batch is moved by: a line of 2.5 asks for 2.
        const qint64 units = wholeUnits(line.quantity);
        if (batch->quantityAvailable < units)
            throw InsufficientStockException(
                QStringLiteral("Cannot ") + action + QStringLiteral(" return: voiding returned item ") +
                line.productName + QStringLiteral(" requires subtracting ") + QString::number(units) +
                QStringLiteral(" units from stock, but only ") + QString::number(batch->quantityAvailable) +
                QStringLiteral(" units are available."));
    }
}

// The key the return screens check: a cashier without it can neither store, rewrite nor cancel a
// return, whichever way the call comes.
void requireReturnsRight(const BooksSession& session) {
    // A session without a permission check is treated as one without the permission.
    if (!session.hasPermission || !session.hasPermission(QStringLiteral("settings_sales_returns")))
        throw AppException(QStringLiteral("You do not have permission to perform this action."));
}

} // namespace

// The numbering takes its preferences from the member, as the parameter has been moved from by
// then. This needs m_deps to be declared before m_numbers in the class.
SalesReturnService::SalesReturnService(Dependencies dependencies)
    : m_deps(std::move(dependencies)), m_numbers(m_deps.preferences) {}

// ---- Forms -------------------------------------------------------------------------------------

QString SalesReturnService::makeReturnId(const QString& vendorId, const QString& terminalKey, qint64 ms, int random) {
    // Vendor V1, terminal T2, time 1700000000000 and random 7 give "V1-T2-RET-1700000000000-007".
    return vendorId + u'-' + terminalKey + QStringLiteral("-RET-") + QString::number(ms) + u'-' +
           QString::number(random).rightJustified(3, u'0');
}

QString SalesReturnService::qtyStr(double quantity) {
    // Whole quantities are shown without decimals: 3.0 reads "3" and 2.5 reads "2.5". The finite
    // test comes first, as an infinite value equals its own rounding and cannot be turned into an
    // integer.
    if (std::isfinite(quantity) && quantity == std::round(quantity)) return QString::number(qint64(quantity));
    return QString::number(quantity, 'g', QLocale::FloatingPointShortest);
}

// Makes the return line for part of a bill line, priced from what the bill took and not from the
// product's present price. The caller says how many units were returned before; a wrong figure
// there shifts the paisa rounding and can cut the credit, as the worth is counted from that point
// on.
SalesReturnLineItem SalesReturnService::lineFor(const InvoiceLineItem& invoiceLine, double quantity,
                                                const QDateTime& now, double returnedBefore) {
    SalesReturnLineItem line(now);
    line.productId = invoiceLine.productId;
    line.productName = invoiceLine.productName;
    line.unit = invoiceLine.unit;
    // A missing batch becomes an empty id, which requireBatches later refuses with a message
    // naming the product.
    line.batchId = invoiceLine.batchId.value_or(QString());
    line.batchNumber = invoiceLine.batchNumber.value_or(QString());
    line.quantity = quantity;
    line.rate = invoiceLine.rate;
    line.gstRate = invoiceLine.gstRate.value_or(0);
    // The refund is what the customer is credited, so the stored amounts are the refunded ones: the
    // returned share of what the bill's line took, to the paisa. Each figure is the worth of the units
    // up to this return's last less the worth of those returned before, so rounding never piles up
    // across returns: two returns of one unit of a ₹179.99 line credit 90.00 and 89.99. The tax is
    // the line's whole tax shared the same way, then split, so no return pays back more tax than the
    // line took (rounding each half on its own would add a paisa on odd amounts).
    const double sold = soldOf(invoiceLine);
    // A line refundable at 80 percent gives 0.8, which scales goods and tax alike, so a partly
    // refundable line also gives back only that share of its tax.
    const double refund = invoiceLine.refundPercentage / 100.0;
    // A line stored without an amount is valued at its rate times the units sold.
    const Money soldAmount = Money::of(invoiceLine.amount > 0 ? invoiceLine.amount : round2(invoiceLine.rate * sold));
    // The halves are added before sharing, so that the split below starts from one exact sum in
    // paise.
    Money soldTax = Money::of(invoiceLine.cgst) + Money::of(invoiceLine.sgst) + Money::of(invoiceLine.igst);
    // A line stored without its tax figures is taxed at its rate.
    if (soldTax.paise() <= 0 && line.gstRate > 0)
        soldTax = Money::of(round2(soldAmount.rupees() * line.gstRate / 100.0));
    // Both ends are held within the units sold. Of 10 sold with 8 returned before, asking for 5
    // runs from 8 to 10 and credits 2 units' worth; the quantity on the line stays 5, and
    // assertWithinReturnableQuantities is what refuses it. A line with nothing sold credits
    // nothing.
    const double before = sold > 0 ? std::clamp(returnedBefore, 0.0, sold) : 0.0;
    const double after = sold > 0 ? std::clamp(before + quantity, 0.0, sold) : 0.0;
    // The refunded worth of the line's first `units` units, halves of a paisa away from zero.
    const auto worth = [&](Money whole, double units) {
        // A line of 100.00 for 3 units is worth 33.33 after one, 66.67 after two and 100.00 after
        // three. Three single returns therefore credit 33.33, 33.34 and 33.33, which is the whole
        // line.
        return sold > 0 ? Money::fromPaise(std::llround(double(whole.paise()) * (units / sold) * refund)) : Money{};
    };
    const Money amount = worth(soldAmount, after) - worth(soldAmount, before);
    const Money tax = worth(soldTax, after) - worth(soldTax, before);
    line.amount = amount.rupees();
    // The bill line decides the kind of tax: where it carried IGST, all of the returned tax goes
    // back as IGST. Otherwise, including a line taxed by its rate above, it is split in two.
    if (invoiceLine.igst > 0) {
        line.igst = tax.rupees();
    } else {
        // The first half is rounded and the second takes the rest, so the two add up to the tax
        // exactly: 9.01 becomes 4.51 and 4.50.
        const Money cgst = Money::fromPaise(std::llround(double(tax.paise()) / 2.0));
        line.cgst = cgst.rupees();
        line.sgst = (tax - cgst).rupees();
    }
    return line;
}

// Throws at the first product and batch asked for beyond what is left. On an edit `excluded` holds
// the quantities the return itself already has, which would otherwise count against its own new
// lines.
void SalesReturnService::assertWithinReturnableQuantities(const std::vector<InvoiceLineItem>& invoiceLines,
                                                          const QHash<QString, double>& alreadyReturned,
                                                          const std::vector<SalesReturnLineItem>& lines,
                                                          const QHash<QString, double>& excluded) {
    QHash<QString, double> delivered;
    // The bill's lines carry returned quantities of their own, which may know of returns whose
    // rows have not reached this device, as on a bill fetched from the cloud.
    QHash<QString, double> returnedOnLines;
    for (const InvoiceLineItem& line : invoiceLines) {
        delivered[keyOf(line)] += soldOf(line);
        returnedOnLines[keyOf(line)] += line.returnedQuantity;
    }
    // Keeps the order of the request, as a hash has none; the refusal then names the first
    // offending product the cashier entered.
    QStringList order;
    QHash<QString, double> requested;
    QHash<QString, QString> names;
    for (const SalesReturnLineItem& line : lines) {
        const QString key = keyOf(line);
        if (!requested.contains(key)) {
            order << key;
            names.insert(key, line.productName);
        }
        // Several lines for one batch are added up before the test, so a quantity cannot get past
        // the limit by being split.
        requested[key] += line.quantity;
    }
    for (const QString& key : order) {
        // The larger of the two counts is believed. With 10 sold, 3 returned by the bill's lines
        // and 4 by the stored returns, 6 remain; when a return of 4 is being edited, its own 4
        // come off and all 10 may be asked for.
        const double already =
            std::max(returnedOnLines.value(key, 0.0), alreadyReturned.value(key, 0.0)) - excluded.value(key, 0.0);
        const double sold = delivered.value(key, 0.0);
        const double remaining = sold - already;
        const double asked = requested.value(key);
        // Quantities are doubles, so sums such as 0.1 and 0.2 may miss 0.3 by a hair; the
        // tolerance keeps that from refusing a full return.
        if (asked > remaining + kTolerance)
            throw InsufficientStockException(
                QStringLiteral("Cannot return ") + qtyStr(asked) + QStringLiteral(" of ") + names.value(key) +
                QStringLiteral(": only ") + qtyStr(std::max(0.0, remaining)) +
                QStringLiteral(" unit(s) still returnable on this invoice (delivered ") + qtyStr(sold) +
                QStringLiteral(", already returned ") + qtyStr(std::max(0.0, already)) + QStringLiteral(")."));
    }
}

// ---- The invoice a return is made against --------------------------------------------------------

std::optional<SalesReturnService::SoldInvoice> SalesReturnService::fetchRemote(const QString& invoiceId) {
    // A missing cloud, being offline, an unknown bill and a failed call all end as no bill. The
    // caller decides what that means: the writers refuse in soldInvoice, while the reads just give
    // nothing.
    CloudLookups* cloud = m_deps.cloud ? m_deps.cloud() : nullptr;
    if (!cloud || !m_deps.isOnline || !m_deps.isOnline()) return std::nullopt;
    try {
        const std::optional<QJsonObject> record = cloud->fetchRemoteInvoice(invoiceId);
        if (!record) return std::nullopt;
        // This is the session's clock function itself, not a time; the decoders are handed it as
        // it is.
        const auto now = m_deps.session.now;
        SoldInvoice sold;
        sold.invoice = ChangeSetDecoders::jsonToInvoice(*record, now);
        for (const QJsonValue& item : record->value(QStringLiteral("items")).toArray())
            sold.lines.push_back(ChangeSetDecoders::jsonToInvoiceLineItem(item.toObject(), now));
        return sold;
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SalesReturnService: Remote invoice items fetch error (non-fatal): ") +
                                  QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

// The bill as the transaction sees it. A stored bill wins over the fetched copy, even one that
// arrived here after the fetch, because the later steps work on the stored rows.
SalesReturnService::SoldInvoice SalesReturnService::soldInvoice(AppDatabase& db, const QString& vendorId,
                                                                const QString& invoiceId, const QString& invoiceNo,
                                                                const std::optional<SoldInvoice>& remote) const {
    SoldInvoice sold;
    if (const auto row = db.invoiceDao().getInvoiceById(vendorId, invoiceId)) {
        sold.invoice = InvoiceRowMapper::toModel(*row);
        for (const InvoiceLineItemRow& l : db.invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
            sold.lines.push_back(InvoiceLineItemRowMapper::toModel(l));
    } else if (remote) {
        sold = *remote;
    } else {
        throw AppException(QStringLiteral("Invoice ") + invoiceNo +
                           QStringLiteral(" is not on this device. Sync this device and try again."));
    }
    const InvoiceStatus status = sold.invoice.status;
    // Bills already returned in part or in full pass here; for them the returnable quantities set
    // the limit.
    if (sold.invoice.isDeleted || status == InvoiceStatus::draft || status == InvoiceStatus::cancelled)
        throw ValidationException(kNotCompleted);
    return sold;
}

// Despite its name this adds up all live returns of the bill, the one being edited among them.
// updateReturn deducts that one through `excluded`.
QHash<QString, double> SalesReturnService::returnedByOthers(AppDatabase& db, const QString& vendorId,
                                                            const QString& invoiceId) {
    QStringList ids;
    for (const SalesReturnRow& r : db.returnsDao().getLiveSalesReturnsForInvoices(vendorId, {invoiceId}))
        ids << r.returnId;
    QHash<QString, double> out;
    if (ids.isEmpty()) return out;
    for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, ids))
        out[keyOf(l.productId, l.batchId)] += l.quantity;
    return out;
}

// Tests that each batch is held here and brings back deleted ones. As it writes, it has to run
// inside the return's transaction, so that a refusal further on undoes the revival too.
void SalesReturnService::requireBatches(AppDatabase& db, const QString& vendorId,
                                        const std::vector<SalesReturnLineItem>& lines) const {
    ProductDao& products = db.productDao();
    QSet<QString> seen;
    const QDateTime now = m_deps.session.now();
    for (const SalesReturnLineItem& line : lines) {
        // Several lines may share a batch; it is read, and if need be revived, once.
        if (seen.contains(line.batchId)) continue;
        seen.insert(line.batchId);
        // An empty batch id is not looked up and ends in the same refusal as an unknown one.
        const auto batch = line.batchId.isEmpty() ? std::nullopt : products.getBatchById(vendorId, line.batchId);
        if (!batch)
            throw AppException(QStringLiteral("Cannot process return for ") + line.productName +
                               QStringLiteral(": its original batch (") + line.batchNumber +
                               QStringLiteral(") was not found on this device. Sync this device and try again."));
        // Goods back in a batch that was taken off the shelf put it back there, unless it has expired.
        const bool expired = batch->expiryDate && *batch->expiryDate < now;
        // A batch without an expiry date counts as not expired. An expired one takes its units
        // back but stays deleted, so it does not return to sale.
        if (batch->isDeleted && !expired) {
            ProductBatchesCompanion revived;
            revived.vendorId = vendorId;
            revived.batchId = batch->batchId;
            revived.productId = batch->productId;
            revived.isDeleted = false;
            revived.status = QStringLiteral("active");
            revived.lastModifiedAt = now;
            revived.isSynced = false;
            products.upsertBatch(revived);
        }
    }
}

// Called when a return is stored and again when it is rewritten. Both pass the return's own date,
// so an edit made days later leaves the entry on the day of the return.
void SalesReturnService::postEntry(const SalesReturn& r) {
    // Its own savepoint: a failed posting is logged and loses only the entry, which the journal
    // rebuild posts later.
    m_deps.bridge.bridgeSalesReturn(r.returnDate, r.returnId, r.returnNo, r.cgst + r.sgst + r.igst, r.subtotal,
                                    r.totalAmount);
}

// ---- Create ------------------------------------------------------------------------------------

SalesReturn SalesReturnService::processReturn(const QString& invoiceId, const QString& invoiceNo,
                                              const QString& customerId, const QString& customerName,
                                              std::vector<SalesReturnLineItem> lines, const QString& reason) {
    // The permission and the lines are checked before any read, and a failed check leaves nothing
    // behind.
    requireReturnsRight(m_deps.session);
    requireQuantities(lines);
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    const QString userId = m_deps.session.userId();
    const QString terminal = m_deps.session.terminalKey();
    // Decides only whether the cloud is asked. The answer may be out of date by the time the
    // transaction runs, so soldInvoice looks again.
    const bool heldHere = db->invoiceDao().getInvoiceById(vendorId, invoiceId).has_value();
    // Fetched here and not inside the transaction, so that the database is not held while the
    // network is waited for.
    const std::optional<SoldInvoice> remote = heldHere ? std::nullopt : fetchRemote(invoiceId);

    SalesReturn r(m_deps.session.now());
    // The time part comes from one source for the whole process, and the random part runs from 0
    // to 998.
    r.returnId = makeReturnId(vendorId, terminal, UniqueMillis::process().next(r.returnDate),
                              int(QRandomGenerator::global()->bounded(999)));
    r.originalInvoiceId = invoiceId;
    r.originalInvoiceNo = invoiceNo;
    r.vendorId = vendorId;
    r.userId = userId;
    r.customerId = customerId;
    r.customerName = customerName;
    r.reason = reason;
    r.createdBy.clear();
    r.lastModifiedBy.clear();
    // Stamping comes before adding up, so the header is the sum of the rounded lines.
    stamp(lines, r.returnId, vendorId);
    addUp(r, lines);

    Database& conn = db->connection();
    ReturnsDao& returns = db->returnsDao();
    conn.transaction([&] {
        // The bill and its earlier returns are read inside the transaction, so a return stored
        // after the form was opened still counts against this one.
        const SoldInvoice sold = soldInvoice(*db, vendorId, invoiceId, invoiceNo, remote);
        assertWithinReturnableQuantities(sold.lines, returnedByOthers(*db, vendorId, invoiceId), lines);
        requireBatches(*db, vendorId, lines);
        // Once every check has passed: a refused return takes no number.
        r.returnNo = m_numbers.take(*db, DocumentKind::creditNote, vendorId, terminal, r.returnDate.date());

        returns.upsertSalesReturn(SalesReturnMapper::toCompanion(r));
        returns.upsertSalesReturnLineItems(companionsOf(lines));
        // The first version of the return is its creation time; later edits and the cancellation
        // must go past it.
        const StockDocument restock =
            StockDocument::of(StockDocumentKind::salesReturn, r.returnId, vendorId, r.lastModifiedAt, lines);
        if (!m_deps.stock.reconcileItems(*db, restock))
            throw InsufficientStockException(QStringLiteral("The stock of sales return ") + r.returnNo +
                                             QStringLiteral(" could not be put back."));
        // Reads the return rows written above; run earlier, it would miss this return and leave
        // the bill's lines as they were.
        ReturnedQuantities::reconcileInvoiceReturns(*db, vendorId, invoiceId);

        FinancialService::Record money;
        money.description = QStringLiteral("Sales Return for Invoice ") + invoiceNo;
        money.entityId = customerId;
        money.entityName = customerName;
        money.entityType = EntityType::customer;
        money.referenceNo = r.returnNo;
        money.type = FinancialTransactionType::salesReturn;
        money.creditAmount = r.totalAmount;
        // updateReturn and deleteReturn find this money record again by the return's id and its
        // type.
        money.referenceId = r.returnId;
        // Also nudges the peers once the outermost transaction commits.
        m_deps.financial.recordTransaction(money);
        postEntry(r);
    });
    return r;
}

// ---- Update ------------------------------------------------------------------------------------

void SalesReturnService::updateReturn(const SalesReturn& stored, std::vector<SalesReturnLineItem> newLines,
                                      const QString& newReason) {
    // `stored` gives only the vendor, the return id and the invoice id. The number, customer and
    // date are taken from the row read in the transaction, so a stale form cannot overwrite them.
    requireReturnsRight(m_deps.session);
    const QString vendorId = m_deps.session.vendorId();
    if (stored.vendorId != vendorId) throw AppException(kNotFound);
    requireQuantities(newLines);
    const auto db = m_deps.session.database();
    const QString& returnId = stored.returnId;
    const QString& invoiceId = stored.originalInvoiceId;
    const bool heldHere = db->invoiceDao().getInvoiceById(vendorId, invoiceId).has_value();
    const std::optional<SoldInvoice> remote = heldHere ? std::nullopt : fetchRemote(invoiceId);

    Database& conn = db->connection();
    ReturnsDao& returns = db->returnsDao();
    FinancialDao& ledger = db->financialDao();
    conn.transaction([&] {
        // Read again here because the return may have been cancelled since the form was opened; a
        // cancelled one cannot be edited.
        const auto row = returns.getSalesReturnById(vendorId, returnId);
        if (!row || row->isDeleted) throw AppException(kNotFound);
        SalesReturn current = SalesReturnRowMapper::toModel(*row);
        const std::vector<SalesReturnLineItem> previous = storedLines(returns, vendorId, returnId);
        // What this return holds now, by product and batch. With 10 sold and this return holding
        // 4, the new lines may ask for up to 10 if no other return exists.
        QHash<QString, double> held;
        for (const SalesReturnLineItem& line : previous) held[keyOf(line)] += line.quantity;

        const SoldInvoice sold = soldInvoice(*db, vendorId, invoiceId, current.originalInvoiceNo, remote);
        assertWithinReturnableQuantities(sold.lines, returnedByOthers(*db, vendorId, invoiceId), newLines, held);
        // The old units must still be in the batch in full, even when the new lines put as many
        // back: with 5 returned and 3 left, an edit that keeps the 5 is refused too.
        requireStockToVoid(db->productDao(), vendorId, previous, QStringLiteral("update"));
        requireBatches(*db, vendorId, newLines);

        // One version serves the stock document and the return row, so the ledger and the return
        // agree on which edit was applied last.
        const QDateTime version = nextVersion(ledger, current, previous, m_deps.session.now());
        // Carries the new lines along with the old ones they replace, so a batch moves by the
        // difference and one dropped from the return gives its units up. Going from 5 units to 3
        // takes 2 out of the batch.
        const StockDocument restock =
            StockDocument::of(StockDocumentKind::salesReturn, returnId, vendorId, version, newLines)
                .replacing(previous);
        if (!m_deps.stock.reconcileItems(*db, restock))
            throw InsufficientStockException(QStringLiteral("The stock of sales return ") + current.returnNo +
                                             QStringLiteral(" could not be updated."));

        // The old lines go first, as a line left out of the edit would otherwise stay stored and
        // be counted as returned.
        returns.deleteSalesReturnItems(vendorId, returnId);
        stamp(newLines, returnId, vendorId);
        returns.upsertSalesReturnLineItems(companionsOf(newLines));
        // Uses the stamped lines, so the header, the credit and the journal entry below rest on
        // the same rounded figures.
        addUp(current, newLines);
        current.reason = newReason;
        current.lastModifiedAt = version;
        current.isSynced = false;
        returns.upsertSalesReturn(SalesReturnMapper::toCompanion(current));
        // Follows the new lines, and may also lower the bill's status: a bill returned in full
        // becomes partly returned when the edit takes fewer units.
        ReturnedQuantities::reconcileInvoiceReturns(*db, vendorId, invoiceId);

        const QString description = QStringLiteral("Updated Sales Return for Invoice ") + current.originalInvoiceNo;
        // The existing money record is changed in place, so the customer is credited once for the
        // return however often it is edited. Only a return without one gets a new record.
        if (const auto tx =
                ledger.getTransactionByReferenceAndType(vendorId, returnId, FinancialTransactionType::salesReturn)) {
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*tx);
            t.creditAmount = round2(current.totalAmount);
            t.description = description;
            // A record withdrawn earlier counts again, since the return it belongs to is live.
            t.isDeleted = false;
            // Has its own version, past the record's stored one and its applied row, and not the
            // return's, since the two have separate histories.
            t.lastModifiedAt = nextVersion(ledger, t, m_deps.session.now());
            t.isSynced = false;
            ledger.upsertTransaction(FinancialTransactionMapper::toCompanion(t));
            m_deps.money.reconcileTransactionInTxn(t);
            // This branch does not pass through recordTransaction, so the nudge is registered
            // here. The session is captured by value, as the callback runs after this block has
            // ended.
            conn.afterCommit([session = m_deps.session] { session.nudgePeers(); });
        } else {
            FinancialService::Record money;
            money.description = description;
            money.entityId = current.customerId;
            money.entityName = current.customerName;
            money.entityType = EntityType::customer;
            money.referenceNo = current.returnNo;
            money.type = FinancialTransactionType::salesReturn;
            money.creditAmount = current.totalAmount;
            money.referenceId = returnId;
            m_deps.financial.recordTransaction(money); // nudges after the commit
        }
        // The entry is named after the return, so the re-post replaces it with the new figures.
        postEntry(current);
    });
}

// ---- Cancel ------------------------------------------------------------------------------------

void SalesReturnService::deleteReturn(const QString& returnId) {
    // Cancelling marks the return as deleted and keeps its lines, so they can still be read
    // afterwards.
    requireReturnsRight(m_deps.session);
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    Database& conn = db->connection();
    ReturnsDao& returns = db->returnsDao();
    FinancialDao& ledger = db->financialDao();

    conn.transaction([&] {
        const auto row = returns.getSalesReturnById(vendorId, returnId);
        if (!row) throw AppException(kNotFound);
        // Cancelled already: its units, credit and entry were taken back then.
        if (row->isDeleted) return;
        SalesReturn current = SalesReturnRowMapper::toModel(*row);
        const std::vector<SalesReturnLineItem> lines = storedLines(returns, vendorId, returnId);
        // Refused before anything is changed when the returned goods have been sold again.
        requireStockToVoid(db->productDao(), vendorId, lines, QStringLiteral("delete"));

        const QDateTime version = nextVersion(ledger, current, lines, m_deps.session.now());
        StockDocument restock = StockDocument::of(StockDocumentKind::salesReturn, returnId, vendorId, version, lines);
        // The deleted mark makes the document count for nothing, so the units the return had put
        // back leave their batches.
        restock.isDeleted = true;
        if (!m_deps.stock.reconcileItems(*db, restock))
            throw InsufficientStockException(QStringLiteral("The stock of sales return ") + current.returnNo +
                                             QStringLiteral(" could not be taken back."));

        // Only the header is marked. That is enough to take the return out of the live ones, which
        // the returnable limit and the bill's status are worked out from.
        current.isDeleted = true;
        current.lastModifiedAt = version;
        current.isSynced = false;
        returns.upsertSalesReturn(SalesReturnMapper::toCompanion(current));

        if (const auto tx =
                ledger.getTransactionByReferenceAndType(vendorId, returnId, FinancialTransactionType::salesReturn)) {
            FinancialTransaction t = FinancialTransactionRowMapper::toModel(*tx);
            // A record already withdrawn is left alone, so its version does not move without a
            // change.
            if (!t.isDeleted) {
                t.isDeleted = true;
                t.lastModifiedAt = nextVersion(ledger, t, m_deps.session.now());
                t.isSynced = false;
                ledger.upsertTransaction(FinancialTransactionMapper::toCompanion(t));
                m_deps.money.reconcileTransactionInTxn(t);
            }
        }
        // Runs after the header is marked, so this return no longer counts: a bill whose only
        // return is cancelled goes back to completed.
        ReturnedQuantities::reconcileInvoiceReturns(*db, vendorId, current.originalInvoiceId);
        m_deps.accounting.softDeleteJournalEntriesByReference(kReferenceType, returnId);
        conn.afterCommit([session = m_deps.session] { session.nudgePeers(); });
    });
}

// ---- Reads -------------------------------------------------------------------------------------

std::vector<Invoice> SalesReturnService::searchInvoices(const QString& query) {
    // Local matches come first, then those only the cloud knows. When both have a bill the local
    // copy is shown, and a failed cloud search still leaves the local ones.
    const auto db = m_deps.session.database();
    std::vector<Invoice> out;
    QSet<QString> local;
    for (const InvoiceRow& row : db->invoiceDao().searchInvoices(kSearchLimit, query, m_deps.session.vendorId())) {
        local.insert(row.invoiceId);
        out.push_back(InvoiceRowMapper::toModel(row));
    }
    CloudLookups* cloud = m_deps.cloud ? m_deps.cloud() : nullptr;
    if (!cloud || !m_deps.isOnline || !m_deps.isOnline()) return out;
    try {
        if (const auto remote = cloud->searchRemoteInvoices(query))
            for (const Invoice& invoice : *remote)
                if (!local.contains(invoice.invoiceId)) {
                    // Noted as well, so a bill the cloud lists twice appears once.
                    local.insert(invoice.invoiceId);
                    out.push_back(invoice);
                }
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("SalesReturnService: Remote invoice search error (non-fatal): ") +
                                  QString::fromUtf8(e.what());
    }
    return out;
}

std::optional<Invoice> SalesReturnService::getInvoice(const QString& invoiceId) {
    const auto db = m_deps.session.database();
    if (const auto row = db->invoiceDao().getInvoiceById(m_deps.session.vendorId(), invoiceId))
        return InvoiceRowMapper::toModel(*row);
    // A bill from the cloud is only handed back, not stored here.
    if (const auto remote = fetchRemote(invoiceId)) return remote->invoice;
    return std::nullopt;
}

std::vector<InvoiceLineItem> SalesReturnService::getInvoiceItems(const QString& invoiceId) {
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    std::vector<InvoiceLineItem> out;
    // A bill held here answers from its own rows, even when it has no lines; the cloud is asked
    // only for a bill that is not held.
    if (db->invoiceDao().getInvoiceById(vendorId, invoiceId)) {
        for (const InvoiceLineItemRow& row : db->invoiceDao().getLineItemsForInvoice(vendorId, invoiceId))
            out.push_back(InvoiceLineItemRowMapper::toModel(row));
        return out;
    }
    if (auto remote = fetchRemote(invoiceId)) return std::move(remote->lines);
    return out;
}

std::vector<SalesReturnLineItem> SalesReturnService::getReturnItems(const QString& returnId) {
    const auto db = m_deps.session.database();
    const QString vendorId = m_deps.session.vendorId();
    // A cancelled return still has its row and so gives its lines; an unknown id gives none.
    if (!db->returnsDao().getSalesReturnById(vendorId, returnId)) return {};
    return storedLines(db->returnsDao(), vendorId, returnId);
}

// Gives one page at a time. Without a key it starts at the beginning, and the key for the next
// page comes from pageAfter with the last return shown.
std::vector<SalesReturn> SalesReturnService::getAllReturns(const std::optional<PageKey>& after) {
    const auto db = m_deps.session.database();
    std::vector<SalesReturn> out;
    for (const SalesReturnRow& row : db->returnsDao().getAllSalesReturns(m_deps.session.vendorId(), kPageSize, after))
        out.push_back(SalesReturnRowMapper::toModel(row));
    return out;
}

// The id stands beside the date so that returns made at the same moment still have distinct places
// between two pages.
PageKey SalesReturnService::pageAfter(const SalesReturn& last) { return {{last.returnDate, last.returnId}}; }

std::optional<SalesReturn> SalesReturnService::getLastReturnForCustomer(const QString& customerId) {
    const auto db = m_deps.session.database();
    const auto row = db->returnsDao().getLastSalesReturnForCustomer(m_deps.session.vendorId(), customerId);
    if (!row) return std::nullopt;
    return SalesReturnRowMapper::toModel(*row);
}
