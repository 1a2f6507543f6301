#pragma once

// The demo shop signed in over the stand-in cloud and its model service, a router with the billing
// screen and the product form over a plain home page in an active window, and the fake picker
// answering the shipped sample photos. Its catalogue: Paracetamol with stock, Cetirizine sold out
// and no Azithromycin, so the prescription sample reads as one sellable line, one matched without
// stock and one unmatched.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "database/core/database.h"
#include "providers/inventory_services.h"
#include "screens/ai/ai_product_scan_screen.h"
#include "screens/ai/ai_scan_screen.h"
#include "screens/ai/scan_search_page.h"
#include "screens/billing/billing_routes.h"
#include "screens/billing/create_invoice_screen.h"
#include "screens/catalogue/product_form_routes.h"
#include "services/ai/ai_scan_fixture.h"
#include "services/inventory/product_suggestion_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/fake_image_picker.h"
#include "support/named_child.h"
#include "widgets/snack_bar.h"

namespace ai_screens {

using Kind = CloudStandinServer::AiScanKind;

class AiScreensTest : public ai_test::AiScanTest {
protected:
    void SetUp() override {
        ai_test::AiScanTest::SetUp();
        if (HasFatalFailure()) return;
        picker->answer = ai_test::sample("prescription.png");
        onWorker([&] { stock(); });
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("home"));
            return home;
        });
        registerBillingRoutes(*router, ctx());
        registerProductFormRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        router->go(QStringLiteral("/"));
    }
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        ai_test::AiScanTest::TearDown();
    }

    // A product of the demo shop with `stock` units on its one batch (none: no batch at all).
    void item(const QString& id, const QString& name, int stock, bool withBatch = true) {
        Product p(QDateTime::currentDateTime());
        p.productId = id;
        p.vendorId = demo.vendorId;
        p.name = name;
        p.sku = QStringLiteral("SKU-") + id;
        p.unit = QStringLiteral("strip");
        p.totalStock = stock;
        p.sellingPrice = 30;
        p.mrp = 32;
        p.gstRate = 12;
        db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
        if (withBatch) batch(QStringLiteral("B-") + id, id, stock, QDate(2027, 6, 30));
    }
    void stock() {
        item(QStringLiteral("P-PARA"), QStringLiteral("Paracetamol 500 mg Tablet"), 80, false);
        item(QStringLiteral("P-CET"), QStringLiteral("Cetirizine 10 mg Tablet"), 0, false);
        batch(QStringLiteral("B-CET"), QStringLiteral("P-CET"), 0, std::nullopt);
    }

    // Opens the sale scan over the home page; its result lands in `popped`.
    AiScanScreen* openScan() {
        popped.reset();
        router->push(CreateInvoiceScreen::kAiScanRoute, [this](std::optional<std::vector<AiMatchedItem>> r) { popped = r; });
        return qobject_cast<AiScanScreen*>(router->currentScreen());
    }
    bool scanned(AiScanScreen* screen) {
        screen->pickAndScan(ImagePicker::Source::gallery);
        return processEventsUntil([&] { return screen->phase() != ScanPhase::scanning && picker->asked.size() > 0 &&
                                               (screen->phase() == ScanPhase::review || !screen->errorText().isEmpty()); });
    }
    void reply(Kind kind, const QString& text) {
        CloudStandinServer::AiReply r;
        r.text = text;
        server.setAiReply(kind, r);
    }
    std::vector<ProductSuggestion> suggestions() {
        return onWorker([&] { return ctx().inventory().suggestions().getActiveSuggestions(); });
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Chooses the product named `name` on the product search page on top.
    void choose(const QString& name) {
        auto* page = qobject_cast<ProductScanSearchDelegate*>(router->currentScreen());
        ASSERT_NE(page, nullptr);
        page->setQuery(name);
        ASSERT_TRUE(processEventsUntil([&] { return page->isListShown() && page->results().size() == 1; }));
        QTest::keyClick(page->queryField(), Qt::Key_Return);
    }

    InstalledImagePicker picker;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    std::optional<std::vector<AiMatchedItem>> popped;
};

} // namespace ai_screens
