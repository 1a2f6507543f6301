#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

// Row-id upserts of the staff and payroll records, which carry a text business key and a vendor id.
// The engine has no upsert statement, and a bare INSERT of a known key would fail, so the stored
// row is found first and updated, all inside one savepoint.
namespace staff_rows {

enum class KeyFallback {
    // A row id that names no row of the vendor still finds the row by its business key.
    Always,
    // Only a record without a row id is matched by its business key (the sync merge copies row ids
    // in; one that names no row is inserted as given and fails if its key is taken).
    WhenRowIdAbsent,
};

// The stored row written is the one with the record's row id, else the one with its business key;
// with neither the record is inserted. Where the record carries a vendor id only that vendor's rows
// are matched, so a key or row id of another shop's row fails on uniqueness instead of rewriting it.
// A row found by its key keeps its row id. Gives the row id of the row written.
template <class Record>
qint64 upsertByRowIdOrKey(Database& db, const Record& record, const QString& keyColumn, const Value<QString>& key,
                          KeyFallback fallback) {
    QString scope;
    SqlParams scopeParams;
    if (record.vendorId.present()) {
        scope = QStringLiteral("\"vendor_id\" = ?");
        scopeParams.push_back(record.vendorId.value());
    }
    const QString keyWhere = key.present() ? u'"' + keyColumn + QStringLiteral("\" = ?") : QString();
    const SqlParams keyParams = key.present() ? SqlParams{key.value()} : SqlParams{};
    return sql::upsertByRowIdOrKey(db, record, keyWhere, keyParams, fallback == KeyFallback::Always, scope,
                                   scopeParams);
}

} // namespace staff_rows

// The shop's staff records: the staff and attendance screens, the payroll calculation, the sync
// engine's change sets and its merge of incoming staff.
class StaffDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Changed after `sinceMs`, or not yet synced; deleted rows included so that deletions travel.
    std::vector<StaffRow> getStaffModifiedSince(const QString& vendorId, qint64 sinceMs);
    // Live staff by name.
    std::vector<StaffRow> getAllStaff(const QString& vendorId);
    std::vector<StaffRow> getActiveStaff(const QString& vendorId);
    // Active staff without a login, whose attendance is marked for them.
    std::vector<StaffRow> getNonAppStaff(const QString& vendorId);

    // Deleted staff are found too.
    std::optional<StaffRow> getStaffById(const QString& vendorId, const QString& staffId);
    // The first staff record linked to the login user; deleted ones are found too.
    std::optional<StaffRow> getStaffByUserId(const QString& vendorId, const QString& userId);
    // Ids are de-duplicated and sent 500 to a query; deleted rows included.
    std::vector<StaffRow> getStaffByIds(const QString& vendorId, const QStringList& staffIds);

    // Updates the row with the record's row id, else the one with its staff id, else inserts.
    qint64 upsertStaff(const StaffTableCompanion& record);
    // One write per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): a record without a row id takes the stored row id of its staff id; the list is
    // written whole or not at all.
    void upsertStaffBatch(const std::vector<StaffTableCompanion>& records);
};
