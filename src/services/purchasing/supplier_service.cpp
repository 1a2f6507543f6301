/*
 * Stores and looks up the signed-in vendor's suppliers through SupplierDao, mapping rows to models
 * on the way out and models to companions on the way in. The lists, the searches and the duplicate
 * check ask for the view right first; a look-up by supplier id does not. Saving, deleting and
 * making the walk-in supplier each run in one transaction and tell the other terminals after its
 * commit. An opening balance becomes a ledger record made by FinancialService in that same
 * transaction, so the supplier and its entry stand or fall together.
 */
#include "services/purchasing/supplier_service.h"

#include <QSet>

#include "database/app_database.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/party_mapper.h"
#include "services/books/financial_service.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/money.h"

namespace {

std::vector<Supplier> toSuppliers(const std::vector<SupplierRow>& rows) {
    std::vector<Supplier> out;
    out.reserve(rows.size());
    for (const SupplierRow& row : rows) out.push_back(SupplierRowMapper::toModel(row));
    return out;
}

bool hasText(const QString& text) { return !text.trimmed().isEmpty(); }

} // namespace

SupplierService::SupplierService(BooksSession session, FinancialService& financial)
    : m_session(std::move(session)), m_financial(financial) {}

// ---- Reads -------------------------------------------------------------------------------------

bool SupplierService::canView() const { return m_session.hasPermission && m_session.hasPermission(kViewRight); }

// Throws rather than giving an empty list, so a missing right cannot be taken for a shop without
// suppliers.
void SupplierService::requireView() const {
    if (!canView()) throw AppException(AppErrorHandler::kForbidden);
}

std::vector<Supplier> SupplierService::getAllSuppliers(int limit, const std::optional<PageKey>& after) {
    requireView();
    const auto db = m_session.database();
    return toSuppliers(db->supplierDao().getAllSuppliers(m_session.vendorId(), limit, after));
}

std::vector<Supplier> SupplierService::searchSuppliers(const QString& query, int limit,
                                                       const std::optional<PageKey>& after) {
    requireView();
    return search(query, limit, after);
}

// Makes no permission check of its own: searchSuppliers and findPotentialDuplicates call
// requireView before they come here, and a new caller must do the same.
std::vector<Supplier> SupplierService::search(const QString& query, int limit, const std::optional<PageKey>& after) {
    const auto db = m_session.database();
    return toSuppliers(db->supplierDao().searchSuppliers(m_session.vendorId(), query, limit, after));
}

std::vector<Supplier> SupplierService::getOutstandingSuppliers(const std::optional<PageKey>& after) {
    requireView();
    const auto db = m_session.database();
    return toSuppliers(db->supplierDao().getOutstandingSuppliers(m_session.vendorId(), after));
}

// The key is the name with the row id, not the supplier id, so suppliers sharing a name still have
// distinct places in the paging.
PageKey SupplierService::pageAfter(const Supplier& last) { return SupplierDao::pageAfter(last.name, last.id); }

std::optional<Supplier> SupplierService::getSupplierById(const QString& supplierId) {
    const auto db = m_session.database();
    const auto row = db->supplierDao().getSupplierById(m_session.vendorId(), supplierId);
    if (!row) return std::nullopt;
    return SupplierRowMapper::toModel(*row);
}

// The id is built on a count and reserves nothing, so two calls made before a save start from the
// same count. saveSupplier settles a clash when the supplier is inserted.
QString SupplierService::generateSupplierId() {
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    return Supplier::makeId(vendorId, m_session.terminalKey(), db->supplierDao().getSupplierCount(vendorId));
}

std::vector<Supplier> SupplierService::findPotentialDuplicates(const QString& name,
                                                               const std::optional<QString>& phone) {
    // Its hits are whole supplier records, as much as the search gives.
    requireView();
    std::vector<Supplier> found;
    if (hasText(name)) {
        auto hits = search(name, 50);
        found.insert(found.end(), hits.begin(), hits.end());
    }
    if (phone && hasText(*phone)) {
        auto hits = search(*phone, 50);
        found.insert(found.end(), hits.begin(), hits.end());
    }
    // Name hits A and B with phone hits B and C give A, B, C: the first sight of a supplier id
    // wins, which keeps the name hits in front.
    std::vector<Supplier> once;
    QSet<QString> seen;
    for (Supplier& s : found)
        if (!seen.contains(s.supplierId)) {
            seen.insert(s.supplierId);
            once.push_back(std::move(s));
        }
    return once;
}

// ---- Writes ------------------------------------------------------------------------------------

