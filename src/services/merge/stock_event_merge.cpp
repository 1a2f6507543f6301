/*
 * Merges write-offs and expiry alerts from other terminals or the cloud into the local tables.
 * Both appliers first reduce the list with latestVersions, then work in groups: one callback loads
 * the stored rows for a range of records, the next decides and writes a single record against
 * those rows, and the last names a record by its key. VersionOrder chooses between writing,
 * marking as synced and skipping, from the two versions, the stored sync flag and the source. A
 * write-off that is written goes on to the stock reconciler, while an alert ends with its row.
 */
#include "services/merge/stock_event_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QStringList>
#include <algorithm>
#include <climits>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The text callback holds a reference to the record, so the version must not outlive it. The
// canonical text is built when the callback is called, not here.
VersionOrder::Version versionOf(const DamageRecord& d) {
    return VersionOrder::Version{d.lastModifiedAt, d.isDeleted, [&d] { return StockEventMerge::canonicalText(d); }};
}

VersionOrder::Version versionOf(const ExpiryAlert& a) {
    return VersionOrder::Version{a.lastModifiedAt, a.isDeleted, [&a] { return StockEventMerge::canonicalText(a); }};
}

// An unset time becomes an explicit null, so the key is present in the object either way.
OrderedJson timeOrNull(const std::optional<QDateTime>& at) {
    return at ? OrderedJson(qint64(at->toMSecsSinceEpoch())) : OrderedJson(nullptr);
}

// Unset and empty stay distinct: an optional holding "" gives "", not null.
OrderedJson textOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(nullptr); }

} // namespace

// ---- Readers -----------------------------------------------------------------------------------

QString StockEventMerge::identityKey(const DamageRecord& damage) {
    // Without an id, product "P1" recorded at 1700000000000 gives "P1_1700000000000".
    // damageApplier builds the same form from stored rows, so the two must stay alike or copies
    // without an id would miss their row.
    if (!damage.damageId.isEmpty()) return damage.damageId;
    return damage.productId + u'_' + QString::number(damage.recordedAt.toMSecsSinceEpoch());
}

QByteArray StockEventMerge::canonicalText(const DamageRecord& damage) {
    return VersionOrder::canonicalText(ChangeSetEncoders::damageToJson(damage));
}

QByteArray StockEventMerge::canonicalText(const ExpiryAlert& a) {
    // Alerts are not sent by this terminal's change sets; this is their form for the version order.
    OrderedJson o = OrderedJson::object();
    // The sync flag is left out on purpose of this list of fields: it tells the state of one
    // terminal's copy, and would make otherwise equal alerts differ.
    o.insert(S("productId"), a.productId);
    o.insert(S("batchId"), a.batchId);
    o.insert(S("vendorId"), a.vendorId);
    o.insert(S("batchNumber"), a.batchNumber);
    o.insert(S("expiryDate"), qint64(a.expiryDate.toMSecsSinceEpoch()));
    o.insert(S("daysToExpiry"), a.daysToExpiry);
    o.insert(S("quantityAvailable"), a.quantityAvailable);
    o.insert(S("alertLevel"), a.alertLevel);
    o.insert(S("isAcknowledged"), a.isAcknowledged);
    o.insert(S("acknowledgedAt"), timeOrNull(a.acknowledgedAt));
    o.insert(S("acknowledgedBy"), textOrNull(a.acknowledgedBy));
    o.insert(S("createdAt"), qint64(a.createdAt.toMSecsSinceEpoch()));
    o.insert(S("createdBy"), a.createdBy);
    o.insert(S("lastModifiedAt"), qint64(a.lastModifiedAt.toMSecsSinceEpoch()));
    o.insert(S("isDeleted"), a.isDeleted);
    return VersionOrder::canonicalText(o);
}

// ---- Damages -----------------------------------------------------------------------------------

