/*
 * Reads and writes two kinds of rows over the connection that conn() gives: a cached catalogue
 * tree, and a shop's attendance, damage, expiry alert and chat records, plus a rename that reaches
 * into the products table. Writes take companion records, whose fields may be absent, and find the
 * row to change by row id or by a key that begins with the vendor; reads give back whole rows. The
 * catalogue has three ways to write: plain upserts, a bundle in one transaction, and a write that
 * keeps the stored row when its version wins. Deleted nodes stay stored with a mark, so whether a
 * query tests that mark decides what its caller sees. Conditions use positional placeholders, so
 * values must be listed in the order in which the text names them.
 */
#include "database/daos/misc_dao.h"
#include "database/core/row_view.h"

#include <QSet>

#include "utils/app_exception.h"

namespace {

// Carries no test of the deleted mark, so the single-node lookups below also return nodes that are
// marked deleted. Vendor comes first, then remote id, in the bound values.
const QString kByRemoteId = QStringLiteral("WHERE \"vendor_id\" = ? AND \"remote_id\" = ? LIMIT 1");
// Has no WHERE of its own because it is used both as the condition of an upsert and spliced into a
// SELECT. nodeKey must give its values in this same order.
const QString kNodeKey = QStringLiteral("\"vendor_id\" = ? AND \"remote_id\" = ?");

// The vendor's node of the record's remote id (an absent one counts as its column default, as the
// insert would store it): the key the writers keep unique.
template <class Record>
SqlParams nodeKey(const Record& node) {
    // For a record of vendor "v1" with no remote id this gives {"v1", 0}. Binding a null instead
    // would match nothing, because "= NULL" is not true in SQL, and a repeated write would add
    // another row.
    return {node.vendorId.valueOr(QString()), node.remoteId.valueOr(0)};
}

// Compares no versions: an older record replaces the fields of a newer row. Use writeIfNewer where
// the stored row may be the later one.
template <class Record>
qint64 writeNode(Database& db, const Record& node) {
    return sql::upsertByRowIdOrKey(db, node, kNodeKey, nodeKey(node));
}

// A node of a catalogue bundle: one that names a row id updates that row and is dropped when the row
// is gone; one without a row id lands on the stored node of its remote id, or is inserted.
template <class Record>
void writeBundleNode(Database& db, const Record& node) {
    if (node.id.present()) {
        // The number of rows changed is ignored on purpose of the rule above: a missing row is not
        // an error here. The return that follows keeps such a record away from writeNode, which
        // could insert it.
        sql::update(db, node, QStringLiteral("\"id\" = ?"), {SqlValue(node.id.value())});
        return;
    }
    writeNode(db, node);
}

// The stored row is looked up whether or not it is marked deleted: a node the cloud deleted and
// later sends again must land on its own row, not beside it as a second copy.
template <class Record>
std::optional<qint64> writeIfNewer(Database& db, const Record& node) {
    const QString table = Record::schema().sqlName;
    // The lookup, the comparison and the write share one transaction, so the version that was
    // compared is the one that gets overwritten. The lambda spells out its return type because its
    // returns differ: nullopt in one place, plain row ids in others.
    return db.transaction([&]() -> std::optional<qint64> {
        // Should several rows share the key, the one with the lowest row id is taken, so repeated
        // calls settle on the same row. The result is read by position below: 0 is the id, 1 the
        // modification time.
        const auto found =
            db.query(QStringLiteral("SELECT \"id\", \"last_modified_at\" FROM \"") + table +
                         QStringLiteral("\" WHERE ") + kNodeKey + QStringLiteral(" ORDER BY \"id\" LIMIT 1"),
                     nodeKey(node));
        // Stays empty both when no row was found and when the row has a null time. That is why the
        // comparison below also gets whether a row was found: no row gives (false, empty,
        // incoming), a row without a time gives (true, empty, incoming).
        std::optional<QDateTime> storedAt;
        if (!found.empty() && !found.front().at(1).isNull())
            storedAt = QDateTime::fromMSecsSinceEpoch(found.front().at(1).integer());
        // An absent field and a field present with null both end up as an empty time, so the
        // comparison treats them alike.
        const std::optional<QDateTime> incomingAt = node.lastModifiedAt.valueOr(std::nullopt);
        if (!incomingTaxonomyVersionWins(!found.empty(), storedAt, incomingAt)) return std::nullopt;
        if (found.empty()) return sql::insert(db, node);
        const qint64 id = found.front().at(0).integer();
        // Updates by the row id just read rather than by kNodeKey, so exactly the row whose
        // version was compared is changed.
        sql::update(db, node, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        return id;
    });
}


} // namespace

// ---- Catalogue cache ------------------------------------------------------------------------------

std::vector<std::vector<SqlValue>> MiscDao::_chunkIds(const std::vector<qint64>& ids) {
    std::vector<std::vector<SqlValue>> pieces;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (seen.contains(id)) continue;
        seen.insert(id);
        // A new piece is opened only when an id is waiting to go into it, so no piece is ever
        // empty, and an empty list gives no pieces at all.
        if (pieces.empty() || pieces.back().size() == std::size_t(sql::kInListChunk)) pieces.emplace_back();
        pieces.back().emplace_back(id);
    }
    return pieces;
}

