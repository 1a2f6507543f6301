/*
 * Provides the shared base for the purchasing screen tests: a fixed clock, a local cloud server, a
 * router and a visible window, plus helpers that seed data and find what is on show. A test
 * normally calls signIn first, since the database helpers need the shop's database open, then
 * seeds rows, then opens a screen. The open overloads push that screen over the home page, and
 * popped holds the result a typed route closes with. Background work runs on Qt's global thread
 * pool, which teardown drains before the objects it uses are destroyed.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "models/party.h"
#include "support/pop_results.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/product.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "utils/system_time.h"
#include "widgets/snack_bar.h"

namespace purchasing_screens {

inline const QString kVendor = QStringLiteral("V1");

// A signed-in terminal of shop V1 with its database open, the stand-in cloud (which also answers the
// pincode look-ups) and a router holding the purchasing routes over a plain home page.
class PurchasingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The server has to be listening before the terminal is built, because the terminal is
        // given its base URL.
        ASSERT_NE(cloud.start(), 0);
        terminal = std::make_unique<TestAppContext>(cloud.baseUrl());
        // A fixed time keeps dates derived from the clock the same on every run.
        terminal->clock->set(QDateTime(QDate(2025, 3, 5), QTime(10, 30)));
        router = std::make_unique<AppRouter>(RedirectRule{});
        // Builds a factory for an empty named widget, enough for pages these tests navigate to
        // without looking inside.
        const auto page = [](const char* name) {
            return [name](const RouteRequest&) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                return w;
            };
        };
        router->addRoute(QStringLiteral("/"), page("home"));
        router->addRoute(QStringLiteral("/add-product"), page("AddProductScreen"), QStringLiteral("/"));
        router->addRoute(QStringLiteral("/ai-purchase-scan"), page("AiPurchaseScanScreen"), QStringLiteral("/"));
        registerPurchasingRoutes(*router, **terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes the window its parent, so screens and their dialogs
        // can be found as the window's descendants.
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Keyboard focus and shortcuts depend on an active window, so setup stops here if it does
        // not become active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // Order matters: running jobs finish first, then the widgets go, then the router, and the
        // context that the routes refer to goes last. The second wait covers jobs queued while the
        // widgets were being destroyed.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    // Sets the user before opening the shop's database. It can be called again within a test to
    // change role and permissions.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    // Dereferences the open database, so signIn must have run before this is used.
    AppDatabase& db() { return *ctx().database().db(); }
    // Both arguments go into the SQL as they are, so where is a complete condition such as
    // supplier_id = 'S1'. An empty one counts the whole table.
    qint64 count(const QString& table, const QString& where = QString()) {
        return db()
            .connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .integer();
    }
    Product product(const QString& id, double cost, double mrp, double gstRate = 12) {
        Product p(ctx().clock().now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.manufacturer = QStringLiteral("Acme");
        p.costPrice = cost;
        p.mrp = mrp;
        p.gstRate = gstRate;
        p.unit = QStringLiteral("strip");
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        return p;
    }

    // Opens `path` over the home page and gives its screen.
    template <class Screen, class Arg, class Result, class... Value>
    Screen* open(const Route<Arg, Result>& route, Value&&... argument) {
        // Going home first clears what an earlier open left, so the new screen sits at depth 2.
        // The cast gives null when another type of screen is on top.
        router->go(QStringLiteral("/"));
        popped.push(*router, route, std::forward<Value>(argument)...);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    template <class Screen>
    Screen* open(const QString& location) {
        // Clears the recorded result, so one from an earlier route cannot be mistaken for this
        // screen's.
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
    QMessageBox* dialog(const QString& name) {
        QMessageBox* found = nullptr;
        // Keeps processing events until a visible match turns up and gives null if the wait runs
        // out. Visibility is checked because an answered box of the same name may still exist.
        processEventsUntil([&] {
            for (QMessageBox* box : window->findChildren<QMessageBox*>(name))
                if (box->isVisible()) found = box;
            return found != nullptr;
        });
        return found;
    }
    static void click(QMessageBox* box, const QString& label) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == label) {
                // Returns straight after the click, since closing the box may take its buttons
                // with it.
                b->click();
                return;
            }
        ADD_FAILURE() << "no button " << qPrintable(label);
    }

    // Members are destroyed in reverse order, so the server declared first outlives everything
    // that talks to it.
    CloudStandinServer cloud;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    PopResults<bool, Supplier> popped;
};

} // namespace purchasing_screens
