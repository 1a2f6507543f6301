#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/mappers/account_mapper.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/accounting_routes.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"

#include "pane_probe.h"

namespace coa_screens {

using namespace pane_probe;

inline const QString kVendor = QStringLiteral("V1");

inline QDateTime at(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

// A terminal of shop V1 whose device clock stands at 14 Dec 2026, its keyed database open, and a
// router holding "/chart-of-accounts" over a plain home page, in a window 1280 wide.
class ChartOfAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        // The books' screens show their bodies only to a reader of the books; a test that signs in
        // replaces this one.
        User reader = testUser(kVendor, QStringLiteral("manager"));
        reader.permissions = {QStringLiteral("accounting_view")};
        (**terminal).auth().setCurrentUser(reader);
        terminal->clock->set(at(2026, 12, 14));
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerAccountingRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AccountingService& accounting() { return ctx().books().accounting(); }
    AppDatabase& db() { return *ctx().database().db(); }

    // Signs in and opens the database; `seed` writes the 23 system accounts.
    void signIn(bool seed = true, const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        onWorker([&] {
            ctx().database().initialize(kVendor);
            if (seed) accounting().seedDefaultAccounts();
        });
    }

    struct Leg {
        const char* code;
        double debit;
        double credit;
    };
    void post(const QDateTime& when, std::initializer_list<Leg> legs) {
        std::vector<JournalEntryLine> lines;
        onWorker([&] {
            for (const Leg& leg : legs) {
                const Account a = *accounting().getAccountByCode(QString::fromLatin1(leg.code));
                JournalEntryLine l(when);
                l.accountId = a.accountId;
                l.accountName = a.accountName;
                l.debitAmount = leg.debit;
                l.creditAmount = leg.credit;
                lines.push_back(l);
            }
            accounting().createJournalEntry(when, lines, QStringLiteral("Test"), QStringLiteral("manual"));
        });
    }
    // Changes a stored account in place.
    void alter(const QString& code, const std::function<void(Account&)>& change) {
        onWorker([&] {
            Account a = *accounting().getAccountByCode(code);
            change(a);
            db().accountingDao().upsertAccount(AccountMapper::toCompanion(a));
        });
    }

    // Opens the route and waits for its first load.
    ChartOfAccountsScreen* open() {
        router->go(QStringLiteral("/"));
        router->push(QStringLiteral("/chart-of-accounts"));
        auto* screen = qobject_cast<ChartOfAccountsScreen*>(router->currentScreen());
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(waitLoaded(screen, 1));
        }
        return screen;
    }
    static bool waitLoaded(ChartOfAccountsScreen* screen, int loads) {
        return processEventsUntil([&] { return screen->loadsEnded() >= loads && !screen->isLoading(); });
    }
    static bool waitPeriods(ChartOfAccountsScreen* screen, int loads) {
        return processEventsUntil([&] { return screen->subLoadsEnded() >= loads && !screen->subLoading(); });
    }
    // Widgets replaced by a rebuild are gone before anything is looked up.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The texts of the labels of that name under `root`, in widget order.
    static QStringList texts(const QWidget* root, const QString& name) {
        settle();
        QStringList out;
        for (const QLabel* l : root->findChildren<QLabel*>(name))
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    static QString text(const QWidget* root, const QString& name) {
        settle();
        const QLabel* l = root->findChild<QLabel*>(name);
        return l ? l->text() : QString();
    }
    // The card or row of an account in the shown list.
    static QWidget* rowOf(ChartOfAccountsScreen* screen, const QString& accountId) {
        settle();
        for (QWidget* w : screen->findChildren<QWidget*>())
            if ((w->objectName() == QLatin1String("accountCard") || w->objectName() == QLatin1String("deskRow")) &&
                w->property("accountId").toString() == accountId)
                return w;
        return nullptr;
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
};

} // namespace coa_screens
