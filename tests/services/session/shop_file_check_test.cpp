// The background check of the shop's file: when it runs (after the first screen, at most weekly; at
// once after the first screen following an unclean end; at once on damage met during use), what it
// records and tells, and what a damaged file then refuses.

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>

#include "database/core/database.h"
#include "database/daos/background_fill.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/financial_search_text.h"
#include "services/session/database_service.h"
#include "services/session/shop_file_check.h"
#include "support/shop_file_damage.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"
#include "utils/secure_storage_wrapper.h"

namespace {

// One id for the file the fixture makes, the last-check key and the vendor_id of the rows inserted
// below; they have to agree or the check would look at another shop.
const QString kVendor = QStringLiteral("VEND-S");

// A database service over a cleanly closed shop, its check, and what the check told.
struct CheckedShop {
    // Order matters here: members are built from the ones above them, and check, declared last, is
    // destroyed first, while the clock, mutex and vectors its callbacks capture still exist.
    TempFolder folder;
    MemorySecureStore store;
    Preferences preferences{folder.path()};
    SecureStorageWrapper secure{store, preferences};
    DatabaseService service{secure, shopfile::passphrase(), folder.path()};
    // The check reads the time from this field through a lambda, so a test crosses the seven-day
    // limit by moving it instead of waiting.
    QDateTime now = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    // Held by the listener while it appends and by the readers of the two vectors below, because
    // statuses can arrive from background work while the test thread reads.
    std::mutex mutex;
    std::vector<ShopFileCheck::Status::Stage> stages;
    // Filled only in the checking stage, so a percent carried by another stage cannot disturb the
    // ascending order a test expects.
    std::vector<int> checkingPercents;
    std::unique_ptr<ShopFileCheck> check;

