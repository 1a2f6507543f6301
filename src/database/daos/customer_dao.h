#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// The shop's customers: the customer screens, the balance moves of the financial service, the
// dashboard counts and the sync engine's change sets and merges.
class CustomerDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Updates the stored customer of the record's vendor and id, else inserts; gives the row id.
    // Atomic on its own (a savepoint inside the caller's transaction).
    qint64 upsertCustomer(const CustomersCompanion& record);
    // One upsert per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): the list is written whole or not at all.
    void upsertCustomers(const std::vector<CustomersCompanion>& records);

    std::optional<CustomerRow> getCustomerById(const QString& vendorId, const QString& customerId);
    // The live customer stored last whose dues are within the credit limit (or who has none): read
    // back from the table's end, without its indexes.
    std::optional<CustomerRow> getNewestCustomerWithinCredit(const QString& vendorId);
    // Whether any vendor's customer has that id (the column is unique across the table).
    bool customerIdExists(const QString& customerId);
    // Whatever the vendor: the row id is the handle the customer screens keep.
    std::optional<CustomerRow> getCustomerByRowId(qint64 rowId);
    // Ids are de-duplicated and sent 500 to a query; rows come in slice order.
    std::vector<CustomerRow> getCustomersByIds(const QString& vendorId, const QStringList& customerIds);
    // For a caller that read the row itself: the row of this row id rewritten with the record's
    // fields; gives the rows changed.
    qint64 updateCustomerByRowId(qint64 rowId, const CustomersCompanion& record);
    // The stored row the caller read given the record's fields that differ from it, or without one
    // the record inserted; gives the row id.
    qint64 writeCustomerOver(const CustomerRow* stored, const CustomersCompanion& record);

    // Each list is by name, ties by row id, a page after `after` (pageAfter of the last one shown)
    // or from the first.
    std::vector<CustomerRow> getAllCustomers(const QString& vendorId, int limit,
                                             const std::optional<PageKey>& after = std::nullopt);
    // `text` is a contains-pattern over name, phone, e-mail and GST number; "%" and "_" in it act
    // as wildcards, and an empty text matches every customer.
    std::vector<CustomerRow> searchCustomers(const QString& vendorId, const QString& text, int limit,
                                             const std::optional<PageKey>& after = std::nullopt);
    // Customers who owe the shop, 50 to a page.
    std::vector<CustomerRow> getOutstandingCustomers(const QString& vendorId,
                                                     const std::optional<PageKey>& after = std::nullopt);
    // The key of the page that follows the customer of this name and row id.
    static PageKey pageAfter(const QString& name, qint64 rowId);

    // Deleted customers are counted too: new customer numbers follow the count.
    int getCustomerCount(const QString& vendorId);
    int getTotalCustomerCount(const QString& vendorId);
    // Both ends included.
    int countCustomersInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to);
    int countCustomersCreatedBy(const QString& vendorId, const QString& userId, const QDateTime& from,
                                const QDateTime& to);

    // Changed after `sinceMs`, or not yet synced; deleted rows included so that deletions travel.
    std::vector<CustomerRow> getCustomersModifiedSince(const QString& vendorId, qint64 sinceMs);
};
