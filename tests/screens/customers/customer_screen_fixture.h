#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "support/pop_results.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/daos/vendor_dao.h"
#include "models/invoice.h"
#include "providers/app_context.h"
#include "providers/customer_services.h"
#include "screens/customers/customers_routes.h"
#include "services/customers/customer_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"
#include "screens/invoices/invoices_routes.h"

namespace customer_screens {

// signIn() and the store helpers share this id, so the rows they write belong to the signed-in
// user's shop.
inline const QString kVendor = QStringLiteral("V1");

// A signed-in terminal of shop V1 with its database open, the stand-in cloud (which also answers the
// pincode look-ups) and a router holding the customer routes over a plain home page and a stand-in
// invoice detail.
class CustomerScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body but still runs TearDown(), whose resets do
        // nothing on pointers that are still empty.
        ASSERT_NE(cloud.start(), 0);
        terminal = std::make_unique<TestAppContext>(cloud.baseUrl());
        terminal->clock->set(QDateTime(QDate(2025, 3, 5), QTime(10, 30)));
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("home"));
            return w;
        });
        router->addRoute(
            kInvoiceDetailRoute,
            [this](const RouteRequest&, const std::optional<Invoice>& invoice) -> QWidget* {
                // The argument is optional, so the page can also be reached without an invoice;
                // then nothing is recorded.
                if (invoice) openedInvoices << invoice->invoiceId;
                auto* w = new QWidget;
                w->setObjectName(QStringLiteral("InvoiceDetailScreen"));
                return w;
            },
            QStringLiteral("/"));
        registerCustomersRoutes(*router, **terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes the window its parent.
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // activateWindow() is only a request to the platform, so the test waits until the window
        // really is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // Workers are drained twice: first so that no task is still running for a screen about to
        // be destroyed, then for tasks started while the window and router went away. The context
        // goes last because such tasks may still use it.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    CustomerService& service() { return ctx().customers().customers(); }
    // Can be called again within a test to change role and rights; rows stored before stay in the
    // shop's database. The default is an admin with an empty permission list.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    // Dereferences the open database, so it may only be used after signIn().
    AppDatabase& db() { return *ctx().database().db(); }
    // Both arguments are pasted into the SQL as they stand, so text values in the condition need
    // their own quotes.
    qint64 count(const QString& table, const QString& where = QString()) {
        return db()
            .connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .integer();
    }
    // The shop's profile, as the form reads its location from it.
    void shopProfile(const QString& state, const QString& pincode = QString(), const QString& district = QString()) {
        VendorsCompanion v;
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Sri Ganesh Medicals");
        v.state = state;
        v.pincode = pincode;
        v.district = district;
        db().vendorDao().upsertVendor(v);
    }
    // The hook runs after the defaults and before the write, so it can override any of them. What
    // comes back is the customer as the service reads it, and it is dereferenced unchecked, so the
    // row must be one the signed-in shop can find.
    Customer storeCustomer(const QString& id, const QString& name, double balance = 0,
                           const std::function<void(CustomersCompanion&)>& more = {}) {
        CustomersCompanion c;
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.outstandingBalance = balance;
        c.isActive = true;
        c.isSynced = true;
        if (more) more(c);
        db().customerDao().upsertCustomer(c);
        return *service().getCustomer(id);
    }
    // Matches the exact name among at most 500 rows.
    std::optional<CustomerRow> stored(const QString& name) {
        for (const CustomerRow& row : db().customerDao().getAllCustomers(kVendor, 500))
            if (row.name == name) return row;
        return std::nullopt;
    }

    // Opens `path` over the home page and gives its screen.
    template <class Screen, class Arg, class Result, class... Value>
    Screen* open(const Route<Arg, Result>& route, Value&&... argument) {
        // Starting from home puts the home page beneath the new screen, so going back leads there.
        // The cast gives null when the route shows another type of screen, which is why callers
        // assert on the pointer.
        router->go(QStringLiteral("/"));
        popped.push(*router, route, std::forward<Value>(argument)...);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    template <class Screen>
    Screen* open(const QString& location) {
        // A push by address records no result, so one left from an earlier screen is cleared
        // first.
        popped.reset();
        router->go(QStringLiteral("/"));
        router->push(location);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    // The text of the window's snack bar, empty when none shows.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // The open message box of that name, once it shows.
    QMessageBox* dialog(const QString& name, int timeoutMs = 5000) {
        // Hidden boxes of the same name are passed over, and the result is null when none shows
        // before the timeout.
        QMessageBox* found = nullptr;
        processEventsUntil(
            [&] {
                for (QMessageBox* box : window->findChildren<QMessageBox*>(name))
                    if (box->isVisible()) found = box;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    static void click(QMessageBox* box, const QString& label) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == label) {
                // Returns right after the click, since the click may close the box and its buttons
                // with it.
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << qPrintable(label);
    }
    int pincodeRequests() {
        int n = 0;
        // The comparison adds 1 for a pincode request and 0 for anything else.
        for (const auto& request : cloud.requests()) n += request.path.startsWith(QStringLiteral("/pincode/"));
        return n;
    }

    // Declared first and therefore destroyed last, so the server outlives the context that was
    // given its address.
    CloudStandinServer cloud;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    PopResults<bool, Customer> popped;
    QStringList openedInvoices;
};

} // namespace customer_screens
