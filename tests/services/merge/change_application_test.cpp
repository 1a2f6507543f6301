/*
 * Sends whole change sets through a terminal's merge and checks which version is kept, how
 * customer balances move, what is refused or dropped, and how entries that came before their
 * customer are settled later. A test sets up a Terminal, sends sets with fromPeer or fromCloud,
 * and reads back rows, balances, markers and log lines. The balance is the main measure: a debit
 * raises it by its amount, so the figure shows whether an entry was counted once, twice or not at
 * all. Many log lines are compared word for word, so a change of wording has to be made here too.
 */
#include <QJsonArray>
#include <gtest/gtest.h>
#include <thread>

#include "database/daos/user_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "services/change_sets/change_set_categories.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/merge/merge_fixture.h"
#include "services/merge/money_merge.h"
#include "services/merge/version_order.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

// ---- one order of versions ----

struct Held {
    // The parts of T1 that could differ between two terminals, with C1's balance beside them, so
    // that one comparison covers both the row and its effect.
    double debit = 0;
    bool deleted = false;
    bool synced = false;
    double balance = 0;
    // Comparing doubles exactly works here because the amounts are whole numbers, which a double
    // holds without rounding.
    bool operator==(const Held& o) const {
        return debit == o.debit && deleted == o.deleted && synced == o.synced && balance == o.balance;
    }
};

// Needs both T1 and C1 to be stored, since both results are dereferenced unchecked.
Held held(Terminal& t) {
    const auto row = t.stored("T1");
    return Held{row->debitAmount, row->isDeleted, row->isSynced, *t.balance("C1")};
}

