// The reports' read-only connection: what it sees, what it refuses, and that closing the file and
// the counter's writes get along with it. Scenarios that would hang if the locks were wrong run in
// a child process with a time limit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <optional>
#include <set>
#include <thread>

#include "database/app_database.h"
#include "database/core/read_stop.h"
#include "database/daos/product_dao.h"
#include "services/session/database_service.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"

namespace {

const QString kVendor = QStringLiteral("V1");

PassphraseProvider testPassphrase() {
    return [](const QString&) { return kTestPassphrase; };
}

void addProduct(Database& db, const QString& id, const QString& name) {
    db.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name) VALUES (?, ?, ?)"),
               {id, kVendor, name}, QStringLiteral("products"), ChangeKind::Insert);
}

QStringList productIds(Database& db) {
    QStringList out;
    for (const ResultRow& r : db.query(QStringLiteral("SELECT product_id, name FROM products ORDER BY product_id")))
        out << r.at(0).toText() + u'=' + r.at(1).toText();
    return out;
}

// The descriptors this process holds open on `path` (the file itself, not its log or index).
int openDescriptorsOn(const QString& path) {
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) ++count;
    return count;
}

// Long enough for the other thread to reach the lock it would wait on.
void letTheOtherThreadBlock() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

class ReportReaderTest : public ::testing::Test {
protected:
    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), testPassphrase()};
};

TEST_F(ReportReaderTest, AReportReadsCommittedRowsOnAReadOnlyConnectionOfItsOwn) {
    addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
    EXPECT_FALSE(app.isReaderOpen()) << "nothing but a report opens the reader";
    {
        const ReportReads reads;
        Database& reader = app.connection();
        EXPECT_NE(&reader, &app.writerConnection());
        EXPECT_TRUE(reader.isReadOnly());
        EXPECT_EQ(app.productDao().getProductCount(kVendor), 1);
        // A commit on the writer is seen by the report's next read.
        addProduct(app.writerConnection(), QStringLiteral("P2"), QStringLiteral("Balm"));
        EXPECT_EQ(productIds(app.connection()), (QStringList{"P1=Syrup", "P2=Balm"}));
        {
            const ReportReads nested;
            EXPECT_EQ(&app.connection(), &reader);
        }
        EXPECT_EQ(&app.connection(), &reader) << "an inner guard's end leaves the outer one";
    }
    EXPECT_FALSE(app.connection().isReadOnly()) << "after the guard the thread is back on the writer";
    EXPECT_TRUE(app.isReaderOpen()) << "the reader stays open for the next report";
}

// A job told to stop has its long read cut short on the reader, on its own thread only; the
// writer's statements and other threads' reads run to their end.
TEST_F(ReportReaderTest, AStoppedJobsLongReadIsCutShortAndNothingElseIs) {
    // Far more than any test would wait for, were it not cut.
    const QString longRead = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) SELECT count(*) FROM n");
    const QString shortRead = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT count(*) FROM n");
    std::atomic<bool> stopping = false;
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stopping = true;
    });
    {
        const ReportReads reads{ReportReads::OwnReader{}};
        const ReadStop cut(stopping);
        try {
            app.connection().queryScalar(longRead);
            ADD_FAILURE() << "the read was not cut";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), ReadStop::kInterrupted);
        }
        closer.join();
        // The flag stays set: the writer still runs this thread's statements to their end, and
        // the reader another thread's.
        EXPECT_EQ(app.writerConnection().queryScalar(shortRead).integer(), 100000);
        addProduct(app.writerConnection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
        const qint64 elsewhere = std::async(std::launch::async, [&] {
                                     const ReportReads own{ReportReads::OwnReader{}};
                                     return app.connection().queryScalar(shortRead).integer();
                                 }).get();
        EXPECT_EQ(elsewhere, 100000);
    }
    // Out of the scope the same thread's reads run whole again.
    const ReportReads reads{ReportReads::OwnReader{}};
    EXPECT_EQ(app.connection().queryScalar(shortRead).integer(), 100000);
    EXPECT_EQ(productIds(app.connection()), QStringList{QStringLiteral("P1=Syrup")});
}

