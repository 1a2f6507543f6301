// The shop's file on opening: one cut short, unreadable from its first page, or gone or emptied
// where this terminal had made it, is refused with its own message (never the wrong-key one) and
// left exactly as it was found; damage inside a file of the right size opens, and the check that
// follows at once finds it and refuses every write; a sound one opens, also after an unclean end;
// two connections on one file wait for each other instead of refusing bills.

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <thread>

#include "database/app_database.h"
#include "support/fixtures.h"
#include "support/test_bill.h"

namespace {

const QString kVendor = QStringLiteral("VEND-D");
constexpr qsizetype kPageSize = 1024; // the engine's default for these files
constexpr int kBillsMade = 40;

PassphraseProvider passphrase() {
    return [](const QString&) { return kTestPassphrase; };
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = char(random.bounded(256));
    return bytes;
}

// A shop's file made and closed cleanly by this terminal: bills and enough customers to fill many
// pages, so that damage in the middle hits live data.
void makeShop(const QString& folder) {
    AppDatabase db(kVendor, folder, passphrase());
    Database& c = db.connection();
    testbill::addStockedProduct(c, kVendor);
    for (int i = 0; i < kBillsMade; ++i) testbill::write(c, kVendor, QStringLiteral("INV-%1").arg(i));
    c.executeScript(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO customers (customer_id, vendor_id, name, address) "
                                   "SELECT 'C' || i, 'VEND-D', 'Customer ' || i, printf('%0120d', i) FROM n;"));
}

// The state an unclean end leaves: the file and its log as they were while the shop was open,
// with bills since the last clean close held only in the log.
void leaveLogAsIfCutOff(const QString& folder, int moreBills) {
    AppDatabase db(kVendor, folder, passphrase());
    Database& c = db.connection();
    for (int i = 0; i < moreBills; ++i) testbill::write(c, kVendor, QStringLiteral("LATE-%1").arg(i));
    const QString path = db.filePath();
    const QByteArray file = readFile(path);
    const QByteArray log = readFile(path + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty()) << "the bills must still be in the log";
    db.close();
    writeFile(path, file);
    writeFile(path + QStringLiteral("-wal"), log);
    QFile::remove(path + QStringLiteral("-shm"));
}

// What of the shop's file is on disk: the file and its journals, by name, with their bytes.
std::map<QString, QByteArray> fileState(const QString& path) {
    std::map<QString, QByteArray> state;
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-journal")})
        if (QFile::exists(path + suffix)) state[suffix] = readFile(path + suffix);
    return state;
}

void zeroPages(const QString& path, qsizetype firstPage, qsizetype count) {
    QByteArray bytes = readFile(path);
    for (qsizetype i = firstPage * kPageSize; i < (firstPage + count) * kPageSize && i < bytes.size(); ++i)
        bytes[i] = 0;
    writeFile(path, bytes);
}

qsizetype pageCount(const QString& path) { return QFileInfo(path).size() / kPageSize; }