void SupplierService::saveSupplier(Supplier& supplier) {
    // Runs before the transaction, so a refused amount writes nothing. An edit skips it because
    // the balance it carries is not stored.
    if (supplier.id == 0) requireRecordable({supplier.outstandingBalance}); // becomes the opening balance
    supplier.vendorId = m_session.vendorId();
    const auto db = m_session.database();
    SupplierDao& suppliers = db->supplierDao();
    Database& conn = db->connection();
    const QString vendorId = supplier.vendorId;

    conn.transaction([&] {
        bool recorded = false;
        if (supplier.id == 0) {
            // A generated id can name a supplier already here (a count read twice, a terminal
            // without its key): the new supplier takes another id rather than overwrite that one.
            for (int attempt = 0; suppliers.getSupplierById(vendorId, supplier.supplierId); ++attempt) {
                // Attempts 0 to 4 each draw a new id; when the fifth one drawn is taken as well,
                // the save ends here at attempt 5.
                if (attempt == kIdAttempts)
                    throw AppException(QStringLiteral("Could not find a free id for the new supplier."));
                supplier.supplierId =
                    Supplier::makeId(vendorId, m_session.terminalKey(), suppliers.getSupplierCount(vendorId));
            }
            // The row goes in with a balance of 0 and the opening amount is left to the ledger
            // record; storing it in both places would count it twice.
            const double opening = supplier.outstandingBalance;
            supplier.outstandingBalance = 0;
            suppliers.upsertSupplier(SupplierMapper::toCompanion(supplier));
            if (opening != 0) {
                FinancialService::Record r;
                r.description = kOpeningBalance;
                r.entityId = supplier.supplierId;
                r.entityName = supplier.name;
                r.entityType = EntityType::supplier;
                r.type = FinancialTransactionType::adjustment;
                // A positive balance is what the shop owes and goes to the credit side; an opening
                // of -250 becomes a debit of 250, so neither side holds a negative amount.
                if (opening > 0)
                    r.creditAmount = opening;
                else
                    r.debitAmount = -opening;
                m_financial.recordTransaction(r); // nudges the peers after the commit itself
                recorded = true;
            }
        } else {
            // Only what the form edits, onto the supplier as it is stored now: its balance follows
            // its money records, and a deletion or anything else written since the form opened
            // stays as it is.
            const auto stored = suppliers.getSupplierById(vendorId, supplier.supplierId);
            if (!stored) throw AppException(QStringLiteral("Supplier not found"));
            // Fields left unset in the companion keep their stored values, which is why the
            // balance and the deleted flag are not named here.
            SuppliersCompanion change;
            change.name = supplier.name;
            change.phone = supplier.phone;
            change.email = supplier.email;
            change.gstNumber = supplier.gstNumber;
            change.address = supplier.address;
            change.city = supplier.city;
            change.district = supplier.district;
            change.state = supplier.state;
            change.pincode = supplier.pincode;
            change.lastModifiedAt = m_session.now();
            change.lastModifiedBy = m_session.userId();
            change.isSynced = false;
            suppliers.updateSupplierByRowId(stored->id, change);
        }
        // Read back inside the same transaction, so the caller gets the row id of an insert and
        // the balance as it is after the opening record.
        if (const auto stored = suppliers.getSupplierById(vendorId, supplier.supplierId))
            supplier = SupplierRowMapper::toModel(*stored);
        // Skipped when a ledger record was made, since that one nudges already. The callback holds
        // its own copy of the session and does not lean on this object.
        if (!recorded) conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

void SupplierService::deleteSupplier(qint64 rowId) {
    if (!m_session.hasPermission || !m_session.hasPermission(QStringLiteral("supplier_delete")))
        throw AppException(AppErrorHandler::kForbidden);
    const auto db = m_session.database();
    SupplierDao& suppliers = db->supplierDao();
    Database& conn = db->connection();
    conn.transaction([&] {
        const auto row = suppliers.getSupplierByRowId(rowId);
        // A row id alone does not say whose row it is, so the vendor is compared; a mismatch
        // leaves without a write or a nudge.
        if (!row || row->vendorId != m_session.vendorId()) return;
        Supplier s = SupplierRowMapper::toModel(*row);
        s.isDeleted = true;
        s.lastModifiedAt = m_session.now();
        s.isSynced = false;
        SuppliersCompanion change = SupplierMapper::toCompanion(s);
        // toCompanion fills in the balance too; marking it absent keeps this upsert from writing a
        // figure that belongs to the money records.
        change.outstandingBalance = Value<double>::absent();
        suppliers.upsertSupplier(change);
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
}

Supplier SupplierService::ensureWalkInSupplier() {
    const auto db = m_session.database();
    SupplierDao& suppliers = db->supplierDao();
    Database& conn = db->connection();
    const QString vendorId = m_session.vendorId();
    // The look-up and the insert hold the connection together, so two callers store one row.
    return conn.transaction([&] {
        if (const auto row = suppliers.getSupplierById(vendorId, kWalkInId)) return SupplierRowMapper::toModel(*row);
        Supplier::CreateArgs args;
        args.supplierId = kWalkInId;
        args.name = kWalkInName;
        args.vendorId = vendorId;
        args.createdBy = m_session.userId();
        Supplier walkIn = Supplier::create(args, m_session.now());
        // The upsert gives back the row id, which the model needs so that a later save is taken
        // for an edit and not an insert.
        walkIn.id = suppliers.upsertSupplier(SupplierMapper::toCompanion(walkIn));
        conn.afterCommit([session = m_session] { session.nudgePeers(); });
        return walkIn;
    });
}
