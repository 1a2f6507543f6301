#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "models/party.h"
#include "services/common/books_session.h"

class AppDatabase;
class FinancialService;

// The supplier master: pages and searches of the shop's live suppliers, one supplier by id, new
// supplier ids, the likely duplicates of a supplier about to be registered, saving, the soft delete
// and the fixed walk-in supplier. Every write tells the other terminals once it has committed.
//
// A supplier's balance is derived from its money records, never written by a save: a new supplier
// is stored with nothing outstanding and the balance it was given is recorded as its opening
// balance in the same transaction; an edit keeps the stored balance. Callers record nothing
// themselves.
//
// Blocking (database); every operation fails with the database service's not-initialized message
// when no vendor database is open.
class SupplierService {
public:
    static inline const QString kWalkInId = QStringLiteral("SUPP000");
    static inline const QString kWalkInName = QStringLiteral("Walk-in Supplier");
    static inline const QString kOpeningBalance = QStringLiteral("Opening balance");
    // How often a new supplier draws another id when the one it has is taken.
    static constexpr int kIdAttempts = 5;
    // The pages and searches of suppliers need it.
    static inline const QString kViewRight = QStringLiteral("supplier_view");

    SupplierService(BooksSession session, FinancialService& financial);

    // Whether the signed-in user may list and search suppliers, so that a screen showing suppliers
    // beside other parties can leave them out instead of failing whole.
    bool canView() const;

    // Live suppliers by name. This, the searches and the outstanding list need kViewRight.
    // Each list is a page after `after` (pageAfter of the last supplier shown) or the first.
    std::vector<Supplier> getAllSuppliers(int limit = 50, const std::optional<PageKey>& after = std::nullopt);
    // Live suppliers whose name, phone or GST number (not e-mail) contains the query as typed; "%"
    // and "_" act as wildcards.
    std::vector<Supplier> searchSuppliers(const QString& query, int limit = 50,
                                          const std::optional<PageKey>& after = std::nullopt);
    // Live suppliers the shop owes, 50 to a page by name.
    std::vector<Supplier> getOutstandingSuppliers(const std::optional<PageKey>& after = std::nullopt);
    static PageKey pageAfter(const Supplier& last);
    // Deleted or not.
    std::optional<Supplier> getSupplierById(const QString& supplierId);

    // "<vendor>-SUP-<terminal key or UNK>-<stored suppliers + 1, at least 4 digits>-<100..999>".
    QString generateSupplierId();
    // Live suppliers whose name, phone or GST number holds the name or the phone (each searched
    // only when not blank), name hits first, each supplier once. Needs kViewRight like the
    // searches, blank inputs included.
    std::vector<Supplier> findPotentialDuplicates(const QString& name, const std::optional<QString>& phone);

    // A record never stored (row id 0) is inserted under the signed-in user's vendor; when another
    // supplier already has its id it draws a new one (kIdAttempts times at most, then fails) and
    // never writes over the stored one. A stored record is an edit, stamped now by the signed-in
    // user and marked for upload. The record is given back as stored: its vendor, id, row id,
    // stamps and balance.
    void saveSupplier(Supplier& supplier);
    // Needs "supplier_delete". A soft delete of the vendor's supplier with that row id; another
    // vendor's row or an unknown id does nothing.
    void deleteSupplier(qint64 rowId);
    // The vendor's walk-in supplier "SUPP000", stored once (also when called twice at once); a
    // stored one is given as it is, deleted or not.
    Supplier ensureWalkInSupplier();

private:
    void requireView() const;
    std::vector<Supplier> search(const QString& query, int limit, const std::optional<PageKey>& after = std::nullopt);

    BooksSession m_session;
    FinancialService& m_financial;
};
