/*
 * Moves a customer's or supplier's outstanding balance by the difference between what a
 * transaction is worth now and what the ledger says was already applied for it, so a version that
 * arrives again moves nothing. One templated routine holds the rules and runs over either of two
 * stores: one goes straight to the database, the other works on a commit group's parties held in
 * memory. A transaction whose party is missing is queued, and leaves the queue when a later
 * attempt succeeds. A group is loaded, reconciled against, wound back to a mark where needed, and
 * flushed; its balances reach the database only at the flush.
 */
#include "services/books/financial_reconciler.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "utils/round.h"

FinancialReconciler::FinancialReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

// The sign follows what the balance means on each side: a customer's debit of 500 with a credit of
// 200 gives +300, while the same figures on a supplier give -300.
double FinancialReconciler::signedAmount(const FinancialTransaction& t) {
    return t.entityType == EntityType::supplier ? t.creditAmount - t.debitAmount : t.debitAmount - t.creditAmount;
}

// Records an amount as already applied without touching any balance, for a transaction whose party
// was moved elsewhere. The ledger row is stamped with the present time, so a version modified
// before it is later taken as up to date, and a newer one moves the balance only by its difference
// from `appliedAmount`.
void FinancialReconciler::seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionId,
                                                    const QString& entityId, const QString& vendorId,
                                                    double appliedAmount) {
    const QDateTime now = m_session.now();
    db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(
        StockLedger::entry(entityId, now, transactionId, vendorId, now, 0, appliedAmount)));
}

namespace {

// Straight to the database, one statement after another.
class DirectMoney {
public:
    explicit DirectMoney(AppDatabase& db) : m_db(db) {}
    std::optional<StockStore::Ledger> ledger(const QString& vendorId, const QString& entityId, const QString& key) {
        const auto row = m_db.financialDao().getLedgerEntry(vendorId, entityId, key);
        if (!row) return std::nullopt;
        return StockStore::Ledger{row->lastModifiedAt, row->appliedDelta, row->appliedAmount};
    }
    void putLedger(const StockLedger& entry) {
        m_db.financialDao().upsertLedgerEntry(StockLedgerMapper::toCompanion(entry));
    }
    std::optional<Customer> customer(const QString& vendorId, const QString& customerId) {
        const auto row = m_db.customerDao().getCustomerById(vendorId, customerId);
        if (!row) return std::nullopt;
        return CustomerRowMapper::toModel(*row);
    }
    // The vendor goes unused here, since the whole row is upserted from the model; the parameter
    // keeps the signature that the templates share with the group's store.
    void setCustomer(const QString&, const Customer& c) {
        m_db.customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
    }
    std::optional<Supplier> supplier(const QString& vendorId, const QString& supplierId) {
        const auto row = m_db.supplierDao().getSupplierById(vendorId, supplierId);
        if (!row) return std::nullopt;
        return SupplierRowMapper::toModel(*row);
    }
    void setSupplier(const QString&, const Supplier& s) {
        m_db.supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
    }
    // Nothing is known here about the queue, so the answer is yes and the marker's removal is run
    // each time.
    bool mayBeQueued(const QString&, const QString&, const QString&) { return true; }
    void queued(const QString&, const QString&, const QString&) {}

private:
    AppDatabase& m_db;
};

} // namespace

// A commit group's balances and marks.
class FinancialReconciler::GroupMoney {
public:
    explicit GroupMoney(MoneyGroup& group) : m_group(group) {}
    std::optional<StockStore::Ledger> ledger(const QString& vendorId, const QString& entityId, const QString& key) {
        return m_group.m_marks.ledger(vendorId, entityId, key);
    }
    void putLedger(const StockLedger& entry) { m_group.m_marks.putLedger(entry); }
    std::optional<Customer> customer(const QString& vendorId, const QString& customerId) {
        return m_group.customer(vendorId, customerId);
    }
    void setCustomer(const QString& vendorId, const Customer& c) { m_group.setCustomer(vendorId, c); }
    std::optional<Supplier> supplier(const QString& vendorId, const QString& supplierId) {
        return m_group.supplier(vendorId, supplierId);
    }
    void setSupplier(const QString& vendorId, const Supplier& s) { m_group.setSupplier(vendorId, s); }
    // Answered from the marks held by the group, which spares a delete statement for a transaction
    // known not to be queued.
    bool mayBeQueued(const QString& vendorId, const QString& kind, const QString& id) {
        return m_group.m_marks.mayBeQueued(vendorId, kind, id);
    }
    void queued(const QString& vendorId, const QString& kind, const QString& id) {
        m_group.m_marks.queued(vendorId, kind, id);
    }

private:
    MoneyGroup& m_group;
};

