// Opening a shop's file without reading it whole: only the cheap checks run, and a page damaged
// since is found by the later page-by-page check, which from then on refuses every write; after a
// clean close that check is due when a week has passed, after an unclean end at once.

#include <QFile>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "support/shop_file_damage.h"

namespace {

const QString kVendor = QStringLiteral("VEND-K");
using shopfile::passphrase;
using shopfile::readFile;
using shopfile::rotMiddlePages;
using shopfile::rotPagesAt;

void makeShop(const QString& folder) { shopfile::makeShop(kVendor, folder); }

// What the opening and the checks told, in order.
struct Heard {
    std::mutex mutex;
    QStringList events;

    std::shared_ptr<ShopFileEvents> make() {
        auto e = std::make_shared<ShopFileEvents>();
        e->opening = [this] { add(QStringLiteral("opening")); };
        e->opened = [this](PagesDue due) {
            add(due == PagesDue::now ? "opened, check now" : due == PagesDue::whenDue ? "opened" : "opened new");
        };
        e->failed = [this](const QString&) { add(QStringLiteral("failed")); };
        e->damageReported = [this] { add(QStringLiteral("damage reported")); };
        e->damaged = [this] { add(QStringLiteral("damaged")); };
        return e;
    }
    void add(const QString& event) {
        std::lock_guard lock(mutex);
        if (!events.contains(event)) events << event;
    }
};

TEST(ShopFileAfterACleanClose, OpensWithoutReadingEveryPageAndTheLaterCheckFindsTheDamageAndRefusesEveryWrite) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    ASSERT_TRUE(QFile::exists(db.cleanCloseMarkPath())) << "a clean close leaves its mark";
    rotMiddlePages(db.filePath());
    Heard heard;
    db.setEvents(heard.make());

    Database& c = db.connection();
    EXPECT_EQ(db.pagesDue(), PagesDue::whenDue);
    EXPECT_TRUE(heard.events.contains(QStringLiteral("opened")));
    EXPECT_FALSE(QFile::exists(db.cleanCloseMarkPath())) << "an open file is not vouched for";
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer(), 10);

    std::vector<int> percents;
    EXPECT_EQ(db.checkPages([&](int p) { percents.push_back(p); }), AppDatabase::PageCheck::damaged);
    EXPECT_TRUE(db.isDamaged());
    EXPECT_TRUE(heard.events.contains(QStringLiteral("damaged")));
    EXPECT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

    const QByteArray file = readFile(db.filePath());
    const QByteArray log = readFile(db.filePath() + QStringLiteral("-wal"));
    try {
        testbill::write(c, kVendor, QStringLiteral("INV-AFTER"));
        FAIL() << "a bill was written into a damaged file";
    } catch (const DamagedDatabaseException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The shop's database file is damaged"))) << e.message().toStdString();
    }
    EXPECT_THROW(c.executeScript(QStringLiteral("DELETE FROM invoices;")), DamagedDatabaseException);
    EXPECT_EQ(readFile(db.filePath()), file);
    EXPECT_EQ(readFile(db.filePath() + QStringLiteral("-wal")), log);
    EXPECT_EQ(c.queryScalar(QStringLiteral("SELECT count(*) FROM invoices")).integer(), 10) << "reads go on";

    db.close();
    EXPECT_FALSE(QFile::exists(db.cleanCloseMarkPath())) << "a damaged file is never vouched for";
    // No mark: the next opening checks it at once after the first screen, and finds it again.
    AppDatabase again(kVendor, folder.path(), passphrase());
    again.connection();
    EXPECT_EQ(again.pagesDue(), PagesDue::now);
    EXPECT_EQ(again.checkPages(), AppDatabase::PageCheck::damaged);
}

// Folding the log into a file found damaged would write over it; whoever restores or examines it
// gets the file and its log as they were when the damage was found.
TEST(ShopFileFoundDamaged, IsClosedWithTheFileAndItsLogLeftByteForByte) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    rotMiddlePages(db.filePath());
    Database& c = db.connection();
    // Bills written before the check found the damage lie in the log, not yet in the file.
    for (int i = 0; i < 5; ++i) testbill::write(c, kVendor, QStringLiteral("INV-LOGGED-%1").arg(i));
    ASSERT_EQ(db.checkPages(), AppDatabase::PageCheck::damaged);
    const QByteArray file = readFile(db.filePath());
    const QByteArray log = readFile(db.filePath() + QStringLiteral("-wal"));
    ASSERT_GT(log.size(), 32 * 1024) << "the log holds the bills' pages";

    db.close();
    EXPECT_EQ(readFile(db.filePath()), file);
    EXPECT_EQ(readFile(db.filePath() + QStringLiteral("-wal")), log);
    EXPECT_FALSE(QFile::exists(db.cleanCloseMarkPath()));
}