TEST(ChangeApplicationVersions, BothOrdersOnTwoTerminalsKeepTheSameVersion) {
    struct Case {
        const char* name;
        QJsonObject a, b;
        // What both terminals hold: the debit and whether deleted; the balance follows from it.
        std::function<std::pair<double, bool>()> winner;
    };
    const QJsonObject at5of500 = txn("T1", 500, 5);
    const QJsonObject at5of800 = txn("T1", 800, 5);
    // Repeats the tie-break for equal times: the record is decoded, turned into its canonical text
    // and hashed, and the hex texts are compared.
    auto hashOf = [](const QJsonObject& o) {
        return VersionOrder::sha256Hex(
            MoneyMerge::canonicalText(ChangeSetDecoders::jsonToTxn(o, [] { return QDateTime::currentDateTimeUtc(); })));
    };
    // The winner is worked out and not written down, because which amount has the greater hash
    // cannot be seen from the records.
    const double equalTimeWinner = hashOf(at5of800) > hashOf(at5of500) ? 800 : 500;
    const Case cases[] = {
        {"the later time wins", txn("T1", 500, 5), txn("T1", 800, 9),
         [] {
             return std::pair{800.0, false};
         }},
        {"equal times: the greater hash", at5of500, at5of800,
         [&] {
             return std::pair{equalTimeWinner, false};
         }},
        {"equal times: the deletion", txn("T1", 500, 5), txn("T1", 500, 5, "C1", true),
         [] {
             return std::pair{500.0, true};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh terminals for each case. x gets a and then b, y gets b and then a, so a merge that
        // simply kept the last arrival would leave them different.
        Terminal x, y;
        for (Terminal* t : {&x, &y}) t->addCustomer("C1", 1000);
        x.fromPeer(changeSet({{"transactions", QJsonArray{c.a}}}));
        x.fromPeer(changeSet({{"transactions", QJsonArray{c.b}}}));
        y.fromPeer(changeSet({{"transactions", QJsonArray{c.b}}}));
        y.fromPeer(changeSet({{"transactions", QJsonArray{c.a}}}));
        const auto [debit, deleted] = c.winner();
        // The balance follows from the winner: 1000 + 800 = 1800 for a live debit of 800, and 1000
        // again for a deleted one. Synced is false because both copies came from peers.
        const Held expected{debit, deleted, false, deleted ? 1000.0 : 1000.0 + debit};
        EXPECT_EQ(held(x), expected);
        EXPECT_EQ(held(y), expected);
    }
}

TEST(ChangeApplicationVersions, TheSameVersionAgainWritesNothingUnlessTheCloudConfirmsIt) {
    Terminal t;
    t.addCustomer("C1", 1000);
    const QJsonObject once = changeSet({{"transactions", QJsonArray{txn("T1", 500, 5)}}});
    t.fromPeer(once);
    // Kept to show later that marking the entry synced updates the row in place; a delete and a
    // new insert could give it another id.
    const qint64 rowId = t.stored("T1")->id;

    int writes = 0;
    // Watches customers as well as transactions, because a repeated entry could also do harm by
    // rewriting the balance.
    const int listener = t.conn().addChangeListener([&](const TableChangeSet& changes) {
        for (const TableChange& c : changes)
            if (c.table == QLatin1String("financial_transactions") || c.table == QLatin1String("customers")) ++writes;
    });
    t.fromPeer(once); // a peer's copy of what is held unsynced: nothing
    EXPECT_EQ(writes, 0);
    EXPECT_FALSE(t.stored("T1")->isSynced);

    t.fromCloud(once); // the cloud's copy of it: only marked synced
    EXPECT_TRUE(t.stored("T1")->isSynced);
    EXPECT_EQ(t.stored("T1")->id, rowId);
    EXPECT_EQ(t.stored("T1")->debitAmount, 500);
    EXPECT_EQ(*t.balance("C1"), 1500);
    // Marking the row synced was a write, so the count restarts. The next send finds the same
    // version already synced and must write nothing.
    writes = 0;
    t.fromCloud(once);
    EXPECT_EQ(writes, 0);
    // The listener refers to the local writes, so it is removed before that variable goes away.
    t.conn().removeChangeListener(listener);
}

// ---- money ----

TEST(ChangeApplicationMoney, EachVersionMovesTheBalanceByItsDifferenceOnce) {
    Terminal t;
    t.addCustomer("C1", 1000);
    struct Step {
        const char* name;
        QJsonObject record;
        double balance;
        double storedDebit;
        bool deleted;
    };
    // The steps build on each other and must stay in this order. The move from 500 to 800 adds the
    // difference of 300, giving 1800; the deletion takes the whole 800 off, giving 1000. The older
    // 800 must neither revive the entry nor move the balance again.
    const Step steps[] = {
        {"debit 500", txn("T1", 500, 5), 1500, 500, false},
        {"the same again", txn("T1", 500, 5), 1500, 500, false},
        {"a newer 800", txn("T1", 800, 6), 1800, 800, false},
        {"a newer deletion", txn("T1", 800, 7, "C1", true), 1000, 800, true},
        {"the older 800 after it", txn("T1", 800, 6), 1000, 800, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        t.fromCloud(changeSet({{"transactions", QJsonArray{s.record}}}));
        EXPECT_EQ(*t.balance("C1"), s.balance);
        EXPECT_EQ(t.stored("T1")->debitAmount, s.storedDebit);
        EXPECT_EQ(t.stored("T1")->isDeleted, s.deleted);
        EXPECT_TRUE(t.stored("T1")->isSynced);
    }
}

TEST(ChangeApplicationMoney, AnEntryWhosePartyIsMissingWaitsAndSettlesOnceWhenThePartyComes) {
    Terminal t;
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 500, 5)}}}));
    ASSERT_TRUE(t.stored("T1").has_value());
    // The entry is stored at once, and just its effect on the balance waits. The marker, written
    // as record id and kind, is what remembers that.
    EXPECT_EQ(t.markers(), QStringList{"T1/transaction"});

    // The party arrives with a balance of its own: new here, it starts at 0 and the entry moves it.
    const QJsonObject withParty =
        changeSet({{"customers", QJsonArray{customer("C1", 3, 700)}}, {"transactions", QJsonArray{txn("T1", 500, 5)}}});
    t.fromPeer(withParty);
    // 0 + 500. Taking over the sender's 700 as well would give 1200, although that figure may
    // already include this entry.
    EXPECT_EQ(*t.balance("C1"), 500);
    EXPECT_TRUE(t.markers().isEmpty());
    // The marker is gone and both versions are already held, so the second send has nothing left
    // to move.
    t.fromPeer(withParty);
    EXPECT_EQ(*t.balance("C1"), 500);
}

