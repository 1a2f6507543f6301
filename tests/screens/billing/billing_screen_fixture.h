#pragma once

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "models/bank_account.h"
#include "models/party.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/vendor.h"
#include "providers/app_context.h"
#include "screens/billing/billing_flows.h"
#include "screens/billing/billing_routes.h"
#include "screens/billing/create_invoice_screen.h"
#include "widgets/finalize_invoice_dialog.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/recording_printing_service.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/snack_bar.h"

namespace billing_screen {

inline const QString kVendor = QStringLiteral("V1");

// Steps that only note which one was asked for (and the walk-in step clears the selection, as the
// real one does), so the screen's keys can be told apart from what the steps do.
class RecordingFlows : public BillingFlows {
public:
    RecordingFlows(BillingFlowHost host, QStringList* calls) : m_host(std::move(host)), m_calls(calls) {}
    void addProduct() override { *m_calls << QStringLiteral("addProduct"); }
    void selectCustomer() override { *m_calls << QStringLiteral("selectCustomer"); }
    void newCustomer() override { *m_calls << QStringLiteral("newCustomer"); }
    void editCustomer() override { *m_calls << QStringLiteral("editCustomer"); }
    void walkIn() override {
        *m_calls << QStringLiteral("walkIn");
        m_host.cart->resetCustomer(QStringLiteral("Walk-in Customer"));
        m_host.clearSelection();
    }
    void scanBarcode() override { *m_calls << QStringLiteral("scanBarcode"); }
    void showQtyEditDialog(const QString& lineItemId) override { *m_calls << QStringLiteral("qty:") + lineItemId; }

private:
    BillingFlowHost m_host;
    QStringList* m_calls;
};

// A signed-in administrator of shop V1 (state Karnataka) with its keyed database open, the stand-in
// cloud, the billing routes over a plain home page in an active window, and recording steps.
class BillingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(cloud.start(), 0);
        terminal = std::make_unique<TestAppContext>(cloud.baseUrl());
        // Before the rates of 22 September 2025, so that the tests' 12 % products may be billed.
        terminal->clock->set(QDateTime(QDate(2025, 9, 15), QTime(10, 30)));
        ctx().auth().setCurrentUser(testUser(kVendor));
        // A finished bill is printed: the terminal has a printer, whose dialog the tests accept.
        ctx().setPrintingService(&printer);
        onWorker([&] { ctx().database().initialize(kVendor); });
        shop(QStringLiteral("Karnataka"));
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("home"));
            return home;
        });
        registerBillingRoutes(*router, ctx());
        // After the routes, which register the real steps.
        registerBillingFlows([this](const BillingFlowHost& host) -> std::unique_ptr<BillingFlows> {
            return std::make_unique<RecordingFlows>(host, &calls);
        });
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
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        registerBillingFlows({});
        ctx().setPrintingService(nullptr);
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    QDateTime now() { return ctx().clock().now(); }
    qint64 count(const QString& table, const QString& where = QString()) {
        return db()
            .connection()
            .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                         (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
            .integer();
    }

    // ---- stored records ----
    void shop(const QString& state) {
        Vendor v(now());
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Asha Medicals");
        v.state = state;
        db().vendorDao().upsertVendor(VendorMapper::toCompanion(v));
    }
    // A product sold at `sellingPrice` (GST included) with one batch of `stock` units.
    Product product(const QString& id, double sellingPrice, double gstRate, int stock = 20,
                    const QString& batchId = QString()) {
        Product p(now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.sellingPrice = sellingPrice;
        p.mrp = sellingPrice;
        p.gstRate = gstRate;
        p.unit = QStringLiteral("strip");
        p.totalStock = stock;
        p.scheduleType = QStringLiteral("OTC");
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        ProductBatch b(now());
        b.batchId = batchId.isEmpty() ? QStringLiteral("B-") + id : batchId;
        b.vendorId = kVendor;
        b.productId = id;
        b.batchNumber = QStringLiteral("NO-") + id;
        b.mrp = sellingPrice;
        b.quantityReceived = stock;
        b.quantityAvailable = stock;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
        products.insert_or_assign(id, std::make_pair(p, b));
        return p;
    }
    Customer customer(const QString& id, std::optional<QString> state, std::optional<QString> gst = std::nullopt,
                      double creditLimit = 0) {
        Customer c(now());
        c.customerId = id;
        c.vendorId = kVendor;
        c.name = QStringLiteral("Customer ") + id;
        c.state = std::move(state);
        c.gstNumber = std::move(gst);
        c.creditLimit = creditLimit;
        db().customerDao().upsertCustomer(CustomerMapper::toCompanion(c));
        return c;
    }
    void bankAccount(const QString& id, const QString& bank, const QString& number, bool isDefault) {
        BankAccount::CreateArgs a;
        a.accountId = id;
        a.bankName = bank;
        a.accountNumber = number;
        a.isDefault = isDefault;
        a.vendorId = kVendor;
        db().vendorDao().upsertBankAccount(BankAccountMapper::toCompanion(BankAccount::create(a, now())));
    }
    qint64 stockOf(const QString& productId) {
        return db().productDao().getBatchById(kVendor, products.at(productId).second.batchId)->quantityAvailable;
    }

    // ---- the screen ----
    // A draft opens on the route with its argument; without one, `location` is opened as it stands.
    CreateInvoiceScreen* open(std::optional<Invoice> draft = std::nullopt,
                              const QString& location = kCreateInvoiceRoute.path) {
        router->go(QStringLiteral("/"));
        popped.reset();
        closed = false;
        const auto record = [this](std::optional<bool> result) {
            popped = result;
            closed = true;
        };
        if (draft)
            router->push(kCreateInvoiceRoute, CreateInvoiceScreen::Args{std::move(draft), false}, record);
        else if (location == kCreateInvoiceRoute.path)
            router->push(kCreateInvoiceRoute, record);
        else
            router->push(location); // a location with a query: how it closes is not looked at
        auto* screen = qobject_cast<CreateInvoiceScreen*>(router->currentScreen());
        opened = screen;
        if (screen) QCoreApplication::processEvents();
        return screen;
    }
    // Puts a line of a stored product on the screen's cart.
    void add(CreateInvoiceScreen* screen, const QString& productId, int quantity = 1) {
        const auto& [p, b] = products.at(productId);
        ASSERT_TRUE(screen->cart().addItem(p, b, quantity).isEmpty());
        QCoreApplication::processEvents(); // the selection moves after the frame
    }
    // A key as the cashier presses it: to whatever holds the focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // A closed dialog does not always hand the activation back on the offscreen platform.
        if (QApplication::activeWindow() != window.get()) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing holds the focus";
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // The open dialog of type T, once it shows.
    template <class T>
    T* dialog() {
        T* found = nullptr;
        processEventsUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) found = d;
            if (!found)
                for (T* d : window->findChildren<T*>())
                    if (d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    }
    // The open "Discard this bill?" question, once it shows.
    ConfirmationDialog* discardQuestion() {
        ConfirmationDialog* d = dialog<ConfirmationDialog>();
        if (!d) return nullptr;
        auto* title = d->findChild<QLabel*>(QStringLiteral("confirmationTitle"));
        return title && title->text() == CreateInvoiceScreen::kDiscardTitle ? d : nullptr;
    }
    template <class T>
    int openDialogs() {
        int n = 0;
        for (T* d : window->findChildren<T*>()) n += d->isVisible() ? 1 : 0;
        return n;
    }

    CloudStandinServer cloud;
    RecordingPrintingService printer;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    std::map<QString, std::pair<Product, ProductBatch>> products;
    QStringList calls;
    std::optional<bool> popped;
    bool closed = false;
    // The screen `open()` last opened, watched from the moment it opened: a finished bill closes and
    // deletes it, after which a raw pointer to it must not be turned into a guard.
    QPointer<CreateInvoiceScreen> opened;
};

} // namespace billing_screen
