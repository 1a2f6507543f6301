/*
 * Sets up a whole signed-in shop around the invoice screens and gives tests short steps to fill
 * it, open a screen and answer its dialogs. Bills come in two ways: sell goes through the invoice
 * service on a worker, while store writes rows straight to the tables. Screens open over a home
 * page, and one opened by its route object reports what it closed with through popped. The set-up
 * order matters: the cloud's address is needed for the terminal, and the terminal for all that
 * follows. The teardown lets workers finish, then removes the window and router before the
 * terminal they work on.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "support/pop_results.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "models/invoice.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "models/vendor.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/billing/billing_routes.h"
#include "screens/invoices/invoice_detail_screen.h"
#include "screens/invoices/invoices_routes.h"
#include "screens/invoices/invoices_screen.h"
#include "services/billing/invoice_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/recording_file_services.h"
#include "support/recording_printing_service.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/snack_bar.h"

namespace invoice_screens {

// The one shop id shared by the sign-in, the database and the rows written here. Lookups such as
// stockOf ask by shop, so a row under another id would not be found.
inline const QString kVendor = QStringLiteral("V1");

// A share sheet and a link opener that keep what they were handed.
struct RecordingShareSheet : ShareSheet {
    // What one call was given. The first file's content is kept beside its path, so a test can
    // check it even if the file is later changed or removed.
    struct Shared {
        std::vector<File> files;
        QString subject;
        QByteArray firstFileBytes;
    };
    std::vector<Shared> shared;
    bool share(const std::vector<File>& files, const QString& subject) override {
        // With no files the path is empty, the open fails and the bytes stay empty. An unreadable
        // file gives the same empty result.
        QFile file(files.empty() ? QString() : files.front().path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        shared.push_back({files, subject, bytes});
        return true;
    }
};

struct RecordingLinks : UrlOpener {
    std::vector<QUrl> opened;
    // Set to false, it makes both canOpen and open answer false; open still records the address it
    // was asked for.
    bool installed = true;
    bool canOpen(const QUrl&) override { return installed; }
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return installed;
    }
};

// A signed-in administrator of shop V1 with its keyed database, the stand-in cloud, a recording
// printer, file services over a folder of the test's, and the invoice and billing routes over a plain
// home page in an active window; the detail screen gets the recording share sheet and links.
class InvoiceScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(cloud.start(), 0);
        // The server has to be running first, as its address is handed over here.
        terminal = std::make_unique<TestAppContext>(cloud.baseUrl());
        // A fixed time, set before any row is stamped, keeps the tests independent of the day they
        // run.
        terminal->clock->set(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
        files = std::make_unique<RecordingFileServices>(terminal->folder.path());
        // The context is given plain pointers to objects the fixture owns, so TearDown takes them
        // out again before the terminal goes.
        ctx().setPrintingService(&printer);
        ctx().setFileServices(files.get());
        signIn();
        // db() can be used from here on; the shop's row below is the first thing written through
        // it.
        onWorker([&] { ctx().database().initialize(kVendor); });
        Vendor v(now());
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Asha Medicals");
        v.phone = QStringLiteral("9845012345");
        v.state = QStringLiteral("Karnataka");
        db().vendorDao().upsertVendor(VendorMapper::toCompanion(v));
        // The function is installed on the class, not on one screen, and captures this fixture.
        // TearDown replaces it, or a later screen could call into a fixture that no longer exists.
        InvoiceDetailScreen::installPlatform([this](AppContext&) {
            return InvoiceDetailScreen::Platform{share, links};
        });
        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("home"));
            return home;
        });
        // The billing routes are needed too, because editing a draft leads from the detail to the
        // billing screen.
        registerBillingRoutes(*router, ctx());
        registerInvoicesRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding the view to the layout makes it a child of the window, so it is deleted when the
        // window is.
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // Showing and activating finish later, in the event loop; without this wait a test could
        // start before the window has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override {
        // A test that stopped halfway may have left a dialog open; it is rejected before the
        // screens beneath it go.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) dialog->reject();
        // Running calls finish and their answers are delivered while the screens still exist.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        window.reset();
        router.reset();
        // A second wait, for calls started by those answers or by the closing, which may still use
        // the terminal.
        QThreadPool::globalInstance()->waitForDone();
        InvoiceDetailScreen::installPlatform({});
        // These go through ctx(), so they have to come before the terminal is reset.
        ctx().setPrintingService(nullptr);
        ctx().setFileServices(nullptr);
        terminal.reset();
    }

    // The first star opens the unique_ptr, the second asks the TestAppContext for its AppContext.
    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    QDateTime now() { return ctx().clock().now(); }
    InvoiceService& invoices() { return ctx().billing().invoices(); }

    // Replaces the current user, so a test can call it again to change rights before opening a
    // screen. The shop stays the same.
    void signIn(const QString& role = QStringLiteral("admin"), const QStringList& permissions = {}) {
        User user = testUser(kVendor, role);
        user.permissions = permissions;
        ctx().auth().setCurrentUser(user);
    }

    // A product sold at `price` (GST included) with one batch of `stock` units.
    void product(const QString& id, double price, double gstRate, int stock = 20) {
        Product p(now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = QStringLiteral("Product ") + id;
        p.sellingPrice = price;
        p.mrp = price;
        p.gstRate = gstRate;
        p.unit = QStringLiteral("strip");
        // The product's total and its one batch are given the same number, so the two agree at the
        // start.
        p.totalStock = stock;
        p.scheduleType = QStringLiteral("OTC");
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        ProductBatch b(now());
        // The batch id is built from the product id; stockOf and line build it the same way and
        // rely on it.
        b.batchId = QStringLiteral("B-") + id;
        b.vendorId = kVendor;
        b.productId = id;
        b.batchNumber = QStringLiteral("NO-") + id;
        b.mrp = price;
        b.quantityReceived = stock;
        b.quantityAvailable = stock;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
    }
    // Reads what is left in the batch, not the product's total. The product must have been made by
    // product() first, as the result is used without a check.
    qint64 stockOf(const QString& productId) {
        return db().productDao().getBatchById(kVendor, QStringLiteral("B-") + productId)->quantityAvailable;
    }
    // A line of `quantity` of the product at its net rate of `rate` with 12 % GST split in two.
    InvoiceLineItem line(const QString& productId, double quantity, double rate, double gstRate = 12) {
        InvoiceLineItem::CreateArgs a;
        // The counter keeps ids apart when a test has two lines of the same product.
        a.lineItemId = QStringLiteral("L-") + productId + QString::number(++m_lines);
        a.vendorId = kVendor;
        a.productId = productId;
        a.productName = QStringLiteral("Product ") + productId;
        a.orderedQuantity = quantity;
        a.unit = QStringLiteral("strip");
        // The net rate with its tax: 100 at 12 % gives 112, the price a matching product is given.
        a.mrp = rate * (1 + gstRate / 100);
        a.rate = rate;
        a.gstRate = gstRate;
        InvoiceLineItem l = InvoiceLineItem::create(a, now());
        // Ties the line to the batch product() made, so a sale draws on the stock that stockOf
        // reads.
        l.batchId = QStringLiteral("B-") + productId;
        l.batchNumber = QStringLiteral("NO-") + productId;
        return l;
    }
    // A bill stored through the invoice service, with its stock, money and journal.
    Invoice sell(InvoiceStatus status, std::vector<InvoiceLineItem> items, double paid = -1,
                 const QString& mode = QStringLiteral("Cash")) {
        InvoiceService::NewInvoice bill;
        bill.customerId = QStringLiteral("CUST000");
        bill.customerName = QStringLiteral("Walk-in Customer");
        bill.items = std::move(items);
        bill.status = status;
        bill.paymentMode = mode;
        Invoice made = onWorker([&] {
            if (status == InvoiceStatus::completed) {
                // A walk-in bill is paid its exact total: work it out from a draft's figures first.
                InvoiceService::NewInvoice probe = bill;
                // The service works out the total, rounding included, on this throwaway draft,
                // which is deleted before the real bill is made.
                probe.status = InvoiceStatus::draft;
                const Invoice draft = invoices().createInvoice(probe);
                invoices().deleteInvoice(draft.invoiceId);
                // A negative amount, the default, means paid in full, while 0 leaves the bill
                // unpaid. For other statuses the amount given is not used.
                bill.paidAmount = paid < 0 ? draft.totalAmount : paid;
            }
            return invoices().createInvoice(bill);
        });
        return made;
    }
    // A bill written as it stands, with its lines: any status, any number.
    Invoice store(Invoice invoice, std::vector<InvoiceLineItem> items = {}) {
        // Works on its own copy: the caller's invoice stays as it was, and the one returned
        // carries the shop id.
        invoice.vendorId = kVendor;
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(invoice));
        for (InvoiceLineItem& l : items) {
            // Whatever invoice a line named before, it is stored under this one.
            l.invoiceId = invoice.invoiceId;
            l.vendorId = kVendor;
            db().invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(l));
        }
        return invoice;
    }
    Invoice bill(const QString& id, InvoiceStatus status, double total, const QDateTime& at = {}) {
        // Without a valid date the test clock's time is used.
        Invoice i(at.isValid() ? at : now());
        // The invoice's id, its number and its customer all come from id, so two bills in one test
        // need different ones.
        i.invoiceId = id;
        i.invoiceNo = QStringLiteral("V1-T01-PH/2603/") + id;
        i.status = status;
        i.customerId = QStringLiteral("C-") + id;
        i.customerName = QStringLiteral("Customer ") + id;
        i.totalAmount = total;
        // No tax by default; a test that needs some sets the subtotal and the tax itself.
        i.subtotal = total;
        i.paymentMode = QStringLiteral("Cash");
        return i;
    }

    // Opens `path` over the home page and gives its screen.
    template <class Screen, class Arg, class Result, class... Value>
    Screen* open(const Route<Arg, Result>& route, Value&&... argument) {
        // Going home first puts the new screen directly over the home page and not over the one
        // opened before.
        router->go(QStringLiteral("/"));
        popped.push(*router, route, std::forward<Value>(argument)...);
        // The cast gives null when another kind of screen is showing, which tests check before
        // going on.
        return qobject_cast<Screen*>(router->currentScreen());
    }
    template <class Screen>
    Screen* open(const QString& location) {
        // Nothing records how a screen opened by its path closes, so an earlier result is cleared.
        popped.reset();
        router->go(QStringLiteral("/"));
        router->push(location);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    InvoiceDetailScreen* openDetail(const Invoice& invoice) {
        auto* screen = open<InvoiceDetailScreen>(kInvoiceDetailRoute, invoice);
        if (screen) {
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function has
            // to give one.
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        // A bar that exists but is hidden counts as no message.
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Answers the next confirmation dialog once it is up, and gives its options as shown.
    void answerNextConfirmation(bool confirm, QStringList* seen = nullptr) {
        QTimer::singleShot(0, [confirm, seen] {
            // The timer has no parent and deletes itself once it has answered. Until a
            // confirmation comes up it keeps asking, so a call belongs right before the step that
            // asks the question.
            auto* poll = new QTimer;
            QObject::connect(poll, &QTimer::timeout, [poll, confirm, seen] {
                auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
                if (!dialog) return;
                // Stopped before the click, which may run more events while closing the dialog; a
                // second tick could answer twice.
                poll->stop();
                poll->deleteLater();
                // The texts are read while the dialog is still up. The list must outlive the
                // answer, as only its address is kept.
                if (seen)
                    for (const QLabel* label : dialog->findChildren<QLabel*>()) *seen << label->text();
                QTest::mouseClick(confirm ? dialog->confirmButton() : dialog->cancelButton(), Qt::LeftButton);
            });
            poll->start(10);
        });
    }
    // The open dialog of type T (with that object name when given), once it shows.
    template <class T>
    T* dialog(const QString& name = QString()) {
        T* found = nullptr;
        // If nothing shows in time the result is null, so callers check it. Only dialogs beneath
        // the test window are found, and of several matches the last one is taken.
        processEventsUntil([&] {
            for (T* d : window->findChildren<T*>())
                if (d->isVisible() && (name.isEmpty() || d->objectName() == name)) found = d;
            return found != nullptr;
        });
        return found;
    }

    // Declared before the terminal, so it is destroyed after it.
    CloudStandinServer cloud;
    std::unique_ptr<TestAppContext> terminal;
    RecordingPrintingService printer;
    std::unique_ptr<RecordingFileServices> files;
    // Shared, because the screen's platform gets the same objects the test looks into.
    std::shared_ptr<RecordingShareSheet> share = std::make_shared<RecordingShareSheet>();
    std::shared_ptr<RecordingLinks> links = std::make_shared<RecordingLinks>();
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    PopResults<bool> popped;

private:
    int m_lines = 0;
};

} // namespace invoice_screens
