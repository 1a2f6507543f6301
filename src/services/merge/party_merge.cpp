/*
 * Merges the customers and suppliers of a change set into the local database through one template,
 * instantiated once per kind of party. A list is cut down to one record per key and taken in
 * groups: the group's stored rows are loaded first, then each record is judged against its row by
 * version. The outcome is a full write, a small update of the sync flag or balance, or nothing.
 * Whether the balance comes from the record or stays local depends on whether this terminal
 * applies transactions.
 */
#include "services/merge/party_merge.h"

#include <QDebug>
#include <QHash>
#include <QStringList>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"
#include "utils/round.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// The balance is a figure each terminal derives, and the district never travels: neither is part of
// the version.
const QStringList kLocalKeys{QStringLiteral("outstandingBalance"), QStringLiteral("district")};

// The text is passed as a callable that holds p by reference, so building a version serialises
// nothing, and the version must not outlive the party it was made from.
template <class Party>
VersionOrder::Version versionOf(const Party& p) {
    return VersionOrder::Version{p.lastModifiedAt, p.isDeleted, [&p] { return PartyMerge::canonicalText(p); }};
}

// What differs between the two parties' merges.
struct CustomerKind {
    using Party = Customer;
    using Row = CustomerRow;
    using Companion = CustomersCompanion;
    // Names a refused record, for which there may be no Party to take the key from, so it must be
    // the key's name in the JSON.
    static constexpr const char* keyField = "customerId";
    static constexpr const char* logEnding = " customer changes";
    static const QString& key(const Party& p) { return p.customerId; }
    static const QString& key(const Row& r) { return r.customerId; }
    static Party read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return ChangeSetDecoders::jsonToCustomer(json, now);
    }
    static std::vector<Row> stored(AppDatabase& db, const QString& vendorId, const QStringList& ids) {
        return db.customerDao().getCustomersByIds(vendorId, ids);
    }
    static Party toModel(const Row& r) { return CustomerRowMapper::toModel(r); }
    static Companion toCompanion(const Party& p) { return CustomerMapper::toCompanion(p); }
    static void setKey(Companion& c, const Party& p) { c.customerId = p.customerId; }
    static void write(AppDatabase& db, const Companion& c) { db.customerDao().upsertCustomer(c); }
    static void writeOver(AppDatabase& db, const Row* stored, const Companion& c) {
        db.customerDao().writeCustomerOver(stored, c);
    }
};

// partyApplier uses these members by name, so a member it comes to need must be added here and in
// CustomerKind alike.
struct SupplierKind {
    using Party = Supplier;
    using Row = SupplierRow;
    using Companion = SuppliersCompanion;
    static constexpr const char* keyField = "supplierId";
    static constexpr const char* logEnding = " supplier changes";
    static const QString& key(const Party& p) { return p.supplierId; }
    static const QString& key(const Row& r) { return r.supplierId; }
    static Party read(const QJsonObject& json, const std::function<QDateTime()>& now) {
        return ChangeSetDecoders::jsonToSupplier(json, now);
    }
    static std::vector<Row> stored(AppDatabase& db, const QString& vendorId, const QStringList& ids) {
        return db.supplierDao().getSuppliersByIds(vendorId, ids);
    }
    static Party toModel(const Row& r) { return SupplierRowMapper::toModel(r); }
    static Companion toCompanion(const Party& p) { return SupplierMapper::toCompanion(p); }
    static void setKey(Companion& c, const Party& p) { c.supplierId = p.supplierId; }
    static void write(AppDatabase& db, const Companion& c) { db.supplierDao().upsertSupplier(c); }
    static void writeOver(AppDatabase& db, const Row* stored, const Companion& c) {
        db.supplierDao().writeSupplierOver(stored, c);
    }
};

