/*
 * Signs the demo administrator in, fills the category cache and shows a router in an active
 * window, so a test body starts on a plain home page with the catalogue's routes registered. Calls
 * to the services and the database run through onWorker, while the widgets are handled from the
 * test itself. The router and the window are the shared state: the helpers read the current screen
 * and the snack bar from them. TearDown drains the thread pool before it takes them apart, and the
 * base fixture goes last.
 */
#pragma once

// The demo administrator signed in over the stand-in cloud and its demo tree (Grocery: Rice & Grains
// with Basmati Rice and Sona Masoori, Pulses with Toor Dal; Pharmacy; Apparel), the cloud's
// categories cached, and a router holding the catalogue's routes over a plain home page.

#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "screens/catalogue/catalogue_routes.h"
#include "screens/taxonomy/taxonomy_tile.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "support/sign_in_fixture.h"
#include "widgets/snack_bar.h"

// GoogleTest finds these two by argument-dependent lookup, so they stand in the global namespace
// beside QString. A failed comparison then prints readable text.
static inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace taxonomy_screens {

class TaxonomyScreenTest : public SignInTest {
protected:
    void SetUp() override {
        SignInTest::SetUp();
        const LoginResult result = onWorker([&] { return context().auth().login(demo.userId, demo.password); });
        ASSERT_TRUE(result.success) << result.message.toStdString();
        ASSERT_TRUE(waitUntil([&] { return context().authState().isSignedIn(); }));
        onWorker([&] { context().inventory().taxonomy().syncCategoriesDelta(); });
        ASSERT_EQ(onWorker([&] { return context().inventory().taxonomy().getGlobalCategories(); }).size(), 3u);
        nav = std::make_unique<AppRouter>(RedirectRule{});
        nav->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerCatalogueRoutes(*nav, context());
        win = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(win.get());
        // Without margins the view is as wide as the window, which the width tests rely on when
        // they wait for the screen to reach the window's width.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(nav->view());
        win->resize(1280, 800);
        win->show();
        win->activateWindow();
        // Key presses and window shortcuts need an active window, so a test does not start before
        // there is one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(win.get()));
        nav->go(QStringLiteral("/"));
    }

    void TearDown() override {
        // Tasks still in the pool may use the screen or the context, so they finish before either
        // is destroyed.
        QThreadPool::globalInstance()->waitForDone();
        win.reset();
        nav.reset();
        // Objects given to deleteLater go now, while the context they may refer to still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SignInTest::TearDown();
    }

    AppDatabase& db() { return *context().database().db(); }
    std::shared_ptr<VendorTaxonomyService> shop() { return context().inventory().vendorTaxonomy(); }

    // The cached cloud sub-categories of every demo category.
    void cacheEverySubcategory() {
        onWorker([&] {
            for (qint64 id : {1, 2, 3}) context().inventory().taxonomy().loadAndSaveSubcategoriesForCategory(id);
        });
    }

    // `where` is spliced in as raw SQL. The default counts the whole table, rows marked deleted
    // included. COUNT(*) yields one row even for an empty table, so front() has something to read.
    qint64 count(const QString& table, const QString& where = QStringLiteral("1 = 1")) {
        return onWorker([&] {
            return db().connection()
                .query(QStringLiteral("SELECT COUNT(*) FROM \"") + table + QStringLiteral("\" WHERE ") + where)
                .front()
                .at(0)
                .integer();
        });
    }

    // An active product of the shop that uses the shop product type `typeId`.
    void productUsing(qint64 typeId) {
        onWorker([&] {
            ProductsCompanion p;
            p.productId = QStringLiteral("P-USES-TYPE");
            p.vendorId = demo.vendorId;
            p.name = QStringLiteral("Toor Dal 1kg");
            p.vendorProductTypeId = std::optional<qint64>(typeId);
            p.isActive = true;
            p.isDeleted = false;
            db().productDao().upsertProduct(p);
        });
    }

    QString snack() const {
        const SnackBar* bar = SnackBar::current(win.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    template <class Screen>
    Screen* top() const {
        // Null when the current screen is of another class, which is how tests check that a screen
        // has closed.
        return qobject_cast<Screen*>(nav->currentScreen());
    }

    template <class Screen>
    static bool settle(Screen* screen) {
        return waitUntil([screen] { return screen->isSettled(); });
    }

    static void tap(QWidget* tile) {
        ASSERT_NE(tile, nullptr);
        QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, QPoint(6, tile->height() / 2));
    }

    // Declared before `win`, so the window is destroyed first even without TearDown's resets.
    std::unique_ptr<AppRouter> nav;
    std::unique_ptr<QWidget> win;
};

} // namespace taxonomy_screens