// Runs one query per piece of _chunkIds and appends the rows. Ids without a matching row leave no
// gap or marker, so the result can be shorter than the list and must be matched to it by remote
// id, not by position. An empty list runs no query.
template <class Row>
std::vector<Row> MiscDao::byRemoteIds(const QString& vendorId, const std::vector<qint64>& remoteIds, bool liveOnly) {
    std::vector<Row> rows;
    // Both forms hold exactly one placeholder, so the same single vendor value serves either; a
    // condition added to one of them must keep that true or change the call below.
    const QString where =
        liveOnly ? QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0") : QStringLiteral("\"vendor_id\" = ?");
    for (const auto& piece : _chunkIds(remoteIds)) {
        auto found = sql::selectIn<Row>(conn(), QStringLiteral("remote_id"), piece, where, {vendorId});
        // The rows are moved rather than copied; found is not read again after this.
        rows.insert(rows.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return rows;
}

std::optional<CategoryRow> MiscDao::getCategoryByRemoteId(const QString& vendorId, qint64 remoteId) {
    return sql::selectSingle<CategoryRow>(conn(), kByRemoteId, {vendorId, remoteId});
}

std::optional<SubCategoryRow> MiscDao::getSubCategoryByRemoteId(const QString& vendorId, qint64 remoteId) {
    return sql::selectSingle<SubCategoryRow>(conn(), kByRemoteId, {vendorId, remoteId});
}

std::optional<ProductTypeRow> MiscDao::getProductTypeByRemoteId(const QString& vendorId, qint64 remoteId) {
    return sql::selectSingle<ProductTypeRow>(conn(), kByRemoteId, {vendorId, remoteId});
}

std::optional<AttributeDefinitionRow> MiscDao::getAttributeDefinitionByRemoteId(const QString& vendorId,
                                                                                qint64 remoteId) {
    return sql::selectSingle<AttributeDefinitionRow>(conn(), kByRemoteId, {vendorId, remoteId});
}

std::vector<CategoryRow> MiscDao::getCategoriesByRemoteIds(const QString& vendorId,
                                                           const std::vector<qint64>& remoteIds) {
    return byRemoteIds<CategoryRow>(vendorId, remoteIds, true);
}

std::vector<SubCategoryRow> MiscDao::getSubCategoriesByRemoteIds(const QString& vendorId,
                                                                 const std::vector<qint64>& remoteIds) {
    return byRemoteIds<SubCategoryRow>(vendorId, remoteIds, true);
}

// Passes false where the category and sub-category versions pass true, so a caller that wants live
// product types only has to filter the rows itself.
std::vector<ProductTypeRow> MiscDao::getProductTypesByRemoteIds(const QString& vendorId,
                                                                const std::vector<qint64>& remoteIds) {
    return byRemoteIds<ProductTypeRow>(vendorId, remoteIds, false);
}

std::vector<AttributeDefinitionRow> MiscDao::getAttributeDefinitionsByRemoteIds(const QString& vendorId,
                                                                                const std::vector<qint64>& remoteIds) {
    return byRemoteIds<AttributeDefinitionRow>(vendorId, remoteIds, false);
}

std::vector<CategoryRow> MiscDao::getCategoriesByRemoteIdsAny(const QString& vendorId,
                                                              const std::vector<qint64>& remoteIds) {
    return byRemoteIds<CategoryRow>(vendorId, remoteIds, false);
}

std::vector<SubCategoryRow> MiscDao::getSubCategoriesByRemoteIdsAny(const QString& vendorId,
                                                                    const std::vector<qint64>& remoteIds) {
    return byRemoteIds<SubCategoryRow>(vendorId, remoteIds, false);
}

// Records without a row id that share vendor and remote id within one list end on the same row:
// the first is stored, the next finds it and writes over it. List order therefore decides the
// outcome.
void MiscDao::upsertCategories(const std::vector<CategoriesCompanion>& records) {
    writeAll(records, [this](const CategoriesCompanion& node) { writeNode(conn(), node); });
}

void MiscDao::upsertSubCategories(const std::vector<SubCategoriesCompanion>& records) {
    writeAll(records, [this](const SubCategoriesCompanion& node) { writeNode(conn(), node); });
}

void MiscDao::upsertProductTypes(const std::vector<ProductTypesCompanion>& records) {
    writeAll(records, [this](const ProductTypesCompanion& node) { writeNode(conn(), node); });
}

void MiscDao::upsertAttributeDefinitions(const std::vector<AttributeDefinitionsCompanion>& records) {
    writeAll(records, [this](const AttributeDefinitionsCompanion& node) { writeNode(conn(), node); });
}

// These overloads are the only way in to writeIfNewer, which is a template private to this source
// file. A further node type needs its own overload here and in the class.
std::optional<qint64> MiscDao::writeTaxonomyNodeIfNewer(const CategoriesCompanion& node) {
    return writeIfNewer(conn(), node);
}
std::optional<qint64> MiscDao::writeTaxonomyNodeIfNewer(const SubCategoriesCompanion& node) {
    return writeIfNewer(conn(), node);
}
std::optional<qint64> MiscDao::writeTaxonomyNodeIfNewer(const ProductTypesCompanion& node) {
    return writeIfNewer(conn(), node);
}
std::optional<qint64> MiscDao::writeTaxonomyNodeIfNewer(const AttributeDefinitionsCompanion& node) {
    return writeIfNewer(conn(), node);
}

void MiscDao::batchUpsertTaxonomy(const std::vector<CategoriesCompanion>& categories,
                                  const std::vector<SubCategoriesCompanion>& subCategories,
                                  const std::vector<ProductTypesCompanion>& productTypes,
                                  const std::vector<AttributeDefinitionsCompanion>& attributeDefinitions) {
    Database& db = conn();
    // One transaction spans the four lists. Calling the four upsert methods in turn would commit
    // each list separately, and a failure in the product types would leave the new categories
    // stored without them.
    db.transaction([&]() {
        for (const auto& node : categories) writeBundleNode(db, node);
        for (const auto& node : subCategories) writeBundleNode(db, node);
        for (const auto& node : productTypes) writeBundleNode(db, node);
        for (const auto& node : attributeDefinitions) writeBundleNode(db, node);
    });
}

std::vector<CategoryRow> MiscDao::getCategories(const QString& vendorId) {
    return sql::select<CategoryRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"), {vendorId});
}

std::vector<SubCategoryRow> MiscDao::getSubCategories(const QString& vendorId, std::optional<qint64> categoryId) {
    // Tests whether an id was given, not whether it is non-zero: 0 still filters on a category id
    // of 0, while nullopt lists every live sub-category of the vendor.
    if (categoryId)
        return sql::select<SubCategoryRow>(conn(),
                                           QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                                          "\"category_id\" = ? ORDER BY \"name\" ASC"),
                                           {vendorId, *categoryId});
    return sql::select<SubCategoryRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"), {vendorId});
}