template <class Kind>
ChangeApplication::Applier partyApplier() {
    using Party = typename Kind::Party;
    using Row = typename Kind::Row;
    using Companion = typename Kind::Companion;
    return [](CategoryApplication& app, const QJsonArray& list) {
        // After this each key stands at most once in the list, which is what lets a group's rows
        // be read up front: no record changes a row that a later one will be judged against.
        std::vector<Party> records = latestVersions<Party>(
            app, list, S(Kind::keyField),
            [](const QJsonObject& json, const auto& now) { return Kind::read(json, now); },
            [](const Party& p) { return Kind::key(p); }, [](const Party& p) { return versionOf(p); });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1").arg(records.size()) +
                                  QString::fromLatin1(Kind::logEnding);
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, Row> stored;
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                // Holds the current group's rows only; a key with no entry afterwards means a
                // party that is new here.
                stored.clear();
                QStringList ids;
                for (int i = from; i < to; ++i) ids << Kind::key(records[std::size_t(i)]);
                for (Row& row : Kind::stored(db, app.vendorId(), ids)) stored.insert(Kind::key(row), std::move(row));
            },
            [&](int i) {
                const Party& p = records[std::size_t(i)];
                const auto row = stored.constFind(Kind::key(p));
                const bool exists = row != stored.constEnd();
                VersionOrder::Verdict verdict = VersionOrder::Verdict::Newer;
                std::optional<Party> local;
                if (exists) {
                    local = Kind::toModel(*row);
                    verdict = VersionOrder::compare(versionOf(p), versionOf(*local));
                }
                const VersionOrder::Action action =
                    exists ? VersionOrder::decide(verdict, local->isSynced, app.fromCloud())
                           : VersionOrder::Action::Write;
                // Where balances are not derived here, a copy that is not older brings its balance.
                const bool takeBalance = !app.appliesTransactions() && verdict != VersionOrder::Verdict::Older;
                // A party without a stored row gets Write, so inside this branch row and local are
                // both set.
                if (action != VersionOrder::Action::Write) {
                    Companion update;
                    Kind::setKey(update, p);
                    update.vendorId = p.vendorId;
                    bool any = false;
                    if (action == VersionOrder::Action::MarkSynced) {
                        update.isSynced = true;
                        any = true;
                    }
                    // The balance is not part of the version, so a copy equal in version can still
                    // bring another figure: a stored 120 against an incoming 150 updates the
                    // balance even when nothing else is written. Both sides are rounded first, so
                    // a difference that rounding removes causes no write.
                    if (takeBalance && round2(local->outstandingBalance) != round2(p.outstandingBalance)) {
                        update.outstandingBalance = round2(p.outstandingBalance);
                        any = true;
                    }
                    if (any) {
                        update.id = row->id;
                        Kind::write(db, update);
                    }
                    return;
                }
                Party write = p;
                // A terminal that applies the ledger keeps 500 when the record of a stored party
                // says 700, and starts a new party at 0. Storing the 700 would count transactions
                // twice, once inside that figure and again as they are reconciled.
                if (app.appliesTransactions()) write.outstandingBalance = exists ? local->outstandingBalance : 0.0;
                write.outstandingBalance = round2(write.outstandingBalance);
                // The companion is made from the whole party, so without this the district read
                // from the record would replace the stored one.
                write.district = exists ? local->district : std::nullopt;
                write.isSynced = app.fromCloud();
                Companion companion = Kind::toCompanion(write);
                if (exists) companion.id = row->id;
                // The stored row was read with the group and nothing else of the group writes it.
                Kind::writeOver(db, exists ? &*row : nullptr, companion);
            },
            [&](int i) { return Kind::key(records[std::size_t(i)]); });
    };
}

} // namespace

// Copies that differ in balance alone, say 100 and 250, give the same text here, so that
// difference by itself does not make one the newer.
QByteArray PartyMerge::canonicalText(const Customer& c) {
    return VersionOrder::canonicalText(ChangeSetEncoders::customerToJson(c), kLocalKeys);
}

QByteArray PartyMerge::canonicalText(const Supplier& s) {
    return VersionOrder::canonicalText(ChangeSetEncoders::supplierToJson(s), kLocalKeys);
}

ChangeApplication::Applier PartyMerge::customerApplier() { return partyApplier<CustomerKind>(); }

ChangeApplication::Applier PartyMerge::supplierApplier() { return partyApplier<SupplierKind>(); }