// A long job's read gives way to a bill being written, so that the bill's reads of the disk and its
// commit do not queue behind the job's, but only a moment: a write held open (a restore) slows the
// job and does not stop it. A screen's read goes on beside the bill.
TEST_F(ReportReaderTest, ALongJobsReadGivesABillBeingWrittenAMomentAndAScreensReadDoesNot) {
    const QString read = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) SELECT count(*) FROM n");
    struct Case {
        const char* name;
        bool ownReader;
    };
    int bills = 0;
    for (const Case c : {Case{"a long job's own reader", true}, Case{"a screen's read", false}}) {
        SCOPED_TRACE(c.name);
        std::latch billOpen(1);
        std::promise<void> letGo;
        std::shared_future<void> billMayEnd = letGo.get_future().share();
        std::future<void> bill = std::async(std::launch::async, [&] {
            app.writerConnection().transaction([&] {
                addProduct(app.writerConnection(), QStringLiteral("P%1").arg(++bills), QStringLiteral("Syrup"));
                billOpen.count_down();
                billMayEnd.wait();
            });
        });
        billOpen.wait();
        // How many writes the read gave way to, and what it counted.
        std::future<std::pair<int, qint64>> reading = std::async(std::launch::async, [&] {
            std::optional<ReportReads> reads;
            if (c.ownReader)
                reads.emplace(ReportReads::OwnReader{});
            else
                reads.emplace();
            const int before = ReadGivesWay::waysGiven();
            const qint64 n = app.connection().queryScalar(read).integer();
            return std::make_pair(ReadGivesWay::waysGiven() - before, n);
        });
        const bool endedBesideTheBill = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        letGo.set_value();
        bill.get();
        const auto [given, counted] = reading.get();
        EXPECT_TRUE(endedBesideTheBill) << "the read waited for the whole bill";
        EXPECT_EQ(counted, 200000);
        EXPECT_EQ(given, c.ownReader ? 1 : 0);
    }
}

TEST_F(ReportReaderTest, AThreadInsideItsOwnWriteTransactionReadsWhatItWrote) {
    app.connection().transaction([&] {
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
        const ReportReads reads;
        EXPECT_FALSE(app.connection().isReadOnly());
        EXPECT_EQ(app.productDao().getProductCount(kVendor), 1);
    });
}

TEST_F(ReportReaderTest, EveryKindOfWriteThroughTheReaderIsRefusedAndLeavesTheRowsAsTheyWere) {
    addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
    const QStringList before = productIds(app.writerConnection());
    struct Write {
        const char* what;
        std::function<void(Database&)> run;
    };
    const std::vector<Write> writes = {
        {"insert", [](Database& db) { addProduct(db, QStringLiteral("P2"), QStringLiteral("Balm")); }},
        {"update by key",
         [](Database& db) {
             db.executeCached({&db, 1, 0, 0}, [] { return QStringLiteral("UPDATE products SET name = ? WHERE product_id = ?"); },
                              {QStringLiteral("Tonic"), QStringLiteral("P1")}, QStringLiteral("products"),
                              ChangeKind::Update);
         }},
        {"delete read as a query", [](Database& db) { db.query(QStringLiteral("DELETE FROM products")); }},
        {"script", [](Database& db) { db.executeScript(QStringLiteral("DELETE FROM products;")); }},
        {"temporary table", [](Database& db) { db.executeScript(QStringLiteral("CREATE TEMP TABLE scratch (a);")); }},
        {"write inside a transaction",
         [](Database& db) {
             db.transaction([&] {
                 db.query(QStringLiteral("SELECT count(*) FROM products"));
                 addProduct(db, QStringLiteral("P3"), QStringLiteral("Drops"));
             });
         }},
    };
    const ReportReads reads;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        try {
            w.run(app.connection());
            ADD_FAILURE() << "the write went through";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kReadOnly);
            EXPECT_TRUE(e.message().contains(QStringLiteral("read-only"))) << e.message().toStdString();
        }
        EXPECT_FALSE(app.connection().inTransaction()) << "a refused write leaves no transaction open";
    }
    // A DAO's write is refused the same way.
    EXPECT_THROW(app.productDao().updateProductTotalStock(kVendor, QStringLiteral("P1")), DatabaseException);
    EXPECT_EQ(productIds(app.writerConnection()), before);
    app.close();
    EXPECT_EQ(productIds(app.writerConnection()), before) << "nothing was kept back to be written at the close";
}

