#include "services/billing/returned_quantities.h"

#include <QHash>
#include <QSet>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "services/billing/sale_rules.h"

namespace {
// Places the live returns' quantities (`toPlace`, by product and batch) on the bill's lines in line
// order and sets each line's and the bill's return status from them.
void placeReturns(InvoiceDao& invoices, const QString& vendorId, const InvoiceRow& invoiceRow,
                  const std::vector<InvoiceLineItemRow>& lineRows, bool anyLive, QHash<QString, double> toPlace) {
    bool allReturned = true;
    bool anyReturned = false;
    for (const InvoiceLineItemRow& row : lineRows) {
        InvoiceLineItem line = InvoiceLineItemRowMapper::toModel(row);
        const double sold = line.deliveredQuantity > 0 ? line.deliveredQuantity : line.orderedQuantity;
        const QString key = line.productId + u'_' + line.batchId.value_or(QStringLiteral("null"));
        double& left = toPlace[key];
        const double placed = std::min(sold, left);
        left -= placed;
        if (placed > 0) anyReturned = true;
        if (placed < sold) allReturned = false;
        const QString itemStatus = placed >= sold ? QStringLiteral("returned")
                                   : placed > 0   ? QStringLiteral("partiallyReturned")
                                                  : QStringLiteral("delivered");
        if (line.returnedQuantity == placed && line.itemStatus == itemStatus) continue;
        InvoiceLineItemsCompanion figures;
        figures.lineItemId = line.lineItemId;
        figures.vendorId = vendorId;
        figures.returnedQuantity = placed;
        figures.itemStatus = itemStatus;
        figures.isSynced = false;
        invoices.upsertLineItem(figures);
    }
    const InvoiceStatus current = invoiceRow.status;
    // A return does not bring back a bill that was cancelled or never completed.
    if (!SaleRules::holdsStock(current)) return;
    // Returns are made only against completed bills, so one whose returns are all gone is completed
    // again (and may be cancelled, paid and returned against as before).
    const InvoiceStatus status = anyLive && allReturned ? InvoiceStatus::returned
                                 : anyReturned          ? InvoiceStatus::partiallyReturned
                                                        : InvoiceStatus::completed;
    if (status == current) return;
    InvoicesCompanion figures;
    figures.invoiceId = invoiceRow.invoiceId;
    figures.vendorId = vendorId;
    figures.status = status;
    figures.isSynced = false;
    invoices.upsertInvoice(figures);
}
} // namespace

namespace ReturnedQuantities {

void reconcileInvoiceReturns(AppDatabase& db, const QString& vendorId, const QString& invoiceId) {
    if (invoiceId.isEmpty()) return;
    // A bill nobody made a return against keeps its lines and status as they came (and its lines,
    // in a table without an index on their bill, are not read). Once one was made, withdrawn or
    // not, its figures follow the live returns alone, so that every terminal derives them alike
    // whichever versions it saw on the way.
    if (!db.returnsDao().hasSalesReturnsForInvoice(vendorId, invoiceId)) return;
    InvoiceDao& invoices = db.invoiceDao();
    const auto invoiceRow = invoices.getInvoiceById(vendorId, invoiceId);
    if (!invoiceRow) return;
    const std::vector<InvoiceLineItemRow> lineRows = invoices.getLineItemsForInvoice(vendorId, invoiceId);
    if (lineRows.empty()) return;

    const std::vector<SalesReturnRow> returns = db.returnsDao().getLiveSalesReturnsForInvoices(vendorId, {invoiceId});
    QStringList returnIds;
    for (const SalesReturnRow& r : returns) returnIds << r.returnId;
    QHash<QString, double> toPlace;
    if (!returnIds.isEmpty())
        for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, returnIds))
            toPlace[l.productId + u'_' + l.batchId] += l.quantity;
    placeReturns(invoices, vendorId, *invoiceRow, lineRows, !returns.empty(), std::move(toPlace));
}

void reconcileInvoicesReturns(AppDatabase& db, const QString& vendorId, const QStringList& invoiceIds) {
    QStringList ids;
    QSet<QString> seen;
    for (const QString& id : invoiceIds)
        if (!id.isEmpty() && !seen.contains(id) && db.returnsDao().hasSalesReturnsForInvoice(vendorId, id)) {
            seen.insert(id);
            ids << id;
        }
    if (ids.isEmpty()) return;
    InvoiceDao& invoices = db.invoiceDao();
    QHash<QString, InvoiceRow> rows;
    for (InvoiceRow& row : invoices.getInvoicesByIds(vendorId, ids)) rows.insert(row.invoiceId, std::move(row));
    // One pass over the line table for all the bills, each bill's lines in the order a read of its
    // own gives them.
    QHash<QString, std::vector<InvoiceLineItemRow>> lines;
    for (InvoiceLineItemRow& line : invoices.getLineItemsForInvoices(vendorId, ids))
        lines[line.invoiceId].push_back(std::move(line));
    QHash<QString, QString> billOfReturn;
    QSet<QString> withLiveReturns;
    QStringList returnIds;
    for (const SalesReturnRow& r : db.returnsDao().getLiveSalesReturnsForInvoices(vendorId, ids)) {
        billOfReturn.insert(r.returnId, r.originalInvoiceId);
        withLiveReturns.insert(r.originalInvoiceId);
        returnIds << r.returnId;
    }
    QHash<QString, QHash<QString, double>> toPlace;
    if (!returnIds.isEmpty())
        for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, returnIds))
            toPlace[billOfReturn.value(l.returnId)][l.productId + u'_' + l.batchId] += l.quantity;
    for (const QString& id : ids) {
        const auto row = rows.constFind(id);
        auto held = lines.find(id);
        if (row == rows.constEnd() || held == lines.end() || held->empty()) continue;
        std::stable_sort(held->begin(), held->end(),
                         [](const InvoiceLineItemRow& a, const InvoiceLineItemRow& b) { return a.id < b.id; });
        placeReturns(invoices, vendorId, *row, *held, withLiveReturns.contains(id), toPlace.value(id));
    }
}

} // namespace ReturnedQuantities
