#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/inventory_services.h"
#include "providers/invoice_creation_notifier.h"
#include "screens/billing/batch_sheet.h"
#include "screens/billing/billing_flows.h"
#include "screens/billing/billing_steps.h"
#include "screens/billing/camera_scan.h"
#include "screens/billing/cart_flows.h"
#include "screens/billing/quantity_dialog.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/terminology_service.h"
#include "support/app_context_fixture.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/snack_bar.h"
#include "screens/customers/customers_routes.h"

namespace billing_tests {

inline const QString kVendor = QStringLiteral("V1");

// A signed-in terminal of shop V1 with its database open, and a router holding the billing search
// pages over a stand-in billing screen ("/"), with a fake camera page and a fake customer form:
// the test closes those itself, with the result it wants. The steps are made through the seam the
// billing screen uses, over a cart of that screen.
class BillingFlowsTest : public ::testing::Test {
public:
    static QDateTime now() { return QDateTime(QDate(2025, 3, 5), QTime(10, 30)); }

protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(now());
        router = std::make_unique<AppRouter>(RedirectRule{});
        const auto page = [](const char* name) {
            return [name](const RouteRequest&) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QString::fromLatin1(name));
                return w;
            };
        };
        router->addRoute(QStringLiteral("/"), page("billingScreen"));
        registerBillingSearchRoutes(*router, ctx());
        router->addRoute(QStringLiteral("/scan-barcode"), page("camera"), QStringLiteral("/"));
        const auto form = [this](const RouteRequest& r, std::optional<Customer> editing = std::nullopt) -> QWidget* {
            formOpened = r.path;
            formCustomer = editing;
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("customerForm"));
            return w;
        };
        router->addRoute(
            kAddCustomerRoute, [form](const RouteRequest& r) { return form(r); }, QStringLiteral("/"));
        router->addRoute(kEditCustomerRoute, form, QStringLiteral("/"));
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->go(QStringLiteral("/"));
        screen = router->currentScreen();
        signIn();
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        flows.reset();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }

    void signIn() {
        ctx().auth().setCurrentUser(testUser(kVendor));
        onWorker([&] { ctx().database().initialize(kVendor); });
    }

    // The steps, through the seam, over a new bill's cart.
    billing::CartFlows& steps() {
        if (!flows) {
            installBillingFlows();
            cart = ctx().billing().makeCart(QStringLiteral("Karnataka"), std::nullopt, screen);
            BillingFlowHost host;
            host.context = &ctx();
            host.cart = cart;
            host.parent = screen;
            host.clearSelection = [this] { ++selectionCleared; };
            host.isShown = [this] { return screenShown && screen->isVisible(); };
            flows = makeBillingFlows(host);
        }
        auto* concrete = dynamic_cast<billing::CartFlows*>(flows.get());
        EXPECT_NE(concrete, nullptr);
        return *concrete;
    }
    const InvoiceCreationState& bill() { return cart->state(); }

    Product product(const QString& id, const std::function<void(Product&)>& edit = {}) {
        Product p(now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.manufacturer = QStringLiteral("Acme");
        p.mrp = 100;
        p.sellingPrice = 90;
        p.gstRate = 12;
        p.unit = QStringLiteral("strip");
        if (edit) edit(p);
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        return p;
    }
    ProductBatch batch(const Product& p, const QString& number, std::optional<QDateTime> expiry, int available,
                       QDateTime received = QDateTime(QDate(2025, 1, 10), QTime(9, 0))) {
        ProductBatch b(received);
        b.batchId = p.productId + QStringLiteral("-") + number;
        b.productId = p.productId;
        b.batchNumber = number;
        b.expiryDate = expiry;
        b.receivedDate = received;
        b.quantityReceived = qMax(available, 1);
        b.quantityAvailable = available;
        b.mrp = 100;
        b.costPrice = 50;
        b.vendorId = kVendor;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
        return b;
    }
    Customer customer(const QString& id, const QString& name, std::optional<QString> phone = std::nullopt,
                      std::optional<QString> email = std::nullopt) {
        Customer c(now());
        c.customerId = id;
        c.name = name;
        c.phone = std::move(phone);
        c.email = std::move(email);
        c.vendorId = kVendor;
        db().customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
        return c;
    }
    // Makes the shop's trade the one a cached category of this name leads to (the same selected
    // sub-category each time, under a category renamed).
    void tradeIs(const QString& categoryName) {
        CategoriesCompanion c;
        c.vendorId = kVendor;
        c.remoteId = qint64(10);
        c.name = categoryName;
        db().miscDao().upsertCategories({c});
        ctx().terminology().updateDomain();
        if (tradeChosen) return;
        tradeChosen = true;
        SubCategoriesCompanion s;
        s.vendorId = kVendor;
        s.remoteId = qint64(101);
        s.categoryId = qint64(10);
        s.name = QStringLiteral("Sub");
        db().miscDao().upsertSubCategories({s});
        VendorSubcategoryRow row;
        row.vendorId = kVendor;
        row.categoryId = 1;
        row.name = QStringLiteral("Selected");
        row.remoteId = row.name;
        row.isCustom = false;
        row.globalSubcategoryId = QStringLiteral("101");
        db().vendorTaxonomyDao().insertSubcategory(row);
        ctx().terminology().updateDomain();
    }

    // The top page of the router when it is a T, once it is.
    template <class T>
    T* page() {
        T* found = nullptr;
        processEventsUntil([&] { return (found = qobject_cast<T*>(router->currentScreen())) != nullptr; });
        return found;
    }
    // The open dialog of type T, once one shows (none after the time-out).
    template <class T>
    T* dialog() {
        T* found = nullptr;
        processEventsUntil(
            [&] {
                for (T* d : window->findChildren<T*>())
                    if (d->isVisible()) found = d;
                return found != nullptr;
            },
            3000);
        return found;
    }
    template <class T>
    bool noDialog() {
        QCoreApplication::processEvents();
        for (T* d : window->findChildren<T*>())
            if (d->isVisible()) return false;
        return true;
    }
    // The text of the window's snack bar, empty when none shows.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    bool waitForSnack(const QString& text) {
        return processEventsUntil([&] { return snack() == text; }, 3000);
    }
    // Lets the work started so far finish and its answers arrive.
    static void settle() {
        QThreadPool::globalInstance()->waitForDone();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    // Closes the top page (the fake camera or form) as the screen of `route`, with `result`.
    template <class Arg, class Result>
    void closeTopWith(const Route<Arg, Result>& route, const Result& result) {
        ASSERT_TRUE(router->pop(route, result));
    }
    // Leaves the top page without a result.
    void closeTop() { ASSERT_TRUE(router->maybePop()); }
    // Opens the batch sheet of `p` and gives it.
    billing::BatchSheet* sheetFor(const Product& p) {
        steps().showBatchSelection(p);
        return dialog<billing::BatchSheet>();
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    QWidget* screen = nullptr;
    InvoiceCreationNotifier* cart = nullptr;
    std::unique_ptr<BillingFlows> flows;
    int selectionCleared = 0;
    bool screenShown = true;
    QString formOpened;
    std::optional<Customer> formCustomer;
    std::optional<Product> popped;
    bool tradeChosen = false;
};

} // namespace billing_tests
