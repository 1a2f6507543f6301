/*
 * Merges incoming customers into the local database. The applier turns the JSON list into records,
 * loads the stored rows for a group of them, and then lets version order decide for each record
 * between a full write, a synced mark and leaving the row as it is. The balance follows a path of
 * its own: it is left out of the version text, so it can be updated even when the rest of the
 * record is not written. Whether that happens depends on whether this terminal applies
 * transactions.
 */
#include "services/sync/party_merge.h"

#include <QHash>
#include <QStringList>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/sync/change_set_encoders.h"
#include "services/sync/latest_versions.h"
#include "services/sync/merge_reader.h"
#include "services/sync/version_order.h"
#include "utils/round.h"

namespace {
const auto S = [](const char* key) { return QString::fromLatin1(key); };

// The text is built only when the lambda is called, and the lambda refers to c, so the customer
// must outlive the Version made from it.
VersionOrder::Version versionOf(const Customer& c) {
    return VersionOrder::Version{c.lastModifiedAt, c.isDeleted, [&c] { return PartyMerge::canonicalText(c); }};
}
} // namespace

// Identity, name, vendor and lastModifiedAt are read as required, the last because versions are
// compared by it. A missing isActive counts as true, while isSynced and isDeleted count as false;
// a missing createdAt takes the current time.
Customer PartyMerge::jsonToCustomer(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const MergeReader r(json, now);
    Customer c(now());
    c.customerId = r.requiredText(S("customerId"));
    c.name = r.requiredText(S("name"));
    c.phone = r.textOrNull(S("phone"));
    c.email = r.textOrNull(S("email"));
    c.gstNumber = r.textOrNull(S("gstNumber"));
    c.address = r.textOrNull(S("address"));
    c.city = r.textOrNull(S("city"));
    c.district = r.textOrNull(S("district"));
    c.state = r.textOrNull(S("state"));
    c.pincode = r.textOrNull(S("pincode"));
    c.creditLimit = r.number(S("creditLimit"));
    c.outstandingBalance = r.number(S("outstandingBalance"));
    c.vendorId = r.requiredText(S("vendorId"));
    c.isActive = r.boolean(S("isActive"), true);
    c.createdAt = r.dateOrNow(S("createdAt"));
    c.createdBy = r.text(S("createdBy"));
    c.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    c.lastModifiedBy = r.text(S("lastModifiedBy"));
    c.lastSyncedAt = r.dateOrNull(S("lastSyncedAt"));
    c.isSynced = r.boolean(S("isSynced"), false);
    c.isDeleted = r.boolean(S("isDeleted"), false);
    c.deletedAt = r.dateOrNull(S("deletedAt"));
    c.deletedBy = r.textOrNull(S("deletedBy"));
    return c;
}

// Two copies that differ only in balance give the same text, so a balance alone cannot set their
// versions apart.
QByteArray PartyMerge::canonicalText(const Customer& c) {
    // The balance is a figure each terminal derives, not part of the version.
    return VersionOrder::canonicalText(ChangeSetEncoders::customerToJson(c), {QStringLiteral("outstandingBalance")});
}

ChangeApplication::Applier PartyMerge::customerApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        // The id and version functions let repeated entries for one customer be compared. The
        // steps below rely on each customerId occurring once, because the loaded rows are not
        // refreshed after a write.
        std::vector<Customer> records = latestVersions<Customer>(
            app, list, S("customerId"),
            [](const QJsonObject& json, const auto& now) { return jsonToCustomer(json, now); },
            [](const Customer& r) { return r.customerId; }, [](const Customer& r) { return versionOf(r); });
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, CustomerRow> stored;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Only the current group's rows are held. The range excludes its end: from 0 to 3
                // loads records 0, 1 and 2.
                stored.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].customerId;
                for (CustomerRow& row : db.customerDao().getCustomersByIds(app.vendorId(), ids))
                    stored.insert(row.customerId, std::move(row));
            },
            [&](int i) {
                const Customer& c = records[std::size_t(i)];
                const auto row = stored.constFind(c.customerId);
                const bool exists = row != stored.constEnd();
                // Stays Newer for a customer with no stored row, which is then written in full.
                VersionOrder::Verdict verdict = VersionOrder::Verdict::Newer;
                std::optional<Customer> local;
                if (exists) {
                    local = CustomerRowMapper::toModel(*row);
                    verdict = VersionOrder::compare(versionOf(c), versionOf(*local));
                }
                const VersionOrder::Action action =
                    exists ? VersionOrder::decide(verdict, local->isSynced, app.fromCloud())
                           : VersionOrder::Action::Write;
                // Where balances are not derived here, a copy that is not older brings its balance.
                const bool takeBalance = !app.appliesTransactions() && verdict != VersionOrder::Verdict::Older;
                // This branch is reached only with a stored row, since a missing one always gives
                // Write; that is why local and row can be dereferenced inside it.
                if (action != VersionOrder::Action::Write) {
                    CustomersCompanion update;
                    update.customerId = c.customerId;
                    update.vendorId = c.vendorId;
                    bool any = false;
                    if (action == VersionOrder::Action::MarkSynced) {
                        update.isSynced = true;
                        any = true;
                    }
                    // Rounding both sides keeps a difference that vanishes in rounding from
                    // causing a write. A stored 150 against an incoming 175 sets 175 and leaves
                    // the other fields out of the update.
                    if (takeBalance && round2(local->outstandingBalance) != round2(c.outstandingBalance)) {
                        update.outstandingBalance = round2(c.outstandingBalance);
                        any = true;
                    }
                    // With neither a synced mark nor a new balance, the database is not touched.
                    if (any) {
                        update.id = row->id;
                        db.customerDao().upsertCustomer(update);
                    }
                    return;
                }
                Customer write = c;
                // The copy still carries the sender's balance, so it has to be replaced before the
                // write: with 250 stored and 400 incoming, 250 is kept.
                if (app.appliesTransactions()) write.outstandingBalance = exists ? local->outstandingBalance : 0.0;
                write.outstandingBalance = round2(write.outstandingBalance);
                // The flag records where this change came from, not what the JSON said about
                // itself.
                write.isSynced = app.fromCloud();
                CustomersCompanion companion = CustomerMapper::toCompanion(write);
                // Carrying over the row id ties the write to the stored row instead of describing
                // a new one.
                if (exists) companion.id = row->id;
                db.customerDao().upsertCustomer(companion);
            },
            [&](int i) { return records[std::size_t(i)].customerId; });
    };
}