TEST(ChangeApplicationMoney, OfTwoVersionsInOneListTheNewerIsStoredWhereverItStands) {
    Terminal t;
    t.addCustomer("C1", 1000);
    // The newer record stands first, so the older one after it must not replace it. The balance
    // moves by 800 alone: 1000 + 800 = 1800.
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 800, 9), txn("T1", 500, 5)}}}));
    EXPECT_EQ(t.stored("T1")->debitAmount, 800);
    EXPECT_EQ(*t.balance("C1"), 1800);
}

TEST(ChangeApplicationMoney, AFirstPullMovesBalancesLikeAnyOtherSet) {
    // Dues here are the sum of the transactions held, so a first download must move them too.
    Terminal t;
    t.addCustomer("C1", 1000);
    // The last argument makes this a first pull; the balance must move just as it does without it.
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 500, 5)}}}), "U2", true);
    EXPECT_EQ(*t.balance("C1"), 1500);
    // A later version moves by the difference to what was recorded.
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 600, 6)}}}));
    // The recorded 500 is already in the balance, so the newer 600 adds 100. Had the first pull
    // recorded nothing, this step would add the full 600.
    EXPECT_EQ(*t.balance("C1"), 1600);
}

TEST(ChangeApplicationMoney, OneSetFromTwoThreadsIsAppliedOneAfterTheOther) {
    Terminal t;
    t.addCustomer("C1", 1000);
    QJsonArray records;
    for (int i = 0; i < 40; ++i) records.append(txn(QStringLiteral("T%1").arg(i), 10, 5));
    const QJsonObject changes = changeSet({{"transactions", records}});
    // Both threads bring the same 40 versions, one as a peer's and one as the cloud's. Whichever
    // gets in first moves the balance, and the other must find the versions already held, so the
    // result does not depend on the order.
    std::thread a([&] { t.fromPeer(changes); });
    std::thread b([&] { t.fromCloud(changes); });
    a.join();
    b.join();
    // 40 entries of 10 add 400 once; applying the set twice would give 1800.
    EXPECT_EQ(*t.balance("C1"), 1400);
}

// ---- refusals and failures ----

TEST(ChangeApplicationRefusals, ABadRecordIsRefusedAloneWithItsLine) {
    Terminal t;
    t.addCustomer("C1", 1000);
    QJsonObject bad = txn("T2", 70, 5);
    // Without its time a version cannot be ordered against another, so the record is refused and
    // no default is filled in.
    bad.remove("lastModifiedAt");
    LogCapture log;
    // The bad record stands between two good ones, and 42 is not an object at all. It has no id to
    // report, so its log line shows "?".
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 100, 5), bad, txn("T3", 200, 5), 42}}}));
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("SyncService: [MERGE] Refused transactions record T2: \"lastModifiedAt\" is missing")))
        << log.joined().toStdString();
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("SyncService: [MERGE] Refused transactions record ?: the record is not a JSON object")));
    EXPECT_FALSE(t.stored("T2").has_value());
    // T1 and T3 still count: 1000 + 100 + 200.
    EXPECT_EQ(*t.balance("C1"), 1300);
}

TEST(ChangeApplicationRefusals, ACategoryThatIsNoListIsRefusedWholeAndTheRestApplied) {
    Terminal t;
    t.addCustomer("C1", 1000);
    QJsonObject changes = changeSet({{"transactions", QJsonArray{txn("T1", 100, 5)}}});
    // A null where a list belongs. C1 was added to the terminal directly, so the transaction finds
    // its customer even though this category is refused.
    changes.insert("customers", QJsonValue());
    LogCapture log;
    t.fromPeer(changes);
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("SyncService: [MERGE] Refused customers record ?: the category is not a list")));
    EXPECT_EQ(*t.balance("C1"), 1100);
}

TEST(ChangeApplicationRefusals, ARecordThatCollidesWithAnotherVendorsRowIsRefused) {
    Terminal t;
    t.addCustomer("C1", 1000);
    FinancialTransactionsCompanion other;
    other.transactionId = QStringLiteral("T1");
    other.vendorId = QStringLiteral("V2");
    // Inserted past the merge, so that T1 is already taken by a row of another vendor when this
    // shop's T1 arrives.
    sql::insert(t.conn(), other);
    LogCapture log;
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 100, 5), txn("T2", 200, 5)}}}));
    // Checks the start of the line alone; the reason that follows is left open.
    EXPECT_TRUE(log.contains(QStringLiteral("SyncService: [MERGE] Refused transactions record T1: ")));
    // T2 alone counts: 1000 + 200. The failed write of T1 must not undo the rest of its group or
    // leave its 100 in the balance.
    EXPECT_EQ(*t.balance("C1"), 1200);
}