struct DamageCase {
    const char* name;
    std::function<void(const QString& folder, const QString& path)> damage;
    // Otherwise the opening's cheap checks pass, and the check after it finds the damage.
    bool refusedAtOpening = true;
};

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, IsRefusedAsDamagedAndLeftAsFound) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    ASSERT_TRUE(QFile::exists(db.markerPath())) << "a finished creation leaves its marker";
    GetParam().damage(folder.path(), db.filePath());
    const auto before = fileState(db.filePath());
    const QByteArray marker = readFile(db.markerPath());

    if (!GetParam().refusedAtOpening) {
        // Damage the size does not show is met by the first read that reaches it: the opening's
        // own (refused then), or the check that follows the first screen at once (every write
        // refused from then on). The file itself is never written meanwhile.
        const QByteArray file = readFile(db.filePath());
        try {
            Database& c = db.connection();
            EXPECT_EQ(db.pagesDue(), PagesDue::now) << "the file was touched after its last clean close";
            EXPECT_EQ(db.checkPages(), AppDatabase::PageCheck::damaged);
            EXPECT_TRUE(db.isDamaged());
            EXPECT_THROW(testbill::write(c, kVendor, QStringLiteral("INV-AFTER")), DamagedDatabaseException);
        } catch (const DamagedDatabaseException& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The shop's database file is damaged")));
            EXPECT_FALSE(db.isOpened());
        }
        EXPECT_EQ(readFile(db.filePath()), file);
        EXPECT_EQ(readFile(db.markerPath()), marker);
        return;
    }

    for (int attempt = 0; attempt < 2; ++attempt) { // refused every time, not only the first
        try {
            db.connection();
            FAIL() << "a damaged file was opened";
        } catch (const DamagedDatabaseException& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("The shop's database file is damaged")))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("decryption"))) << e.message().toStdString();
        } catch (const std::exception& e) {
            FAIL() << "refused with another error: " << e.what();
        }
    }
    EXPECT_FALSE(db.isOpened());
    EXPECT_TRUE(fileState(db.filePath()) == before) << "the file or its log was changed";
    EXPECT_EQ(readFile(db.markerPath()), marker);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFile,
    ::testing::Values(
        DamageCase{"CutShortMidPage",
                   [](const QString&, const QString& path) { QFile::resize(path, QFileInfo(path).size() * 55 / 100); }},
        DamageCase{"CutShortOnAPageBoundary",
                   [](const QString&, const QString& path) { QFile::resize(path, pageCount(path) / 2 * kPageSize); }},
        DamageCase{"ZeroedPagesInTheMiddle",
                   [](const QString&, const QString& path) { zeroPages(path, pageCount(path) / 2, 4); }, false},
        DamageCase{"RandomBytesOverOnePage",
                   [](const QString&, const QString& path) {
                       QByteArray bytes = readFile(path);
                       bytes.replace(pageCount(path) * 2 / 3 * kPageSize, kPageSize, randomBytes(kPageSize, 7));
                       writeFile(path, bytes);
                   },
                   false},
        DamageCase{
            "RandomBytesThroughout",
            [](const QString&, const QString& path) { writeFile(path, randomBytes(QFileInfo(path).size(), 11)); }},
        DamageCase{"FirstPageOverwritten",
                   [](const QString&, const QString& path) {
                       QByteArray bytes = readFile(path);
                       bytes.replace(0, kPageSize, randomBytes(kPageSize, 13));
                       writeFile(path, bytes);
                   }},
        DamageCase{"EmptiedToZeroBytes", [](const QString&, const QString& path) { writeFile(path, QByteArray()); }},
        DamageCase{"Missing", [](const QString&, const QString& path) { QFile::remove(path); }},
        DamageCase{"DamagedWithALogBeside",
                   [](const QString& folder, const QString& path) {
                       leaveLogAsIfCutOff(folder, 5);
                       zeroPages(path, pageCount(path) / 2, 4);
                   },
                   false},
        DamageCase{"CutShortWithALogBeside",
                   [](const QString& folder, const QString& path) {
                       leaveLogAsIfCutOff(folder, 5);
                       QFile::resize(path, pageCount(path) / 2 * kPageSize);
                   }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// Without the marker to prove the key (a file made before it was written), a cut that leaves part
// of a page is still told from a wrong key; a wrong key on a whole file keeps the key's text.
TEST(DamagedFileWithoutMarker, ACutFileIsDamagedAndAWrongKeyIsTheKey) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> damage;
        QString key;
        bool damagedText;
    };
    const std::vector<Case> cases{
        {"cut to half, mid-page", [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2 + 17); },
         kTestPassphrase, true},
        {"its last page and a half cut off",
         [](const QString& p) { QFile::resize(p, (pageCount(p) - 1) * kPageSize - kPageSize / 2); }, kTestPassphrase,
         true},
        {"cut mid-page, another key", [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2 + 33); },
         QStringLiteral("another-passphrase"), true},
        {"cut to half on a page boundary", [](const QString& p) { QFile::resize(p, pageCount(p) / 2 * kPageSize); },
         kTestPassphrase, true},
        {"its last page cut off", [](const QString& p) { QFile::resize(p, (pageCount(p) - 1) * kPageSize); },
         kTestPassphrase, true},
        {"cut to half on a page boundary, another key",
         [](const QString& p) { QFile::resize(p, pageCount(p) / 2 * kPageSize); }, QStringLiteral("another-passphrase"),
         false},
        {"whole, another key", [](const QString&) {}, QStringLiteral("another-passphrase"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        makeShop(folder.path());
        const QString path = QDir(folder.path()).filePath(AppDatabase::fileNameFor(kVendor));
        ASSERT_TRUE(QFile::remove(path + QStringLiteral(".created")));
        c.damage(path);
        const auto before = fileState(path);
        const QString key = c.key;
        AppDatabase db(kVendor, folder.path(), [key](const QString&) { return key; });
        try {
            db.connection();
            FAIL() << "opened";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.message().startsWith(QStringLiteral("The shop's database file is damaged")), c.damagedText)
                << e.message().toStdString();
            EXPECT_EQ(e.message().contains(QStringLiteral("decryption")), !c.damagedText) << e.message().toStdString();
        }
        EXPECT_TRUE(fileState(path) == before) << "the file was changed";
    }
}