TEST_F(ReportReaderTest, ClosingClosesTheReaderFirstAndKeepsNoHandleOnTheFile) {
    addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
    const int writerOnly = openDescriptorsOn(app.filePath());
    {
        const ReportReads reads;
        EXPECT_EQ(app.productDao().getProductCount(kVendor), 1);
    }
    EXPECT_GT(openDescriptorsOn(app.filePath()), writerOnly) << "the reader holds the file too";
    EXPECT_THROW(app.discardDamagedFile(), AppException) << "an open file is never moved aside";
    app.close();
    EXPECT_FALSE(app.isReaderOpen());
    EXPECT_FALSE(app.isOpened());
    EXPECT_EQ(openDescriptorsOn(app.filePath()), 0);
    // The writer was the file's last connection: it folded the log into the file and removed it.
    EXPECT_FALSE(QFileInfo::exists(app.filePath() + QStringLiteral("-wal")));
}

TEST_F(ReportReaderTest, AReportAfterACloseOpensTheFileAgainAndSeesWhatWasWrittenBeforeIt) {
    {
        const ReportReads reads;
        EXPECT_EQ(app.productDao().getProductCount(kVendor), 0);
    }
    app.close();
    addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
    const ReportReads reads;
    EXPECT_TRUE(app.connection().isReadOnly());
    EXPECT_EQ(app.productDao().getProductCount(kVendor), 1);
}

TEST(ReportReaderFile, SwitchingTheVendorLetsGoOfTheOldFilesReaderToo) {
    TempFolder folder;
    MemorySecureStore store;
    Preferences preferences(folder.path());
    SecureStorageWrapper secure(store, preferences);
    DatabaseService service(secure, testPassphrase(), folder.path());
    service.initialize(QStringLiteral("A"));
    QString oldPath;
    {
        const std::shared_ptr<AppDatabase> a = service.db();
        oldPath = a->filePath();
        const ReportReads reads;
        a->connection().query(QStringLiteral("SELECT count(*) FROM products"));
        ASSERT_TRUE(a->isReaderOpen());
    }
    service.initialize(QStringLiteral("B"));
    EXPECT_EQ(openDescriptorsOn(oldPath), 0);
    EXPECT_FALSE(QFileInfo::exists(oldPath + QStringLiteral("-wal")));
}

TEST(ReportReaderThreads, AReportHoldingItsSnapshotAndABillBothFinishWithoutWaitingForEachOther) {
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));

        std::promise<void> reading;
        std::promise<void> billed;
        auto report = std::async(std::launch::async, [&] {
            const ReportReads reads;
            // One read transaction: its snapshot is the file before the bill.
            const auto [first, second] = app.connection().transaction([&] {
                const qint64 n = app.productDao().getProductCount(kVendor);
                reading.set_value();
                billed.get_future().wait(); // the bill commits while the report holds the reader
                return std::pair{n, app.productDao().getProductCount(kVendor)};
            });
            return QStringList{QString::number(first), QString::number(second),
                               QString::number(app.productDao().getProductCount(kVendor))};
        });
        reading.get_future().wait();
        // The bill's transaction neither waits for the report nor is waited for.
        app.connection().transaction([&] { addProduct(app.connection(), QStringLiteral("P2"), QStringLiteral("Balm")); });
        billed.set_value();
        const QStringList seen = report.get();
        // Both reads of the transaction from its one snapshot; the next read after the commit.
        if (seen != QStringList{"1", "1", "2"}) return QStringLiteral("the report saw ") + seen.join(u',');
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