TEST(ChangeApplicationRefusals, TheDatabaseClosingMidSetEndsItAndKeepsTheGroupsCommitted) {
    Terminal t;
    QJsonArray records;
    // Internal entries move no balance, so only the groups show.
    for (int i = 0; i < 700; ++i) {
        // Padded to four digits, as in T0007. The ids built after reopening must use the same
        // pattern to find the rows.
        QJsonObject r = txn(QStringLiteral("T%1").arg(i, 4, 10, QChar('0')), 1, 5);
        r.insert("entityType", "internal");
        records.append(r);
    }
    // Closes the database as soon as the first group is done, so the second group meets a closed
    // database in the middle of the set.
    t.afterGroup = [&](const QString&, int group) {
        if (group == 0) t.app.close();
    };
    EXPECT_ANY_THROW(t.fromPeer(changeSet({{"transactions", records}})));

    // A second AppDatabase on the same folder and with the same passphrase, because the terminal's
    // own one is closed. It sees what reached the disk and nothing that was merely in memory.
    AppDatabase reopened{kVendor, t.folder.path(), [](const QString&) { return kTestPassphrase; },
                         [&] { return t.clock.now(); }};
    QStringList ids;
    for (int i = 0; i < 700; ++i) ids << QStringLiteral("T%1").arg(i, 4, 10, QChar('0'));
    // Of the 700 records the first group holds 500, and these stay committed. The other 200 belong
    // to the group that failed.
    EXPECT_EQ(reopened.financialDao().getTransactionsByIds(kVendor, ids).size(), 500u);
}

TEST(ChangeApplicationRefusals, EveryCategoryOfTheTableHasItsMergeAndNoOtherTakesOne) {
    Terminal t;
    // Goes through the category table itself, so a category added there without a merge fails here
    // without any change to this test.
    for (const change_set_categories::Category& c : change_set_categories::all())
        EXPECT_TRUE(t.merge->hasApplier(QString::fromLatin1(c.key))) << c.key;
    // A key outside the table is refused when it is set, so a misspelt category cannot be
    // registered unnoticed.
    EXPECT_THROW(t.merge->setApplier(QStringLiteral("stockTakes"), {}), AppException);
}

TEST(ChangeApplicationRefusals, RecordsOfACategoryWithNoMergeHereFailTheApplication) {
    Terminal t;
    t.addCustomer("C1", 1000);
    // Every category has its merge now; a terminal built without one must still refuse the set.
    t.merge->setApplier(QStringLiteral("staffLeaves"), {});
    EXPECT_THROW(t.fromCloud(changeSet({{"staffLeaves", QJsonArray{QJsonObject{{"leaveId", "L1"}}}},
                                        {"transactions", QJsonArray{txn("T1", 100, 5)}}})),
                 AppException);
    // The set fails as a whole: T1 is not stored although transactions do have a merge. Applying
    // the rest would hide that the leave record was lost.
    EXPECT_FALSE(t.stored("T1").has_value());
    // An empty list of such a category has nothing to merge.
    t.fromCloud(changeSet({{"staffLeaves", QJsonArray{}}, {"transactions", QJsonArray{txn("T1", 100, 5)}}}));
    EXPECT_EQ(*t.balance("C1"), 1100);
}

// ---- gates ----