TEST(ShopFileAfterACleanClose, AReadThatMeetsTheDamageDuringUseAsksForTheCheck) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    rotMiddlePages(db.filePath());
    Heard heard;
    db.setEvents(heard.make());
    Database& c = db.connection();
    EXPECT_THROW(c.query(QStringLiteral("SELECT sum(length(address)) FROM customers")), DatabaseException);
    EXPECT_TRUE(heard.events.contains(QStringLiteral("damage reported")));
    EXPECT_FALSE(db.isDamaged()) << "only the check decides";
}

TEST(ShopFileAfterACleanClose, ASoundFileIsFoundSoundAndStaysWritableAndIsVouchedForAgainAtItsClose) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    Database& c = db.connection();
    EXPECT_EQ(db.pagesDue(), PagesDue::whenDue);
    EXPECT_EQ(db.checkPages(), AppDatabase::PageCheck::sound);
    testbill::write(c, kVendor, QStringLiteral("INV-AFTER"));
    db.close();
    EXPECT_TRUE(QFile::exists(db.cleanCloseMarkPath()));
    EXPECT_FALSE(db.connection().writesRefused());
    EXPECT_EQ(db.pagesDue(), PagesDue::whenDue) << "closed cleanly again";
}

namespace {
QStringList g_checkLog;
void captureCheckLog(QtMsgType, const QMessageLogContext&, const QString& message) { g_checkLog << message; }
} // namespace

