#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// Two groups of members. The local cache of the cloud's catalogue tree (categories, sub-categories,
// product types and attribute definitions, each node known by the cloud's remote id and naming its
// parent by the parent's remote id), and the shop's attendance, damage write-offs, expiry alerts and
// team chat.
class MiscDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- Catalogue cache: one node by remote id (deleted nodes included) ----
    std::optional<CategoryRow> getCategoryByRemoteId(const QString& vendorId, qint64 remoteId);
    std::optional<SubCategoryRow> getSubCategoryByRemoteId(const QString& vendorId, qint64 remoteId);
    std::optional<ProductTypeRow> getProductTypeByRemoteId(const QString& vendorId, qint64 remoteId);
    std::optional<AttributeDefinitionRow> getAttributeDefinitionByRemoteId(const QString& vendorId, qint64 remoteId);

    // ---- Catalogue cache: nodes by a list of remote ids ----
    // Ids are de-duplicated and sent 500 to a query; rows come in slice order. Deleted categories
    // and sub-categories are left out; deleted product types and attributes are not.
    std::vector<CategoryRow> getCategoriesByRemoteIds(const QString& vendorId, const std::vector<qint64>& remoteIds);
    std::vector<SubCategoryRow> getSubCategoriesByRemoteIds(const QString& vendorId,
                                                            const std::vector<qint64>& remoteIds);
    std::vector<ProductTypeRow> getProductTypesByRemoteIds(const QString& vendorId,
                                                           const std::vector<qint64>& remoteIds);
    std::vector<AttributeDefinitionRow> getAttributeDefinitionsByRemoteIds(const QString& vendorId,
                                                                           const std::vector<qint64>& remoteIds);
    // The same with deleted categories and sub-categories included: a writer of the cache must find
    // a node the cloud deleted, so that it lands on its own row when the cloud sends it again.
    std::vector<CategoryRow> getCategoriesByRemoteIdsAny(const QString& vendorId, const std::vector<qint64>& remoteIds);
    std::vector<SubCategoryRow> getSubCategoriesByRemoteIdsAny(const QString& vendorId,
                                                               const std::vector<qint64>& remoteIds);

    // ---- Catalogue cache: writes ----
    // Each record, in list order, is written onto the row of its row id or, without one, onto the
    // stored node of its vendor and remote id (an absent one counts as the column default, as the
    // insert would store it); otherwise inserted. The list is written in one transaction of its own
    // (a savepoint inside the caller's), whole or not at all.
    void upsertCategories(const std::vector<CategoriesCompanion>& records);
    void upsertSubCategories(const std::vector<SubCategoriesCompanion>& records);
    void upsertProductTypes(const std::vector<ProductTypesCompanion>& records);
    void upsertAttributeDefinitions(const std::vector<AttributeDefinitionsCompanion>& records);
    // A whole catalogue bundle in one transaction: categories, then sub-categories, product types
    // and attributes. A record with a row id updates that row and is dropped when no row has that
    // id; one without lands on the stored node of its remote id, or is inserted. All of it is
    // stored or none.
    void batchUpsertTaxonomy(const std::vector<CategoriesCompanion>& categories,
                             const std::vector<SubCategoriesCompanion>& subCategories,
                             const std::vector<ProductTypesCompanion>& productTypes,
                             const std::vector<AttributeDefinitionsCompanion>& attributeDefinitions);
    // Writes one node of the cloud's catalogue when its version wins over the stored row of its
    // vendor and remote id, deleted or not (incomingTaxonomyVersionWins): onto that row by its id,
    // else as a new row. Gives the row id written, or nothing when the stored version was kept. An
    // absent vendor id or remote id counts as its column default.
    std::optional<qint64> writeTaxonomyNodeIfNewer(const CategoriesCompanion& node);
    std::optional<qint64> writeTaxonomyNodeIfNewer(const SubCategoriesCompanion& node);
    std::optional<qint64> writeTaxonomyNodeIfNewer(const ProductTypesCompanion& node);
    std::optional<qint64> writeTaxonomyNodeIfNewer(const AttributeDefinitionsCompanion& node);

    // The vendor's products that carry `oldName` at one level of the cloud's tree take `newName`,
    // only where their higher levels carry `parentNames` (the category for a sub-category; category
    // and sub-category for a product type). Nothing else of them changes, their time and sync flag
    // included: every terminal renames its own. Gives the number of products renamed.
    enum class TreeLevel { category, subCategory, productType };
    qint64 renameProductsAtLevel(const QString& vendorId, TreeLevel level, const QString& oldName,
                                 const QString& newName, const QStringList& parentNames = {});
    // ---- Catalogue cache: live nodes by name (byte order) ----
    std::vector<CategoryRow> getCategories(const QString& vendorId);
    // Without a category, every live sub-category of the vendor.
    std::vector<SubCategoryRow> getSubCategories(const QString& vendorId,
                                                 std::optional<qint64> categoryId = std::nullopt);
    std::vector<ProductTypeRow> getProductTypes(const QString& vendorId,
                                                std::optional<qint64> subCategoryId = std::nullopt);
    std::vector<AttributeDefinitionRow> getAttributeDefinitions(const QString& vendorId, qint64 productTypeId);

    // ---- Catalogue cache across every vendor (the search over the cached tree) ----
    // Live nodes whose name matches the LIKE pattern (ASCII letters without regard to case; "%" and
    // "_" keep their meaning), in stored order.
    std::vector<CategoryRow> findLiveCategoriesLike(const QString& pattern);
    std::vector<SubCategoryRow> findLiveSubCategoriesLike(const QString& pattern);
    std::vector<ProductTypeRow> findLiveProductTypesLike(const QString& pattern);
    // The first sub-category of that remote id of any vendor, deleted or not.
    std::optional<SubCategoryRow> findAnySubCategoryByRemoteId(qint64 remoteId);
    // Live nodes by their parent's remote ids, or by their own; ids de-duplicated, 500 to a query.
    std::vector<SubCategoryRow> findLiveSubCategoriesOfCategories(const std::vector<qint64>& categoryIds);
    std::vector<ProductTypeRow> findLiveProductTypesOfSubCategories(const std::vector<qint64>& subCategoryIds);
    std::vector<SubCategoryRow> findLiveSubCategoriesByRemoteIds(const std::vector<qint64>& remoteIds);
    std::vector<CategoryRow> findLiveCategoriesByRemoteIds(const std::vector<qint64>& remoteIds);

    // ---- Attendance ----
    std::optional<AttendanceRecordRow> getAttendanceRecord(const QString& vendorId, const QString& recordId);
    // Onto the row of the record's row id or, without one, onto the vendor's stored record of its
    // record id (so marking a day again updates it); otherwise inserted. Gives the row id written.
    qint64 upsertAttendanceRecord(const AttendanceRecordsCompanion& record);
    // The record as a new row, looked up by nothing: a record id this shop already holds breaks
    // the table's key and fails the write.
    qint64 insertAttendanceRecord(const AttendanceRecordsCompanion& record);
    // upsertAttendanceRecord per record in list order, in one transaction of its own (a savepoint
    // inside the caller's): the list is written whole or not at all.
    void upsertAttendanceRecords(const std::vector<AttendanceRecordsCompanion>& records);
    std::vector<AttendanceRecordRow> getAttendanceModifiedSince(const QString& vendorId, qint64 sinceMs);
    // The users' records of exactly that day (the writers store the day at local midnight).
    std::vector<AttendanceRecordRow> getDailyAttendanceForIds(const QString& vendorId, const QDateTime& date,
                                                              const QStringList& userIds);
    // Both end days included.
    std::vector<AttendanceRecordRow> getAttendanceForIdsInDateRange(const QString& vendorId, const QDateTime& from,
                                                                    const QDateTime& to, const QStringList& userIds);

    // ---- Damage records (deleted ones are always included) ----
    // Onto the row of the record's row id or, without one, onto the vendor's stored write-off of
    // its (non-empty) damage id; otherwise inserted. Gives the row id written.
    qint64 upsertDamageRecord(const DamageRecordsCompanion& record);
    std::vector<DamageRecordRow> getDamageRecordsModifiedSince(const QString& vendorId, qint64 sinceMs);
    std::vector<DamageRecordRow> getDamagesByProductIds(const QString& vendorId, const QStringList& productIds);
    std::vector<DamageRecordRow> getDamagesByDamageIds(const QString& vendorId, const QStringList& damageIds);
    // Newest first (the time recorded, then the damage id), the page after `after` or the first.
    std::vector<DamageRecordRow> getDamageRecords(const QString& vendorId, int limit,
                                                  const std::optional<PageKey>& after = std::nullopt);

    // ---- Expiry alerts ----
    // The expiry check of one batch as of `at`. A batch with an expiry date, available stock and
    // fewer than 180 days left gets its alert: the alert of (vendor id, batch id) is refreshed in
    // its days, quantity and level (and made unsynced as of `at`), or a new unacknowledged alert is
    // inserted. Any other batch gets nothing written, and its existing alert stays as it was. Gives
    // the alert's row id when one was written.
    std::optional<qint64> writeExpiryAlert(const ProductBatchRow& batch, const QDateTime& at);
    // Acknowledged and deleted alerts are found too.
    std::optional<ExpiryAlertRow> getExpiryAlertByBatchId(const QString& vendorId, const QString& batchId);
    // The alerts of these batches, deleted ones too; ids de-duplicated and sent 500 to a query.
    std::vector<ExpiryAlertRow> getExpiryAlertsByBatchIds(const QString& vendorId, const QStringList& batchIds);
    // Onto the row of the record's row id when it names one; otherwise inserted (an alert has no
    // other key). Gives the row id written.
    qint64 upsertExpiryAlert(const ExpiryAlertsCompanion& record);
    // The present fields onto the alert of the record's row id (within its vendor when it names
    // one); the number of rows changed, 0 when the record has no row id.
    qint64 updateExpiryAlert(const ExpiryAlertsCompanion& record);
    // Nearest expiry first; deleted alerts included.
    std::vector<ExpiryAlertRow> getUnacknowledgedAlerts(const QString& vendorId);

    // ---- Chat ----
    // Whatever the vendor; deleted messages are found too.
    std::optional<ChatMessageRow> getChatMessageById(const QString& messageId);
    // An absent last-modified time becomes now, an absent synced flag false.
    // Then the vendor's stored message of the record's message id is updated (its row id given
    // back), else the record inserted. A message of that id held under another vendor is not taken
    // over: the insert then fails on the unique message id.
    qint64 upsertChatMessage(const ChatMessagesCompanion& record);
    // Changed after `sinceMs` only: an unsynced message that is not newer is not sent again.
    std::vector<ChatMessageRow> getChatMessagesModifiedSince(const QString& vendorId, qint64 sinceMs);
    // Every live message, oldest first.
    std::vector<ChatMessageRow> getActiveChatMessages(const QString& vendorId);
    // The cloud accepted the version of the message last modified at `uploadedMs`: marked synced
    // only while the stored row is still that version. True when it was.
    bool markChatMessageSynced(const QString& vendorId, const QString& messageId, qint64 uploadedMs);

private:
    // The ids without repeats (first place kept), cut into consecutive pieces of 500.
    static std::vector<std::vector<SqlValue>> _chunkIds(const std::vector<qint64>& ids);
    template <class Row>
    std::vector<Row> byRemoteIds(const QString& vendorId, const std::vector<qint64>& remoteIds, bool liveOnly);
};