std::vector<ProductTypeRow> MiscDao::getProductTypes(const QString& vendorId, std::optional<qint64> subCategoryId) {
    // As with the sub-categories, an id of 0 is a real filter; only nullopt drops the parent
    // condition.
    if (subCategoryId)
        return sql::select<ProductTypeRow>(conn(),
                                           QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                                          "\"sub_category_id\" = ? ORDER BY \"name\" ASC"),
                                           {vendorId, *subCategoryId});
    return sql::select<ProductTypeRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"name\" ASC"), {vendorId});
}

std::vector<AttributeDefinitionRow> MiscDao::getAttributeDefinitions(const QString& vendorId, qint64 productTypeId) {
    return sql::select<AttributeDefinitionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"product_type_id\" = ? AND \"is_deleted\" = 0"),
        {vendorId, productTypeId});
}

// ---- Catalogue cache across every vendor ----------------------------------------------------------

namespace {

// The pattern is bound as a value and used as it comes, so the caller supplies the wildcards:
// "milk" matches only that whole name, "%milk%" matches it inside longer names.
const QString kLiveNameLike = QStringLiteral("WHERE \"is_deleted\" = 0 AND \"name\" LIKE ?");

// Names no vendor, unlike byRemoteIds, so one remote id held by two vendors gives the rows of
// both. The column name is passed without quotes.
template <class Row>
std::vector<Row> liveIn(Database& db, const QString& column, const std::vector<qint64>& ids) {
    std::vector<SqlValue> keys;
    keys.reserve(ids.size());
    for (const qint64 id : ids) keys.emplace_back(id);
    // Ends before the database is asked: an empty id list means no rows, not an unfiltered list.
    if (keys.empty()) return {};
    return sql::selectIn<Row>(db, column, keys, QStringLiteral("\"is_deleted\" = 0"));
}

} // namespace