struct SoundCase {
    const char* name;
    std::function<void(const QString& folder)> make;
    int bills;
};

class SoundFile : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SoundFile, OpensWithEveryBillAndCommitsThroughASyncedLog) {
    TempFolder folder;
    GetParam().make(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    Database& c = db.connection();
    const testbill::Audit audit = testbill::audit(c);
    EXPECT_EQ(audit.bills.size(), GetParam().bills);
    EXPECT_TRUE(audit.partial.isEmpty());
    EXPECT_TRUE(audit.stockMatches);
    EXPECT_EQ(c.queryScalar(QStringLiteral("PRAGMA journal_mode")).toText(), QStringLiteral("wal"));
    EXPECT_EQ(c.queryScalar(QStringLiteral("PRAGMA synchronous")).integer(), 2) << "FULL: each commit syncs the log";
    db.close();

    // Opened whole once, the file is vouched for: emptied later, it is refused, not made anew.
    writeFile(db.filePath(), QByteArray());
    EXPECT_THROW(db.connection(), DamagedDatabaseException);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundFile,
    ::testing::Values(SoundCase{"ClosedCleanly", [](const QString& folder) { makeShop(folder); }, kBillsMade},
                      SoundCase{"CutOffWithALogBeside",
                                [](const QString& folder) {
                                    makeShop(folder);
                                    leaveLogAsIfCutOff(folder, 5);
                                },
                                kBillsMade + 5},
                      SoundCase{"MadeBeforeTheMarkerInARollbackJournal",
                                [](const QString& folder) {
                                    makeShop(folder);
                                    const QString path = QDir(folder).filePath(AppDatabase::fileNameFor(kVendor));
                                    QFile::remove(path + QStringLiteral(".created"));
                                    Database::open(path, kTestPassphrase)
                                        ->executeScript(QStringLiteral("PRAGMA journal_mode = DELETE;"));
                                },
                                kBillsMade}),
    [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST(DamagedFileDiscard, KeepsTheDamagedBytesAsideAndMakesANewFileOnlyWhenAsked) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    zeroPages(db.filePath(), pageCount(db.filePath()) / 2, 4);
    const QByteArray damagedBytes = readFile(db.filePath());
    // Refused by the opening's own reads, or found by the check after it.
    try {
        db.connection();
        EXPECT_EQ(db.checkPages(), AppDatabase::PageCheck::damaged);
        db.close();
    } catch (const DamagedDatabaseException&) {
    }
    EXPECT_THROW(db.connection(), DamagedDatabaseException) << "found damaged, it is not opened again";

    const QString kept = db.discardDamagedFile();
    EXPECT_EQ(readFile(kept), damagedBytes);
    EXPECT_FALSE(QFile::exists(db.filePath()));
    Database& fresh = db.connection();
    EXPECT_EQ(fresh.userVersion(), AppDatabase::schemaVersion);
    EXPECT_EQ(fresh.queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer(), 0);
    EXPECT_THROW(db.discardDamagedFile(), AppException) << "an open, sound file is never discarded";
}

TEST(SharedFile, TwoConnectionsWritingBillsAtOnceWaitForEachOtherInsteadOfFailing) {
    TempFolder folder;
    {
        AppDatabase setup(kVendor, folder.path(), passphrase());
        testbill::addStockedProduct(setup.connection(), kVendor);
    }
    constexpr int kBillsEach = 150;
    auto writer = [&](const QString& prefix) {
        AppDatabase db(kVendor, folder.path(), passphrase());
        Database& c = db.connection();
        QStringList failures;
        for (int i = 0; i < kBillsEach; ++i) {
            try {
                testbill::write(c, kVendor, prefix + QString::number(i));
            } catch (const std::exception& e) {
                failures << QString::fromUtf8(e.what());
            }
        }
        return failures;
    };
    auto first = std::async(std::launch::async, writer, QStringLiteral("A-"));
    auto second = std::async(std::launch::async, writer, QStringLiteral("B-"));
    for (auto* f : {&first, &second}) {
        if (f->wait_for(std::chrono::seconds(90)) != std::future_status::ready) {
            ADD_FAILURE() << "the writers did not finish";
            std::abort(); // a hang must fail the run, not stall it
        }
    }
    const QStringList failures = first.get() + second.get();
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " bills refused, first: " << failures.value(0).toStdString();

    AppDatabase check(kVendor, folder.path(), passphrase());
    const testbill::Audit audit = testbill::audit(check.connection());
    EXPECT_EQ(audit.bills.size(), 2 * kBillsEach);
    EXPECT_TRUE(audit.stockMatches) << "a bill's stock read was overtaken by the other connection's bill";
}

// A connection that writes bill after bill, each holding the write lock a while, never leaves the
// lock free for more than an instant, and longer than the busy timeout in all: a bill of another
// connection of this process must still get its turn as soon as the current bill ends.
TEST(SharedFile, ABillWaitingBehindAnotherConnectionsLongRunOfBillsGetsTheNextTurn) {
    TempFolder folder;
    {
        AppDatabase setup(kVendor, folder.path(), passphrase());
        testbill::addStockedProduct(setup.connection(), kVendor);
    }
    AppDatabase busy(kVendor, folder.path(), passphrase());
    AppDatabase waiting(kVendor, folder.path(), passphrase());
    Database& busyDb = busy.connection();
    Database& waitingDb = waiting.connection();
    std::atomic<bool> waitedBillDone = false;
    std::atomic<int> busyBills = 0;
    const auto longest = std::chrono::milliseconds(3 * Database::kBusyTimeoutMs);
    auto run = std::async(std::launch::async, [&] {
        const auto until = std::chrono::steady_clock::now() + longest;
        while (!waitedBillDone && std::chrono::steady_clock::now() < until) {
            busyDb.transaction([&] {
                testbill::write(busyDb, kVendor, QStringLiteral("A-%1").arg(busyBills.load()));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            });
            ++busyBills;
        }
    });
    while (busyBills == 0 && run.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
    }
    QString refused;
    try {
        testbill::write(waitingDb, kVendor, QStringLiteral("B-1"));
    } catch (const std::exception& e) {
        refused = QString::fromUtf8(e.what());
    }
    waitedBillDone = true;
    run.get();
    EXPECT_EQ(refused.toStdString(), std::string()) << "after " << busyBills.load() << " bills of the other connection";

    const testbill::Audit audit = testbill::audit(waitingDb);
    EXPECT_TRUE(audit.bills.contains(QStringLiteral("B-1")));
    EXPECT_EQ(audit.bills.size(), qsizetype(busyBills.load()) + 1);
    EXPECT_TRUE(audit.stockMatches);
}

} // namespace
