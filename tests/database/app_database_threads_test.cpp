// Two threads on one vendor database: whatever each holds, both finish. Each scenario runs in a
// child process with a time limit, so a deadlock fails the test instead of hanging the run.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "support/child_process.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");

PassphraseProvider testPassphrase() {
    return [](const QString&) { return kTestPassphrase; };
}

void addProduct(Database& db, const QString& id, const QString& name) {
    db.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name) VALUES (?, ?, ?)"),
               {id, kVendor, name}, QStringLiteral("products"), ChangeKind::Insert);
}

QStringList ids(const std::vector<ProductRow>& rows) {
    QStringList out;
    for (const ProductRow& r : rows) out << r.productId;
    return out;
}

// Long enough for the other thread to reach the lock it is about to wait on.
void letTheOtherThreadBlock() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

TEST(AppDatabaseThreads, ASearchInsideATransactionAndASearchOnAnotherThreadBothFinish) {
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Paracetamol 500"));
        app.productDao().searchProducts(kVendor, QStringLiteral("para"), 50, 0); // the index is loaded

        std::promise<void> holding;
        std::promise<void> otherStarted;
        auto inTransaction = std::async(std::launch::async, [&] {
            return app.connection().transaction([&] {
                addProduct(app.connection(), QStringLiteral("P2"), QStringLiteral("Paracetamol 650"));
                holding.set_value();
                otherStarted.get_future().wait();
                letTheOtherThreadBlock(); // the other search now waits for the connection
                return ids(app.productDao().searchProducts(kVendor, QStringLiteral("para"), 50, 0));
            });
        });
        holding.get_future().wait();
        auto outside = std::async(std::launch::async, [&] {
            otherStarted.set_value();
            return ids(app.productDao().searchProducts(kVendor, QStringLiteral("para"), 50, 0));
        });

        const QStringList expected{QStringLiteral("P1"), QStringLiteral("P2")};
        const QStringList seenInside = inTransaction.get();
        const QStringList seenOutside = outside.get();
        if (seenInside != expected) return QStringLiteral("inside: ") + seenInside.join(u',');
        // The other thread waited for the commit, so it sees the new product too.
        if (seenOutside != expected) return QStringLiteral("outside: ") + seenOutside.join(u',');
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

TEST(AppDatabaseThreads, CloseWaitsForAnotherThreadsTransactionWhichFinishesOnTheSameConnection) {
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        app.connection();

        std::promise<void> holding;
        std::promise<void> closing;
        auto worker = std::async(std::launch::async, [&] {
            app.connection().transaction([&] {
                addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
                holding.set_value();
                closing.get_future().wait();
                letTheOtherThreadBlock(); // close() now waits for this transaction
                // Each statement asks the handle for its connection again, as the DAOs do.
                addProduct(app.connection(), QStringLiteral("P2"), QStringLiteral("Balm"));
                addProduct(app.connection(), QStringLiteral("P3"), QStringLiteral("Drops"));
            });
        });
        holding.get_future().wait();
        closing.set_value();
        app.close();
        worker.get(); // rethrows what the worker's statements threw
        if (app.isOpened()) return QStringLiteral("the handle still says it is open");

        // The next statement opens the file again, and the whole transaction is in it.
        const qint64 count = app.connection().queryScalar(QStringLiteral("SELECT count(*) FROM products")).integer();
        if (count != 3) return QStringLiteral("rows after the close: %1").arg(count);
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

} // namespace
