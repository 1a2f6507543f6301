/*
 * Sets up one shop terminal in a real window for the ledger screen's tests and gives them short
 * ways to fill its database, open the page and read back what it shows. A test signs in first,
 * since that opens the database the storing helpers write to, then stores its rows and only then
 * opens the page and waits for its load. The router, the window and the signed-in context are
 * shared by the helpers and are taken down from the window back to the terminal.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/party_mapper.h"
#include "models/party.h"
#include "providers/app_context.h"
#include "screens/expenses/expenses_routes.h"
#include "screens/ledger/ledger_routes.h"
#include "screens/ledger/ledger_rows.h"
#include "screens/ledger/ledger_screen.h"
#include "screens/ledger/transaction_detail_screen.h"
#include "widgets/transaction_recording_extra.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"
#include "screens/customers/customers_routes.h"

namespace ledger_screens {

inline const QString kVendor = QStringLiteral("V1");

// A signed-in terminal of shop V1 with its database open and a router holding the ledger's route
// over a plain home page, with stand-ins for the recording screen (closing with the result the test
// sets) and the dues.
class LedgerScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The terminal comes first because the routes registered below take its context by
        // reference, and the router must exist before the window can hold its view.
        terminal = std::make_unique<TestAppContext>();
        // The clock is set to a known time: store() dates a row by it when the test gives none, so
        // such a row reads 10:30 AM on 5 March 2025.
        terminal->clock->set(QDateTime(QDate(2025, 3, 5), QTime(10, 30)));
        router = std::make_unique<AppRouter>(RedirectRule{});
        const auto page = [](const char* name) {
            // The inner lambda copies only the pointer, which is enough for the string literals
            // passed here, as they live as long as the program.
            return [name](const RouteRequest&) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                return w;
            };
        };
        router->addRoute(QStringLiteral("/"), page("home"));
        router->addRoute(
            kTransactionRecordingRoute,
            [this](const RouteRequest&, const std::optional<TransactionRecordingExtra>& extra) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QStringLiteral("TransactionRecordingScreen"));
                // The type asked for is kept for the test to compare; the page never closes
                // itself, so the test pops the route with the result it wants.
                if (extra) recorded.push_back(extra->type);
                return w;
            },
            QStringLiteral("/"));
        router->addRoute(QStringLiteral("/dues"), page("DuesScreen"), QStringLiteral("/"));
        registerLedgerRoutes(*router, **terminal);
        registerExpensesRoutes(*router, **terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Keyboard focus needs an active window. A failure here is fatal to SetUp(), and
        // GoogleTest then skips the test's body but still runs TearDown().
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // Jobs still on the pool may use the screens or the database, so they end before anything
        // is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        // Waiting again covers jobs started while the widgets went; the terminal goes last because
        // the routes and screens refer to its context.
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        // The list replaces whatever testUser() set, so a plain signIn() gives an admin with an
        // empty permission list.
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        // Tests call db() as soon as signIn() returns, so the database has to be open by then.
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    // Dereferences the open database, so it may only be called after signIn().
    AppDatabase& db() { return *ctx().database().db(); }

    // The tests fill this by position, as in {id, type, debit, credit, mode, at, ...}, so a new
    // field belongs at the end; one put in between would shift the values after it.
    struct Tx {
        QString id;
        FinancialTransactionType type = FinancialTransactionType::paymentReceived;
        double debit = 0;
        double credit = 0;
        QString mode{};
        QDateTime at{};
        EntityType entity = EntityType::customer;
        std::optional<QString> referenceNo{};
        bool deleted = false;
        QString party = QStringLiteral("C1");
        QString name = QStringLiteral("Meena Stores");
    };
    FinancialTransaction store(const Tx& x) {
        // An invalid time, the default, means now by the terminal's clock; rows stored that way
        // share one instant, so tests that check the order give times of their own.
        FinancialTransaction t(x.at.isValid() ? x.at : ctx().clock().now());
        t.transactionId = x.id;
        t.vendorId = kVendor;
        t.type = x.type;
        t.entityType = x.entity;
        t.entityId = x.party;
        t.entityName = x.name;
        t.debitAmount = x.debit;
        t.creditAmount = x.credit;
        t.paymentMode = x.mode;
        t.referenceNo = x.referenceNo;
        t.isDeleted = x.deleted;
        db().financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(t));
        return t;
    }
    void customer(const QString& id, const QString& phone, bool deleted = false) {
        Customer c(ctx().clock().now());
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Meena Stores");
        c.phone = phone;
        c.isDeleted = deleted;
        db().customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
    }

    // Opens "/ledger" over the home page once its first load has ended.
    LedgerScreen* open() {
        // Starting from home each time lets a test open the page repeatedly and leaves a page
        // below it to go back to.
        router->go(QStringLiteral("/"));
        router->push(QStringLiteral("/ledger"));
        auto* screen = qobject_cast<LedgerScreen*>(router->currentScreen());
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(waitLoaded(screen));
        }
        return screen;
    }
    static bool waitLoaded(LedgerScreen* screen, int timeoutMs = 5000) {
        // Both conditions are needed: a newer fetch may overtake an older one, and the counts
        // agree only once each fetch started has also ended.
        return processEventsUntil([&] { return !screen->isLoading() && screen->fetchesDone() == screen->fetchCount(); },
                                  timeoutMs);
    }
    static QStringList ids(LedgerScreen* screen) {
        QStringList list;
        for (const FinancialTransaction& t : screen->transactions()) list << t.transactionId;
        return list;
    }
    // The list of the transactions' rows by its name ("ledgerTable" or "ledgerCards"), none when
    // the screen shows the other.
    static PaintedRows::ListView* rowsList(LedgerScreen* screen, const char* name) {
        QCoreApplication::processEvents();
        return screen->findChild<PaintedRows::ListView*>(QString::fromLatin1(name));
    }
    static QStringList shownIds(const PaintedRows::ListView* list) {
        QStringList out;
        // Rows without a transaction id, such as the table's captions, are left out: a table of
        // two transactions has three rows but gives two ids.
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QString id = list->model()->index(r, 0).data(LedgerRowsModel::TransactionIdRole).toString();
            if (!id.isEmpty()) out << id;
        }
        return out;
    }
    // The transaction of the voucher on top, empty when none is.
    QString openedId() {
        QCoreApplication::processEvents();
        const auto* detail = qobject_cast<TransactionDetailScreen*>(router->currentScreen());
        return detail ? detail->transaction().transactionId : QString();
    }
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The key goes to the widget that has the focus, as from a real keyboard, and to the
        // screen on top when none has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : router->currentScreen();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    // One entry for each opening of the recording page that carried a type, oldest first, so
    // back() is the latest.
    std::vector<FinancialTransactionType> recorded;
};

// The rights to view, filter and export but none to record, for tests that only read the ledger.
inline const QStringList kViewer{QStringLiteral("financials_view"), QStringLiteral("financials_search_filter"),
                                 QStringLiteral("financials_export")};

} // namespace ledger_screens
