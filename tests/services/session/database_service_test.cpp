// A vendor switch while another thread is in the middle of a job on the old vendor's database.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "services/session/database_service.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"

namespace {

qint64 customerCount(AppDatabase& db) {
    return db.connection().queryScalar(QStringLiteral("SELECT count(*) FROM customers")).integer();
}

// The vendor is fixed to 'A', so this only suits rows meant for A's file.
void addCustomer(AppDatabase& db, const QString& id) {
    db.connection().execute(QStringLiteral("INSERT INTO customers (customer_id, vendor_id) VALUES (?, 'A')"), {id});
}

TEST(DatabaseServiceSwitch, AJobInAnOpenTransactionFinishesOnTheOldFileWhileTheNewOneOpens) {
    const auto scenario = [] {
        TempFolder folder;
        MemorySecureStore store;
        Preferences preferences(folder.path());
        SecureStorageWrapper wrapper(store, preferences);
        DatabaseService service(
            wrapper, [](const QString&) { return kTestPassphrase; }, folder.path());
        service.initialize(QStringLiteral("A"));

        std::promise<void> holding;
        std::promise<void> switched;
        // Weak, so that watching A's handle does not keep it alive. The worker writes it before
        // setting holding, and it is read only after worker.get().
        std::weak_ptr<AppDatabase> old;
        // Declared after the promises it uses, so it is destroyed before them: on an early return
        // the std::async future blocks until the job has ended, which here means waiting out the
        // job's ten seconds.
        auto worker = std::async(std::launch::async, [&] {
            // A job holds the handle it took for its whole length.
            const std::shared_ptr<AppDatabase> db = service.db();
            old = db;
            db->connection().transaction([&] {
                addCustomer(*db, QStringLiteral("C1"));
                holding.set_value();
                // Becomes ready only once initialize("B") has returned. If the switch waited for
                // this open transaction, both threads would wait on each other; the timeout breaks
                // that with an exception, which worker.get() rethrows.
                if (switched.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                    throw std::runtime_error("the switch waited for this transaction");
                addCustomer(*db, QStringLiteral("C2"));
                addCustomer(*db, QStringLiteral("C3"));
            });
            return customerCount(*db);
        });
        holding.get_future().wait();
        service.initialize(QStringLiteral("B"));
        // B's file opens and takes statements while A's transaction is still open.
        const std::shared_ptr<AppDatabase> b = service.db();
        if (!b->filePath().endsWith(QStringLiteral("/quarno_B.sqlite")))
            return QStringLiteral("not B: ") + b->filePath();
        if (customerCount(*b) != 0) return QStringLiteral("B's file holds A's rows");
        switched.set_value();

        const qint64 seenByWorker = worker.get();
        if (seenByWorker != 3) return QStringLiteral("the worker saw %1 rows on A").arg(seenByWorker);
        // The worker's own db is gone before its result becomes ready, so a handle still alive
        // here would be held by something else, such as the service.
        if (!old.expired()) return QStringLiteral("A's handle outlived its last holder");

        service.initialize(QStringLiteral("A"));
        const qint64 stored = customerCount(*service.db());
        // C1, C2 and C3, read through a new opening of A, show that the transaction was committed
        // there.
        if (stored != 3) return QStringLiteral("A's file holds %1 rows").arg(stored);
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

} // namespace
