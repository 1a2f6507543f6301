// The restore offer as the application meets it: the start-up's session restore first (which makes
// the sync engine's schedule over the damaged file), then the online sign-in, the offer accepted,
// and the new file watched by that same schedule.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/pending_counts.h"
#include "database/core/database_error.h"
#include "providers/connectivity_notifier.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/sync/sync_scheduler.h"
#include "services/sync/sync_service.h"
#include "services/sync/unsent_rows.h"
#include "support/app_context_fixture.h"
#include "support/shop_file_damage.h"
#include "support/test_bill.h"

namespace {

bool eventually(const std::function<bool()>& done, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    return true;
}

TEST(RestoreOfferAfterStart, TheScheduleMadeOverTheDamagedFileWatchesTheRestoredOne) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    TestAppContext ctx(server.baseUrl());

    // The shop's file of an earlier run of this counter, cut mid-page since.
    const QString path = onWorker([&] {
        ctx->database().initialize(demo.vendorId);
        const auto db = ctx->database().db();
        testbill::addStockedProduct(db->connection(), demo.vendorId);
        testbill::write(db->connection(), demo.vendorId, QStringLiteral("INV-BEFORE"));
        db->close();
        return db->filePath();
    });
    ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2 + 17));

    // As main starts: the session's restore, which makes the schedule, meets the damaged file.
    onWorker([&] { ctx->restoreSession(); });
    SyncScheduler& scheduler = ctx->session().syncScheduler();

    const LoginResult offered = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(offered.restoreOffered) << offered.message.toStdString();
    const LoginResult restored = onWorker([&] { return ctx->auth().acceptRestoreOffer(); });
    ASSERT_TRUE(restored.success) << restored.message.toStdString();
    EXPECT_EQ(ctx->auth().currentUserId(), demo.userId);
    EXPECT_EQ(&ctx->session().syncScheduler(), &scheduler) << "the schedule made at start is the one in use";

    ctx->connectivity().report(ConnectivityKind::Wifi);
    scheduler.waitForWork();
    // A bill in the new file starts an upload: the schedule watches it.
    onWorker([&] {
        const auto db = ctx->database().db();
        EXPECT_FALSE(db->isDamaged());
        testbill::addStockedProduct(db->connection(), demo.vendorId);
        testbill::write(db->connection(), demo.vendorId, QStringLiteral("INV-AFTER"));
    });
    EXPECT_TRUE(eventually([&] {
        return server.backedUpRecord(demo.vendorId, QStringLiteral("invoices"), QStringLiteral("INV-AFTER")).has_value();
    })) << "the bill written into the restored file never started an upload";
    scheduler.shutdown();
}

