/*
 * Merges incoming sales returns into the shop's database and carries each accepted one on to stock
 * and to the invoice it came from. The applier reads a list into records of header and lines,
 * loads the stored copies group by group and lets the version order choose between writing,
 * marking as synced and skipping. A written return replaces its header and, where lines came
 * along, its lines; only then are stock and the invoice's returned figures recomputed, because the
 * invoice step reads the returns back from the database. Invoice figures are derived from all live
 * returns together, not adjusted by the difference.
 */
#include "services/sync/sales_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "services/inventory/stock_reconciler.h"
#include "services/sync/change_set_encoders.h"
#include "services/sync/invoice_readers.h"
#include "services/sync/latest_versions.h"
#include "services/sync/merge_reader.h"
#include "services/sync/version_order.h"

namespace {
const auto S = [](const char* key) { return QString::fromLatin1(key); };

// The canonical text is built only if the comparison asks for it. The callable refers to r and
// lines instead of copying them, so both must outlive the returned version.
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

// The return's own vendor id becomes the record's vendor and decides below which lines belong to
// it.
SalesReturnMerge::Incoming SalesReturnMerge::read(const QJsonObject& json, const std::function<QDateTime()>& now) {
    Incoming in{InvoiceReaders::jsonToSalesReturn(json, now), {}, false, QString()};
    in.vendorId = in.salesReturn.vendorId;
    const QJsonValue items = json.value(S("items"));
    // A missing or null "items" means the sender said nothing about lines, and the stored ones are
    // kept. An empty list is a statement: hasItems is true and the stored lines are removed.
    in.hasItems = !items.isUndefined() && !items.isNull();
    if (in.hasItems) {
        if (!items.isArray()) throw RecordRefused(QStringLiteral("\"items\" is not a list"));
        for (const QJsonValue& item : items.toArray()) {
            if (!item.isObject())
                throw RecordRefused(QStringLiteral("\"items\" holds an element that is not an object"));
            SalesReturnLineItem line = jsonToSalesReturnLineItem(item.toObject(), now);
            // A line naming another vendor than its return is dropped without refusing the record.
            if (line.vendorId == in.vendorId) in.lines.push_back(std::move(line));
        }
    }
    return in;
}

// The lines are part of the text, so two copies with equal headers but a different quantity on one
// line do not compare as the same content.
QByteArray SalesReturnMerge::canonicalText(const SalesReturn& salesReturn,
                                           const std::vector<SalesReturnLineItem>& lines) {
    OrderedJson form = ChangeSetEncoders::salesReturnToJson(salesReturn);
    OrderedJson list = OrderedJson::array();
    for (const SalesReturnLineItem& l : lines) list.append(ChangeSetEncoders::salesReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    return VersionOrder::canonicalText(form);
}

// Recomputes how much of each invoice line has been returned, then the invoice's status. Starting
// from the totals of all live returns makes it repeatable: a second run over the same rows writes
// nothing. It must run after the return and its lines are stored.
void SalesReturnMerge::reconcileInvoiceReturns(AppDatabase& db, const QString& vendorId, const QString& invoiceId) {
    if (invoiceId.isEmpty()) return;
    InvoiceDao& invoices = db.invoiceDao();
    const auto invoiceRow = invoices.getInvoiceById(vendorId, invoiceId);
    if (!invoiceRow) return;
    const std::vector<InvoiceLineItemRow> lineRows = invoices.getLineItemsForInvoice(vendorId, invoiceId);
    if (lineRows.empty()) return;

    const std::vector<SalesReturnRow> returns = db.returnsDao().getLiveSalesReturnsForInvoices(vendorId, {invoiceId});
    QStringList returnIds;
    for (const SalesReturnRow& r : returns) returnIds << r.returnId;
    // Returned quantity still to be handed out, summed over all live returns by product and batch.
    QHash<QString, double> toPlace;
    if (!returnIds.isEmpty())
        for (const SalesReturnLineItemRow& l : db.returnsDao().getSalesReturnItemsByReturnIds(vendorId, returnIds))
            toPlace[l.productId + u'_' + l.batchId] += l.quantity;

    bool allReturned = true;
    bool anyReturned = false;
    for (const InvoiceLineItemRow& row : lineRows) {
        InvoiceLineItem line = InvoiceLineItemRowMapper::toModel(row);
        // The delivered quantity counts as sold where there is one, otherwise the ordered quantity
        // does.
        const double sold = line.deliveredQuantity > 0 ? line.deliveredQuantity : line.orderedQuantity;
        const QString key = line.productId + u'_' + line.batchId.value_or(QStringLiteral("null"));
        // A reference, so what this line takes is gone for later lines of the same product and
        // batch. With 5 returned against lines of 3 and 4, the first takes 3 and is returned, the
        // second takes the remaining 2 and is partiallyReturned. A key nobody returned starts at
        // 0.
        double& left = toPlace[key];
        const double placed = std::min(sold, left);
        left -= placed;
        if (placed > 0) anyReturned = true;
        if (placed < sold) allReturned = false;
        // An unchanged line is not written, which also keeps its synced flag as it is.
        if (line.returnedQuantity == placed) continue;
        InvoiceLineItemsCompanion figures;
        figures.lineItemId = line.lineItemId;
        figures.vendorId = vendorId;
        figures.returnedQuantity = placed;
        figures.itemStatus = placed >= sold ? QStringLiteral("returned")
                             : placed > 0   ? QStringLiteral("partiallyReturned")
                                            : QStringLiteral("delivered");
        figures.isSynced = false;
        invoices.upsertLineItem(figures);
    }
    const InvoiceStatus current = invoiceRow->status;
    // An invoice already in a return status goes on even without live returns: once its last
    // return is deleted nothing is placed, and it falls back to delivered.
    const bool returnStatus = current == InvoiceStatus::returned || current == InvoiceStatus::partiallyReturned;
    // A bill nobody returned anything from keeps the status it has.
    if (returns.empty() && !returnStatus) return;
    // One line short of its sold quantity is enough to keep the invoice at partiallyReturned, as
    // in the 3 and 4 example above.
    const InvoiceStatus status = !returns.empty() && allReturned ? InvoiceStatus::returned
                                 : anyReturned                   ? InvoiceStatus::partiallyReturned
                                                                 : InvoiceStatus::delivered;
    if (status == current) return;
    InvoicesCompanion figures;
    figures.invoiceId = invoiceId;
    figures.vendorId = vendorId;
    figures.status = status;
    figures.isSynced = false;
    invoices.upsertInvoice(figures);
}

// The applier keeps a reference to the reconciler, which must therefore outlive it.
ChangeApplication::Applier SalesReturnMerge::salesReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Incoming> records = latestVersions<Incoming>(
            app, list, S("returnId"), [](const QJsonObject& json, const auto& now) { return read(json, now); },
            [](const Incoming& r) { return r.salesReturn.returnId; },
            [](const Incoming& r) { return versionOf(r.salesReturn, r.lines); });
        // Older returns are applied first; those with equal creation times keep their order.
        std::stable_sort(records.begin(), records.end(), [](const Incoming& a, const Incoming& b) {
            return a.salesReturn.createdAt < b.salesReturn.createdAt;
        });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 sales returns").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        ReturnsDao& dao = db.returnsDao();
        QHash<QString, SalesReturnRow> stored;
        QHash<QString, std::vector<SalesReturnLineItem>> storedLines;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Both maps hold the current group only, so they are emptied before the next
                // group's headers and lines are loaded.
                stored.clear();
                storedLines.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].salesReturn.returnId;
                for (const QString& id : ids)
                    if (auto row = dao.getSalesReturnById(app.vendorId(), id)) stored.insert(id, std::move(*row));
                for (const SalesReturnLineItemRow& line : dao.getSalesReturnItemsByReturnIds(app.vendorId(), ids))
                    storedLines[line.returnId].push_back(SalesReturnLineItemRowMapper::toModel(line));
            },
            [&](int i) {
                const Incoming& in = records[std::size_t(i)];
                const SalesReturn& r = in.salesReturn;
                const auto row = stored.constFind(r.returnId);
                const bool exists = row != stored.constEnd();
                // A copy of the lines as they were before this record; it stays usable after the
                // delete below and is empty for a new return.
                const std::vector<SalesReturnLineItem> held = storedLines.value(r.returnId);
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    const SalesReturn local = SalesReturnRowMapper::toModel(*row);
                    // Without an item list the incoming header is compared together with the held
                    // lines, so that leaving the list out does not itself count as a change.
                    action = VersionOrder::decide(
                        VersionOrder::compare(versionOf(r, in.hasItems ? in.lines : held), versionOf(local, held)),
                        local.isSynced, app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                SalesReturnsCompanion header;
                // Only the flag is set here; lines, stock and invoice stay untouched.
                if (action == VersionOrder::Action::MarkSynced) {
                    header.returnId = r.returnId;
                    header.vendorId = r.vendorId;
                    header.isSynced = true;
                    dao.upsertSalesReturn(header);
                    return;
                }
                SalesReturn write = r;
                // A record from the cloud is synced by definition; one from elsewhere is stored as
                // unsynced.
                write.isSynced = app.fromCloud();
                header = SalesReturnMapper::toCompanion(write);
                // Carries over the local row id so that the existing row is updated.
                if (exists) header.id = row->id;
                dao.upsertSalesReturn(header);
                // Lines are replaced as a whole, never merged one by one. A deleted return loses
                // its lines even when no list came along, and gets none back.
                if (r.isDeleted || in.hasItems) {
                    dao.deleteSalesReturnItems(r.vendorId, r.returnId);
                    if (!r.isDeleted) {
                        std::vector<SalesReturnLineItemsCompanion> writes;
                        for (const SalesReturnLineItem& line : in.lines)
                            writes.push_back(SalesReturnLineItemMapper::toCompanion(line));
                        dao.upsertSalesReturnLineItems(writes);
                    }
                }
                const std::vector<SalesReturnLineItem>& current = in.hasItems ? in.lines : held;
                // A live return gives stock its current lines with the held ones as those being
                // replaced: held 3 and incoming 5 are passed as 5 replacing 3. A deleted one gives
                // the held lines, since those are what had been stored.
                StockDocument document = StockDocument::of(StockDocumentKind::salesReturn, r.returnId, r.vendorId,
                                                           r.lastModifiedAt, r.isDeleted ? held : current);
                document.isDeleted = r.isDeleted;
                document.replacing(r.isDeleted ? in.lines : held);
                reconciler.reconcileItems(db, document, false);

                reconcileInvoiceReturns(db, app.vendorId(), r.originalInvoiceId);
                // A return moved to another invoice changes two of them: the former one must be
                // recomputed as well, or it would keep quantities no longer returned against it.
                if (exists && row->originalInvoiceId != r.originalInvoiceId)
                    reconcileInvoiceReturns(db, app.vendorId(), row->originalInvoiceId);
            },
            [&](int i) { return records[std::size_t(i)].salesReturn.returnId; });
    };
}