ChangeApplication::Applier StockEventMerge::damageApplier(StockReconciler& reconciler) {
    // The reconciler is captured by reference, so it must outlive the applier.
    return [&reconciler](CategoryApplication& app, const QJsonArray& list) {
        std::vector<DamageRecord> records = latestVersions<DamageRecord>(
            app, list, S("damageId"), [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToDamage(json, now); },
            [](const DamageRecord& d) { return identityKey(d); }, [](const DamageRecord& d) { return versionOf(d); });
        // Oldest write-off first, so that stock moves are made in the order the losses were
        // recorded. The stable sort leaves records of the same instant in the order they came.
        std::stable_sort(records.begin(), records.end(),
                         [](const DamageRecord& a, const DamageRecord& b) { return a.recordedAt < b.recordedAt; });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 damage records").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        // Stored rows of the current group, under the two forms identityKey can take. The loading
        // callback fills them and the record callback reads them.
        QHash<QString, DamageRecordRow> byDamageId;
        QHash<QString, DamageRecordRow> byProductTime;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Rows of the previous group are dropped, so the maps hold no more than one
                // group's rows.
                byDamageId.clear();
                byProductTime.clear();
                QStringList damageIds;
                QStringList productIds;
                for (int i = from; i < to; ++i) {
                    const DamageRecord& d = records[std::size_t(i)];
                    // A record with an id is looked up by that id alone; product and time serve
                    // just those without one.
                    if (d.damageId.isEmpty())
                        productIds << d.productId;
                    else
                        damageIds << d.damageId;
                }
                for (DamageRecordRow& row : db.miscDao().getDamagesByDamageIds(app.vendorId(), damageIds))
                    byDamageId.insert(row.damageId, std::move(row));
                // The query goes by product and may return rows of other times; the key with the
                // millisecond picks the right one. Stored rows that have a damage id are indexed
                // here too, which lets a copy without an id find them. If two rows share product
                // and time, the later one in the result replaces the earlier.
                for (DamageRecordRow& row : db.miscDao().getDamagesByProductIds(app.vendorId(), productIds)) {
                    const QString key = row.productId + u'_' + QString::number(row.recordedAt.toMSecsSinceEpoch());
                    byProductTime.insert(key, std::move(row));
                }
            },
            [&](int i) {
                // A copy, because the id, the creation fields and the sync flag are changed below
                // while `records` stays as it was read.
                DamageRecord d = records[std::size_t(i)];
                // The index and the key are both chosen from the id as it arrived, so this must
                // come before the stored id is taken over.
                const QHash<QString, DamageRecordRow>& index = d.damageId.isEmpty() ? byProductTime : byDamageId;
                const auto found = index.constFind(identityKey(d));
                std::optional<DamageRecord> local;
                if (found != index.constEnd()) {
                    local = DamageRecordRowMapper::toModel(*found);
                    // A copy without an id is the stored write-off of its product and time: it keeps
                    // the id, and with it the ledger key its movement was recorded under.
                    if (d.damageId.isEmpty()) d.damageId = local->damageId;
                }
                // With no stored row there is nothing to compare, and the record is written.
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (local)
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(d), versionOf(*local)),
                                                  local->isSynced, app.fromCloud());
                if (action == VersionOrder::Action::Skip) return;
                if (action == VersionOrder::Action::MarkSynced) {
                    // Just the row id, the shop and the flag are set. The return below comes
                    // before reconcileDamage, so marking a row as synced moves no stock.
                    DamageRecordsCompanion synced;
                    synced.id = found->id;
                    synced.vendorId = d.vendorId;
                    synced.isSynced = true;
                    db.miscDao().upsertDamageRecord(synced);
                    return;
                }
                // The stored batch number and creation fields outlast the incoming ones. This
                // comes after the comparison, so the decision was made on the values that arrived.
                if (local) {
                    d.batchNumber = local->batchNumber;
                    d.createdAt = local->createdAt;
                    d.createdBy = local->createdBy;
                }
                // A record from the cloud is stored as synced; one from another terminal is stored
                // as unsynced, and a later merge passes that flag to VersionOrder::decide.
                d.isSynced = app.fromCloud();
                DamageRecordsCompanion write = DamageRecordMapper::toCompanion(d);
                // The row id directs the write to the row that was found. For a new write-off it
                // stays unset.
                if (local) write.id = found->id;
                db.miscDao().upsertDamageRecord(write);
                // In this record's savepoint: the write-off and its stock move land together. A batch
                // not here yet queues the write-off for the retry. Stock is this terminal's figure (a
                // batch new here starts from what it received), so a first download moves it too.
                reconciler.reconcileDamage(db, d, false);
            },
            [&](int i) { return identityKey(records[std::size_t(i)]); });
    };
}

// ---- Expiry alerts -----------------------------------------------------------------------------

ChangeApplication::Applier StockEventMerge::expiryAlertApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        // Alerts are keyed by batch id alone, so the product plays no part in telling them apart.
        std::vector<ExpiryAlert> records = latestVersions<ExpiryAlert>(
            app, list, S("batchId"),
            [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToExpiryAlert(json, now); },
            [](const ExpiryAlert& a) { return a.batchId; }, [](const ExpiryAlert& a) { return versionOf(a); });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 expiry alerts").arg(records.size());
        // An empty list is still logged, with a count of 0, but reaches no database call.
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, ExpiryAlertRow> stored;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].batchId;
                // The first alert of a batch is its alert, as the single look-up finds it.
                for (ExpiryAlertRow& row : db.miscDao().getExpiryAlertsByBatchIds(app.vendorId(), ids))
                    if (!stored.contains(row.batchId)) stored.insert(row.batchId, std::move(row));
            },
            [&](int i) {
                // A reference is enough here: unlike a write-off, an alert takes nothing over from
                // its stored row except the row id.
                const ExpiryAlert& a = records[std::size_t(i)];
                const auto row = stored.constFind(a.batchId);
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (row != stored.constEnd()) {
                    // `local` must stay a named value until the comparison is done, since its
                    // version refers back to it.
                    const ExpiryAlert local = ExpiryAlertRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(a), versionOf(local)), local.isSynced,
                                                  app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                // Both outcomes share one write. Marking as synced leaves the alert's other fields
                // unset, while a full write carries the whole incoming alert.
                ExpiryAlertsCompanion write;
                if (action == VersionOrder::Action::MarkSynced) {
                    write.vendorId = a.vendorId;
                    write.isSynced = true;
                } else {
                    write = ExpiryAlertMapper::toCompanion(a);
                    write.isSynced = app.fromCloud();
                }
                // MarkSynced can come only from the comparison above, which needs a stored row, so
                // a write that sets just the flag has a row id. A new alert goes in without one.
                if (row != stored.constEnd()) write.id = row->id;
                db.miscDao().upsertExpiryAlert(write);
            },
            [&](int i) { return records[std::size_t(i)].batchId; });
    };
}