std::vector<CategoryRow> MiscDao::findLiveCategoriesLike(const QString& pattern) {
    return sql::select<CategoryRow>(conn(), kLiveNameLike, {pattern});
}
std::vector<SubCategoryRow> MiscDao::findLiveSubCategoriesLike(const QString& pattern) {
    return sql::select<SubCategoryRow>(conn(), kLiveNameLike, {pattern});
}
std::vector<ProductTypeRow> MiscDao::findLiveProductTypesLike(const QString& pattern) {
    return sql::select<ProductTypeRow>(conn(), kLiveNameLike, {pattern});
}
std::optional<SubCategoryRow> MiscDao::findAnySubCategoryByRemoteId(qint64 remoteId) {
    return sql::selectSingle<SubCategoryRow>(conn(), QStringLiteral("WHERE \"remote_id\" = ? LIMIT 1"), {remoteId});
}
// The ids are the categories' remote ids, since a child stores its parent's remote id. Passing row
// ids would silently pick the children of other categories, or none.
std::vector<SubCategoryRow> MiscDao::findLiveSubCategoriesOfCategories(const std::vector<qint64>& categoryIds) {
    return liveIn<SubCategoryRow>(conn(), QStringLiteral("category_id"), categoryIds);
}
std::vector<ProductTypeRow> MiscDao::findLiveProductTypesOfSubCategories(const std::vector<qint64>& subCategoryIds) {
    return liveIn<ProductTypeRow>(conn(), QStringLiteral("sub_category_id"), subCategoryIds);
}
std::vector<SubCategoryRow> MiscDao::findLiveSubCategoriesByRemoteIds(const std::vector<qint64>& remoteIds) {
    return liveIn<SubCategoryRow>(conn(), QStringLiteral("remote_id"), remoteIds);
}
std::vector<CategoryRow> MiscDao::findLiveCategoriesByRemoteIds(const std::vector<qint64>& remoteIds) {
    return liveIn<CategoryRow>(conn(), QStringLiteral("remote_id"), remoteIds);
}

// ---- Attendance -----------------------------------------------------------------------------------

std::optional<AttendanceRecordRow> MiscDao::getAttendanceRecord(const QString& vendorId, const QString& recordId) {
    return getByKey<AttendanceRecordRow>({vendorId, recordId});
}

qint64 MiscDao::upsertAttendanceRecord(const AttendanceRecordsCompanion& record) {
    SqlParams params;
    // keyCondition returns the condition text and puts the matching values into params. It needs
    // its own statement before the upsert: within a single call the order in which arguments are
    // evaluated is not fixed, so params could be read before it is filled.
    const QString where = keyCondition("record_id", record.recordId, record.vendorId, params, true);
    return sql::upsertByRowIdOrKey(conn(), record, where, params);
}

