/*
 * Builds the stage for the GST return screen tests: a signed-in shop with an open database, a
 * fixed clock and a window, plus helpers that read label texts and tones back from widgets. A test
 * fills `report` or `months`, hands canned() or the real backend to open(), and waits with
 * settle() before it looks at the screen. The canned callbacks capture the fixture, so teardown
 * waits for the thread pool before the members go. gate() and release() let a test hold a load
 * open while it acts on the screen.
 */
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <mutex>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "models/vendor.h"
#include "providers/app_context.h"
#include "screens/reports/gst_return_screen.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/named_child.h"
#include "support/app_context_fixture.h"
#include "support/recording_file_services.h"
#include "utils/app_exception.h"
#include "widgets/snack_bar.h"

namespace gst_screen {

inline const QString kVendor = QStringLiteral("V1");
inline const QString kShopGstin = QStringLiteral("29ABCDE1234F1ZW"); // its check digit holds

// Every label text under `root`, in widget order.
inline QStringList texts(const QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>()) out << l->text();
    return out;
}
// Matches hidden labels too, because findChildren pays no heed to visibility; a test that cares
// whether the user can see the text must check isVisible itself. The first match wins, and null
// means none.
inline const QLabel* labelWith(const QWidget* root, const QString& exact) {
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->text() == exact) return l;
    return nullptr;
}
inline bool shows(const QWidget* root, const QString& part) {
    for (const QString& t : texts(root))
        if (t.contains(part)) return true;
    return false;
}
// A null widget gives an empty string, so asking for the tone of a missing label fails the
// comparison instead of crashing.
inline QString toneOf(const QWidget* w) { return w ? w->property("tone").toString() : QString(); }