TEST(ChangeApplicationGates, ACashiersTerminalSkipsTheMoneyAndAnAdministratorsSignInRestartsTheCursors) {
    Terminal t;
    t.role = QStringLiteral("cashier");
    t.addCustomer("C1", 1000);
    // Three stored times with different fates. The restore and LAN times must be cleared once an
    // administrator signs in, so that the money skipped here can come again; the backup time must
    // survive.
    t.preferences.setString("V1_U1_last_cloud_restore_time", "2026-12-01T00:00:00.000Z");
    t.preferences.setString("V1_U1_last_cloud_backup_time", "2026-12-01T00:00:00.000Z");
    t.preferences.setString("last_lan_sync_U2", "2026-12-01T00:00:00.000Z");
    LogCapture log;
    t.fromCloud(changeSet({{"transactions", QJsonArray{txn("T1", 100, 5)}}}));
    EXPECT_FALSE(t.stored("T1").has_value());
    // The signal is raised and the start and finish lines are logged although the only category
    // was dropped.
    EXPECT_EQ(t.syncedDataSignals.load(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("─── [CLOUD SYNC] DOWNLOAD: Applying Changes (1 categories) ───")));
    EXPECT_TRUE(log.contains(QStringLiteral("─── [CLOUD SYNC] DOWNLOAD: Finished ───")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral(
        "SyncService: [MERGE] Dropped transactions (the signed-in user is not an administrator or manager)")));
    // The flag remembers that money was skipped on this terminal. The sign-in below acts on it.
    EXPECT_EQ(t.preferences.getBool("V1_merge_gated"), std::optional<bool>(true));

    User cashier(t.clock.now());
    cashier.vendorId = kVendor;
    cashier.role = QStringLiteral("cashier");
    // Another cashier would be refused the money again, so this sign-in must leave the cursors
    // alone.
    t.merge->onSignedIn(cashier);
    EXPECT_TRUE(t.preferences.contains("V1_U1_last_cloud_restore_time"));

    User admin = cashier;
    admin.role = QStringLiteral("admin");
    t.merge->onSignedIn(admin);
    EXPECT_FALSE(t.preferences.contains("V1_U1_last_cloud_restore_time"));
    EXPECT_FALSE(t.preferences.contains("last_lan_sync_U2"));
    // The flag goes together with the cursors it stood for.
    EXPECT_FALSE(t.preferences.contains("V1_merge_gated"));
    EXPECT_TRUE(t.preferences.contains("V1_U1_last_cloud_backup_time"));
}

TEST(ChangeApplicationGates, ARestrictedPeersAdministrativeCategoriesAreDroppedWithTheirLine) {
    Terminal t;
    t.addUser("U9", "cashier");
    t.addUser("U8", "manager");
    const QJsonObject changes = changeSet({{"salaryStructures", QJsonArray{QJsonObject{{"structureId", "S1"}}}},
                                           {"payrollRuns", QJsonArray{QJsonObject{{"runId", "R1"}}}},
                                           {"customers", QJsonArray{customer("C1", 3)}},
                                           {"transactions", QJsonArray{txn("T1", 100, 5)}}});
    LogCapture log;
    t.fromPeer(changes, "U9");
    // Exactly one line for each dropped category. Dropping is reported by category and not by
    // record.
    for (const char* category : {"salaryStructures", "payrollRuns"})
        EXPECT_EQ(log.lines().count(QStringLiteral("SyncService: [MERGE] Dropped %1 (the sending peer's user may not "
                                                   "send it)")
                                        .arg(QLatin1String(category))),
                  1);
    // The same peer's customers and transactions are still merged: C1 is new, starts at 0 and
    // receives the 100.
    EXPECT_EQ(*t.balance("C1"), 100);
    // A peer nobody can name is restricted too.
    t.merge->applyChanges(changes, false, false);
    EXPECT_EQ(log.lines().count(QStringLiteral("SyncService: [MERGE] Dropped payrollRuns (the sending peer's user may "
                                               "not send it)")),
              2);
}

