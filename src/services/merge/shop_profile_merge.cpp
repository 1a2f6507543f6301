/*
 * Applies incoming shop profiles and then sets off the work that depends on them. The latest
 * version of each profile is compared with the stored row, and the outcome is to write it, to mark
 * the held one as synced, or to leave it alone. The two callbacks run after the grouped writes:
 * first the election, if a profile was written, then the hydration with the profile read back from
 * the database.
 */
#include "services/merge/shop_profile_merge.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/vendor_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The deleted flag is fixed at false, so deletion plays no part in ranking profiles. The lambda
// refers to v, which must outlive the Version.
VersionOrder::Version versionOf(const Vendor& v) {
    return VersionOrder::Version{v.lastModifiedAt, false, [&v] { return ShopProfileMerge::canonicalText(v); }};
}

// For the log only. Converting to UTC first makes the appended Z true: 10:30 at +05:30 prints as
// 05:00:00.000Z on the same day.
QString plainTime(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + u'Z'; }
} // namespace

QByteArray ShopProfileMerge::canonicalText(const Vendor& v) {
    return VersionOrder::canonicalText(ChangeSetEncoders::vendorToJson(v));
}

// Either callback may be empty; each is tested before it is called.
ChangeApplication::Applier ShopProfileMerge::applier(std::function<void(const Vendor&)> hydrate,
                                                     std::function<void()> reelect) {
    return [hydrate = std::move(hydrate), reelect = std::move(reelect)](CategoryApplication& app,
                                                                        const QJsonArray& list) {
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 vendor info changes").arg(list.size());
        const std::vector<Vendor> records = latestVersions<Vendor>(
            app, list, S("vendorId"), [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToVendor(json, now); },
            [](const Vendor& v) { return v.vendorId; }, [](const Vendor& v) { return versionOf(v); });
        // With no record left to apply, neither callback runs.
        if (records.empty()) return;

        AppDatabase& db = app.db();
        // Set for a real write only, so marking a profile as synced does not cause a new election.
        bool written = false;
        app.inGroups(
            int(records.size()), {},
            [&](int i) {
                const Vendor& incoming = records[std::size_t(i)];
                const auto row = db.vendorDao().getVendorById(incoming.vendorId);
                // Stands when no row is held: there is nothing to compare with, so the incoming
                // profile is written.
                VersionOrder::Action action = VersionOrder::Action::Write;
                std::optional<Vendor> local;
                if (row) {
                    local = VendorRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(incoming), versionOf(*local)),
                                                  row->isSynced, app.fromCloud());
                }
                // willApply is true for a write alone; a profile that is merely marked as synced
                // logs false.
                qDebug().noquote() << "[_applyVendorChanges] incoming.lastModifiedAt=" +
                                          plainTime(incoming.lastModifiedAt) + ", existingRow.lastModifiedAt=" +
                                          (row ? plainTime(row->lastModifiedAt) : QStringLiteral("null")) +
                                          ", willApply=" +
                                          (action == VersionOrder::Action::Write ? QStringLiteral("true")
                                                                                 : QStringLiteral("false"));
                if (action == VersionOrder::Action::Skip) return;
                // Marking as synced stores the held profile again with its flag changed. local is
                // always set in that case, because an action other than Write comes only from
                // comparing with a row.
                VendorsCompanion c =
                    VendorMapper::toCompanion(action == VersionOrder::Action::Write ? incoming : *local);
                // Keeps the local row id, so the upsert addresses the row already held.
                if (row) c.id = row->id;
                // A profile written from the cloud is synced already; one from another terminal
                // stays unsynced here.
                c.isSynced = action == VersionOrder::Action::Write ? app.fromCloud() : true;
                db.vendorDao().upsertVendor(c);
                if (action == VersionOrder::Action::Write) written = true;
            },
            [&](int i) { return records[std::size_t(i)].vendorId; });

        // After the commit: the election and the hydration read what is now stored.
        if (written) {
            if (reelect) reelect();
            qDebug().noquote() << "SyncService: [TAXONOMY HYDRATION] Starting selected-first hydration for vendor " +
                                      app.vendorId();
        }
        // Reads the profile of the application's own shop, not that of the last record, and does
        // so even when nothing was written. If none is held, there is nothing to hydrate.
        if (const auto stored = db.vendorDao().getVendorById(app.vendorId()); stored && hydrate)
            hydrate(VendorRowMapper::toModel(*stored));
    };
}