TEST(ReportReaderThreads, CloseWaitsForAReportsReadTransactionWhichFinishesOnTheSameReader) {
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));

        std::promise<void> holding;
        std::promise<void> closing;
        auto report = std::async(std::launch::async, [&] {
            const ReportReads reads;
            return app.connection().transaction([&] {
                const qint64 before = app.productDao().getProductCount(kVendor);
                holding.set_value();
                closing.get_future().wait();
                letTheOtherThreadBlock(); // close() now waits for this read transaction
                return before + app.productDao().getProductCount(kVendor);
            });
        });
        holding.get_future().wait();
        closing.set_value();
        app.close();
        const qint64 counted = report.get(); // rethrows what the report's statements threw
        if (counted != 2) return QStringLiteral("the report counted %1").arg(counted);
        if (app.isReaderOpen() || app.isOpened()) return QStringLiteral("a connection is still open");
        if (openDescriptorsOn(app.filePath()) != 0) return QStringLiteral("the file is still held open");
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

TEST(ReportReaderThreads, ReadsStartedSideBySideEachHaveAReaderOfTheirOwn) {
    if (AppDatabase::readerPoolSize() < 2) GTEST_SKIP() << "a machine of one core has one reader";
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
        const int readers = AppDatabase::readerPoolSize();
        // Every report holds a read transaction until all of them hold one: on a shared
        // connection the second could not begin while the first holds it, and none would end.
        std::latch allInside(readers);
        std::vector<std::future<qint64>> reports;
        for (int i = 0; i < readers; ++i)
            reports.push_back(std::async(std::launch::async, [&] {
                const ReportReads reads;
                return app.connection().transaction([&] {
                    const qint64 n = app.productDao().getProductCount(kVendor);
                    allInside.arrive_and_wait();
                    return n + app.productDao().getProductCount(kVendor);
                });
            }));
        for (auto& report : reports)
            if (report.get() != 2) return QStringLiteral("a report read another count");
        if (app.openReaders() != readers) return QStringLiteral("%1 readers open").arg(app.openReaders());
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(30, scenario);
}

TEST(ReportReaderThreads, AReadIsGivenAFreeReaderAndALongReadOneNoScreenIsGiven) {
    const auto scenario = [] {
        TempFolder folder;
        AppDatabase app(kVendor, folder.path(), testPassphrase());
        addProduct(app.connection(), QStringLiteral("P1"), QStringLiteral("Syrup"));
        const int pool = AppDatabase::readerPoolSize();
        // Two reads hold their readers in a read transaction until the end: a screen's report and
        // a recalculation's long read.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::latch holding(2);
        const auto holder = [&](bool own) {
            return std::async(std::launch::async, [&, own] {
                std::optional<ReportReads> reads;
                if (own)
                    reads.emplace(ReportReads::OwnReader{});
                else
                    reads.emplace();
                return app.connection().transaction([&] {
                    app.productDao().getProductCount(kVendor);
                    const int slot = app.readerSlotOfThisThread();
                    holding.count_down();
                    released.wait();
                    return slot;
                });
            });
        };
        std::future<int> report = holder(false);
        std::future<int> recalculation = holder(true);
        holding.wait();
        // Screens' one-row reads one after another, more of them than the pool has readers: each
        // is given a reader nobody holds, never one a holder keeps busy.
        QString failure;
        std::set<int> given;
        for (int i = 0; i < pool + 2 && failure.isEmpty(); ++i) {
            std::future<int> read = std::async(std::launch::async, [&] {
                const ReportReads reads;
                app.productDao().getProductCount(kVendor);
                return app.readerSlotOfThisThread();
            });
            if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                failure = QStringLiteral("read %1 waited behind a held reader").arg(i);
            else
                given.insert(read.get());
        }
        release.set_value();
        const int reportSlot = report.get();
        const int ownSlot = recalculation.get();
        if (!failure.isEmpty()) return failure;
        if (ownSlot < pool) return QStringLiteral("the long read was given the pool's reader %1").arg(ownSlot);
        if (reportSlot < 0 || reportSlot >= pool) return QStringLiteral("the report was given reader %1").arg(reportSlot);
        for (const int slot : given) {
            if (slot == ownSlot || slot >= pool) return QStringLiteral("a screen was given the long read's reader");
            if (pool > 1 && slot == reportSlot) return QStringLiteral("a screen was given the busy reader");
        }
        return QString();
    };
    EXPECT_FINISHES_IN_CHILD(60, scenario);
}

} // namespace