qint64 MiscDao::insertAttendanceRecord(const AttendanceRecordsCompanion& record) {
    return sql::insert(conn(), record);
}

void MiscDao::upsertAttendanceRecords(const std::vector<AttendanceRecordsCompanion>& records) {
    writeAll(records, [this](const AttendanceRecordsCompanion& record) { upsertAttendanceRecord(record); });
}

std::vector<AttendanceRecordRow> MiscDao::getAttendanceModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<AttendanceRecordRow>(vendorId, sinceMs);
}

// The day is compared for equality as a full point in time, so the caller must pass the same local
// midnight that the writers store; a date carrying 09:30 finds nothing.
std::vector<AttendanceRecordRow> MiscDao::getDailyAttendanceForIds(const QString& vendorId, const QDateTime& date,
                                                                   const QStringList& userIds) {
    if (userIds.isEmpty()) return {};
    return sql::selectIn<AttendanceRecordRow>(conn(), QStringLiteral("user_id"), userIds,
                                              QStringLiteral("\"vendor_id\" = ? AND \"date\" = ?"), {vendorId, date});
}

// Because records are stored at midnight, a range whose end is midnight of the last day still
// includes that day. With from later than to, BETWEEN matches nothing.
std::vector<AttendanceRecordRow> MiscDao::getAttendanceForIdsInDateRange(const QString& vendorId, const QDateTime& from,
                                                                         const QDateTime& to,
                                                                         const QStringList& userIds) {
    if (userIds.isEmpty()) return {};
    return sql::selectIn<AttendanceRecordRow>(conn(), QStringLiteral("user_id"), userIds,
                                              QStringLiteral("\"vendor_id\" = ? AND \"date\" BETWEEN ? AND ?"),
                                              {vendorId, from, to});
}

// ---- Damage records -------------------------------------------------------------------------------

qint64 MiscDao::upsertDamageRecord(const DamageRecordsCompanion& record) {
    SqlParams params;
    // As for attendance, this must run before the upsert, because it fills the params that belong
    // to the condition text.
    const QString where = keyCondition("damage_id", record.damageId, record.vendorId, params, true);
    return sql::upsertByRowIdOrKey(conn(), record, where, params);
}

std::vector<DamageRecordRow> MiscDao::getDamageRecordsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<DamageRecordRow>(vendorId, sinceMs);
}