    // The file is made, and damaged if asked, before the service is initialized, and the listener
    // is in place by then too, so no early status is missed.
    explicit CheckedShop(bool rot = false) {
        shopfile::makeShop(kVendor, folder.path());
        // The temporary AppDatabase serves only to give the file's path.
        if (rot) shopfile::rotMiddlePages(AppDatabase(kVendor, folder.path(), shopfile::passphrase()).filePath());
        // The lambda captures this and reads now at each call, so a later change of the field is
        // seen by a check that already exists.
        check = std::make_unique<ShopFileCheck>(service, preferences, [this] { return now; });
        check->setStatusListener([this](const ShopFileCheck::Status& s) {
            std::lock_guard lock(mutex);
            stages.push_back(s.stage);
            if (s.stage == ShopFileCheck::Status::Stage::checking) checkingPercents.push_back(s.percent);
        });
        service.initialize(kVendor);
    }
    // Empty until a check has recorded a time, which is how the tests tell "no clean check yet"
    // from a dated one.
    std::optional<qint64> lastCheck() const { return preferences.getInt(ShopFileCheck::lastCheckKey(kVendor)); }
    // Searches the whole history rather than the latest status, so a stage that has since given
    // way to another still counts.
    bool heard(ShopFileCheck::Status::Stage stage) {
        std::lock_guard lock(mutex);
        return std::find(stages.begin(), stages.end(), stage) != stages.end();
    }
    // Closed cleanly and opened again `days` later.
    void reopenAfter(int days) {
        // The clock moves while the file is closed, so the opening caused by connection() already
        // sees the new date.
        service.db()->close();
        now = now.addDays(days);
        service.db()->connection();
    }
};

TEST(ShopFileCheckTiming, RunsAfterTheFirstScreenAtMostOnceInSevenDays) {
    CheckedShop shop;
    shop.service.db()->connection();
    // Waiting first gives the negative check below its meaning: a check wrongly started by the
    // opening would have finished and left its time.
    shop.check->waitUntilIdle();
    EXPECT_FALSE(shop.lastCheck()) << "nothing runs before the first screen";

    shop.check->firstScreenShown();
    shop.check->waitUntilIdle();
    ASSERT_TRUE(shop.lastCheck());
    EXPECT_EQ(*shop.lastCheck(), shop.now.toMSecsSinceEpoch());

    const qint64 first = *shop.lastCheck();
    // Six days after the recorded check is inside the seven, so the stored time must stay as it
    // was.
    shop.reopenAfter(6);
    shop.check->waitUntilIdle();
    EXPECT_EQ(*shop.lastCheck(), first) << "checked less than a week ago";
    // Two more days make eight since the recorded check, as the opening on day six left the time
    // untouched. The first screen is not announced again: the one announcement also covers later
    // openings.
    shop.reopenAfter(2);
    shop.check->waitUntilIdle();
    EXPECT_EQ(*shop.lastCheck(), shop.now.toMSecsSinceEpoch()) << "a week has passed";
    EXPECT_FALSE(shop.check->isDamaged());
}

// After a kill the first screen comes first, and the check follows it at once whatever the last
// check's time, telling its progress until it ends.
TEST(ShopFileCheckAfterAnUncleanEnd, RunsAtOnceAfterTheFirstScreenTellingItsProgress) {
    // A sound and a damaged file go through the same steps and part only at the outcome; each turn
    // builds its own shop.
    for (const bool rot : {false, true}) {
        SCOPED_TRACE(rot ? "damaged" : "sound");
        CheckedShop shop(rot);
        // A check dated yesterday would hold back the weekly one, so whatever runs below is owed
        // to the unclean end alone.
        shop.preferences.setInt(ShopFileCheck::lastCheckKey(kVendor), shop.now.addDays(-1).toMSecsSinceEpoch());
        // The file was closed cleanly, so taking its mark away imitates a kill. It has to go
        // before connection() opens the file, since the opening decides what is due.
        QFile::remove(shop.service.db()->cleanCloseMarkPath());
        Database& c = shop.service.db()->connection();
        EXPECT_EQ(shop.service.db()->pagesDue(), PagesDue::now);
        shop.check->waitUntilIdle();
        EXPECT_FALSE(shop.heard(ShopFileCheck::Status::Stage::checking)) << "the first screen comes first";
        // This succeeds on the damaged file as well: bills are refused once damage has been found,
        // not before.
        testbill::write(c, kVendor, QStringLiteral("INV-BEFORE-CHECK"));

        shop.check->firstScreenShown();
        shop.check->waitUntilIdle();
        {
            std::lock_guard lock(shop.mutex);
            // An empty list also counts as sorted, so this line is needed to prove that progress
            // was told at all. Equal neighbours pass the next line; a percent that falls back does
            // not.
            EXPECT_FALSE(shop.checkingPercents.empty());
            EXPECT_TRUE(std::is_sorted(shop.checkingPercents.begin(), shop.checkingPercents.end()));
            EXPECT_EQ(shop.stages.back(), rot ? ShopFileCheck::Status::Stage::damaged : ShopFileCheck::Status::Stage::idle)
                << "the progress gives way to the outcome";
        }
        EXPECT_EQ(shop.check->isDamaged(), rot);
        if (rot) {
            // The connection is the one that wrote a bill a moment ago, so the finding takes
            // effect on a connection already open.
            EXPECT_THROW(testbill::write(c, kVendor, QStringLiteral("INV-AFTER")), DamagedDatabaseException);
            // Still yesterday's time, because finding damage does not count as a completed check
            // and must not postpone the next one by a week.
            EXPECT_EQ(*shop.lastCheck(), shop.now.addDays(-1).toMSecsSinceEpoch());
        } else {
            testbill::write(c, kVendor, QStringLiteral("INV-AFTER"));
            EXPECT_EQ(*shop.lastCheck(), shop.now.toMSecsSinceEpoch());
        }
    }
}

// The clean-close mark is left in place here and no check has ever been recorded, so this is the
// ordinary check after the first screen rather than the one after a kill.
TEST(ShopFileCheckDamage, FoundAfterTheFirstScreenItRefusesTheNextBillAndTellsTheWindow) {
    CheckedShop shop(true);
    Database& c = shop.service.db()->connection();
    shop.check->firstScreenShown();
    shop.check->waitUntilIdle();
    EXPECT_TRUE(shop.check->isDamaged());
    EXPECT_TRUE(shop.heard(ShopFileCheck::Status::Stage::damaged));
    EXPECT_FALSE(shop.lastCheck()) << "a check that found damage is no clean check";
    // SQLite appends committed changes to the "-wal" file in write-ahead mode, so equal bytes
    // before and after show that the refused bill left nothing there. It is read once the check is
    // idle, so background work cannot alter it in between.
    const QByteArray before = shopfile::readFile(shop.service.db()->filePath() + QStringLiteral("-wal"));
    EXPECT_THROW(testbill::write(c, kVendor, QStringLiteral("INV-NEXT")), DamagedDatabaseException);
    EXPECT_EQ(shopfile::readFile(shop.service.db()->filePath() + QStringLiteral("-wal")), before);
}

TEST(ShopFileCheckDamage, DamageMetDuringUseIsCheckedAtOnceWithoutWaitingForTheFirstScreen) {
    CheckedShop shop(true);
    Database& c = shop.service.db()->connection();
    // Summing over the addresses makes SQLite read through the customer rows and run into the
    // damaged pages. The failed query itself starts the check; firstScreenShown() is not called in
    // this test.
    EXPECT_THROW(c.query(QStringLiteral("SELECT sum(length(address)) FROM customers")), DatabaseException);
    shop.check->waitUntilIdle();
    EXPECT_TRUE(shop.check->isDamaged());
    EXPECT_TRUE(shop.heard(ShopFileCheck::Status::Stage::damaged));
}

} // namespace