// Returns true when the transaction needs no further attempt, whether applied now, superseded or
// applied before, and false when it cannot be applied yet. Each false return comes before the
// first write to the store, so a deferred transaction leaves neither a balance nor a ledger row
// half done and a retry starts from the same state.
template <class Store>
bool FinancialReconciler::core(Store& store, const FinancialTransaction& t, bool skipDelta) {
    if (t.transactionId.isEmpty()) return false;
    const bool deleted = t.isDeleted;
    const auto live = store.ledger(t.vendorId, t.entityId, t.transactionId);
    if (!deleted) {
        // Only winning versions reach here, so one of the same time as the row applies by difference.
        if (live && t.lastModifiedAt < live->lastModifiedAt) {
            qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] Ledger already up to date";
            return true;
        }
    } else {
        // A deletion has a ledger row under a key of its own, because the live row lets an equal
        // time through. The same deletion arriving twice is stopped here by the equal time.
        const auto gone = store.ledger(t.vendorId, t.entityId, deletionKey(t.transactionId));
        if (gone && t.lastModifiedAt <= gone->lastModifiedAt) {
            qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] Deletion ledger already up to date";
            return true;
        }
        // A live row stamped after this deletion means a newer version was applied already; at the
        // same time the deletion wins.
        if (live && t.lastModifiedAt < live->lastModifiedAt) return true;
    }
    // A version older than the prune's cut without a row of its own was applied before the rows of
    // that time were pruned.
    if (m_prunedBefore && !live) {
        // Without a recorded cut nothing is held back, and a version stamped exactly at the cut is
        // still applied.
        const auto cut = m_prunedBefore();
        if (cut && t.lastModifiedAt < *cut) return true;
    }

    // A deletion is worth nothing, so its delta takes back what was applied. With 300 applied
    // before, an edit to 450 moves the balance by 150, a deletion by -300, and the same version
    // again by 0.
    const double amount = deleted ? 0.0 : signedAmount(t);
    const double previous = live ? live->appliedAmount : 0.0;
    const double delta = amount - previous;
    if (skipDelta) {
        // The balance stays, but the amount is still recorded below, so the next version is
        // measured against it: 300 recorded here and 450 later moves the balance by 150, not 450.
        qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] skipDelta=true. Ledger only update.";
    } else if (t.entityType != EntityType::internal && delta != 0) {
        // A balance move is this terminal's figure, no edit of the party: the party keeps its
        // version and is only marked for upload.
        if (t.entityType == EntityType::customer) {
            if (auto c = store.customer(t.vendorId, t.entityId)) {
                // Rounded after each move, so that floating-point residue does not build up over
                // many transactions.
                c->outstandingBalance = round2(c->outstandingBalance + delta);
                c->isSynced = false;
                store.setCustomer(t.vendorId, *c);
            } else if (t.entityId != Customer::kWalkInId) {
                qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] customer" << t.entityId << "not here yet";
                return false;
            }
            // The walk-in customer is seldom a stored row: where it is not, the counter that billed
            // moved no balance either, so waiting for it would keep the entry queued for ever.
        } else {
            auto s = store.supplier(t.vendorId, t.entityId);
            if (!s) {
                qDebug() << "FinancialReconciler: [LOCAL DB - RECONCILE] supplier" << t.entityId << "not here yet";
                return false;
            }
            s->outstandingBalance = round2(s->outstandingBalance + delta);
            s->isSynced = false;
            store.setSupplier(t.vendorId, *s);
        }
    }
    const QDateTime now = m_session.now();
    // On a deletion this leaves the live row at amount 0 with the deletion's time: older versions
    // are then refused, and a newer version that brings the transaction back counts in full.
    store.putLedger(StockLedger::entry(t.entityId, t.lastModifiedAt, t.transactionId, t.vendorId, now, 0, amount));
    if (deleted)
        store.putLedger(
            StockLedger::entry(t.entityId, t.lastModifiedAt, deletionKey(t.transactionId), t.vendorId, now, 0, 0));
    return true;
}

