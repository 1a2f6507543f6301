#pragma once

#include <QByteArrayView>
#include <QDebug>
#include <QString>
#include <functional>

#include "database/app_database.h"
#include "database/core/table_ops.h"

// A data-access object is bound to one vendor database and holds nothing else. Its statements run
// on that database's one connection; the first one opens it. The query families every object shares
// (look-up and upsert by business key, the change set, counts, batch writes) are written once, here
// and in the SQL layer, from what each table declares.
class DaoBase {
public:
    explicit DaoBase(AppDatabase& db) : m_db(db) {}
    AppDatabase& attachedDatabase() const { return m_db; }

protected:
    Database& conn() const { return m_db.connection(); }
    // The server-corrected time that every write stamps.
    QDateTime now() const { return m_db.now(); }

    // The row of the business key: the vendor id first for a vendor-scoped table, then the key.
    template <class Row>
    std::optional<Row> getByKey(const SqlParams& values) const {
        return sql::getByKey<Row>(conn(), values);
    }
    // The vendor's rows changed after `sinceMs`, or not yet synced; deleted rows included.
    template <class Row>
    std::vector<Row> changedSince(const QString& vendorId, qint64 sinceMs) const {
        return sql::changedSince<Row>(conn(), vendorId, sinceMs);
    }
    // SELECT COUNT(*) of the rows `where` selects.
    template <class Row>
    qint64 countWhere(const QString& where, const SqlParams& params) const {
        return sql::count(conn(), Row::schema(), where, params);
    }
    // Updates the stored row of the record's business key, else inserts; gives the row id.
    template <class Record>
    qint64 upsertByKey(const Record& record, sql::VendorScope scope = sql::VendorScope::Required) const {
        return sql::upsertByKey(conn(), record, scope);
    }
    // Writes every record in list order in one transaction of its own (a savepoint inside the
    // caller's): the batch commits once, or leaves nothing when one record fails.
    template <class Record, class Write>
    void writeAll(const std::vector<Record>& records, Write&& write) const {
        sql::writeAll(conn(), records, std::forward<Write>(write));
    }

    // The condition of a record's text key, within the record's vendor when it names one; empty
    // when the record carries no key (nor, with `emptyIsNone`, an empty one, which many old rows
    // share).
    static QString keyCondition(const char* keyColumn, const Value<QString>& key, const Value<QString>& vendorId,
                                SqlParams& params, bool emptyIsNone = false) {
        if (!key.present() || (emptyIsNone && key.value().isEmpty())) return QString();
        params.push_back(key.value());
        QString where = u'"' + QString::fromLatin1(keyColumn) + QStringLiteral("\" = ?");
        if (vendorId.present()) {
            where += QStringLiteral(" AND \"vendor_id\" = ?");
            params.push_back(vendorId.value());
        }
        return where;
    }

    AppDatabase& m_db;
};
