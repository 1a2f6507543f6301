// The cloud's changes coming down: the restore and its cursor, the sign-in sequence's two phases
// and its emptied-database check, and the sign-out upload.

#include <QMap>
#include <future>
#include <thread>

#include "models/permissions.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/merge/user_merge.h"
#include "services/sync/sync_cloud_fixture.h"
#include "services/sync/sync_cloud_support.h"
#include "support/log_capture.h"
#include "utils/error_handler.h"

namespace {

using namespace sync_cloud_test;

// Gives the tests short ways to read the restore requests and to read or plant the preferences
// that steer the sign-in sequence: the restore cursor and the archive flag.
class CloudRestoreTest : public SyncCloudTest {
protected:
    // Reads the client-side log because it also holds the receive limit. Paths there are relative
    // to the base URL, so it is "restore" here but the full kRestorePath in the server's
    // overrides.
    std::vector<RequestLog::Sent> restores() const { return log->sentTo(QStringLiteral("restore")); }
    // Plants a cursor in the same UTC text form that the tests later compare it with.
    void setCursor(const QDateTime& at) { preferences.setString(sync->lastRestoreKey(), isoUtc(at)); }
    // A flag that was never written counts as "not complete".
    bool archiveComplete() { return preferences.getBool(sync->archiveCompleteKey()).value_or(false); }
    // 90 days of 86400 seconds are 7776000. Adding seconds instead of calendar days keeps a
    // daylight-saving change in the local clock from shifting the result by an hour.
    static QString ninetyDaysBefore(const QDateTime& at) { return isoUtc(at.addSecs(-7776000)); }
};

TEST_F(CloudRestoreTest, AFirstSignInFillsNinetyDaysWhileSettingUpThenTheWholeHistoryInTheBackground) {
    // Both phases need something to bring down, since the merge calls below are checked for this
    // category.
    backUpElsewhere(QStringLiteral("customers"), QJsonObject{{QStringLiteral("customerId"), QStringLiteral("C-1")}});
    // The first answer waits, so the banner can be seen while it does.
    CloudStandinServer::Override hold;
    hold.passThrough = true;
    hold.delayMs = 600;
    hold.times = 1;
    server.setOverride("GET", kRestorePath, hold);
    // The clock is not moved during this test, so this one value serves both for the expected
    // start of the period and for the cursor.
    const QDateTime signInAt = clock.now();

    // Runs on a second thread because the sign-in waits for its first restore, and the banner has
    // to be looked at during that wait.
    auto signIn = std::async(std::launch::async, [this] { sync->triggerLoginSync(); });
    while (server.requestCount("GET", kRestorePath) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(sync->isSyncing());
    EXPECT_EQ(sync->syncStatusMessage(), SyncService::kSettingUpMessage);
    ASSERT_EQ(signIn.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // The full history is fetched after the sign-in call has returned, so the requests can be
    // counted only once the background work is done.
    sync->waitForBackgroundWork();

    const auto sent = restores();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(queryValue(sent[0].query, QStringLiteral("lastSyncTime")), ninetyDaysBefore(signInAt));
    EXPECT_EQ(sent[0].receiveMs, SyncService::kRestoreReceiveMs);
    // The second phase takes its start from historyStart() and not from the cursor the first phase
    // has just written.
    EXPECT_EQ(queryValue(sent[1].query, QStringLiteral("lastSyncTime")), isoUtc(sync_cloud::historyStart()));
    // The whole history may take longer to arrive, so its receive limit is five minutes (300000
    // ms) and not the usual restore limit.
    EXPECT_EQ(sent[1].receiveMs, 300000);
    EXPECT_EQ(sync->archiveRestoreStarts(), 1);

    // Both phases merged what the cloud holds, as a first fill; only the first moved the cursor.
    const auto calls = merge.calls();
    ASSERT_EQ(calls.size(), 2u);
    for (const auto& call : calls) {
        EXPECT_TRUE(call.fromCloud);
        // Both fills pass skipDelta as true, while a later restore from a cursor passes false.
        EXPECT_TRUE(call.skipDelta);
        EXPECT_TRUE(call.changes.contains(QStringLiteral("customers")));
    }
    // The cursor is the moment of the sign-in, not the start of the 90-day period.
    EXPECT_EQ(restoreCursor(), isoUtc(signInAt));
    EXPECT_TRUE(archiveComplete());
    EXPECT_FALSE(sync->isRestoringArchive());
    EXPECT_FALSE(sync->isSyncing());
    EXPECT_EQ(sync->syncStatusMessage(), QString());
}

TEST_F(CloudRestoreTest, TheFullHistoryDownloadShowsItsBannerFromTheMomentItStarts) {
    CloudStandinServer::Override hold;
    hold.passThrough = true;
    hold.delayMs = 400;
    hold.times = 1;
    server.setOverride("GET", kRestorePath, hold);
    sync->runBackgroundArchiveRestore();
    // Checked without any wait: the flag and the banner must be set before the call returns, while
    // the held answer keeps the download running.
    EXPECT_TRUE(sync->isRestoringArchive());
    EXPECT_EQ(sync->syncStatusMessage(), SyncService::kArchiveMessage);
    // A second start while it runs starts nothing.
    sync->runBackgroundArchiveRestore();
    sync->waitForBackgroundWork();
    EXPECT_EQ(restores().size(), 1u);
    EXPECT_FALSE(sync->isRestoringArchive());
    EXPECT_TRUE(archiveComplete());
    // The test never planted a cursor, so finding none shows that the history download does not
    // write one. Otherwise it could move the cursor past changes an ordinary restore has yet to
    // fetch.
    EXPECT_FALSE(restoreCursor());
}

TEST_F(CloudRestoreTest, ALaterSignInRestoresFromTwoMinutesBeforeItsCursor) {
    // This row keeps the local database from counting as emptied; without it the sign-in would
    // drop the cursor planted below and fill again from ninety days.
    addProduct(QStringLiteral("P-1"));
    const QDateTime cursor = clock.now().addSecs(-3600);
    setCursor(cursor);
    // With the history marked as done, the sign-in has no second phase, which is why a single
    // restore is expected.
    preferences.setBool(sync->archiveCompleteKey(), true);
    clock.advanceMs(5000);
    sync->triggerLoginSync();
    sync->waitForBackgroundWork();

    const auto sent = restores();
    ASSERT_EQ(sent.size(), 1u);
    // If the test starts at 12:00:00, the cursor is 11:00:00 and the request asks from 10:58:00.
    // Afterwards the cursor reads 12:00:05, the clock having moved five seconds.
    EXPECT_EQ(queryValue(sent[0].query, QStringLiteral("lastSyncTime")), isoUtc(cursor.addSecs(-120)));
    ASSERT_EQ(merge.calls().size(), 1u);
    EXPECT_FALSE(merge.calls()[0].skipDelta);
    EXPECT_EQ(restoreCursor(), isoUtc(clock.now()));

    // Without the archive done, the same sign-in starts the full-history download as well.
    preferences.setBool(sync->archiveCompleteKey(), false);
    sync->triggerLoginSync();
    sync->waitForBackgroundWork();
    // Three in total: the one from the first sign-in, this sign-in's restore from the cursor, and
    // the full history.
    EXPECT_EQ(restores().size(), 3u);
    EXPECT_TRUE(archiveComplete());
}

TEST_F(CloudRestoreTest, AFailedRestoreKeepsItsCursorAndSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // The first three cases fail on the cloud's answer. The last two get a good answer and fail
    // when it is merged, so receiving the data is not enough to move the cursor. A 202 is a
    // failure as well, and its text is shown behind the prefix.
    const Case cases[] = {
        {"accepted but not answered",
         [this] { server.setOverride("GET", kRestorePath, answer(202, "queued for later", 1)); },
         SyncService::kRestoreFailedPrefix + QStringLiteral("queued for later")},
        {"server error", [this] { server.setOverride("GET", kRestorePath, answer(500, R"({"message":"boom"})", 1)); },
         AppErrorHandler::kServerError},
        {"no change set", [this] { server.setOverride("GET", kRestorePath, answer(200, R"({"data":[]})", 1)); },
         AppErrorHandler::kUnexpected},
        {"merge refuses", [this] { merge.refuse = true; }, AppErrorHandler::kUnexpected},
        {"no merge registered", [this] { sync->setMerge(nullptr); }, AppErrorHandler::kUnexpected},
    };
    addProduct(QStringLiteral("P-1"));
    const QDateTime cursor = clock.now().addSecs(-600);
    for (const auto& c : cases) {
        // Undoes what the previous case changed before arrange() sets up the next one; in the
        // other order the reset would wipe out the failure being arranged. The prepared answers
        // need no reset, as they serve one request.
        setCursor(cursor);
        merge.refuse = false;
        sync->setMerge(&merge);
        c.arrange();
        clock.advanceMs(1000);
        const SyncResult r = sync->restoreFromServer();
        EXPECT_FALSE(r.success) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
        EXPECT_EQ(restoreCursor(), isoUtc(cursor)) << c.name;
        // A failed run must also clear the syncing state, or the app would seem busy for good.
        EXPECT_FALSE(sync->isSyncing()) << c.name;
    }
    // Once the merge takes it, the same period comes again and the cursor moves.
    merge.refuse = false;
    sync->setMerge(&merge);
    const SyncResult r = sync->restoreFromServer();
    EXPECT_EQ(r.message, SyncService::kRestoreSuccessful);
    EXPECT_EQ(queryValue(restores().back().query, QStringLiteral("lastSyncTime")), isoUtc(cursor.addSecs(-120)));
    EXPECT_EQ(restoreCursor(), isoUtc(clock.now()));
}

TEST_F(CloudRestoreTest, ARecordArrivingWhileASlowRestoreIsAnsweredComesWithTheNextOne) {
    addProduct(QStringLiteral("P-1"));
    // Writes a cursor at the present time, so the slow restore below is an ordinary one and not a
    // first fill.
    ASSERT_TRUE(sync->restoreFromServer().success);
    CloudStandinServer::Override slow;
    slow.passThrough = true;
    slow.delayMs = 1000;
    slow.times = 1;
    server.setOverride("GET", kRestorePath, slow);
    auto pending = std::async(std::launch::async, [this] { return sync->restoreFromServer(); });
    while (server.requestCount("GET", kRestorePath) < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Another counter backs up after the cloud took the request; the answer takes ten minutes.
    backUpElsewhere(QStringLiteral("customers"), QJsonObject{{QStringLiteral("customerId"), QStringLiteral("LATE")}});
    // If the slow request left at 10:00, a cursor taken when the answer arrived would be 10:10,
    // and the next restore would ask from 10:08, past the late record. Taken when the request
    // left, it asks from 09:58 and finds it.
    clock.advanceMs(10 * 60 * 1000);
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(pending.get().success);
    // The slow answer was put together before the late record existed, so that restore must not
    // hold it; otherwise the check on the next one would prove nothing.
    EXPECT_FALSE(merge.calls().back().changes.contains(QStringLiteral("customers")));

    ASSERT_TRUE(sync->restoreFromServer().success);
    const QJsonArray customers = merge.calls().back().changes.value(QStringLiteral("customers")).toArray();
    ASSERT_EQ(customers.size(), 1);
    EXPECT_EQ(customers[0].toObject().value(QStringLiteral("customerId")).toString(), QStringLiteral("LATE"));
}

// The stand-in's console renames a shop category as the owner's other device would: the next restore
// brings the category again under its new name, newer than the copy the counters hold.
TEST_F(CloudRestoreTest, ACategoryRenamedInTheCloudComesDownAgainWithItsNewNameAndANewerTime) {
    const QString sent = QStringLiteral("2026-01-05T10:00:00.000Z");
    backUpElsewhere(QStringLiteral("vendorCategories"),
                    QJsonObject{{QStringLiteral("remoteId"), QStringLiteral("CAT-1")},
                                {QStringLiteral("name"), QStringLiteral("Tablets")},
                                {QStringLiteral("updatedAt"), sent}});
    backUpElsewhere(QStringLiteral("vendorCategories"),
                    QJsonObject{{QStringLiteral("remoteId"), QStringLiteral("CAT-2")},
                                {QStringLiteral("name"), QStringLiteral("Syrups")},
                                {QStringLiteral("updatedAt"), sent}});
    // Hands both categories to the merge once and sets the cursor, so the rename is seen by a
    // later, partial restore.
    ASSERT_TRUE(sync->restoreFromServer().success);
    clock.advanceMs(60 * 1000);

    EXPECT_EQ(server.renameShopCategory(demo.vendorId, QStringLiteral("Tablets"), QStringLiteral("Pain Relief")), 1);
    // Syrups exists, but in the demo shop. The zero shows that a rename stays within the vendor it
    // names.
    EXPECT_EQ(server.renameShopCategory(QStringLiteral("VND-OTHER"), QStringLiteral("Syrups"), QStringLiteral("X")), 0);
    ASSERT_TRUE(sync->restoreFromServer().success);
    // The restore reaches back two minutes before its cursor, so the untouched category may come again.
    QHash<QString, QJsonObject> byId;
    // Collected by remoteId so the checks do not depend on the order or number of categories in
    // the answer.
    for (const QJsonValue& c : merge.calls().back().changes.value(QStringLiteral("vendorCategories")).toArray())
        byId.insert(c.toObject().value(QStringLiteral("remoteId")).toString(), c.toObject());
    ASSERT_TRUE(byId.contains(QStringLiteral("CAT-1")));
    const QJsonObject renamed = byId.value(QStringLiteral("CAT-1"));
    EXPECT_EQ(renamed.value(QStringLiteral("name")).toString(), QStringLiteral("Pain Relief"));
    if (byId.contains(QStringLiteral("CAT-2"))) {
        EXPECT_EQ(byId.value(QStringLiteral("CAT-2")).value(QStringLiteral("name")).toString(),
                  QStringLiteral("Syrups"));
    }
    // Compared as times, not as text. A rename that kept its old time could not be told by time
    // from the copy a counter already holds.
    EXPECT_GT(QDateTime::fromString(renamed.value(QStringLiteral("updatedAt")).toString(), Qt::ISODateWithMs),
              QDateTime::fromString(sent, Qt::ISODateWithMs));
}

TEST_F(CloudRestoreTest, AnEmptiedDatabaseDropsItsCursorsAndFillsAgainFromNinetyDays) {
    // All three marks of earlier syncing are planted while the tables stay without business
    // records, which is the state the check has to notice.
    setCursor(clock.now().addSecs(-60));
    preferences.setString(sync->lastBackupKey(), isoUtc(clock.now().addSecs(-60)));
    preferences.setBool(sync->archiveCompleteKey(), true);
    // One user row is what a fresh sign-in leaves behind; a cashier does not upload it.
    session.role = QStringLiteral("cashier");
    conn().execute(QStringLiteral("INSERT INTO users (user_id, vendor_id) VALUES ('U-1', ?)"), {demo.vendorId});
    LogCapture capture;
    sync->triggerLoginSync();
    sync->waitForBackgroundWork();

    EXPECT_TRUE(capture.contains(QStringLiteral("local DB is empty but sync state exists")));
    // The backup cursor shows that the state was dropped. The restore cursor could not, because
    // the fill that follows writes a new one.
    EXPECT_FALSE(preferences.getString(sync->lastBackupKey()));
    const auto sent = restores();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(queryValue(sent[0].query, QStringLiteral("lastSyncTime")), ninetyDaysBefore(clock.now()));
    // The archive flag was set above, so a history download starting at all shows that the flag
    // was dropped too.
    EXPECT_EQ(sync->archiveRestoreStarts(), 1);
}

TEST_F(CloudRestoreTest, AFailedFirstFillWritesNoCursorAndStartsNoHistory) {
    server.setOverride("GET", kRestorePath, answer(500, R"({"message":"down"})"));
    sync->triggerLoginSync();
    sync->waitForBackgroundWork();
    // A single request means the failed fill was neither repeated nor followed by the history
    // phase.
    EXPECT_EQ(restores().size(), 1u);
    EXPECT_FALSE(restoreCursor());
    EXPECT_EQ(sync->archiveRestoreStarts(), 0);
    EXPECT_FALSE(sync->isSyncing());
    EXPECT_EQ(sync->syncStatusMessage(), QString());
}

TEST_F(CloudRestoreTest, SignInAndSignOutDoNothingOfflineOrWithNobodySignedIn) {
    struct Case {
        const char* name;
        bool online;
        QString user;
    };
    // Gives the sign-out something to upload, so an empty request list comes from the two
    // conditions and not from a lack of work.
    addUnsyncedInvoice(QStringLiteral("INV-1"));
    // Each case breaks one condition and leaves the other fulfilled, so neither check can hide
    // behind the other.
    for (const Case& c : {Case{"offline", false, QStringLiteral("DEMO-ADMIN")}, Case{"nobody", true, QString()}}) {
        online = c.online;
        userId = c.user;
        server.clearRequests();
        // Created inside the loop so that lines logged in the first case are not found in the
        // second.
        LogCapture capture;
        sync->triggerLogoutSync();
        sync->triggerLoginSync();
        sync->waitForBackgroundWork();
        EXPECT_TRUE(server.requests().isEmpty()) << c.name;
        EXPECT_FALSE(capture.contains(QStringLiteral("Logout sync"))) << c.name;
    }
}

TEST_F(CloudRestoreTest, SignOutUploadsWhatIsPending) {
    online = true;
    addUnsyncedInvoice(QStringLiteral("INV-1"));
    LogCapture capture;
    sync->triggerLogoutSync();
    sync->waitForBackgroundWork();
    EXPECT_EQ(server.requestCount("POST", kBackupPath), 1);
    EXPECT_TRUE(capture.contains(QStringLiteral("Logout sync: uploading 1 pending records…")));
    EXPECT_TRUE(capture.contains(QStringLiteral("Logout backup: Backup successful")));
    EXPECT_TRUE(server.backedUpRecord(demo.vendorId, QStringLiteral("invoices"), QStringLiteral("INV-1")));
    // Nothing left: no second upload.
    sync->triggerLogoutSync();
    // The count stays at one because the first upload left no pending invoice behind.
    EXPECT_EQ(server.requestCount("POST", kBackupPath), 1);
}

} // namespace

namespace {

// The cloud holds the shop's accounts: a counter where only the owner ever signed in still lists
// the cashier, with the keys the cloud gave, and no account's password comes down.
TEST_F(CloudRestoreTest, TheShopsFirstRestoreBringsEveryAccountOfTheShopWithoutItsPassword) {
    sync->triggerLoginSync();
    sync->waitForBackgroundWork();
    const auto calls = merge.calls();
    // Stops the test here if nothing was merged, since front() on an empty list is undefined.
    ASSERT_FALSE(calls.empty());
    QMap<QString, QJsonObject> accounts;
    for (const QJsonValue& record : calls.front().changes.value(QStringLiteral("users")).toArray())
        accounts.insert(record.toObject().value(QStringLiteral("userId")).toString(), record.toObject());
    // QMap returns its keys sorted, so this comparison relies on demo.userId sorting before
    // demo.cashierId. It also fails if an account too many comes down.
    ASSERT_EQ(accounts.keys(), (QStringList{demo.userId, demo.cashierId}));
    QStringList keys;
    for (const QJsonValue& key : accounts[demo.cashierId].value(QStringLiteral("permissions")).toArray())
        keys << key.toString();
    // The list is compared in order, so the cloud must send the role's default keys in the
    // sequence roleDefaults gives them.
    EXPECT_EQ(keys, permissions::roleDefaults(QStringLiteral("cashier")));
    for (const QJsonObject& account : accounts) {
        EXPECT_FALSE(account.contains(QStringLiteral("passwordHash")));
        EXPECT_EQ(account.value(QStringLiteral("vendorId")).toString(), demo.vendorId);
        // What the counter's merge reads from it.
        const User user = ChangeSetDecoders::jsonToUser(account, [] { return QDateTime::currentDateTime(); });
        // Decoding must yield a usable account: one read as deleted or inactive would be present
        // in the change set and still be of no use at the counter.
        EXPECT_FALSE(user.isDeleted);
        EXPECT_TRUE(user.isActive);
    }
    EXPECT_EQ(ChangeSetDecoders::jsonToUser(accounts[demo.cashierId], [] { return QDateTime::currentDateTime(); }).role,
              QStringLiteral("cashier"));
}

} // namespace