template <class Store>
bool FinancialReconciler::markWith(AppDatabase& db, Store& store, const FinancialTransaction& t, bool skipDelta) {
    // The outcome and the queue's marker belong to one transaction, so on the direct path a moved
    // balance cannot be committed while its marker stays behind. With a group the marker goes to
    // the database here, while the balance waits in memory for the flush.
    return db.connection().transaction([&] {
        const bool applied = core(store, t, skipDelta);
        UnreconciledTransactionDao& queue = db.unreconciledTransactionDao();
        if (applied) {
            if (store.mayBeQueued(t.vendorId, kMarkerKind, t.transactionId))
                queue.removeUnreconciled(t.transactionId, kMarkerKind, t.vendorId);
        } else {
            qDebug() << "FinancialReconciler: ✗ transaction" << t.transactionId << "deferred";
            // A transaction without an id is refused but not queued, as a marker could not lead
            // back to it.
            if (!t.transactionId.isEmpty()) {
                queue.addUnreconciled(t.transactionId, kMarkerKind, t.vendorId, t.lastModifiedAt);
                store.queued(t.vendorId, kMarkerKind, t.transactionId);
            }
        }
        return applied;
    });
}

bool FinancialReconciler::reconcileAndMark(const FinancialTransaction& t, bool skipDelta) {
    const auto db = m_session.database();
    DirectMoney store(*db);
    return markWith(*db, store, t, skipDelta);
}

bool FinancialReconciler::reconcileTransactionInTxn(MoneyGroup& group, const FinancialTransaction& t, bool skipDelta) {
    GroupMoney store(group);
    return markWith(group.m_db, store, t, skipDelta);
}

// ---- A commit group's money ----------------------------------------------------------------------

template <class Party>
template <class ReadOne>
typename MoneyGroup::Parties<Party>::Held& MoneyGroup::Parties<Party>::slot(const QString& key, ReadOne readOne) {
    // Reads the database only on a miss. A party that was not found is held too, as an empty
    // optional, so asking for it again costs no second read.
    auto it = held.find(key);
    if (it == held.end()) it = held.insert(key, Held{readOne(), false});
    return *it;
}

template <class Party>
QStringList MoneyGroup::Parties<Party>::notHeld(const QString& vendorId, const QStringList& ids) {
    QStringList missing;
    for (const QString& id : ids)
        if (!held.contains(pair(vendorId, id))) {
            // The empty entry goes in before the query runs: an id listed twice is asked for once,
            // and an id the query does not return stays held as absent.
            held.insert(pair(vendorId, id), Held{});
            missing << id;
        }
    return missing;
}

template <class Party>
void MoneyGroup::Parties<Party>::set(Held& slot, const QString& key, const Party& party) {
    // The former state is copied before the slot changes. `written` takes a key on its first write
    // only, so a party moved several times is flushed once.
    undo.push_back(Undo{key, slot, !slot.written});
    if (!slot.written) written.push_back(key);
    slot.party = party;
    slot.written = true;
}

template <class Party>
void MoneyGroup::Parties<Party>::undoTo(std::size_t mark) {
    // Newest first, so that each entry restores the state just before it and a first write finds
    // its own key last in `written`. After writes to A, B and A, undoing to mark 1 restores A's
    // first write, removes B and leaves only A to flush.
    while (undo.size() > mark) {
        Undo& u = undo.back();
        held[u.key] = u.held;
        if (u.firstWrite) written.pop_back();
        undo.pop_back();
    }
}

template <class Party>
void MoneyGroup::Parties<Party>::clear() {
    held.clear();
    written.clear();
    undo.clear();
}

