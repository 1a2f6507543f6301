#include "services/merge/sales_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/inventory/stock_reconciler.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/invoice_merge.h"
#include "services/merge/invoice_readers.h"
#include "services/merge/latest_versions.h"
#include "services/merge/merge_reader.h"
#include "services/merge/return_merge.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

VersionOrder::Version versionOf(const SalesReturn& r, const std::vector<SalesReturnLineItem>& lines) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted,
                                 [&] { return SalesReturnMerge::canonicalText(r, lines); }};
}
} // namespace

SalesReturnLineItem SalesReturnMerge::jsonToSalesReturnLineItem(const QJsonObject& json,
                                                                const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    SalesReturnLineItem l(now());
    l.returnId = r.requiredText(S("returnId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.productName = r.text(S("productName"));
    l.batchId = r.requiredText(S("batchId"));
    l.batchNumber = r.text(S("batchNumber"));
    l.quantity = r.number(S("quantity"));
    l.unit = r.text(S("unit"));
    l.rate = r.number(S("rate"));
    l.amount = r.number(S("amount"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    l.lastModifiedBy = r.text(S("lastModifiedBy"));
    return l;
}

SalesReturnMerge::Incoming SalesReturnMerge::read(const QJsonObject& json, const std::function<QDateTime()>& now) {
    Incoming in{InvoiceReaders::jsonToSalesReturn(json, now), {}, false, QString()};
    in.vendorId = in.salesReturn.vendorId;
    const QJsonValue items = json.value(S("items"));
    in.hasItems = !items.isUndefined() && !items.isNull();
    if (in.hasItems) {
        if (!items.isArray()) throw RecordRefused(QStringLiteral("\"items\" is not a list"));
        const QJsonArray itemsList = items.toArray();
        for (const QJsonValue& item : itemsList) {
            if (!item.isObject())
                throw RecordRefused(QStringLiteral("\"items\" holds an element that is not an object"));
            SalesReturnLineItem line = jsonToSalesReturnLineItem(item.toObject(), now);
            if (line.vendorId != in.vendorId) throw RecordRefused(QStringLiteral("a line names another vendor"));
            in.lines.push_back(std::move(line));
        }
    }
    return in;
}

QByteArray SalesReturnMerge::canonicalText(const SalesReturn& salesReturn,
                                           const std::vector<SalesReturnLineItem>& lines) {
    OrderedJson form = ChangeSetEncoders::salesReturnToJson(salesReturn);
    OrderedJson list = OrderedJson::array();
    for (const SalesReturnLineItem& l : lines) list.append(ChangeSetEncoders::salesReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    return VersionOrder::canonicalText(form);
}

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
    if (!InvoiceMerge::holdsStock(current)) return;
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

void SalesReturnMerge::reconcileInvoiceReturns(AppDatabase& db, const QString& vendorId, const QString& invoiceId) {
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

void SalesReturnMerge::reconcileInvoicesReturns(AppDatabase& db, const QString& vendorId,
                                                const QStringList& invoiceIds) {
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

namespace {
struct SalesReturnKind {
    using Incoming = SalesReturnMerge::Incoming;
    using Header = SalesReturn;
    using HeaderRow = SalesReturnRow;
    using HeaderCompanion = SalesReturnsCompanion;
    using Line = SalesReturnLineItem;
    using LineCompanion = SalesReturnLineItemsCompanion;
    static constexpr StockDocumentKind stockKind = StockDocumentKind::salesReturn;
    static QString label() { return QStringLiteral("sales returns"); }
    static Incoming read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return SalesReturnMerge::read(json, now);
    }
    static const Header& header(const Incoming& in) { return in.salesReturn; }
    static VersionOrder::Version versionOf(const Header& r, const std::vector<Line>& lines) {
        return ::versionOf(r, lines);
    }
    static std::optional<HeaderRow> find(ReturnsDao& dao, const QString& vendorId, const QString& id) {
        return dao.getSalesReturnById(vendorId, id);
    }
    static std::vector<SalesReturnLineItemRow> linesOf(ReturnsDao& dao, const QString& vendorId,
                                                       const QStringList& ids) {
        return dao.getSalesReturnItemsByReturnIds(vendorId, ids);
    }
    static Line lineToModel(const SalesReturnLineItemRow& row) { return SalesReturnLineItemRowMapper::toModel(row); }
    static Header toModel(const HeaderRow& row) { return SalesReturnRowMapper::toModel(row); }
    static HeaderCompanion toCompanion(const Header& r) { return SalesReturnMapper::toCompanion(r); }
    static LineCompanion lineToCompanion(const Line& line) { return SalesReturnLineItemMapper::toCompanion(line); }
    static void upsert(ReturnsDao& dao, const HeaderCompanion& c) { dao.upsertSalesReturn(c); }
    static void deleteLines(ReturnsDao& dao, const std::vector<qint64>& rowIds) {
        dao.deleteSalesReturnItemsByRowIds(rowIds);
    }
    static void upsertLines(ReturnsDao& dao, const std::vector<LineCompanion>& lines) {
        dao.upsertSalesReturnLineItems(lines);
    }
};
} // namespace

ChangeApplication::Applier SalesReturnMerge::salesReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        // Into a file without returns, every return written is new, so a bill's returned figures
        // only grow with them: each bill recounts once, after its group's returns, from all of them.
        const bool once = app.wholeIntoEmpty(S("sales_returns"));
        QStringList bills;
        // The bill the return was made against, and the one it was moved off, recount their returns.
        applyReturns<SalesReturnKind>(
            app, list, reconciler,
            [&app, &bills, once](AppDatabase& db, const SalesReturn& r, const SalesReturnRow* replaced) {
                const QStringList touched =
                    replaced && replaced->originalInvoiceId != r.originalInvoiceId
                        ? QStringList{r.originalInvoiceId, replaced->originalInvoiceId}
                        : QStringList{r.originalInvoiceId};
                if (once)
                    bills << touched;
                else
                    for (const QString& bill : touched) reconcileInvoiceReturns(db, app.vendorId(), bill);
            },
            [&app, &bills](AppDatabase& db) {
                reconcileInvoicesReturns(db, app.vendorId(), bills);
                bills.clear();
            });
    };
}
