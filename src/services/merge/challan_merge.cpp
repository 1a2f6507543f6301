/*
 * Merges purchase orders from a change set into the stored ones, header and items as one version.
 * The applier decodes the list, then works through it in groups: a look-up fills three maps with
 * the stored headers, items and item row ids, and the per-record step reads those maps to decide
 * whether to skip, mark synced or write. A write goes header first, then items, then the stock
 * reconciler, so the look-up must run before any record of its group.
 */
#include "services/merge/challan_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <climits>

#include "database/app_database.h"
#include "database/daos/challan_dao.h"
#include "database/mappers/challan_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The text is built when the version's function is called, from references to the challan and its
// items, so both must outlive the returned version.
VersionOrder::Version versionOf(const ProcurementChallan& c, const std::vector<ChallanItem>& items) {
    return VersionOrder::Version{c.lastModifiedAt, c.isDeleted, [&] { return ChallanMerge::canonicalText(c, items); }};
}
} // namespace

ChallanMerge::Incoming ChallanMerge::read(const QJsonObject& json, const std::function<QDateTime()>& now) {
    auto read = ChangeSetDecoders::jsonToChallanWithItems(json, now);
    // Copied before the header is moved from below; read afterwards, it could come out empty.
    const QString vendorId = read.header.vendorId;
    return Incoming{std::move(read.header), std::move(read.lines), read.hasItems, vendorId};
}

QByteArray ChallanMerge::canonicalText(const ProcurementChallan& challan, const std::vector<ChallanItem>& items) {
    OrderedJson form = ChangeSetEncoders::challanToJson(challan);
    OrderedJson list = OrderedJson::array();
    for (const ChallanItem& i : items) list.append(ChangeSetEncoders::challanItemToJson(i));
    form.insert(S("items"), std::move(list));
    // Creation fields and notes do not travel with a challan.
    return VersionOrder::canonicalText(form, {S("notes"), S("createdAt"), S("createdBy")});
}

ChangeApplication::Applier ChallanMerge::challanApplier(StockReconciler& reconciler) {
    // The applier keeps a reference to the reconciler, which must therefore outlive it.
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Incoming> records = latestVersions<Incoming>(
            app, list, S("challanId"), [](const QJsonObject& json, const auto& now) { return read(json, now); },
            [](const Incoming& r) { return r.challan.challanId; },
            [](const Incoming& r) { return versionOf(r.challan, r.items); });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 challan changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        ChallanDao& challans = db.challanDao();
        // Refilled for each group, so they hold the stored state as it was when the group began.
        QHash<QString, ProcurementChallanRow> stored;
        QHash<QString, std::vector<ChallanItem>> storedItems;
        QHash<QString, std::vector<qint64>> storedRowIds;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                storedItems.clear();
                storedRowIds.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].challan.challanId;
                for (const QString& id : ids)
                    if (auto row = challans.getChallanById(app.vendorId(), id)) stored.insert(id, std::move(*row));
                // The items of the whole group in one read; a written version's go by row id.
                for (const ChallanItemRow& item : challans.getChallanItemsByChallanIds(app.vendorId(), ids)) {
                    // The two lists grow together: the items serve the comparison, the row ids the
                    // later removal.
                    storedItems[item.challanId].push_back(ChallanItemRowMapper::toModel(item));
                    storedRowIds[item.challanId].push_back(item.id);
                }
            },
            [&](int i) {
                const Incoming& in = records[std::size_t(i)];
                ProcurementChallan c = in.challan;
                const auto row = stored.constFind(c.challanId);
                const bool exists = row != stored.constEnd();
                const std::vector<ChallanItem> held = storedItems.value(c.challanId);
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (exists) {
                    const ProcurementChallan local = ProcurementChallanMapper::toModel(*row);
                    // A version sent without items is compared using the held ones on both sides,
                    // so the absent list does not count as a difference. With two items stored and
                    // none sent, both texts carry those two.
                    action = VersionOrder::decide(
                        VersionOrder::compare(versionOf(c, in.hasItems ? in.items : held), versionOf(local, held)),
                        local.isSynced, app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                ProcurementChallansCompanion header;
                // Only the key and the flag are set here, and the return leaves the items and the
                // reconciler alone.
                if (action == VersionOrder::Action::MarkSynced) {
                    header.challanId = c.challanId;
                    header.vendorId = c.vendorId;
                    header.isSynced = true;
                    challans.upsertChallan(header);
                    return;
                }
                // These fields do not travel, so the stored values are carried over; otherwise the
                // write would replace them with whatever the decoder gave.
                if (exists) {
                    c.notes = row->notes;
                    c.createdAt = row->createdAt;
                    c.createdBy = row->createdBy;
                }
                c.isSynced = app.fromCloud();
                header = ProcurementChallanMapper::toCompanion(c);
                if (exists) header.id = row->id;
                challans.upsertChallan(header);
                // A winning version that is not deleted and has no item list keeps its stored
                // items. With a list, three stored items and two sent leave two, and an empty list
                // leaves none.
                if (c.isDeleted || in.hasItems) {
                    // The ids date from the start of the group, so this relies on a challan
                    // appearing once in it.
                    challans.deleteChallanItemsByRowIds(storedRowIds.value(c.challanId));
                    if (!c.isDeleted) {
                        std::vector<ChallanItemsCompanion> writes;
                        for (const ChallanItem& item : in.items) writes.push_back(ChallanItemMapper::toCompanion(item));
                        challans.upsertChallanItems(writes);
                    }
                }
                // Moves nothing; settles a marker a challan may have left queued.
                StockDocument document =
                    StockDocument::of(StockDocumentKind::challan, c.challanId, c.vendorId, c.lastModifiedAt, in.items);
                document.isDeleted = c.isDeleted;
                reconciler.reconcileItems(db, document, false);
            },
            [&](int i) { return records[std::size_t(i)].challan.challanId; });
    };
}