// Fetches in bulk what the group's transactions will need, so that reconciling them need not read
// row by row. Parties already held are not read again, which keeps balances moved but not yet
// flushed.
void MoneyGroup::load(const QString& vendorId, const QStringList& customerIds, const QStringList& supplierIds,
                      const QStringList& transactionIds, bool marksKnownAbsent) {
    for (const CustomerRow& row :
         m_db.customerDao().getCustomersByIds(vendorId, m_customers.notHeld(vendorId, customerIds)))
        m_customers.held[pair(vendorId, row.customerId)].party = CustomerRowMapper::toModel(row);
    for (const SupplierRow& row :
         m_db.supplierDao().getSuppliersByIds(vendorId, m_suppliers.notHeld(vendorId, supplierIds)))
        m_suppliers.held[pair(vendorId, row.supplierId)].party = SupplierRowMapper::toModel(row);
    // The caller must be certain of this: a transaction wrongly taken as having no ledger row
    // would have its whole amount applied again instead of the difference.
    if (marksKnownAbsent) {
        m_marks.knownAbsent(FinancialReconciler::kMarkerKind, vendorId, transactionIds);
        return;
    }
    m_marks.loadLedger(vendorId, transactionIds);
    m_marks.loadMarkers(vendorId, FinancialReconciler::kMarkerKind, transactionIds);
}

std::optional<Customer> MoneyGroup::customer(const QString& vendorId, const QString& customerId) {
    return m_customers
        .slot(pair(vendorId, customerId),
              [&]() -> std::optional<Customer> {
                  const auto row = m_db.customerDao().getCustomerById(vendorId, customerId);
                  if (!row) return std::nullopt;
                  return CustomerRowMapper::toModel(*row);
              })
        .party;
}

std::optional<Supplier> MoneyGroup::supplier(const QString& vendorId, const QString& supplierId) {
    return m_suppliers
        .slot(pair(vendorId, supplierId),
              [&]() -> std::optional<Supplier> {
                  const auto row = m_db.supplierDao().getSupplierById(vendorId, supplierId);
                  if (!row) return std::nullopt;
                  return SupplierRowMapper::toModel(*row);
              })
        .party;
}

void MoneyGroup::setCustomer(const QString& vendorId, const Customer& customer) {
    // Makes sure the stored party is held before it is replaced. Otherwise an undo would restore
    // an empty slot, and the party would seem absent for the rest of the group.
    this->customer(vendorId, customer.customerId);
    const QString k = pair(vendorId, customer.customerId);
    m_customers.set(m_customers.held[k], k, customer);
}

void MoneyGroup::setSupplier(const QString& vendorId, const Supplier& supplier) {
    this->supplier(vendorId, supplier.supplierId);
    const QString k = pair(vendorId, supplier.supplierId);
    m_suppliers.set(m_suppliers.held[k], k, supplier);
}

// The marks and both kinds of party go back together; a ledger mark left behind without its
// balance move would make a retry see the amount as applied.
void MoneyGroup::undo(const Mark& mark) {
    m_marks.undo(mark.marks);
    m_customers.undoTo(mark.customers);
    m_suppliers.undoTo(mark.suppliers);
}

void MoneyGroup::flush() {
    // A balance move changes the balance and the synced mark alone; the rest of the row stays.
    for (const QString& k : m_customers.written)
        if (const auto& c = m_customers.held[k].party) {
            // Moves of +300 and -100 on one customer end in a single update. It writes the final
            // balance, not a difference, so nothing else may move this balance between its read
            // and the flush.
            CustomersCompanion move;
            move.outstandingBalance = c->outstandingBalance;
            move.isSynced = c->isSynced;
            m_db.customerDao().updateCustomerByRowId(c->id, move);
        }
    for (const QString& k : m_suppliers.written)
        if (const auto& s = m_suppliers.held[k].party) {
            SuppliersCompanion move;
            move.outstandingBalance = s->outstandingBalance;
            move.isSynced = s->isSynced;
            m_db.supplierDao().updateSupplierByRowId(s->id, move);
        }
    m_marks.flush();
    // The next group must read its parties afresh, and marks taken before this point no longer fit
    // the emptied undo lists.
    clear();
}

void MoneyGroup::clear() {
    m_marks.clear();
    m_customers.clear();
    m_suppliers.clear();
}

bool FinancialReconciler::reconcileTransaction(const FinancialTransaction& t) { return reconcileAndMark(t, false); }

// Unlike the overload that takes a group, this writes the balance to the row at once, so it must
// not be mixed with a group that holds the same party unflushed.
bool FinancialReconciler::reconcileTransactionInTxn(const FinancialTransaction& t, bool skipDelta) {
    return reconcileAndMark(t, skipDelta);
}
