#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "models/party.h"
#include "services/common/books_session.h"

// The customer master: searches and pages of the shop's live customers, the customers who owe the
// shop, one customer by id, new customer ids, the likely duplicates of a customer about to be
// enrolled, saving and the soft delete. Every query is scoped to the signed-in user's shop (nobody
// signed in: no customer); every write tells the other terminals once it has committed.
//
// A customer's balance follows its money records: no save or delete here writes it.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class CustomerService {
public:
    // How often a new customer draws another id when the one it has is taken.
    static constexpr int kIdAttempts = 10;
    static inline const QString kNoFreeId = QStringLiteral("Could not find a free id for the new customer.");
    static inline const QString kNotFound = QStringLiteral("Customer not found");

    explicit CustomerService(BooksSession session);

    // Live customers whose name, phone, e-mail or GST number contains `text` as given (ASCII letters
    // in any case; "%" and "_" act as wildcards), by name.
    // Each list is a page after `after` (pageAfter of the last customer shown) or the first.
    std::vector<Customer> searchCustomers(const QString& text, int limit = 50,
                                          const std::optional<PageKey>& after = std::nullopt);
    // Live customers by name.
    std::vector<Customer> getAllCustomers(int limit = 50, const std::optional<PageKey>& after = std::nullopt);
    // Live customers whose balance is above zero, 50 to a page by name.
    std::vector<Customer> getOutstandingCustomers(const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const Customer& last);
    // Deleted or not.
    std::optional<Customer> getCustomer(const QString& customerId);

    // "<vendor>-CUST-<terminal key or UNK>-<stored customers + 1, at least 4 digits>-<100..999>";
    // deleted customers are counted, so a number is never given twice.
    QString generateCustomerId();
    // Live customers whose searched fields hold the name or the phone (each searched only when not
    // blank), name hits first, each customer once.
    std::vector<Customer> findPotentialDuplicates(const QString& name, const std::optional<QString>& phone);

    // A record never stored (row id 0) is a new customer: it needs "customer_create" and is
    // inserted under the signed-in user's shop, never written over a stored one; when its id is
    // already taken (by any shop) it draws another suffix, kIdAttempts times at most, then fails.
    // A stored record is an edit: it needs "customer_edit", and only the form's fields (name,
    // phone, e-mail, GST number, address, city, district, state, pincode, credit limit) are
    // written over the stored customer, stamped now by the signed-in user and marked for upload;
    // a customer that is not stored fails with kNotFound. The record is given back as stored.
    void saveCustomer(Customer& customer);
    // Needs "customer_delete". A soft delete of the shop's customer with that row id, whatever it
    // owes; another shop's row or an unknown id does nothing.
    void deleteCustomer(qint64 rowId);

private:
    void requirePermission(const QString& key) const;

    BooksSession m_session;
};
