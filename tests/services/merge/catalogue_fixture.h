/*
 * Builds complete JSON records with fixed defaults, and gives tests direct reads and a write
 * counter to check what a merge made of them. Each builder passes its defaults through one
 * override helper, so a test names just the fields it cares about. Times come from at(), which
 * counts minutes, so two versions of a record are ordered by two small numbers. The readers ask
 * the product DAO directly for rows of kVendor and take no part in merging. The counter listens on
 * the terminal's connection for as long as it lives, so the Terminal has to outlive it.
 */
#pragma once

// Change-set records of the catalogue, its stock, the suppliers and the users of shop V1, as another
// terminal sends them, and the stored rows they lead to on the merge fixture's terminal.

#include <QJsonArray>
#include <QJsonObject>
#include <initializer_list>
#include <utility>

#include "database/daos/financial_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/user_dao.h"
#include "services/merge/merge_fixture.h"

namespace merge_test {

using Fields = std::initializer_list<std::pair<const char*, QJsonValue>>;

// Works on its own copy of base, so a record shared between tests keeps its values. QJsonValue()
// is JSON null and stays in the record as null; an undefined value is what takes a key out. Pairs
// are applied in order, so the last of two with the same key wins.
inline QJsonObject with(QJsonObject base, Fields fields) {
    for (const auto& [key, value] : fields) {
        if (value.isUndefined())
            base.remove(QString::fromLatin1(key));
        else
            base.insert(QString::fromLatin1(key), value);
    }
    return base;
}

// modifiedMinute decides which version is newer: product("P1", 9) beats product("P1", 5). The
// record says isSynced true, but a copy taken from a peer is still stored unsynced, so tests must
// not expect this flag to be copied.
inline QJsonObject product(const QString& id, int modifiedMinute, Fields fields = {}) {
    return with(QJsonObject{{"productId", id},
                            {"name", "Product " + id},
                            {"sku", "SKU-" + id},
                            {"barcode", "890" + id},
                            {"category", "Medicines"},
                            {"mrp", 50},
                            {"sellingPrice", 45},
                            {"vendorId", kVendor},
                            {"totalStock", 0},
                            {"createdAt", at(0)},
                            {"createdBy", "U2"},
                            {"lastModifiedAt", at(modifiedMinute)},
                            {"lastModifiedBy", "U2"},
                            {"isSynced", true}},
                fields);
}

// received fills both quantityReceived and quantityAvailable, so batch("B1", "P1", 5, 10) claims
// 10 of 10 units left. Override quantityAvailable or quantitySold to make the sender's figures
// differ from what this terminal works out.
inline QJsonObject batch(const QString& id, const QString& productId, int modifiedMinute, int received,
                         Fields fields = {}) {
    return with(QJsonObject{{"batchId", id},
                            {"productId", productId},
                            {"batchNumber", "BN-" + id},
                            {"expiryDate", at(60 * 24 * 365)},
                            {"receivedDate", at(0)},
                            {"quantityReceived", received},
                            {"quantityAvailable", received},
                            {"quantityReserved", 0},
                            {"quantitySold", 0},
                            {"costPrice", 10},
                            {"mrp", 50},
                            {"supplierId", "S1"},
                            {"vendorId", kVendor},
                            {"status", "active"},
                            {"createdAt", at(0)},
                            {"createdBy", "U2"},
                            {"lastModifiedAt", at(modifiedMinute)},
                            {"lastModifiedBy", "U2"},
                            {"isSynced", true}},
                fields);
}

// gstNumber is sent as an explicit null, not left out, so a reader meets the key without a value.
inline QJsonObject supplier(const QString& id, int modifiedMinute, double balance = 0, Fields fields = {}) {
    return with(QJsonObject{{"supplierId", id},
                            {"name", "Supplier " + id},
                            {"gstNumber", QJsonValue()},
                            {"outstandingBalance", balance},
                            {"vendorId", kVendor},
                            {"createdAt", at(0)},
                            {"lastModifiedAt", at(modifiedMinute)},
                            {"isSynced", true}},
                fields);
}

// modified goes into lastModifiedAt unchanged, so pass a finished time text such as at(5), where
// the other builders take the minute itself.
inline QJsonObject user(const QString& id, const QString& modified, Fields fields = {}) {
    return with(QJsonObject{{"userId", id},
                            {"passwordHash", "$2b$10$abcdefghijklmnopqrstuv"},
                            {"role", "cashier"},
                            {"vendorId", kVendor},
                            {"fullName", "User " + id},
                            {"permissions", QJsonArray{"sales_add_invoice"}},
                            {"createdAt", at(0)},
                            {"lastModifiedAt", modified},
                            {"isSynced", true}},
                fields);
}

// The product is fixed to P1, so batchId should name a batch of P1. The loss uses the cost price
// of 10 that batch() sets: 3 units give 30. recordedAt stays at minute 1 whatever the version's
// minute is.
inline QJsonObject damage(const QString& id, const QString& batchId, int quantity, int modifiedMinute,
                          Fields fields = {}) {
    return with(QJsonObject{{"damageId", id},
                            {"productId", "P1"},
                            {"productName", "Product P1"},
                            {"batchId", batchId},
                            {"quantity", quantity},
                            {"reason", "damaged"},
                            {"lossAmount", quantity * 10},
                            {"recordedBy", "U2"},
                            {"vendorId", kVendor},
                            {"recordedAt", at(1)},
                            {"lastModifiedAt", at(modifiedMinute)},
                            {"isDeleted", false}},
                fields);
}

// daysToExpiry repeats the 20 days between at(0) and expiryDate, so a test that overrides one
// should override the other.
inline QJsonObject expiryAlert(const QString& batchId, int modifiedMinute, Fields fields = {}) {
    return with(QJsonObject{{"productId", "P1"},
                            {"batchId", batchId},
                            {"vendorId", kVendor},
                            {"batchNumber", "BN-" + batchId},
                            {"expiryDate", at(60 * 24 * 20)},
                            {"daysToExpiry", 20},
                            {"quantityAvailable", 10},
                            {"alertLevel", "critical"},
                            {"createdAt", at(0)},
                            {"createdBy", "U2"},
                            {"lastModifiedAt", at(modifiedMinute)}},
                fields);
}

// Reads the row afresh on each call, so a result taken before a merge does not follow it. Tests
// that dereference the result directly need the row to be there.
inline std::optional<ProductRow> storedProduct(Terminal& t, const QString& id) {
    return t.app.productDao().getProductById(kVendor, id);
}
inline std::optional<ProductBatchRow> storedBatch(Terminal& t, const QString& id) {
    return t.app.productDao().getBatchById(kVendor, id);
}

// Counts the writes the terminal's connection announces for one table.
class WriteCount {
public:
    // The listener captures this, so the object must stay at its address until it is destroyed.
    // Writes made before construction are not counted.
    WriteCount(Terminal& t, const char* table) : m_t(t), m_table(QString::fromLatin1(table)) {
        m_listener = t.conn().addChangeListener([this](const TableChangeSet& changes) {
            // Adds one for each matching entry in the announced set, so a single announcement may
            // add more than one.
            for (const TableChange& c : changes)
                if (c.table == m_table) ++m_writes;
        });
    }
    // Without this the connection would go on calling a listener whose object is gone.
    ~WriteCount() { m_t.conn().removeChangeListener(m_listener); }
    // Returns the count and sets it back to 0, so each call covers just the writes since the one
    // before.
    int take() { return std::exchange(m_writes, 0); }

private:
    Terminal& m_t;
    QString m_table;
    int m_listener = 0;
    int m_writes = 0;
};

} // namespace merge_test
