/*
 * Builds change sets as JSON and runs them through a merge over a database in a temporary folder.
 * The record builders stamp times as minutes from one base instant, so a test decides which
 * version is newer by its choice of minute. Terminal hands its own members to the merge and the
 * reconcilers through lambdas that capture this; fromPeer and fromCloud push a change set in, and
 * balance, stored and markers read the outcome from the same database. Role and afterGroup are
 * looked up when a callback runs, so a test may set them after construction.
 */
#pragma once

// A terminal of shop V1 for the change application: its own keyed vendor database, a fixed clock,
// preferences in a temporary folder, the money and stock reconcilers and the merge over them, a count
// of the sign-outs it asked for, and the signed-in user's role (an administrator unless a test says
// otherwise).

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/unreconciled_transaction_dao.h"
#include "services/books/financial_reconciler.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/change_application.h"
#include "support/fixtures.h"
#include "utils/preferences.h"

namespace merge_test {

inline const QString kVendor = QStringLiteral("V1");

// "2026-12-15T10:00:00.000Z" plus `minutes`.
inline QString at(int minutes) {
    // at(90) gives "2026-12-15T11:30:00.000Z", and a negative count goes back before the base. The
    // widening to qint64 comes before the multiplication, so a large count cannot overflow int.
    return QDateTime::fromString(QStringLiteral("2026-12-15T10:00:00.000Z"), Qt::ISODateWithMs)
        .addSecs(qint64(minutes) * 60)
        .toUTC()
        .toString(Qt::ISODateWithMs);
}

// One "transactions" record in the change-set form: a debit of `debit` to customer `party`.
inline QJsonObject txn(const QString& id, double debit, int modifiedMinute, const QString& party = "C1",
                       bool deleted = false) {
    // modifiedMinute moves lastModifiedAt and, for a deleted record, deletedAt; date and createdAt
    // stay at minute 0. Keys without a value are sent as JSON null, not left out.
    return QJsonObject{
        {"transactionId", id},
        {"date", at(0)},
        {"type", "sale"},
        {"entityType", "customer"},
        {"entityId", party},
        {"entityName", "Customer " + party},
        {"debitAmount", debit},
        {"creditAmount", 0},
        {"referenceId", QJsonValue()},
        {"referenceNo", QJsonValue()},
        {"description", "Sale"},
        {"paymentMode", "Cash"},
        {"bankAccountId", QJsonValue()},
        {"bankAccountName", QJsonValue()},
        {"vendorId", kVendor},
        {"createdAt", at(0)},
        {"createdBy", "U2"},
        {"lastModifiedAt", at(modifiedMinute)},
        {"lastModifiedBy", "U2"},
        {"isSynced", true},
        {"isDeleted", deleted},
        {"deletedAt", deleted ? QJsonValue(at(modifiedMinute)) : QJsonValue()},
        {"deletedBy", deleted ? QJsonValue("U2") : QJsonValue()},
    };
}

inline QJsonObject customer(const QString& id, int modifiedMinute, double balance = 0) {
    return QJsonObject{
        {"customerId", id},
        {"name", "Customer " + id},
        {"phone", QJsonValue()},
        {"email", QJsonValue()},
        {"gstNumber", QJsonValue()},
        {"address", QJsonValue()},
        {"city", QJsonValue()},
        {"state", QJsonValue()},
        {"pincode", QJsonValue()},
        {"creditLimit", 0},
        {"outstandingBalance", balance},
        {"vendorId", kVendor},
        {"isActive", true},
        {"createdAt", at(0)},
        {"createdBy", "U2"},
        {"lastModifiedAt", at(modifiedMinute)},
        {"lastModifiedBy", "U2"},
        {"lastSyncedAt", QJsonValue()},
        {"isSynced", true},
        {"isDeleted", false},
        {"deletedAt", QJsonValue()},
        {"deletedBy", QJsonValue()},
    };
}

inline QJsonObject changeSet(std::initializer_list<std::pair<const char*, QJsonArray>> categories) {
    // A category named twice keeps the later list, since insert replaces the value. QJsonObject
    // sorts its keys, so the order in which a test lists the categories is not kept.
    QJsonObject out;
    for (const auto& [name, list] : categories) out.insert(QString::fromLatin1(name), list);
    return out;
}

struct Terminal {
    Terminal() {
        ChangeApplication::Dependencies d;
        d.database = [this] { return handle(); };
        d.session = [this] { return ChangeApplication::Session{kVendor, QStringLiteral("U1"), role}; };
        d.now = [this] { return clock.now(); };
        d.preferences = &preferences;
        d.financialReconciler = &reconciler;
        d.stockReconciler = &stock;
        d.signOut = [this] { ++signOuts; };
        d.onSyncedData = [this] { ++syncedDataSignals; };
        // An empty std::function throws when called, so the hook is tested first; a test that sets
        // none simply gets no callback.
        d.groupCommitted = [this](const QString& category, int group) {
            if (afterGroup) afterGroup(category, group);
        };
        merge = std::make_unique<ChangeApplication>(std::move(d));
    }