namespace {

// The stores a file from an earlier build lacks are filled after the first screen, not in the opening.
TEST(ShopFileCheckStoreFill, AFileLackingTheWordsByDateOpensWithThemEmptyAndGetsThemAfterTheFirstScreen) {
    CheckedShop shop;
    {
        // A second AppDatabase prepares the file and is closed before the service opens it, so it
        // is the service's opening that finds the table missing.
        AppDatabase earlier(kVendor, shop.folder.path(), shopfile::passphrase());
        Database& db = earlier.connection();
        db.transaction([&] {
            // 300 rows, dated one millisecond apart, go in while the triggers still exist.
            // Dropping the table afterwards loses their words, so the fill has to rebuild them
            // from the ledger.
            for (int i = 0; i < 300; ++i)
                db.execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, "
                                          "entity_name, description) VALUES (?, ?, ?, 'Ramesh Kumar', 'Cash sale')"),
                           {QStringLiteral("T%1").arg(i), kVendor, qint64(1790000000000) + i});
            // Dropping a table in SQLite leaves triggers on other tables that write to it, so
            // these are removed by name first. The prefix spares the triggers of the other search
            // stores.
            for (const QString& t : financial_search_text::triggerNames())
                if (t.startsWith(QStringLiteral("financial_search_words")))
                    db.executeScript(QStringLiteral("DROP TRIGGER \"") + t + QStringLiteral("\";"));
            db.executeScript(QStringLiteral("DROP TABLE financial_search_words;"));
        });
        earlier.close();
    }
    // A query on a missing table would throw, so a count of 0 also proves that the opening made
    // the table again.
    const auto words = [&shop] {
        return shop.service.db()->connection().queryScalar(QStringLiteral("SELECT count(*) FROM financial_search_words")).integer();
    };
    shop.service.db()->connection();
    shop.check->storeFill().waitUntilIdle();
    EXPECT_EQ(words(), 0) << "nothing is filled before the first screen";
    // Asked apart from the count, since an empty table alone could also mean a finished fill that
    // had nothing to store.
    EXPECT_FALSE(background_fill::isFilled(shop.service.db()->connection(), financial_search_text::kWordsTable));

    shop.check->firstScreenShown();
    shop.check->storeFill().waitUntilIdle();
    EXPECT_TRUE(background_fill::isFilled(shop.service.db()->connection(), financial_search_text::kWordsTable));
    EXPECT_GT(words(), 0);
    // A fill that stopped halfway would also pass the count above; this compares the words with
    // the transactions themselves.
    EXPECT_TRUE(financial_search_text::agreesWithLedger(shop.service.db()->connection()));
    EXPECT_GT(shop.check->storeFill().longestStepMs(), 0);
}

