/*
 * Works out from an upload and the cloud's answer which local rows may be marked as synced. The
 * answer is first parsed into sets of rejected keys by category; the two marking functions then
 * walk the uploaded records, pass over rejected keys and hand key, uploaded version and vendor to
 * sync_marks. The shop's own taxonomy is matched by remote id, status history by invoice and time,
 * and other categories by the key their registry entry names. Records without a readable version
 * are left alone.
 */
#include "services/sync/sync_acknowledgement.h"

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/sync_marks.h"
#include "services/change_sets/change_set_categories.h"
#include "utils/app_exception.h"

namespace sync_acknowledgement {

namespace {

using MarkedCategory = change_set_categories::Category;

// The category whose rows an accepted upload marks, by the business key each record carries; none
// for a category it does not mark.
const MarkedCategory* markedCategory(const QString& key) {
    const MarkedCategory* c = change_set_categories::find(key);
    // A registered category without a key field is treated like an unknown one, and its rows are
    // passed over.
    return c && c->keyField ? c : nullptr;
}

// The uploaded version of a record: its time stamp member in milliseconds, NULL when it went up as
// null. None when it is missing or unreadable: such a record cannot be matched, so it stays unsynced.
std::optional<SqlValue> uploadedVersion(const OrderedJson& record, const QString& member) {
    const OrderedJson* value = record.find(member);
    if (!value) return std::nullopt;
    // This is a present value holding SQL NULL, unlike the empty optional: the callers' test for a
    // missing version lets it through, and the row is matched on a NULL stamp.
    if (value->isNull()) return SqlValue();
    if (value->kind() != OrderedJson::Kind::String) return std::nullopt;
    const QDateTime at = QDateTime::fromString(value->toString(), Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    // Counted from the epoch in UTC, so "1970-01-01T00:00:01.250Z" gives 1250. A text without an
    // offset is read as local time.
    return SqlValue(qint64(at.toMSecsSinceEpoch()));
}

// Throws where an unreadable version merely skips its record: without a text key the category's
// data is not in the expected shape. Inside markBackupRecordsAsSynced the exception undoes the
// marks of that whole category.
QString keyText(const OrderedJson& record, const QString& field, const QString& category) {
    const OrderedJson* key = record.find(field);
    if (!key || key->kind() != OrderedJson::Kind::String)
        throw AppException(QStringLiteral("the %1 of a %2 record is not text").arg(field, category));
    return key->toString();
}

void markByKey(Database& conn, const MarkedCategory& c, const QString& vendorId, const OrderedJson& records,
               const QSet<QString>& rejected) {
    const QString category = QLatin1String(c.key);
    const QString field = QLatin1String(c.keyField);
    const QString table = QLatin1String(c.table);
    const QString keyColumn = QLatin1String(c.keyColumn);
    for (const OrderedJson& record : records.items()) {
        const QString key = keyText(record, field, category);
        if (rejected.contains(key)) continue;
        const auto version = uploadedVersion(record, QStringLiteral("lastModifiedAt"));
        if (!version) continue;
        // The version goes along with the key so that a row edited since the upload no longer
        // matches.
        sync_marks::markUploaded(conn, table, keyColumn, key, QStringLiteral("last_modified_at"), *version, vendorId);
    }
}

// Status history has no key of its own: a record is the vendor's first row of its invoice and time.
void markStatusHistory(Database& conn, const QString& vendorId, const OrderedJson& records) {
    for (const OrderedJson& record : records.items()) {
        const OrderedJson* invoiceId = record.find(QStringLiteral("invoiceId"));
        const OrderedJson* changedAt = record.find(QStringLiteral("changedAt"));
        // Here a malformed record is skipped on its own and the rest of the history is still
        // marked.
        if (!invoiceId || !changedAt || invoiceId->kind() != OrderedJson::Kind::String ||
            changedAt->kind() != OrderedJson::Kind::String)
            continue;
        // Two times are used: changedAt helps to find the row, lastModifiedAt tells whether it is
        // still the uploaded version.
        const QDateTime at = QDateTime::fromString(changedAt->toString(), Qt::ISODateWithMs);
        if (!at.isValid()) continue;
        const auto version = uploadedVersion(record, QStringLiteral("lastModifiedAt"));
        if (!version) continue;
        sync_marks::markStatusChangeUploaded(conn, vendorId, invoiceId->toString(), at.toMSecsSinceEpoch(), *version);
    }
}

} // namespace

// Keeps whatever is well formed: one bad element is skipped and does not discard the others. An
// answer that is not an object, or has no "rejected" list, gives an empty result, which the
// marking functions read as nothing rejected.
Rejections parseRejections(const QJsonValue& body) {
    Rejections out;
    if (!body.isObject()) return out;
    const QJsonValue list = body.toObject().value(QStringLiteral("rejected"));
    if (!list.isArray()) return out;
    for (const QJsonValue& item : list.toArray()) {
        if (!item.isObject()) continue;
        const QJsonObject o = item.toObject();
        const QJsonValue entity = o.value(QStringLiteral("entity"));
        const QJsonValue uuid = o.value(QStringLiteral("uuid"));
        if (!entity.isString() || !uuid.isString() || uuid.toString().isEmpty()) continue;
        // Creates the entity's set on first use; a uuid listed twice under one entity is kept
        // once.
        out[entity.toString()].insert(uuid.toString());
    }
    return out;
}

// Counts distinct keys per entity, so the same uuid under two entities counts as two.
int rejectedCount(const Rejections& rejections) {
    int n = 0;
    for (const auto& keys : rejections) n += int(keys.size());
    return n;
}

// Hash and set order is not fixed, so keys and then entities are sorted to give equal rejections
// the same text, such as "{customers: [c1], invoices: [a, b]}". Without rejections the result is
// "{}".
QString describe(const Rejections& rejections) {
    QStringList parts;
    for (auto it = rejections.cbegin(); it != rejections.cend(); ++it) {
        QStringList keys(it.value().cbegin(), it.value().cend());
        keys.sort();
        parts << it.key() + QStringLiteral(": [") + keys.join(QStringLiteral(", ")) + u']';
    }
    parts.sort();
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

// Errors are not caught here: an exception from a mark ends the run and reaches the caller, with
// later rows and levels not visited.
void markVendorTaxonomySynced(AppDatabase& db, const QString& vendorId, const OrderedJson& changes,
                              const Rejections& rejections) {
    // Pairs the name a level has in the change set, which is also its name among the rejections,
    // with its local table.
    static const std::pair<const char*, const char*> kLevels[] = {{"vendorCategories", "vendor_categories"},
                                                                  {"vendorSubcategories", "vendor_subcategories"},
                                                                  {"vendorProductTypes", "vendor_product_types"}};
    Database& conn = db.connection();
    for (const auto& [category, table] : kLevels) {
        const OrderedJson* records = changes.find(QLatin1String(category));
        // A level that was not part of this upload is passed over.
        if (!records || records->kind() != OrderedJson::Kind::Array) continue;
        const QSet<QString> rejected = rejections.value(QLatin1String(category));
        for (const OrderedJson& record : records->items()) {
            const OrderedJson* remoteId = record.find(QStringLiteral("remoteId"));
            // A row the cloud has not numbered yet cannot be matched: it waits for its remote id.
            if (!remoteId || remoteId->kind() != OrderedJson::Kind::String || remoteId->toString().isEmpty()) continue;
            // Rejections are compared with the remote id too, the same key that finds the row.
            if (rejected.contains(remoteId->toString())) continue;
            const auto version = uploadedVersion(record, QStringLiteral("updatedAt"));
            if (!version) continue;
            sync_marks::markUploaded(conn, QLatin1String(table), QStringLiteral("remote_id"), remoteId->toString(),
                                     QStringLiteral("updated_at"), *version, vendorId);
        }
    }
}

// One outer transaction covers the run, with a nested one per category. If the third of five
// categories throws, its own marks are undone while the first two stay and the last two are still
// tried.
void markBackupRecordsAsSynced(AppDatabase& db, const QString& vendorId, const OrderedJson& changes,
                               const Rejections& rejections) {
    Database& conn = db.connection();
    conn.transaction([&] {
        for (const auto& [category, records] : changes.members()) {
            if (records.kind() != OrderedJson::Kind::Array || records.items().empty()) continue;
            try {
                // Each category in a savepoint of its own: a failing one leaves none of its rows marked.
                conn.transaction([&] {
                    // Tested before the registry lookup because history rows need two fields to be
                    // found and not a single key.
                    if (category == QLatin1String("statusHistory")) {
                        markStatusHistory(conn, vendorId, records);
                    } else if (const MarkedCategory* c = markedCategory(category)) {
                        markByKey(conn, *c, vendorId, records, rejections.value(category));
                    }
                });
            } catch (const std::exception& e) {
                // The catch sits outside the nested transaction but inside the outer one: the
                // failing category is already rolled back when the error is logged, and the loop
                // goes on.
                qDebug().noquote() << QStringLiteral("SyncService: Error marking local changes synced for category ") +
                                          category + QStringLiteral(": ") + QString::fromUtf8(e.what());
            }
        }
    });
}

} // namespace sync_acknowledgement
