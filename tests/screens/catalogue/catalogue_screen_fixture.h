#pragma once

#include <QAbstractItemView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <variant>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_suggestion_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "providers/app_context.h"
#include "screens/catalogue/catalogue_routes.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/pop_results.h"
#include "support/app_context_fixture.h"
#include "widgets/snack_bar.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/purchasing/purchasing_routes.h"

namespace catalogue_screens {

inline const QString kVendor = QStringLiteral("V1");
// Tests count their dates from this moment, so changing it shifts the expected texts: 300 days
// earlier is 16 May 2024.
inline const QDateTime kNow(QDate(2025, 3, 12), QTime(10, 30));

// A signed-in terminal of shop V1 with its database open and a router holding the catalogue's
// routes over a plain home page. The product form and the scanner page are stand-ins that record
// what they were opened with; the test closes them with the result it wants.
class CatalogueScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(kNow);
        router = std::make_unique<AppRouter>(RedirectRule{});
        const auto page = [this](const char* name) {
            // Given the route's argument, when its key names one.
            return [this, name](const RouteRequest&, const auto&... given) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                // Stays std::monostate when the route takes no argument or was opened without one.
                Argument argument;
                ((given ? void(argument = *given) : void()), ...);
                opened.push_back({QString::fromLatin1(name), argument});
                return w;
            };
        };
        router->addRoute(QStringLiteral("/"), page("home"));
        router->addRoute(kAddProductRoute, page("AddProductScreen"), QStringLiteral("/"));
        router->addRoute(kScanBarcodeRoute, page("BarcodeScannerPage"), QStringLiteral("/"));
        registerCatalogueRoutes(*router, **terminal);
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // Jobs still in the pool may use the screens or the context, so they end before either
        // goes. The second wait covers jobs started while the window and the router were
        // destroyed; the context goes last because the screens were built on it.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    // Must run before db() is used, since the shop's database is opened here. Calling it again
    // replaces the current user.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
        onWorker([&] { ctx().database().initialize(kVendor); });
    }
    AppDatabase& db() { return *ctx().database().db(); }

    Product product(const QString& id, const QString& name, int stock = 50, int trigger = 10) {
        Product p(kNow);
        p.productId = id;
        p.vendorId = kVendor;
        p.name = name;
        p.sku = QStringLiteral("SKU-") + id;
        p.manufacturer = QStringLiteral("Acme");
        p.costPrice = 80;
        p.mrp = 120;
        p.sellingPrice = 100;
        // In percent of the cost: selling at 100 what cost 80 gains 20, and 20 / 80 is 25%.
        p.margin = 25;
        p.gstRate = 12;
        p.unit = QStringLiteral("strip");
        p.totalStock = stock;
        p.reorderPolicy.triggerQuantity = trigger;
        return p;
    }
    Product store(Product p) {
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        return p;
    }
    // Products "Product 001" … in name order.
    void storeMany(int count, int firstStock = 50) {
        // Numbers are padded to three digits, so text order equals number order up to 999: 002
        // sorts before 010. Each product gets the same stock.
        for (int i = 1; i <= count; ++i)
            store(product(QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("Product %1").arg(i, 3, 10, QLatin1Char('0')), firstStock));
    }
    // Writes the row through the DAO, then sets its count and time by SQL so that a test can
    // choose both. The row is found as the one with the highest id, which holds for a name not
    // stored before.
    qint64 suggest(const QString& name, qint64 count = 1, const QDateTime& lastSeen = kNow) {
        db().productSuggestionDao().upsertSuggestion(name, 1, QStringLiteral("pcs"), kVendor);
        const qint64 id =
            db().connection().queryScalar(QStringLiteral("SELECT MAX(\"id\") FROM \"product_suggestions\"")).integer();
        db().connection().execute(
            QStringLiteral(
                "UPDATE \"product_suggestions\" SET \"request_count\" = ?, \"last_seen_at\" = ? WHERE \"id\" = ?"),
            {count, lastSeen.toMSecsSinceEpoch(), id});
        return id;
    }

    // Opens `path` over the home page and gives its screen; what it closes with lands in `popped`.
    template <class Screen, class Arg, class Result, class... Value>
    Screen* open(const Route<Arg, Result>& route, Value&&... argument) {
        router->go(QStringLiteral("/"));
        popped.push(*router, route, std::forward<Value>(argument)...);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    template <class Screen>
    Screen* open(const QString& location) {
        // Nothing is pushed through popped here, so it is reset to keep an earlier screen's result
        // from being read as this one's.
        popped.reset();
        router->go(QStringLiteral("/"));
        router->push(location);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // The argument the stand-in of that name was last opened with.
    template <class T>
    std::optional<T> lastOpened(const QString& name) {
        for (auto it = opened.rbegin(); it != opened.rend(); ++it)
            if (it->first == name) {
                // The newest opening decides: if it carried another type or no argument, the
                // answer is nullopt and older openings are not searched.
                if (const T* argument = std::get_if<T>(&it->second)) return *argument;
                return std::nullopt;
            }
        return std::nullopt;
    }
    static void scrollToEnd(QAbstractScrollArea* area) {
        QCoreApplication::processEvents();
        // A list view lays its rows out late: its scroll bar's end is known once it has.
        if (auto* view = qobject_cast<QAbstractItemView*>(area)) view->doItemsLayout();
        QScrollBar* bar = area->verticalScrollBar();
        bar->setValue(bar->maximum());
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    PopResults<bool> popped;
    // What a stand-in page was opened with: its route's argument, when it has one.
    using Argument = std::variant<std::monostate, AddProductScreen::Opening, QString>;
    std::vector<std::pair<QString, Argument>> opened;
};

} // namespace catalogue_screens