    // The aliasing constructor with an empty owner yields a pointer to app that owns nothing.
    // Dropping the last copy therefore never deletes the member, but no copy may be used after
    // this Terminal is gone.
    std::shared_ptr<AppDatabase> handle() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); }

    // Called while the reconcilers are being initialised, it stores lambdas instead of reading
    // values. It grants whatever permission is asked for, regardless of role, and offers no sync
    // gateway.
    BooksSession session() {
        BooksSession s;
        s.database = [this] { return handle(); };
        s.vendorId = [] { return kVendor; };
        s.userId = [] { return QStringLiteral("U1"); };
        s.hasPermission = [](const QString&) { return true; };
        s.now = [this] { return clock.now(); };
        s.terminalKey = [] { return QStringLiteral("K7Q"); };
        s.sync = []() -> SyncGateway* { return nullptr; };
        return s;
    }

    Database& conn() { return app.connection(); }

    void fromPeer(const QJsonObject& changes, const QString& peer = QStringLiteral("U2"), bool skipDelta = false) {
        merge->applyChangesFrom(changes, MergeSource::peer(peer), skipDelta);
    }
    void fromCloud(const QJsonObject& changes, bool skipDelta = false) {
        merge->applyChangesFrom(changes, MergeSource::fromTheCloud(), skipDelta);
    }

    // Writes the balance straight into the row, with no transaction behind it.
    void addCustomer(const QString& id, double balance) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Customer ") + id;
        c.outstandingBalance = balance;
        c.lastModifiedAt = clock.now();
        sql::insert(conn(), c);
    }
    void addUser(const QString& id, const QString& userRole) {
        UsersCompanion u;
        u.userId = id;
        u.vendorId = kVendor;
        u.role = userRole;
        sql::insert(conn(), u);
    }
    // No value means that there is no such customer, which a test can tell from a balance of 0.
    std::optional<double> balance(const QString& id) {
        const auto row = app.customerDao().getCustomerById(kVendor, id);
        if (!row) return std::nullopt;
        return row->outstandingBalance;
    }
    std::optional<FinancialTransactionRow> stored(const QString& id) {
        return app.financialDao().getTransactionById(kVendor, id);
    }
    // A row for transaction T1 and entity type customer reads "T1/customer".
    QStringList markers() {
        QStringList out;
        for (const auto& m : app.unreconciledTransactionDao().getUnreconciled(kVendor))
            out << m.transactionId + u'/' + m.entityType;
        return out;
    }

    // Declaration order matters from here on: folder and clock come before app, which uses them,
    // and app before the reconcilers, whose sessions point at it. merge is last, so it is
    // destroyed first, while all it refers to still exists.
    QString role = QStringLiteral("admin");
    TempFolder folder;
    TempFolder prefsFolder;
    FixedClock clock;
    Preferences preferences{prefsFolder.path()};
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    FinancialReconciler reconciler{session()};
    StockReconciler stock{session()};
    std::atomic<int> syncedDataSignals{0};
    std::atomic<int> signOuts{0};
    std::function<void(const QString&, int)> afterGroup;
    std::unique_ptr<ChangeApplication> merge;
};

} // namespace merge_test