TEST(ChangeApplicationGates, APeersUsersAndBooksAreTakenFromTheCloudOnlyWhoeverItNames) {
    Terminal t;
    t.addUser("U8", "manager");
    t.addUser("U1", "admin");
    const QJsonObject changes = changeSet({{"accounts", QJsonArray{QJsonObject{{"accountId", "A1"}}}},
                                           {"users", QJsonArray{QJsonObject{{"userId", "U7"}}}},
                                           {"vendors", QJsonArray{QJsonObject{{"vendorId", "V1"}}}},
                                           {"bankAccounts", QJsonArray{QJsonObject{{"accountId", "BA1"}}}},
                                           {"customers", QJsonArray{customer("C1", 3)}}});
    // The sender's role makes no difference here: a manager's and an administrator's copies are
    // treated alike, because the route decides.
    for (const char* sender : {"U8", "U1"}) {
        SCOPED_TRACE(sender);
        LogCapture log;
        t.fromPeer(changes, sender);
        // One line covers all the administrative categories of the set, so the count is 1 although
        // four of them were sent.
        EXPECT_EQ(log.lines().count(QStringLiteral("SyncService: [MERGE] ✗ peer %1: administrative records are taken "
                                                   "from the cloud only")
                                        .arg(QLatin1String(sender))),
                  1)
            << log.joined().toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("Refused users record"))) << "never read";
        EXPECT_FALSE(log.contains(QStringLiteral("Refused accounts record")));
    }
    EXPECT_TRUE(t.balance("C1").has_value()) << "the rest of the set is merged";
    // From the cloud they are read (and this unreadable user refused).
    LogCapture log;
    try {
        t.merge->applyChanges(changes, true, false);
    } catch (const AppException&) {
        // The categories after the users may have no merge on this terminal.
    }
    // This message comes from decoding the record, which shows that the cloud route did read the
    // category that the peer route passed over.
    EXPECT_TRUE(log.contains(QStringLiteral("SyncService: [MERGE] Refused users record U7: \"role\" is missing")));
}

// ---- the retry ----

TEST(ChangeApplicationRetry, QueuedEntriesSettleWhenTheirPartiesArrive) {
    Terminal t;
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 100, 5), txn("T2", 200, 5, "C2")}}}));
    ASSERT_EQ(t.markers().size(), 2);
    LogCapture log;
    // No transaction is sent this time. Applying the set must itself go through the queue once the
    // customers are stored, or the two entries would wait on.
    t.fromPeer(changeSet({{"customers", QJsonArray{customer("C1", 3), customer("C2", 3)}}}));
    EXPECT_EQ(*t.balance("C1"), 100);
    EXPECT_EQ(*t.balance("C2"), 200);
    // A marker left behind would let a later retry count its entry again.
    EXPECT_TRUE(t.markers().isEmpty());
    EXPECT_TRUE(log.lines().contains(
        QStringLiteral("SyncService: [RETRY RECONCILE] Successfully reconciled queued transaction T2")));
}

TEST(ChangeApplicationRetry, AQueuedEntryDeletedSinceIsTakenBackAndUnknownKindsStay) {
    Terminal t;
    t.addCustomer("C1", 1000);
    t.fromPeer(changeSet({{"transactions", QJsonArray{txn("T1", 500, 5)}}}));
    ASSERT_EQ(*t.balance("C1"), 1500);
    // Its deletion was stored without being reconciled: the marker says it waits.
    FinancialTransaction gone = FinancialTransactionRowMapper::toModel(*t.stored("T1"));
    gone.isDeleted = true;
    gone.lastModifiedAt = gone.lastModifiedAt.addSecs(60);
    FinancialTransactionsCompanion write = FinancialTransactionMapper::toCompanion(gone);
    t.app.financialDao().upsertTransaction(write);
    t.app.unreconciledTransactionDao().addUnreconciled("T1", "transaction", kVendor, gone.lastModifiedAt);
    // A kind the retry does not know. It must stay queued, because removing it would lose the only
    // note that the record waits.
    t.app.unreconciledTransactionDao().addUnreconciled("X1", "voucher", kVendor, gone.lastModifiedAt);
    LogCapture log;
    t.merge->retryUnreconciledTransactions();
    // The entry was counted before and is now deleted, so its 500 is taken off: 1500 - 500 = 1000.
    EXPECT_EQ(*t.balance("C1"), 1000);
    EXPECT_EQ(t.markers(), QStringList{"X1/voucher"});
    EXPECT_EQ(log.lines().count(
                  QStringLiteral("SyncService: [RETRY RECONCILE] Markers of the unknown kind \"voucher\" stay queued")),
              1);
    // A marker whose record is not stored is settled without moving anything.
    t.app.unreconciledTransactionDao().addUnreconciled("T9", "transaction", kVendor, gone.lastModifiedAt);
    t.merge->retryUnreconciledTransactions();
    // T9 has left the queue and X1 is still there. The balance stays at 1000, so a second retry
    // does not take T1 back again.
    EXPECT_EQ(t.markers(), QStringList{"X1/voucher"});
    EXPECT_EQ(*t.balance("C1"), 1000);
}

} // namespace
