/*
 * Provides the base for tests of the add and edit product form: a signed-in shop with an open
 * database and a router shown in a real window. A test may seed the taxonomy and store products,
 * then opens the form, fills fields and saves. The form's result comes back through the callback
 * given to the router, which sets `popped` and raises `pops`; the waiting helpers watch these two.
 * Screens refer to services of the application context, so the context is created first and
 * destroyed last.
 */
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "database/mappers/product_mapper.h"
#include "models/ai_scan.h"
#include "models/product.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/catalogue/add_product_screen.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/app_context_fixture.h"
#include "devices/barcode_scanner_widget.h"
#include "widgets/snack_bar.h"
#include "screens/catalogue/product_form_routes.h"

namespace product_form {

inline const QString kVendor = QStringLiteral("V1");
using Field = AddProductScreen::Field;

// A signed-in administrator of shop V1 with its database open and a router holding the product
// form, the camera page (without a camera) and a stand-in label scan the test answers itself.
class ProductFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        // A fixed clock makes dates repeatable; product() below takes its time from it.
        terminal->clock->set(QDateTime(QDate(2025, 3, 5), QTime(10, 30)));
        ctx().auth().setCurrentUser(testUser(kVendor));
        onWorker([&] { ctx().database().initialize(kVendor); });

        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* w = new QWidget;
            w->setObjectName(QStringLiteral("home"));
            return w;
        });
        router->addRoute(
            kAddProductRoute,
            [this](const RouteRequest&, const std::optional<AddProductScreen::Opening>& given) -> QWidget* {
                // The services are gathered at each opening and `taxonomyWait` is read then too,
                // so a test can change the wait after set-up, as long as it does so before open().
                // Without an opening the form starts blank.
                AppContext& c = ctx();
                AddProductScreen::Services services{c.inventory().products(), c.vendors(), c.terminology(),
                                                    c.inventory().taxonomy(), c.auth(),    c.database()};
                return new AddProductScreen(services, given.value_or(AddProductScreen::Opening{}), taxonomyWait);
            },
            QStringLiteral("/"));
        router->addRoute(
            AddProductScreen::kCameraRoute,
            [](const RouteRequest&, const std::optional<QString>& title) -> QWidget* {
                return new BarcodeScannerWidget(title.value_or(QString()), false);
            },
            QStringLiteral("/"));
        router->addRoute(
            AddProductScreen::kAiScanRoute,
            [](const RouteRequest&) -> QWidget* {
                auto* w = new QWidget;
                w->setObjectName(QStringLiteral("AiProductScanScreen"));
                return w;
            },
            QStringLiteral("/"));

        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Focus needs an active window. A fatal failure here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // The order matters. Pool work may still use the services, so it is waited for first. The
        // window goes next, taking the router's view with it as its child, then the router. The
        // second wait covers work started while those were closing, and the context goes last.
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    // Needs the database to be open, which SetUp sees to.
    AppDatabase& db() { return *ctx().database().db(); }
    TaxonomyService& taxonomy() { return ctx().inventory().taxonomy(); }

    // ---- the shop's taxonomy ----
    qint64 category(const QString& name) {
        VendorCategoryRow row;
        row.vendorId = kVendor;
        row.name = name;
        row.remoteId = name;
        return db().vendorTaxonomyDao().insertCategory(row);
    }
    // The category id is stored as given and need not exist; seedTaxonomy() uses this for its
    // unsorted entry.
    qint64 sub(qint64 categoryId, const QString& name) {
        VendorSubcategoryRow row;
        row.vendorId = kVendor;
        row.categoryId = categoryId;
        row.name = name;
        row.remoteId = name;
        return db().vendorTaxonomyDao().insertSubcategory(row);
    }
    qint64 type(qint64 subId, const QString& name) {
        VendorProductTypeRow row;
        row.vendorId = kVendor;
        row.subcategoryId = subId;
        row.name = name;
        // The parent's id is appended so that a type name may occur under two subcategories:
        // "Syrup" under 3 becomes "Syrup3" and under 4 "Syrup4".
        row.remoteId = name + QString::number(subId);
        return db().vendorTaxonomyDao().insertProductType(row);
    }
    // Pharmacy: Tablets (Capsule, Syrup); Apparel: Loose (no types), Shirts (Formal); Unsorted Goods
    // has no category. The store lists Tablets first. Marked ready.
    void seedTaxonomy() {
        pharmacy = category(QStringLiteral("Pharmacy"));
        apparel = category(QStringLiteral("Apparel"));
        tablets = sub(pharmacy, QStringLiteral("Tablets"));
        shirts = sub(apparel, QStringLiteral("Shirts"));
        loose = sub(apparel, QStringLiteral("Loose"));
        unsorted = sub(999, QStringLiteral("Unsorted Goods"));
        // Syrup goes in before Capsule, so insertion order and alphabetical order differ and a
        // test can tell them apart.
        syrup = type(tablets, QStringLiteral("Syrup"));
        capsule = type(tablets, QStringLiteral("Capsule"));
        formal = type(shirts, QStringLiteral("Formal"));
        taxonomy().markSelectedReady();
        // Guards the order that tests rely on. In the service's list `remoteId` holds the local
        // row id, not the name written to the row's own remoteId above.
        ASSERT_EQ(taxonomy().getSelectedSubCategories().front().remoteId, tablets);
    }

    // ---- products ----
    Product product(const QString& id) {
        // The category, subcategory and type match names from seedTaxonomy(), so the form can find
        // them once that has run. The product is not in the database until store() is called.
        Product p(ctx().clock().now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.sku = QStringLiteral("SKU-") + id;
        p.category = QStringLiteral("Pharmacy");
        p.subCategory = QStringLiteral("Tablets");
        p.productType = QStringLiteral("Syrup");
        p.hsnCode = QStringLiteral("3004");
        p.gstRate = 12;
        p.sellingPrice = 50;
        p.mrp = 60;
        p.costPrice = 40;
        p.unit = QStringLiteral("strip");
        return p;
    }
    Product store(const Product& p) {
        // An upsert, so storing the same id again replaces the product. It bypasses the product
        // service, while stored() and storedProduct() read through it.
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        return p;
    }
    std::vector<Product> stored() { return ctx().inventory().products().getAllProducts(100); }
    std::optional<Product> storedProduct(const QString& id) { return ctx().inventory().products().getProduct(id); }

    // ---- the form ----
    // Opens the form over the home page and waits until its taxonomy has loaded.
    AddProductScreen* open(const Product& editing) { return open(AddProductScreen::Opening{.product = editing}); }
    AddProductScreen* open(const QString& name) { return open(AddProductScreen::Opening{.initialName = name}); }
    AddProductScreen* open(AddProductScreen::Opening opening = {}, bool waitForLoad = true) {
        // Returning home first gives each form the same starting point. The result and the counter
        // are cleared after that and before the push, so they speak for this form alone.
        router->go(QStringLiteral("/"));
        popped.reset();
        pops = 0;
        router->push(kAddProductRoute, std::move(opening), [this](std::optional<Product> result) {
            // Counted because `popped` is empty both while the form is open and after it closes
            // without a product; `pops` tells the two apart.
            ++pops;
            popped = result;
        });
        auto* screen = qobject_cast<AddProductScreen*>(router->currentScreen());
        // Pass false for waitForLoad to look at the form while its taxonomy is still loading. The
        // result is null if another screen is on top.
        if (screen && waitForLoad) {
            EXPECT_TRUE(processEventsUntil([screen] { return !screen->isLoadingTaxonomy(); }));
        }
        return screen;
    }
    // A new product form that saves as it stands: the SKU proposed, a sale price, an HSN code.
    AddProductScreen* openReadyNewForm() {
        // The SKU is filled in some time after opening, so the helper waits for it; a save before
        // that would find the field empty.
        AddProductScreen* form = open();
        if (!form) return nullptr;
        EXPECT_TRUE(processEventsUntil([form] { return !form->field(Field::Sku)->text().isEmpty(); }));
        set(form, Field::Name, QStringLiteral("Cotton Shirt"));
        set(form, Field::SalePrice, QStringLiteral("100"));
        set(form, Field::HsnCode, QStringLiteral("6205"));
        return form;
    }
    static void set(AddProductScreen* form, Field f, const QString& text) { form->field(f)->setText(text); }

    // Saves and waits for the screen to close; gives the product handed back.
    std::optional<Product> saveAndWait(AddProductScreen* form) {
        // Relies on open() having set `pops` to 0, or the wait would end at once. An empty result
        // means either that the form closed without a product or that it did not close in time;
        // check `pops` to know which.
        form->save();
        processEventsUntil([this] { return pops > 0; });
        return popped;
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        // A hidden bar counts as no message, so text left over from an earlier one is not
        // reported.
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Waits for a visible widget of this type and name in the window. Hidden ones are passed over,
    // since a covered screen may hold a widget of the same name. If several are visible the last
    // one found is returned, and null if none appears in time.
    template <class T>
    T* shown(const QString& name) {
        T* found = nullptr;
        processEventsUntil([&] {
            for (T* w : window->findChildren<T*>(name))
                if (w->isVisible()) found = w;
            return found != nullptr;
        });
        return found;
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    std::chrono::milliseconds taxonomyWait = AddProductScreen::kTaxonomyWait;
    std::optional<Product> popped;
    int pops = 0;
    // Row ids filled by seedTaxonomy(); they stay 0 in tests that don't call it.
    qint64 pharmacy = 0, apparel = 0, tablets = 0, shirts = 0, loose = 0, unsorted = 0;
    qint64 syrup = 0, capsule = 0, formal = 0;
};

} // namespace product_form