std::vector<DamageRecordRow> MiscDao::getDamagesByProductIds(const QString& vendorId, const QStringList& productIds) {
    if (productIds.isEmpty()) return {};
    return sql::selectIn<DamageRecordRow>(conn(), QStringLiteral("product_id"), productIds,
                                          QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<DamageRecordRow> MiscDao::getDamagesByDamageIds(const QString& vendorId, const QStringList& damageIds) {
    if (damageIds.isEmpty()) return {};
    return sql::selectIn<DamageRecordRow>(conn(), QStringLiteral("damage_id"), damageIds,
                                          QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<DamageRecordRow> MiscDao::getDamageRecords(const QString& vendorId, int limit,
                                                       const std::optional<PageKey>& after) {
    // The damage id is the second sort key because several records can share one recorded time.
    // Without it their order would be open, and a page that ends among them could repeat or skip
    // records. The order is built once and kept for later calls.
    static const sql::KeyOrder order =
        sql::byColumnThenKey(QStringLiteral("\"recorded_at\""), QStringLiteral("\"damage_id\""), false);
    SqlParams params{vendorId};
    // afterKey adds the values of its condition to params while the text is being built, and the
    // same order object must serve both the condition and the sorting, or pages would not join up.
    const QString tail = QStringLiteral("WHERE \"vendor_id\" = ?") + sql::afterKey(after, order, params) +
                         sql::keyOrder(order) + QStringLiteral(" LIMIT ?");
    // Must come after the text above is built: LIMIT holds the last placeholder, so its value has
    // to follow the vendor and the page key values.
    params.push_back(limit);
    return sql::select<DamageRecordRow>(conn(), tail, params);
}

// ---- Expiry alerts --------------------------------------------------------------------------------

std::optional<ExpiryAlertRow> MiscDao::getExpiryAlertByBatchId(const QString& vendorId, const QString& batchId) {
    return sql::selectSingle<ExpiryAlertRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"batch_id\" = ? LIMIT 1"), {vendorId, batchId});
}

std::vector<ExpiryAlertRow> MiscDao::getExpiryAlertsByBatchIds(const QString& vendorId, const QStringList& batchIds) {
    if (batchIds.isEmpty()) return {};
    return sql::selectIn<ExpiryAlertRow>(conn(), QStringLiteral("batch_id"), batchIds,
                                         QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

// Works out the days left and the level first and opens a transaction only when there is something
// to write. A batch of 12 pieces with 200 days left gets no level and returns nothing, and so does
// one with 10 days left but no stock.
std::optional<qint64> MiscDao::writeExpiryAlert(const ProductBatchRow& batch, const QDateTime& at) {
    if (!batch.expiryDate || batch.quantityAvailable <= 0) return std::nullopt;
    const qint64 days = wholeDaysToExpiry(at, *batch.expiryDate);
    const auto level = expiryAlertLevel(days);
    if (!level) return std::nullopt;

    Database& db = conn();
    // The lookup and the write share a transaction, so the choice between update and insert rests
    // on the state it acts on. The lambda returns a plain row id because from here on each path
    // ends in one.
    return db.transaction([&]() -> qint64 {
        const auto found =
            sql::firstRowId(db, ExpiryAlertRow::schema(), QStringLiteral("\"vendor_id\" = ? AND \"batch_id\" = ?"),
                            {batch.vendorId, batch.batchId}, QStringLiteral("\"id\""));
        // The fields set before the branch are those a refresh may change. Acknowledgement,
        // deletion mark and creation data are set only for a new alert, so a repeated check does
        // not undo a user's acknowledgement. Moving one of them up here would reset it on each
        // check.
        ExpiryAlertsCompanion alert;
        alert.daysToExpiry = days;
        alert.quantityAvailable = batch.quantityAvailable;
        alert.alertLevel = *level;
        alert.isSynced = false;
        alert.lastModifiedAt = at;
        if (found) {
            sql::update(db, alert, QStringLiteral("\"id\" = ?"), {SqlValue(*found)});
            return *found;
        }
        alert.productId = batch.productId;
        alert.batchId = batch.batchId;
        alert.vendorId = batch.vendorId;
        alert.batchNumber = batch.batchNumber;
        alert.expiryDate = *batch.expiryDate;
        alert.isAcknowledged = false;
        // An empty optional makes the field present with a null value, which differs from leaving
        // it absent: an absent field is not part of the record's data.
        alert.acknowledgedAt = std::optional<QDateTime>();
        alert.acknowledgedBy = std::optional<QString>();
        alert.createdAt = at;
        alert.createdBy = QStringLiteral("system");
        alert.isDeleted = false;
        return sql::insert(db, alert);
    });
}

// Does not look for an existing alert by batch id, as writeExpiryAlert does. A record without a
// row id goes in as a new alert even when its batch already has one.
qint64 MiscDao::upsertExpiryAlert(const ExpiryAlertsCompanion& record) {
    return sql::upsertByRowIdOrKey(conn(), record, QString(), {});
}

qint64 MiscDao::updateExpiryAlert(const ExpiryAlertsCompanion& record) {
    if (!record.id.present()) return 0;
    // The vendor in the condition keeps the update from carrying an alert over to another vendor:
    // when the row id belongs to a different one, nothing matches and 0 is returned.
    if (record.vendorId.present())
        return sql::update(conn(), record, QStringLiteral("\"id\" = ? AND \"vendor_id\" = ?"),
                           {record.id.value(), record.vendorId.value()});
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {record.id.value()});
}

// Sorts by the stored day count, which dates from the last write of each alert and is not worked
// out afresh here. Negative counts sort ahead of 0.
std::vector<ExpiryAlertRow> MiscDao::getUnacknowledgedAlerts(const QString& vendorId) {
    return sql::select<ExpiryAlertRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_acknowledged\" = 0 ORDER BY \"days_to_expiry\" ASC"),
        {vendorId});
}

// ---- Chat -----------------------------------------------------------------------------------------

std::optional<ChatMessageRow> MiscDao::getChatMessageById(const QString& messageId) {
    return sql::selectSingle<ChatMessageRow>(conn(), QStringLiteral("WHERE \"message_id\" = ?"), {messageId});
}

qint64 MiscDao::upsertChatMessage(const ChatMessagesCompanion& record) {
    // Works on a copy because the defaults below are filled into the record. They apply to updates
    // as well as inserts, so an edit that names neither field gets a new time and becomes unsynced
    // again.
    ChatMessagesCompanion message = record;
    if (!message.lastModifiedAt.present()) message.lastModifiedAt = now();
    if (!message.isSynced.present()) message.isSynced = false;
    if (!message.messageId.present()) return sql::insert(conn(), message); // fails: the id is required

    QString where = QStringLiteral("\"message_id\" = ?");
    SqlParams params{message.messageId.value()};
    // Without a vendor id the message is matched by its message id alone. The value is pushed
    // right after the text is extended, which keeps params in step with the placeholders.
    if (message.vendorId.present()) {
        where += QStringLiteral(" AND \"vendor_id\" = ?");
        params.push_back(message.vendorId.value());
    }
    return sql::upsertWhere(conn(), message, where, params);
}

// The comparison is strict: with sinceMs at 5000, a message changed at 5000 is left out and one
// changed at 5001 is returned.
std::vector<ChatMessageRow> MiscDao::getChatMessagesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return sql::select<ChatMessageRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"last_modified_at\" > ?"),
                                       {vendorId, sinceMs});
}