// Zeroes one page at `share` of the file's length; the size stays.
void rotOnePage(const QString& path, double share) {
    QByteArray bytes = shopfile::readFile(path);
    const qsizetype page = qsizetype(double(bytes.size() / shopfile::kPageSize) * share) * shopfile::kPageSize;
    bytes.replace(page, shopfile::kPageSize, QByteArray(shopfile::kPageSize, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 countOf(AppDatabase& db, const QString& sql) { return db.connection().queryScalar(sql).integer(); }

TEST(RestoreOfferAfterStart, AFileDamagedInOnePageCarriesItsUnsentBillsPaymentsAndStockIntoTheRestoredFile) {
    CloudStandinServer server;
    ASSERT_NE(server.start(), 0);
    const auto demo = server.seedDemo();
    TestAppContext ctx(server.baseUrl());
    onWorker([&] { ctx->restoreSession(); });
    ASSERT_TRUE(onWorker([&] { return ctx->auth().login(demo.userId, demo.password); }).success);

    // Since the last upload (the counter was offline): three bills, two payments and a batch of
    // stock received; the shop's many customers went up long ago.
    const QString path = onWorker([&] {
        const auto db = ctx->database().db();
        Database& c = db->connection();
        testbill::addStockedProduct(c, demo.vendorId);
        for (int i = 1; i <= 3; ++i) testbill::write(c, demo.vendorId, QStringLiteral("INV-UNSENT-%1").arg(i));
        for (int i = 1; i <= 2; ++i)
            c.execute(QStringLiteral("INSERT INTO payments (payment_id, invoice_id, vendor_id, amount) VALUES (?, ?, ?, 50)"),
                      {QStringLiteral("PAY-UNSENT-%1").arg(i), QStringLiteral("INV-UNSENT-%1").arg(i), demo.vendorId});
        c.execute(QStringLiteral("INSERT INTO product_batches (batch_id, product_id, vendor_id, batch_number, "
                                 "quantity_received, quantity_available) VALUES ('BAT-UNSENT', ?, ?, 'B-7', 40, 40)"),
                  {testbill::kProductId, demo.vendorId});
        const qint64 now = ctx.clock->now().toMSecsSinceEpoch();
        for (const char* table : {"invoices", "payments", "product_batches", "products"})
            c.execute(QStringLiteral("UPDATE %1 SET last_modified_at = ?, created_at = ?").arg(QLatin1String(table)),
                      {now, now});
        // Their index by time of change is made again after them, so that its pages fill the file's
        // tail together: the page rotted below is one of them, no table's own.
        c.executeScript(QStringLiteral("DROP INDEX \"idx_customers_changed\";"));
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                 "INSERT INTO customers (customer_id, vendor_id, name, address, is_synced) "
                                 "SELECT 'C' || i, ?, 'Customer ' || i, printf('%0120d', i), 1 FROM n"),
                  {demo.vendorId});
        pending_counts::ensureIndexes(c);
        db->close();
        return db->filePath();
    });
    rotOnePage(path, 0.95);
    // Found by the opening's page-by-page check, or by the one after the first screen.
    onWorker([&] {
        const auto db = ctx->database().db();
        try {
            db->connection();
            db->checkPages({});
        } catch (const DamagedDatabaseException&) {
        }
    });
    ASSERT_TRUE(ctx->database().isShopFileDamaged());

    const LoginResult offered = onWorker([&] { return ctx->auth().login(demo.userId, demo.password); });
    ASSERT_TRUE(offered.restoreOffered) << offered.message.toStdString();
    const QString carried = QStringLiteral("3 bills, 2 payments, 1 batch of stock received and 1 product not yet "
                                           "uploaded will be carried into the restored file");
    EXPECT_EQ(offered.message.toStdString(),
              (AuthService::kRestoreOffer + QLatin1Char(' ') + carried + QLatin1Char('.')).toStdString());
    const UnsentRows::Reading read = ctx->session().unsentRows().held();
    EXPECT_EQ(read.records(), 7);

    const LoginResult restored = onWorker([&] { return ctx->auth().acceptRestoreOffer(); });
    ASSERT_TRUE(restored.success) << restored.message.toStdString();
    // The damaged file under its dated name (its log, as found, beside it).
    QStringList kept = QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")});
    kept.removeIf([](const QString& name) { return name.endsWith(u"-wal") || name.endsWith(u"-journal"); });
    ASSERT_EQ(kept.size(), 1);
    // The rotted page lies among the customers, long uploaded (or among no table's rows at all): the
    // screen names how many rows stayed behind and where, or nothing when every row read.
    if (read.unreadable == 0) {
        EXPECT_TRUE(restored.notice.isEmpty()) << restored.notice.toStdString();
    } else {
        EXPECT_EQ(restored.notice.toStdString(),
                  QStringLiteral("%1 records of the damaged file could not be read; they stay in %2.")
                      .arg(read.unreadable)
                      .arg(QDir(QFileInfo(path).path()).filePath(kept.front()))
                      .toStdString());
    }

    // The sign-in's restore, then what was carried, then the upload.
    ctx->connectivity().report(ConnectivityKind::Wifi);
    onWorker([&] { ctx->session().sync().triggerLoginSync(); });
    const auto db = ctx->database().db();
    EXPECT_EQ(countOf(*db, QStringLiteral("SELECT count(*) FROM invoices WHERE invoice_id LIKE 'INV-UNSENT-%'")), 3);
    EXPECT_EQ(countOf(*db, QStringLiteral("SELECT count(*) FROM invoice_line_items WHERE invoice_id LIKE 'INV-UNSENT-%'")),
              3 * testbill::kLinesPerBill);
    EXPECT_EQ(countOf(*db, QStringLiteral("SELECT count(*) FROM payments WHERE payment_id LIKE 'PAY-UNSENT-%'")), 2);
    EXPECT_EQ(countOf(*db, QStringLiteral("SELECT count(*) FROM product_batches WHERE batch_id = 'BAT-UNSENT'")), 1);
    EXPECT_EQ(countOf(*db, QStringLiteral("SELECT count(*) FROM customers")), 0)
        << "rows already uploaded are the cloud's to bring back, never carried";
    EXPECT_EQ(ctx->session().unsentRows().held().records(), 0);
    // Uploaded as this counter's own changes (once the history's download has let the upload go).
    const auto uploaded = [&](const char* category, const QString& key) {
        return eventually([&] { return server.backedUpRecord(demo.vendorId, QLatin1String(category), key).has_value(); });
    };
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(uploaded("invoices", QStringLiteral("INV-UNSENT-%1").arg(i))) << i;
    EXPECT_TRUE(uploaded("payments", QStringLiteral("PAY-UNSENT-2")));
    EXPECT_TRUE(uploaded("batches", QStringLiteral("BAT-UNSENT")));
    ctx->session().syncScheduler().shutdown();
}

} // namespace