// A signed-in administrator of a Karnataka shop with a GSTIN, its keyed database open, the device
// clock on 10 February 2026 at 10:00, recording file services, and a window for the screen.
class GstReturnScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        terminal = std::make_unique<TestAppContext>();
        terminal->clock->set(QDateTime(QDate(2026, 2, 10), QTime(10, 0)));
        files = std::make_unique<RecordingFileServices>(terminal->folder.path());
        ctx().setFileServices(files.get());
        User user = testUser(kVendor, QStringLiteral("admin"));
        ctx().auth().setCurrentUser(user);
        onWorker([&] { ctx().database().initialize(kVendor); });
        Vendor v(ctx().clock().now());
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Asha Medicals");
        v.gstNumber = kShopGstin;
        v.state = QStringLiteral("Karnataka");
        db().vendorDao().upsertVendor(VendorMapper::toCompanion(v));
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(1280, 800);
        window->show();
    }
    void TearDown() override {
        // Releasing comes first: a pool task still waiting on the gate would keep waitForDone from
        // ever returning. The second wait covers tasks that destroying the window may start, and
        // the file services are unhooked while the context still exists.
        release();
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        ctx().setFileServices(nullptr);
        terminal.reset();
    }

    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }

    // A completed bill of the shop: one line at `rate` %, CGST and SGST halves.
    void storeBill(const QString& no, const QDate& day, double amount, double rate,
                   std::optional<QString> gstin = std::nullopt, const QString& hsn = QStringLiteral("3004")) {
        const QDateTime at(day, QTime(11, 0));
        Invoice inv(at);
        inv.invoiceId = QStringLiteral("ID-") + no;
        inv.invoiceNo = no;
        inv.vendorId = kVendor;
        inv.invoiceDate = at;
        inv.customerId = QStringLiteral("C1");
        inv.customerName = QStringLiteral("Meena Stores");
        inv.customerGst = std::move(gstin);
        inv.status = InvoiceStatus::completed;
        InvoiceLineItem item(at);
        item.lineItemId = inv.invoiceId + QStringLiteral("-L1");
        item.invoiceId = inv.invoiceId;
        item.vendorId = kVendor;
        item.productId = QStringLiteral("P1");
        item.productName = QStringLiteral("Paracetamol");
        item.hsnCode = hsn;
        item.orderedQuantity = item.deliveredQuantity = 1;
        item.rate = item.amount = amount;
        item.gstRate = rate;
        // Half the tax goes to each head: 1000 at 18 % gives 1000 * 18 / 200 = 90 of CGST and 90
        // of SGST, so the bill totals 1180.
        item.cgst = item.sgst = amount * rate / 200;
        inv.subtotal = amount;
        inv.cgst = item.cgst;
        inv.sgst = item.sgst;
        inv.totalAmount = amount + item.cgst + item.sgst;
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
        db().invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(item));
    }

    // A backend of fixed reports that records what it is asked.
    GstReturnBackend canned() {
        // Starts from the real backend, so a callback not replaced below, such as exportGstr1,
        // still works on the context.
        GstReturnBackend b = GstReturnBackend::of(ctx());
        b.monthly = [this](int m, int y) {
            // Counted before the call can fail, so a failed load shows in monthlyCalls too.
            ++monthlyCalls;
            if (m == failMonth) throw AppException(GstService::kOffline);
            GstReportData r = report;
            r.month = m;
            r.year = y;
            return r;
        };
        b.quarterly = [this](int q, int y) {
            ++quarterlyCalls;
            GstReportData r = report;
            // Clears the month copied from the template, or a quarterly report would still carry
            // February.
            r.month = 0;
            r.year = y;
            r.quarter = q;
            return r;
        };
        b.annual = [this](int y, const GstService::CancelToken*, const GstService::Progress&) {
            GstService::AnnualReport a;
            a.months = months;
            a.total = GstService::aggregateReports(months, y);
            return a;
        };
        b.exportGstr3B = [this](const GstReportData&, double composition, double exempt) {
            std::lock_guard lock(mutex);
            exported.push_back({composition, exempt});
            return QStringLiteral("/docs/GSTR3B.xlsx");
        };
        b.openFile = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        b.hasPermission = [this](const QString& key) { return !refused.contains(key); };
        return b;
    }

    GstReturnScreen* open(GstReturnBackend backend) {
        screen = new GstReturnScreen(std::move(backend));
        layout->addWidget(screen);
        // EXPECT rather than ASSERT, since a fatal assertion cannot stand in a function that
        // returns a value. The window owns the screen through its layout, so `screen` is only a
        // borrowed pointer.
        EXPECT_TRUE(processEventsUntil([this] { return !screen->isLoading(); }));
        return screen;
    }
    bool settle() {
        return processEventsUntil([this] { return !screen->isLoading(); });
    }
    QWidget* tab(int i) const { return namedChild<QTabWidget>(screen, QStringLiteral("gstTabs"))->widget(i); }
    QPushButton* exportButton(const char* name) const {
        return screen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QString snackText() const {
        const SnackBar* bar = SnackBar::current(screen);
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    // Holds back every March load until release().
    std::shared_future<void> gate() { return m_gate.get_future().share(); }
    void release() {
        // Tests release the gate themselves and TearDown does so again; the exchange lets only the
        // first call through, as a second set_value would throw.
        if (!m_released.exchange(true)) m_gate.set_value();
    }

    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<RecordingFileServices> files;
    std::unique_ptr<QWidget> window;
    QVBoxLayout* layout = nullptr;
    GstReturnScreen* screen = nullptr;

    GstReportData report{2, 2026};
    std::vector<GstReportData> months;
    // Zero equals no calendar month, so nothing fails until a test sets it.
    int failMonth = 0;
    std::atomic<int> monthlyCalls{0};
    std::atomic<int> quarterlyCalls{0};
    QSet<QString> refused;
    std::mutex mutex;
    std::vector<std::pair<double, double>> exported;
    std::vector<QString> opened;

private:
    std::promise<void> m_gate;
    std::atomic<bool> m_released{false};
};

} // namespace gst_screen