std::vector<ChatMessageRow> MiscDao::getActiveChatMessages(const QString& vendorId) {
    return sql::select<ChatMessageRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 ORDER BY \"timestamp\" ASC"),
        {vendorId});
}

// If a message uploaded as of 1000 is edited to 1500 before the answer arrives, the time no longer
// matches, no row changes and the edit stays unsynced. The modification time is left alone, so
// marking does not itself look like an edit. A message that is already synced gives false too.
bool MiscDao::markChatMessageSynced(const QString& vendorId, const QString& messageId, qint64 uploadedMs) {
    return conn()
               .execute(QStringLiteral("UPDATE \"chat_messages\" SET \"is_synced\" = 1 WHERE \"vendor_id\" = ? AND "
                                       "\"message_id\" = ? AND \"last_modified_at\" = ? AND \"is_synced\" = 0"),
                        {vendorId, messageId, uploadedMs}, QStringLiteral("chat_messages"))
               .changes > 0;
}

qint64 MiscDao::renameProductsAtLevel(const QString& vendorId, TreeLevel level, const QString& oldName,
                                      const QString& newName, const QStringList& parentNames) {
    // Indexed by TreeLevel, so the order here must match the enum's: category 0, subCategory 1,
    // productType 2. The same number is also the count of parent levels above the renamed one.
    static const char* const columns[] = {"category", "sub_category", "product_type"};
    const int depth = int(level);
    // Checked before any SQL is built: the loop below reads one parent name per level, and a
    // missing level would otherwise widen the rename to equal names under other parents.
    if (parentNames.size() != depth)
        throw AppException(
            QStringLiteral("A product rename names %1 parent levels, not %2.").arg(depth).arg(parentNames.size()));
    // Both %1 marks take the same column, the one being renamed. Column names cannot be bound as
    // values, so they come from the fixed list above, while the names themselves are bound.
    QString sql = QStringLiteral("UPDATE \"products\" SET \"%1\" = ? WHERE \"vendor_id\" = ? AND \"%1\" = ?")
                      .arg(QLatin1String(columns[depth]));
    SqlParams params{newName, vendorId, oldName};
    // Adds one condition per parent level, from the top down. For a product type with parents
    // {"Food", "Dairy"} the text gains category and then sub_category, and params ends as new
    // name, vendor, old name, "Food", "Dairy".
    for (int i = 0; i < depth; ++i) {
        sql += QStringLiteral(" AND \"%1\" = ?").arg(QLatin1String(columns[i]));
        params.push_back(parentNames.at(i));
    }
    return conn().execute(sql, params, QStringLiteral("products")).changes;
}
