/*
 * Merges incoming purchase returns, each a header with its lines, into the local database and
 * brings stock into step with them. Records are read, ordered by creation time and handled in
 * groups, with the stored headers and lines loaded before each group. Version order then decides
 * whether a return is skipped, marked as synced or written. Only a written return reaches the
 * stock reconciler, which is given the lines that now apply and the lines they replace. The old
 * lines must therefore be in memory before their rows are deleted.
 */
#include "services/sync/purchase_return_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>

#include "database/app_database.h"
#include "database/daos/returns_dao.h"
#include "database/mappers/returns_mapper.h"
#include "services/inventory/stock_reconciler.h"
#include "services/sync/change_set_encoders.h"
#include "services/sync/latest_versions.h"
#include "services/sync/merge_reader.h"
#include "services/sync/version_order.h"

namespace {
const auto S = [](const char* key) { return QString::fromLatin1(key); };

// The lambda refers to both the header and the lines, so both must stay alive until the comparison
// is done.
VersionOrder::Version versionOf(const PurchaseReturn& r, const std::vector<PurchaseReturnLineItem>& lines) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted,
                                 [&] { return PurchaseReturnMerge::canonicalText(r, lines); }};
}
} // namespace

// The return's own ids, its number and its two dates other than createdAt are required. A missing
// status becomes "completed". The synced flag is not read from the JSON; the applier sets it from
// the source of the change.
PurchaseReturn PurchaseReturnMerge::jsonToPurchaseReturn(const QJsonObject& json,
                                                         const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    PurchaseReturn p(now());
    p.returnId = r.requiredText(S("returnId"));
    p.returnNo = r.requiredText(S("returnNo"));
    p.supplierId = r.requiredText(S("supplierId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.supplierName = r.text(S("supplierName"));
    p.userId = r.text(S("userId"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.returnDate = r.requiredDate(S("returnDate"));
    p.originalInvoiceNo = r.textOrNull(S("originalInvoiceNo"));
    p.reason = r.textOrNull(S("reason"));
    p.subtotal = r.number(S("subtotal"));
    p.cgst = r.number(S("cgst"));
    p.sgst = r.number(S("sgst"));
    p.igst = r.number(S("igst"));
    p.totalAmount = r.number(S("totalAmount"));
    p.status = r.text(S("status"), S("completed"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.isDeleted = r.boolean(S("isDeleted"), false);
    return p;
}

// The four ids are required, but unlike in the header a missing lastModifiedAt falls back to the
// current time; the version's date comes from the header alone.
PurchaseReturnLineItem PurchaseReturnMerge::jsonToPurchaseReturnLineItem(const QJsonObject& json,
                                                                         const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    PurchaseReturnLineItem l(now());
    l.returnId = r.requiredText(S("returnId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.productId = r.requiredText(S("productId"));
    l.batchId = r.requiredText(S("batchId"));
    l.productName = r.text(S("productName"));
    l.batchNumber = r.text(S("batchNumber"));
    l.unit = r.text(S("unit"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedBy = r.text(S("lastModifiedBy"));
    l.quantity = r.number(S("quantity"));
    l.costRate = r.number(S("costRate"));
    l.amount = r.number(S("amount"));
    l.gstRate = r.number(S("gstRate"));
    l.cgst = r.number(S("cgst"));
    l.sgst = r.number(S("sgst"));
    l.igst = r.number(S("igst"));
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    return l;
}

PurchaseReturnMerge::Incoming PurchaseReturnMerge::read(const QJsonObject& json,
                                                        const std::function<QDateTime()>& now) {
    Incoming in{jsonToPurchaseReturn(json, now), {}, false, QString()};
    in.vendorId = in.purchaseReturn.vendorId;
    const QJsonValue items = json.value(S("items"));
    // Tells "no lines sent" from "sent with no lines". A missing or null "items" gives false and
    // the stored lines are kept; an empty array gives true and, once written, the return has no
    // lines left.
    in.hasItems = !items.isUndefined() && !items.isNull();
    if (in.hasItems) {
        // Malformed items refuse the whole return, so it is never applied with part of its lines.
        if (!items.isArray()) throw RecordRefused(QStringLiteral("\"items\" is not a list"));
        for (const QJsonValue& item : items.toArray()) {
            if (!item.isObject())
                throw RecordRefused(QStringLiteral("\"items\" holds an element that is not an object"));
            PurchaseReturnLineItem line = jsonToPurchaseReturnLineItem(item.toObject(), now);
            // A line of another vendor is dropped without refusing the return: of three lines with
            // one foreign, two are kept.
            if (line.vendorId == in.vendorId) in.lines.push_back(std::move(line));
        }
    }
    return in;
}

// The lines are put under "items" before the text is made, so it covers header and lines together
// and not the header alone.
QByteArray PurchaseReturnMerge::canonicalText(const PurchaseReturn& purchaseReturn,
                                              const std::vector<PurchaseReturnLineItem>& lines) {
    OrderedJson form = ChangeSetEncoders::purchaseReturnToJson(purchaseReturn);
    OrderedJson list = OrderedJson::array();
    for (const PurchaseReturnLineItem& l : lines) list.append(ChangeSetEncoders::purchaseReturnLineItemToJson(l));
    form.insert(S("items"), std::move(list));
    // The deletion fields do not travel with a purchase return.
    return VersionOrder::canonicalText(form, {S("deletedAt"), S("deletedBy")});
}

// The returned applier keeps a reference to the reconciler, which must outlive it.
ChangeApplication::Applier PurchaseReturnMerge::purchaseReturnApplier(StockReconciler& reconciler) {
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Incoming> records = latestVersions<Incoming>(
            app, list, S("returnId"), [](const QJsonObject& json, const auto& now) { return read(json, now); },
            [](const Incoming& r) { return r.purchaseReturn.returnId; },
            [](const Incoming& r) { return versionOf(r.purchaseReturn, r.lines); });
        // Older returns come first, and those created at the same moment keep their relative
        // order.
        std::stable_sort(records.begin(), records.end(), [](const Incoming& a, const Incoming& b) {
            return a.purchaseReturn.createdAt < b.purchaseReturn.createdAt;
        });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 purchase returns").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        ReturnsDao& dao = db.returnsDao();
        QHash<QString, PurchaseReturnRow> stored;
        QHash<QString, std::vector<PurchaseReturnLineItem>> storedLines;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Both maps serve one group at a time. Each returnId must occur once in records,
                // as neither map is updated after a write.
                stored.clear();
                storedLines.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].purchaseReturn.returnId;
                for (const QString& id : ids)
                    if (auto row = dao.getPurchaseReturnById(app.vendorId(), id)) stored.insert(id, std::move(*row));
                for (const PurchaseReturnLineItemRow& line : dao.getPurchaseReturnItemsByReturnIds(app.vendorId(), ids))
                    storedLines[line.returnId].push_back(PurchaseReturnLineItemRowMapper::toModel(line));
            },
            [&](int i) {
                const Incoming& in = records[std::size_t(i)];
                const PurchaseReturn& r = in.purchaseReturn;
                const auto row = stored.constFind(r.returnId);
                const bool exists = row != stored.constEnd();
                // A copy of the stored lines, empty for a new return. It is still needed for the
                // stock step after the rows themselves are deleted.
                const std::vector<PurchaseReturnLineItem> held = storedLines.value(r.returnId);
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    const PurchaseReturn local = PurchaseReturnRowMapper::toModel(*row);
                    // A return that came without items is compared as if it carried the stored
                    // lines, so leaving them out does not by itself look like a change.
                    action = VersionOrder::decide(
                        VersionOrder::compare(versionOf(r, in.hasItems ? in.lines : held), versionOf(local, held)),
                        local.isSynced, app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                PurchaseReturnsCompanion header;
                // Only the flag is written here. The content stays as stored, so lines and stock
                // are left alone too.
                if (action == VersionOrder::Action::MarkSynced) {
                    header.returnId = r.returnId;
                    header.vendorId = r.vendorId;
                    header.isSynced = true;
                    dao.upsertPurchaseReturn(header);
                    return;
                }
                PurchaseReturn write = r;
                write.isSynced = app.fromCloud();
                header = PurchaseReturnMapper::toCompanion(write);
                if (exists) header.id = row->id;
                dao.upsertPurchaseReturn(header);
                // There are three cases. A deleted return loses its stored lines and gets none
                // back, even if it brought some. One with items has its lines replaced: with A and
                // B stored and only A incoming, both are removed and A is written, whereas an
                // upsert alone would leave B behind. One without items keeps what is stored.
                if (r.isDeleted || in.hasItems) {
                    dao.deletePurchaseReturnItems(r.vendorId, r.returnId);
                    if (!r.isDeleted) {
                        std::vector<PurchaseReturnLineItemsCompanion> writes;
                        for (const PurchaseReturnLineItem& line : in.lines)
                            writes.push_back(PurchaseReturnLineItemMapper::toCompanion(line));
                        dao.upsertPurchaseReturnLineItems(writes);
                    }
                }
                // Without incoming items the stored lines still apply, so the document and the
                // lines it replaces are the same set.
                const std::vector<PurchaseReturnLineItem>& current = in.hasItems ? in.lines : held;
                // A deleted return is described by the lines stored here, not by those it arrived
                // with, as they are what this terminal had on record. If it was never stored, that
                // list is empty.
                StockDocument document = StockDocument::of(StockDocumentKind::purchaseReturn, r.returnId, r.vendorId,
                                                           r.lastModifiedAt, r.isDeleted ? held : current);
                document.isDeleted = r.isDeleted;
                // For a live return these are the earlier lines: with a quantity of 5 stored and 3
                // incoming, the document holds 3 and replaces 5. For a new return the replaced
                // list is empty. For a deleted one the two roles swap, and the incoming lines are
                // passed here.
                document.replacing(r.isDeleted ? in.lines : held);
                // Stock is this terminal's figure: a first download moves it as any other does.
                reconciler.reconcileItems(db, document, false);
            },
            [&](int i) { return records[std::size_t(i)].purchaseReturn.returnId; });
    };
}