// A file the counter closed before its fill began stays closed: the fill never opens it again.
TEST(ShopFileCheckStoreFill, AFileClosedBeforeTheFirstScreenIsNotOpenedAgainByTheFill) {
    CheckedShop shop;
    {
        AppDatabase earlier(kVendor, shop.folder.path(), shopfile::passphrase());
        earlier.connection().execute(QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date) "
                                                    "VALUES ('E1', ?, 1790000000000)"),
                                     {kVendor});
        // With this table gone, the next opening has a store to fill, so there is real work that
        // the closing must call off.
        earlier.connection().executeScript(QStringLiteral("DROP TABLE cashbook_entry_kinds;"));
        earlier.close();
    }
    shop.service.db()->connection();
    // Opened and closed before the first screen is announced: the fill becomes free to start only
    // when its file is already shut.
    shop.service.db()->close();
    shop.check->firstScreenShown();
    shop.check->storeFill().waitUntilIdle();
    // isOpened() is asked rather than connection(), which would open the file itself and spoil the
    // result.
    EXPECT_FALSE(shop.service.db()->isOpened());
}

// An index the opening left over a big table is built in short steps beside the counter's writes,
// without waiting for the writer to be quiet, and holds the rows they wrote.
TEST(ShopFileCheckStoreFill, AnIndexTheOpeningLeftIsBuiltInStepsBesideTheCountersWrites) {
    CheckedShop shop;
    {
        AppDatabase earlier(kVendor, shop.folder.path(), shopfile::passphrase());
        Database& db = earlier.connection();
        // Its table's highest row id past what the opening builds an index over.
        db.execute(QStringLiteral("INSERT INTO journal_entry_lines (id, line_id, entry_id, vendor_id, account_id, "
                                  "debit_amount) VALUES (900000, 'L1', 'E1', ?, 'cash', 5)"),
                   {kVendor});
        db.executeScript(QStringLiteral("DROP INDEX \"") + figure_indexes::kEntryAccountLines + QStringLiteral("\";"));
        earlier.close();
    }
    Database& counter = shop.service.db()->connection();
    // Looks for the index under its final name, so a build still under way does not count as done.
    const auto indexed = [&shop] {
        return shop.service.db()
                   ->connection()
                   .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                {figure_indexes::kEntryAccountLines})
                   .integer() == 1;
    };
    ASSERT_FALSE(indexed()) << "the opening built it";
    StoreFill& fill = shop.check->storeFill();
    // Were the build one statement, it would wait for this long a quiet spell.
    fill.setQuietSpell(std::chrono::hours(1));
    shop.check->firstScreenShown();
    // Twenty separate transactions, each committed by itself, give the build's steps gaps to work
    // in and rows to catch up with.
    for (int i = 0; i < 20; ++i)
        counter.transaction([&] {
            counter.execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                           "debit_amount) VALUES (?, ?, ?, 'cash', 5)"),
                            {QStringLiteral("B%1").arg(i), QStringLiteral("EB%1").arg(i), kVendor});
        });
    fill.waitUntilIdle(); // an hour, were it waiting for a quiet writer
    EXPECT_TRUE(indexed());
    // SQLite's integrity check also compares indexes with their tables, so a row missed during the
    // build would show up as something other than "ok".
    EXPECT_EQ(counter.queryScalar(QStringLiteral("PRAGMA integrity_check")).toText().toStdString(), "ok");
    // INDEXED BY makes SQLite use this index or fail, so the count comes from the index itself.
    // The range from 'EB' up to 'EC' takes in EB0 to EB19 and leaves out E1, hence 20.
    EXPECT_EQ(counter
                  .queryScalar(QStringLiteral("SELECT count(*) FROM journal_entry_lines INDEXED BY \"") +
                               figure_indexes::kEntryAccountLines + QStringLiteral("\" WHERE entry_id >= 'EB' AND entry_id < 'EC'"))
                  .integer(),
              20);
    // Closed and opened again, nothing of the build is left to do.
    shop.service.db()->close();
    // Waited for once while closed and once after the opening, so work begun by either has ended
    // before the file is looked at.
    fill.waitUntilIdle();
    shop.service.db()->connection();
    fill.waitUntilIdle();
    EXPECT_TRUE(indexed());
    // An underscore in LIKE matches any character, so it is escaped to be taken literally. A count
    // of 0 means no table, index or trigger with such a working name was left behind.
    EXPECT_EQ(shop.service.db()
                  ->connection()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE '%\\_building%' "
                                                 "ESCAPE '\\'"))
                  .integer(),
              0);
}

} // namespace
