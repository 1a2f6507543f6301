#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "models/financial_transaction.h"
#include "models/party.h"
#include "services/common/books_session.h"
#include "services/common/stock_group.h"

class AppDatabase;

// The party balances and money marks of one commit group of transactions from elsewhere: read once,
// moved in memory one transaction after another, and written when the group ends (each touched
// party once, each mark by one insert or update), as StockGroup does for stock.
class MoneyGroup {
public:
    explicit MoneyGroup(AppDatabase& db) : m_db(db), m_marks(db) {}

    // Reads the parties, every mark of the transactions and of their deletions, and which of the
    // transactions the unreconciled queue holds. Anything not loaded is read when first needed.
    // With `marksKnownAbsent` the transactions are taken as holding no mark and no queue entry,
    // without reading them: for a file whose ledger and queue hold none of them.
    void load(const QString& vendorId, const QStringList& customerIds, const QStringList& supplierIds,
              const QStringList& transactionIds, bool marksKnownAbsent = false);
    struct Mark {
        std::size_t marks = 0;
        std::size_t customers = 0;
        std::size_t suppliers = 0;
    };
    Mark mark() const { return Mark{m_marks.mark(), m_customers.undo.size(), m_suppliers.undo.size()}; }
    void undo(const Mark& mark);
    void flush();
    void clear();

private:
    friend class FinancialReconciler;
    // The held copies of one kind of party by vendor and id, the order they were first written in,
    // and what each change replaced, newest last.
    template <class Party>
    struct Parties {
        struct Held {
            std::optional<Party> party; // none: not on this terminal
            bool written = false;
        };
        struct Undo {
            QString key;
            Held held;
            bool firstWrite = false;
        };
        // The held copy, read by `readOne` (an optional Party) when it is not held yet.
        template <class ReadOne>
        Held& slot(const QString& key, ReadOne readOne);
        // Of `ids`, the ones not held yet, each now held as "not here" until its row is read.
        QStringList notHeld(const QString& vendorId, const QStringList& ids);
        void set(Held& slot, const QString& key, const Party& party);
        void undoTo(std::size_t mark);
        void clear();

        QHash<QString, Held> held;
        std::vector<QString> written;
        std::vector<Undo> undo;
    };
    std::optional<Customer> customer(const QString& vendorId, const QString& customerId);
    std::optional<Supplier> supplier(const QString& vendorId, const QString& supplierId);
    void setCustomer(const QString& vendorId, const Customer& customer);
    void setSupplier(const QString& vendorId, const Supplier& supplier);
    static QString pair(const QString& a, const QString& b) { return a + QChar(0x1f) + b; }

    AppDatabase& m_db;
    StockGroup m_marks; // the money marks share the stock ledger's table and queue
    Parties<Customer> m_customers;
    Parties<Supplier> m_suppliers;
};

// Moves a party's balance by a synced transaction exactly once, whatever the order and number of
// its arrivals. The applied ledger (money rows of the stock ledger, never synced) remembers, per
// transaction and party, the amount applied and the version it came from: the live key is the
// transaction id, the deletion key "DEL_" + the id. A deletion sets the live row to 0 at its own
// time, so a newer deletion takes nothing back twice and a newer live version applies in full.
class FinancialReconciler {
public:
    static inline const QString kMarkerKind = QStringLiteral("transaction");

    // `prunedBefore`: where the sync engine has pruned old ledger rows, the cut it recorded.
    explicit FinancialReconciler(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore = {});

    // In a transaction of its own; settles the transaction's marker when applied, queues it when not.
    bool reconcileTransaction(const FinancialTransaction& transaction);
    // The same inside the caller's transaction (a savepoint; its own when the caller holds none).
    bool reconcileTransactionInTxn(const FinancialTransaction& transaction, bool skipDelta = false);
    // The same against a commit group's balances and marks, written when the group flushes them.
    bool reconcileTransactionInTxn(MoneyGroup& group, const FinancialTransaction& transaction, bool skipDelta = false);
    // The live row of a transaction recorded on this terminal, in the caller's transaction.
    void seedLocalTransactionInTxn(AppDatabase& db, const QString& transactionId, const QString& entityId,
                                   const QString& vendorId, double appliedAmount);

    // The balance rule: a supplier's moves by credit − debit, everyone else's by debit − credit.
    static double signedAmount(const FinancialTransaction& transaction);
    static QString deletionKey(const QString& transactionId) { return QStringLiteral("DEL_") + transactionId; }

private:
    class GroupMoney;
    template <class Store>
    bool core(Store& store, const FinancialTransaction& t, bool skipDelta);
    template <class Store>
    bool markWith(AppDatabase& db, Store& store, const FinancialTransaction& t, bool skipDelta);
    bool reconcileAndMark(const FinancialTransaction& transaction, bool skipDelta);

    BooksSession m_session;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
};