TEST(ShopFileAfterACleanClose, ACheckStoppedHalfwayEndsStoppedAndReportsNoFindingsOfTheFile) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    db.connection();
    std::atomic<bool> stopping = false;
    std::atomic<bool> ticked = false;
    g_checkLog.clear();
    qInstallMessageHandler(captureCheckLog);
    AppDatabase::PageCheck result = AppDatabase::PageCheck::sound;
    std::thread check([&] {
        result = db.checkPages([&](int) {
            if (ticked.exchange(true)) return;
            // Held at its first page until the stop has been asked for.
            while (!stopping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        });
    });
    while (!ticked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread stopper([&] {
        stopping = true;
        db.stopPageChecks();
    });
    check.join();
    stopper.join();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(result, AppDatabase::PageCheck::stopped);
    EXPECT_FALSE(db.isDamaged());
    EXPECT_FALSE(g_checkLog.join(u'\n').contains(QStringLiteral("failed its check"))) << qPrintable(g_checkLog.join(u'\n'));
    EXPECT_EQ(db.checkPages(), AppDatabase::PageCheck::sound) << "a later check runs whole";
}

// The check holds no read of the engine open while it reads the file: bills written meanwhile, far
// past what the log may grow by while a read holds it, neither hold it up nor make it start over.
TEST(ShopFileAfterACleanClose, BillsBackToBackDuringTheCheckDoNotMakeItStartOverAndItEnds) {
    TempFolder folder;
    makeShop(folder.path());
    AppDatabase db(kVendor, folder.path(), passphrase());
    Database& c = db.connection();
    constexpr qint64 kBound = 16 * 1024;
    std::atomic<bool> reading = false, billed = false;
    g_checkLog.clear();
    qInstallMessageHandler(captureCheckLog);
    std::vector<int> percents;
    AppDatabase::PageCheck during = AppDatabase::PageCheck::stopped;
    std::thread check([&] {
        during = db.checkPages(
            [&](int p) {
                percents.push_back(p);
                if (reading.exchange(true)) return;
                // Held at its first page while the bills go in.
                while (!billed.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            kBound);
    });
    while (!reading.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 20; ++i) testbill::write(c, kVendor, QStringLiteral("INV-DURING-%1").arg(i));
    billed = true;
    check.join();
    qInstallMessageHandler(nullptr);
    EXPECT_EQ(during, AppDatabase::PageCheck::sound);
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_FALSE(db.isDamaged());
    EXPECT_FALSE(c.writesRefused());
    EXPECT_FALSE(g_checkLog.join(u'\n').contains(QStringLiteral("failed its check"))) << qPrintable(g_checkLog.join(u'\n'));
}

// A check stopped part-way keeps the pages it has read: the next one goes on from there, its
// progress rising on from where the first left it, and finds damage on a page after that place;
// a page before it is read again only by the round after, from the first page.
TEST(ShopFileAfterACleanClose, ACheckStoppedPartWayGoesOnFromItsPlaceAndFindsDamageAfterIt) {
    struct Case {
        const char* name;
        double rotAt; // the share of the file the damage is at, done once the first check stopped
        AppDatabase::PageCheck resumed, nextRound;
    };
    const std::vector<Case> cases{
        {"no damage", -1, AppDatabase::PageCheck::sound, AppDatabase::PageCheck::sound},
        {"damage after the place", 0.85, AppDatabase::PageCheck::damaged, AppDatabase::PageCheck::damaged},
        {"damage in its last pages", 1.0, AppDatabase::PageCheck::damaged, AppDatabase::PageCheck::damaged},
        {"damage before the place", 0.1, AppDatabase::PageCheck::sound, AppDatabase::PageCheck::damaged},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TempFolder folder;
        makeShop(folder.path());
        AppDatabase db(kVendor, folder.path(), passphrase());
        db.connection();
        std::atomic<bool> halfway = false, stopping = false;
        std::vector<int> first;
        AppDatabase::PageCheck stoppedAs = AppDatabase::PageCheck::sound;
        std::thread check([&] {
            stoppedAs = db.checkPages([&](int p) {
                first.push_back(p);
                if (p < 50 || halfway.exchange(true)) return;
                // Held past the file's middle until the stop has been asked for.
                while (!stopping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            });
        });
        while (!halfway.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::thread stopper([&] {
            stopping = true;
            db.stopPageChecks();
        });
        check.join();
        stopper.join();
        ASSERT_EQ(stoppedAs, AppDatabase::PageCheck::stopped);
        ASSERT_LT(first.back(), 90);
        if (k.rotAt >= 0) rotPagesAt(db.filePath(), k.rotAt);

        std::vector<int> resumed;
        EXPECT_EQ(db.checkPages([&](int p) { resumed.push_back(p); }), k.resumed);
        ASSERT_FALSE(resumed.empty());
        EXPECT_GE(resumed.front(), first.back()) << "it goes on from its place, not from the first page";
        EXPECT_TRUE(std::is_sorted(resumed.begin(), resumed.end()));
        EXPECT_EQ(db.isDamaged(), k.resumed == AppDatabase::PageCheck::damaged);
        if (k.resumed == AppDatabase::PageCheck::damaged) continue;
        EXPECT_EQ(resumed.back(), 100);
        std::vector<int> again;
        EXPECT_EQ(db.checkPages([&](int p) { again.push_back(p); }), k.nextRound);
        EXPECT_EQ(again.front(), 0) << "a round after one that ended reads from the first page";
    }
}

TEST(ShopFileAfterAnUncleanEnd, OpensWithoutReadingEveryPageAndTheCheckDueAtOnceFindsDamage) {
    struct Case {
        const char* name;
        std::function<void(AppDatabase& db, const QString& folder)> uncleanEnd;
    };
    const std::vector<Case> cases{
        {"no clean-close mark", [](AppDatabase& db, const QString&) { QFile::remove(db.cleanCloseMarkPath()); }},
        {"the folder's lock left behind", [](AppDatabase& db, const QString&) { db.setPreviousRunEndedUncleanly(true); }},
        {"a mark of an earlier close",
         [](AppDatabase& db, const QString& folder) {
             const QByteArray earlier = readFile(db.cleanCloseMarkPath());
             {
                 AppDatabase later(kVendor, folder, passphrase());
                 testbill::write(later.connection(), kVendor, QStringLiteral("INV-LATER"));
             }
             QFile mark(db.cleanCloseMarkPath());
             ASSERT_TRUE(mark.open(QIODevice::WriteOnly | QIODevice::Truncate));
             mark.write(earlier);
         }},
    };
    for (const Case& c : cases) {
        for (const bool damage : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (damage ? ", damaged" : ", sound"));
            TempFolder folder;
            makeShop(folder.path());
            AppDatabase db(kVendor, folder.path(), passphrase());
            c.uncleanEnd(db, folder.path());
            if (damage) rotMiddlePages(db.filePath());
            Heard heard;
            db.setEvents(heard.make());
            Database& conn = db.connection();
            EXPECT_EQ(db.pagesDue(), PagesDue::now);
            EXPECT_TRUE(heard.events.contains(QStringLiteral("opened, check now")));
            // The counter works before the check: a bill goes in.
            testbill::write(conn, kVendor, QStringLiteral("INV-BEFORE-CHECK"));

            std::vector<int> percents;
            const AppDatabase::PageCheck outcome = db.checkPages([&](int p) { percents.push_back(p); });
            EXPECT_FALSE(percents.empty()) << "the check's progress is told";
            EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
            if (damage) {
                EXPECT_EQ(outcome, AppDatabase::PageCheck::damaged);
                EXPECT_TRUE(heard.events.contains(QStringLiteral("damaged")));
                EXPECT_THROW(testbill::write(conn, kVendor, QStringLiteral("INV-AFTER")), DamagedDatabaseException);
            } else {
                EXPECT_EQ(outcome, AppDatabase::PageCheck::sound);
                EXPECT_EQ(percents.back(), 100);
                testbill::write(conn, kVendor, QStringLiteral("INV-AFTER"));
            }
            db.close();
            EXPECT_EQ(QFile::exists(db.cleanCloseMarkPath()), !damage);
        }
    }
}

} // namespace
