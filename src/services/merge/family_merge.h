#pragma once

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <vector>

#include "database/core/table.h"
#include "services/merge/change_application.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

class AppDatabase;

// The stored version of a business key as a family's look-up gives it.
template <class Record>
struct StoredVersion {
    qint64 rowId = 0;
    bool isSynced = false;
    Record record;
};

// One family of records that merges by the one order of versions and is written whole: how its
// records are read, keyed, looked up, compared and written. A category's applier is the machine
// below over one such table.
template <class Record>
struct MergeFamily {
    using Now = std::function<QDateTime()>;

    QString keyField;  // the business id's key in the change-set form
    QString logSuffix; // " account changes", ...
    std::function<Record(const QJsonObject&, const Now&)> read;
    std::function<QString(const Record&)> key;
    std::function<VersionOrder::Version(const Record&)> version;
    // The stored row of this vendor's key, deleted or not.
    std::function<std::optional<StoredVersion<Record>>(AppDatabase&, const QString& vendorId, const QString& key)>
        lookup;
    // The winner, every column, onto `rowId` (0: a new row), storing `isSynced`.
    std::function<void(AppDatabase&, const Record&, qint64 rowId, bool isSynced)> write;
    // The stored row of `rowId`, confirmed by the cloud: only its sync flag changes.
    std::function<void(AppDatabase&, const Record&, qint64 rowId)> markSynced;
    // The table the family's rows live in, when it holds a vendor's rows apart (empty: none named).
    // Applied whole into a file that holds none of this shop's rows there, the category's records
    // are all new: nothing is looked up, and each is written by `insert` when given (a plain insert,
    // whose broken key sends the category back to the merge record by record), else by `write`.
    QString table;
    std::function<void(AppDatabase&, const Record&, bool isSynced)> insert;
};

// The version of a record that carries its own time and deletion flag.
template <class Record>
VersionOrder::Version plainVersion(const Record& r, std::function<QByteArray(const Record&)> canonical) {
    return VersionOrder::Version{r.lastModifiedAt, r.isDeleted, [&r, canonical] { return canonical(r); }};
}

// The merge machine: the greatest version of each key of this shop is read from the list (a record
// that cannot be read is refused alone), counted in the log line, then judged against the stored row
// of its key inside its commit group and, when it wins, written whole in its own savepoint with the
// stored row id kept and the sender's sync state (synced from the cloud, unsynced from a peer).
template <class Record>
void applyFamily(CategoryApplication& app, const QJsonArray& list, const MergeFamily<Record>& family) {
    std::vector<Record> records = latestVersions<Record>(
        app, list, family.keyField,
        [&family](const QJsonObject& json, const auto& now) { return family.read(json, now); },
        [&family](const Record& r) { return family.key(r); }, [&family](const Record& r) { return family.version(r); });
    qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1").arg(records.size()) +
                              family.logSuffix;
    if (records.empty()) return;

    AppDatabase& db = app.db();
    const bool fresh = !family.table.isEmpty() && app.wholeIntoEmpty(family.table);
    app.inGroups(
        int(records.size()), {},
        [&](int i) {
            const Record& incoming = records[std::size_t(i)];
            if (fresh) {
                if (family.insert)
                    family.insert(db, incoming, app.fromCloud());
                else
                    family.write(db, incoming, 0, app.fromCloud());
                return;
            }
            // Looked up inside the group's transaction, so no local edit lands between it and the write.
            const std::optional<StoredVersion<Record>> stored = family.lookup(db, app.vendorId(), family.key(incoming));
            if (!stored) {
                family.write(db, incoming, 0, app.fromCloud());
                return;
            }
            const VersionOrder::Verdict verdict =
                VersionOrder::compare(family.version(incoming), family.version(stored->record));
            switch (VersionOrder::decide(verdict, stored->isSynced, app.fromCloud())) {
            case VersionOrder::Action::Write: family.write(db, incoming, stored->rowId, app.fromCloud()); break;
            case VersionOrder::Action::MarkSynced: family.markSynced(db, stored->record, stored->rowId); break;
            case VersionOrder::Action::Skip: break;
            }
        },
        [&](int i) { return family.key(records[std::size_t(i)]); });
}

// A family whose record is one row: found by its key, converted by its mappers and written by its
// data-access object's upsert. The same version confirmed by the cloud is written back synced.
template <class Record, class Row, class Companion>
struct RowFamily {
    QString keyField;
    QString logSuffix;
    std::function<Record(const QJsonObject&, const std::function<QDateTime()>&)> read;
    std::function<QString(const Record&)> key;
    std::function<QByteArray(const Record&)> canonical;
    std::function<std::optional<Row>(AppDatabase&, const QString& vendorId, const QString& key)> find;
    std::function<Record(const Row&)> toModel;
    std::function<Companion(const Record&)> toCompanion;
    std::function<void(AppDatabase&, const Companion&)> upsert;
    // A plain insert of a new row, for a restore into a table without this shop's rows (optional:
    // only where the upsert's key is the shop's own, so a row of another shop is never the one met).
    std::function<void(AppDatabase&, const Companion&)> insert;
};

template <class Record, class Row, class Companion>
MergeFamily<Record> rowFamily(const RowFamily<Record, Row, Companion>& t) {
    MergeFamily<Record> f;
    f.keyField = t.keyField;
    f.logSuffix = t.logSuffix;
    f.read = t.read;
    f.key = t.key;
    f.version = [canonical = t.canonical](const Record& r) { return plainVersion<Record>(r, canonical); };
    f.lookup = [t](AppDatabase& db, const QString& vendorId,
                   const QString& key) -> std::optional<StoredVersion<Record>> {
        const std::optional<Row> row = t.find(db, vendorId, key);
        if (!row) return std::nullopt;
        return StoredVersion<Record>{row->id, row->isSynced, t.toModel(*row)};
    };
    const auto put = [t](AppDatabase& db, const Record& r, qint64 rowId, bool synced) {
        Companion c = t.toCompanion(r);
        if (rowId > 0) c.id = rowId;
        c.isSynced = synced;
        t.upsert(db, c);
    };
    f.write = put;
    f.markSynced = [put](AppDatabase& db, const Record& stored, qint64 rowId) { put(db, stored, rowId, true); };
    const TableSchema& schema = Companion::schema();
    if (schema.column(QStringLiteral("vendor_id"))) f.table = schema.sqlName;
    if (t.insert)
        f.insert = [t](AppDatabase& db, const Record& r, bool synced) {
            Companion c = t.toCompanion(r);
            c.isSynced = synced;
            t.insert(db, c);
        };
    return f;
}
