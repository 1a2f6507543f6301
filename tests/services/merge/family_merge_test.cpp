/*
 * Sends hand-made change sets to a fresh terminal, as if from the cloud or from a peer, and reads
 * the stored rows back to pin down how the merge chooses between versions of a record. The first
 * tests run the same steps over a table of record families, whose entries build a record and name
 * its table, key and marker column. Later ones check who may send or hold a family, what the
 * decoders fill in or refuse, and the special handling of journal lines, chat pictures and receipt
 * images. Terminals are not shared between cases, so stored rows never leak from one family to the
 * next.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/vendor_dao.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/merge/books_merge.h"
#include "services/merge/chat_merge.h"
#include "services/merge/family_records.h"
#include "services/merge/payroll_merge.h"
#include "services/merge/sync_merge.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

// Columns left out of a row comparison when only the content matters: the flag records where a
// copy came from, so equal content can carry different flags.
const QStringList kSyncColumns{QStringLiteral("is_synced")};

// The families a peer may send: the books' accounts and the bank accounts come from the cloud only.
std::vector<Family> peerFamilies() {
    std::vector<Family> out;
    for (const Family& f : families())
        if (!MergeSource::cloudOnlyCategories().contains(f.category)) out.push_back(f);
    return out;
}

// ---- the machine, family by family ----

TEST(FamilyMerge, EveryFamilyFollowsTheOneOrderOfVersions) {
    // Each family walks through one history on one terminal, and every step relies on the row the
    // previous step left, so the order of the steps matters.
    for (const Family& f : peerFamilies()) {
        SCOPED_TRACE(f.category);
        Counter t;
        t.fromPeer(setOf(f, {f.make("K1", atMs(5, 0), "A", false)}));
        const auto first = rowText(t, f, "K1");
        // A failed ASSERT leaves the whole test, so the families after this one would not be
        // tried.
        ASSERT_TRUE(first);
        EXPECT_EQ(column(t, f, "K1", "is_synced"), "0") << "a peer's copy is held as not synced";
        // The local row id is remembered to show later that a winning version updates the row in
        // place instead of deleting and reinserting it.
        const auto rowId = column(t, f, "K1", "id");

        // The same version again changes nothing; from the cloud it only marks the row synced.
        t.fromPeer(setOf(f, {f.make("K1", atMs(5, 0), "A", false)}));
        // This comparison leaves no column out, so a repeated copy from a peer may not touch the
        // sync flag either.
        EXPECT_EQ(rowText(t, f, "K1"), first);
        // Taken without the sync flag, because the cloud's copy that follows is expected to change
        // that flag and nothing else.
        const auto unsynced = rowText(t, f, "K1", kSyncColumns);
        t.fromCloud(setOf(f, {f.make("K1", atMs(5, 0), "A", false)}));
        EXPECT_EQ(rowText(t, f, "K1", kSyncColumns), unsynced);
        EXPECT_EQ(column(t, f, "K1", "is_synced"), "1");

        // One millisecond later replaces the content and keeps the row id.
        t.fromPeer(setOf(f, {f.make("K1", atMs(5, 1), "B", false)}));
        EXPECT_EQ(column(t, f, "K1", f.markerColumn), "B");
        EXPECT_EQ(column(t, f, "K1", "id"), rowId);
        // The row was marked synced a moment ago; content taken from a peer must clear that mark
        // again.
        EXPECT_EQ(column(t, f, "K1", "is_synced"), "0");

        // A newer deletion is stored as a deleted row; an older live copy after it changes nothing.
        t.fromPeer(setOf(f, {f.make("K1", atMs(6, 0), "B", true)}));
        EXPECT_EQ(column(t, f, "K1", "is_deleted"), "1");
        const auto deleted = rowText(t, f, "K1");
        // This copy is newer than the live version B at (5, 1) but older than the deletion at (6,
        // 0), so only the stored deletion can make it lose. Removing the row outright would let it
        // come back.
        t.fromCloud(setOf(f, {f.make("K1", atMs(5, 500), "C", false)}));
        EXPECT_EQ(rowText(t, f, "K1"), deleted);

        // A deletion never stored here is stored as deleted.
        t.fromPeer(setOf(f, {f.make("K9", atMs(6, 0), "Z", true)}));
        // Keeping a row for a record this terminal never had means an older live copy arriving
        // afterwards still finds a newer version to lose to.
        EXPECT_EQ(column(t, f, "K9", "is_deleted"), "1");
    }
}

TEST(FamilyMerge, AnotherShopsRecordIsDroppedAndNotCounted) {
    for (const Family& f : peerFamilies()) {
        SCOPED_TRACE(f.category);
        Counter t;
        // Only the vendor id differs from an ordinary record, so nothing else can be the reason
        // for dropping it.
        QJsonObject other = f.make("K2", atMs(5, 0), "X", false);
        other.insert("vendorId", "V2");
        LogCapture log;
        t.fromPeer(setOf(f, {other, f.make("K3", atMs(5, 0), "Y", false)}));
        EXPECT_FALSE(rowText(t, f, "K2"));
        EXPECT_TRUE(rowText(t, f, "K3"));
        // Two records were sent and the log speaks of one: the other shop's record is taken out
        // before counting. It is not reported as refused either, which is kept for records that
        // cannot be read.
        EXPECT_TRUE(log.contains("Applying 1 ")) << log.joined().toStdString();
        EXPECT_FALSE(log.contains("Refused")) << log.joined().toStdString();
    }
}

TEST(FamilyMerge, EqualTimesWithOtherContentMeetOnTheSameRowInEitherOrder) {
    for (const Family& f : peerFamilies()) {
        SCOPED_TRACE(f.category);
        const QJsonObject a = f.make("K1", atMs(5, 0), "A", false);
        const QJsonObject b = f.make("K1", atMs(5, 0), "B", false);
        // The two terminals see the same pair in opposite orders, with A always from a peer and B
        // always from the cloud. The test does not say which one wins, only that the choice
        // depends on the content and not on arrival.
        Counter x, y;
        x.fromPeer(setOf(f, {a}));
        x.fromCloud(setOf(f, {b}));
        y.fromCloud(setOf(f, {b}));
        y.fromPeer(setOf(f, {a}));
        EXPECT_EQ(column(x, f, "K1", f.markerColumn), column(y, f, "K1", f.markerColumn));
        // The sync flag is left out, as it may depend on which copy came last.
        EXPECT_EQ(rowText(x, f, "K1", kSyncColumns), rowText(y, f, "K1", kSyncColumns));
    }
}

TEST(FamilyMerge, OfTwoVersionsInOneListTheNewerStaysWhicheverComesLast) {
    for (const Family& f : peerFamilies()) {
        SCOPED_TRACE(f.category);
        Counter t;
        t.fromPeer(setOf(f, {f.make("K1", atMs(1, 0), "OLD", false)}));
        // Both versions beat the stored OLD. If each were compared with a row read once before the
        // list, the last one written, NEW, would stay; each record has to be compared with what
        // the one before it left.
        t.fromPeer(setOf(f, {f.make("K1", atMs(9, 0), "NEWER", false), f.make("K1", atMs(5, 0), "NEW", false)}));
        EXPECT_EQ(column(t, f, "K1", f.markerColumn), "NEWER");
    }
}

// ---- gates ----

TEST(FamilyMerge, TheBooksAndPayrollReachOnlyAdministratorsAndComeOnlyFromUnrestrictedSenders) {
    // Two different gates are listed here: this list holds what is not taken from a cashier's
    // device, and adminOnly below what a cashier's own terminal does not store. Journal entries
    // and expenses are only in the second, so an administrator's terminal does accept them from a
    // cashier.
    const QStringList peerRestricted{"accounts", "bankAccounts",       "salaryStructures", "payrollRuns",
                                     "paySlips", "staffLeaveBalances", "salaryAdvances"};
    for (const Family& f : families()) {
        SCOPED_TRACE(f.category);
        const QStringList adminOnly{"accounts",     "journalEntries",     "expenses",
                                    "bankAccounts", "salaryStructures",   "payrollRuns",
                                    "paySlips",     "staffLeaveBalances", "salaryAdvances"};
        const bool common = !adminOnly.contains(f.category);
        const QJsonObject set = setOf(f, {f.make("K1", atMs(5, 0), "A", false)});
        {
            Counter cashierHere;
            // The role is that of the user at the receiving terminal, and it applies even to the
            // cloud's sets. It must be set before the set is applied.
            cashierHere.role = "cashier";
            cashierHere.fromCloud(set);
            EXPECT_EQ(rowText(cashierHere, f, "K1").has_value(), common);
        }
        {
            Counter t;
            // Here the receiver keeps its default role and the sender is the cashier, known to the
            // terminal as a stored user and named with the request.
            t.addUser("U3", "cashier");
            t.fromPeer(set, "U3");
            EXPECT_EQ(rowText(t, f, "K1").has_value(), !peerRestricted.contains(f.category));
        }
        {
            // Whoever the request names, the cloud's categories never come from a peer.
            Counter t;
            t.addUser("U4", "admin");
            t.fromPeer(set, "U4");
            EXPECT_EQ(rowText(t, f, "K1").has_value(), !MergeSource::cloudOnlyCategories().contains(f.category));
        }
    }
}

// ---- readers ----

QJsonObject parsed(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

TEST(FamilyMergeReaders, MissingKeysTakeTheirDefaults) {
    // A fixed clock, so a time that falls back to now can be compared exactly.
    const auto now = [] { return QDateTime::fromMSecsSinceEpoch(1765792800000); };
    // The keys shared by the records below; each block adds its own id and little else, so the
    // values checked afterwards come from the reader.
    const QJsonObject minimal{{"vendorId", kVendor}, {"lastModifiedAt", at(5)}, {"staffId", "S1"}};

    QJsonObject s = minimal;
    s.insert("structureId", "SS1");
    const SalaryStructure structure = ChangeSetDecoders::jsonToSalaryStructure(s, now);
    EXPECT_EQ(structure.hraPercent, 40.0);
    EXPECT_EQ(structure.bonusPercent, 8.33);
    EXPECT_EQ(structure.standardHoursPerDay, 8.0);
    EXPECT_EQ(structure.workingDaysPerMonth, 26);
    EXPECT_EQ(structure.conveyance, 0.0);
    EXPECT_EQ(structure.medicalAllowance, 0.0);
    EXPECT_TRUE(structure.isPfApplicable && structure.isEsiApplicable && structure.isPtApplicable &&
                structure.isTdsApplicable);
    EXPECT_EQ(structure.salaryType, "consolidated");
    EXPECT_EQ(structure.incentiveType, "fixed");
    EXPECT_EQ(structure.pfContributionType, "statutory");

    QJsonObject r = minimal;
    r.insert("runId", "R1");
    // The month is given because a run without one is refused, as the next test shows.
    r.insert("payMonth", "2026-11");
    EXPECT_EQ(ChangeSetDecoders::jsonToPayrollRun(r, now).status, "draft");

    QJsonObject p = minimal;
    p.insert("slipId", "P1");
    p.insert("runId", "R1");
    const PaySlip slip = ChangeSetDecoders::jsonToPaySlip(p, now);
    EXPECT_EQ(slip.workingDays, 26);
    EXPECT_EQ(slip.taxRegime, "new_regime");
    EXPECT_EQ(slip.paymentStatus, "pending");
    EXPECT_EQ(slip.customEarningsJson, "[]");
    EXPECT_EQ(slip.customDeductionsJson, "[]");
    // Unlike a run, a slip without its month is still read and gets an empty text.
    EXPECT_EQ(slip.payMonth, "");
    // A slip's payment mode stays unset, whereas advances and expenses fall back to cash.
    EXPECT_FALSE(slip.paymentMode);

    QJsonObject b = minimal;
    b.insert("balanceId", "B1");
    const StaffLeaveBalance balance = ChangeSetDecoders::jsonToLeaveBalance(b, now);
    EXPECT_EQ(balance.elBalance, 15.0);
    EXPECT_EQ(balance.clBalance, 12.0);
    EXPECT_EQ(balance.slBalance, 12.0);
    // No such time is in the record, so the reader takes it from the clock passed in.
    EXPECT_EQ(balance.lastUpdatedAt, now());

    QJsonObject a = minimal;
    a.insert("advanceId", "A1");
    const SalaryAdvance advance = ChangeSetDecoders::jsonToSalaryAdvance(a, now);
    EXPECT_EQ(advance.totalEMIs, 1);
    EXPECT_EQ(advance.paidEMIs, 0);
    EXPECT_EQ(advance.status, "active");
    EXPECT_EQ(advance.paymentMode, "cash");

    QJsonObject e = minimal;
    e.insert("expenseId", "E1");
    // The amount is sent as text to show that the reader turns "250" into the number 250.0.
    e.insert("amount", "250");
    const Expense expense = ChangeSetDecoders::jsonToExpense(e, now);
    EXPECT_EQ(expense.expenseCategory, "Misc");
    EXPECT_EQ(expense.paymentMode, "cash");
    EXPECT_EQ(expense.amount, 250.0);

    QJsonObject c = minimal;
    c.insert("accountId", "AC1");
    const Account account = ChangeSetDecoders::jsonToAccount(c, now);
    EXPECT_EQ(account.accountType, "Asset");
    EXPECT_EQ(account.normalBalance, "Debit");
    EXPECT_EQ(account.createdBy, "system");
}

TEST(FamilyMergeReaders, AnUnreadableRecordIsRefusedAloneAndTheRestApplied) {
    // A record to be refused and one to be kept, with the table and key column needed to look for
    // the kept one directly in the database.
    struct Case {
        const char* name;
        const char* category;
        QJsonObject bad, good;
        const char* table;
        const char* keyColumn;
        const char* goodKey;
    };
    const Family& structures = family("salaryStructures");
    const Family& runs = family("payrollRuns");
    // "26.0" reaches the reader as the number 26, which is whole; 26.5 is not.
    QJsonObject wholeByText = parsed(R"({"structureId":"SS2","staffId":"S1","workingDaysPerMonth":26.0})");
    wholeByText = with(wholeByText, atMs(5, 0), false);
    QJsonObject fraction = structures.make("SS1", atMs(5, 0), "x", false);
    fraction.insert("workingDaysPerMonth", 26.5);
    QJsonObject noMonth = runs.make("R1", atMs(5, 0), "x", false);
    // The month has no default for a run, so removing it makes the record unreadable; removing the
    // status below only brings in "draft".
    noMonth.remove("payMonth");
    QJsonObject noStatus = runs.make("R2", atMs(5, 0), "x", false);
    noStatus.remove("status");
    const Case cases[] = {
        {"a fraction where a whole number is read", "salaryStructures", fraction, wholeByText, "salary_structures",
         "structure_id", "SS2"},
        {"a run without its month", "payrollRuns", noMonth, noStatus, "payroll_runs", "run_id", "R2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counter t;
        LogCapture log;
        // The bad record comes first, so finding the good one stored shows that the refusal did
        // not end the list.
        t.fromPeer(QJsonObject{{c.category, QJsonArray{c.bad, c.good}}});
        EXPECT_TRUE(log.contains(QStringLiteral("SyncService: [MERGE] Refused %1 record ").arg(c.category)))
            << log.joined().toStdString();
        const auto stored = t.conn().query(
            QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE \"%2\" = ?").arg(c.table, c.keyColumn), {c.goodKey});
        EXPECT_EQ(stored.front().at(0).toText(), "1");
        // One row under the good key and one row in the whole table together prove that the
        // refused record left nothing behind.
        EXPECT_EQ(t.conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(c.table)).toText(), "1");
    }
    Counter t;
    t.fromPeer(QJsonObject{{"salaryStructures", QJsonArray{wholeByText}}, {"payrollRuns", QJsonArray{noStatus}}});
    EXPECT_EQ(t.app.payrollDao().getSalaryStructureById(kVendor, "SS2")->workingDaysPerMonth, 26);
    EXPECT_EQ(t.app.payrollDao().getPayrollRunById(kVendor, "R2")->status, "draft");
}

// ---- journal entries ----

QStringList lineIds(Terminal& t, const QString& entryId) {
    // Sorted here so the comparisons do not depend on the order in which the DAO returns the
    // lines.
    QStringList ids;
    for (const auto& l : t.app.accountingDao().getLinesForEntry(entryId)) ids << l.lineId;
    ids.sort();
    return ids;
}

TEST(FamilyMergeJournal, AWinningEntryReplacesItsLinesWhole) {
    Counter t;
    t.fromPeer({{"journalEntries", QJsonArray{journalEntry(
                                       "JE1", at(5), "two", false,
                                       {journalLine("JE1", 0, "A1", 100, 0), journalLine("JE1", 1, "A2", 0, 100)})}}});
    t.fromPeer({{"journalEntries",
                 QJsonArray{journalEntry("JE1", at(6), "three", false,
                                         {journalLine("JE1", 0, "A1", 100, 0), journalLine("JE1", 2, "A3", 0, 40),
                                          journalLine("JE1", 3, "A4", 0, 60)})}}});
    EXPECT_EQ(lineIds(t, "JE1"), (QStringList{"JE1-L0", "JE1-L2", "JE1-L3"}));

    // An older entry is never read past its header: a bad line in it refuses nothing.
    QJsonObject badLine = journalLine("JE1", 5, "A9", 1, 0);
    // The sort order is read as a whole number, so 1.5 makes the line, and with it the entry,
    // unreadable.
    badLine.insert("sortOrder", 1.5);
    // One capture covers both the older and the newer entry, so the check that nothing was refused
    // has to come before the newer one is sent.
    LogCapture log;
    t.fromPeer({{"journalEntries", QJsonArray{journalEntry("JE1", at(4), "older", false, {badLine})}}});
    EXPECT_FALSE(log.contains("Refused")) << log.joined().toStdString();
    EXPECT_EQ(t.app.accountingDao().getJournalEntryById(kVendor, "JE1")->narration, "three");

    // A newer one with that line is refused whole: header and lines stay.
    t.fromPeer({{"journalEntries", QJsonArray{journalEntry("JE1", at(9), "bad", false, {badLine})}}});
    EXPECT_TRUE(log.contains("SyncService: [MERGE] Refused journalEntries record JE1: ")) << log.joined().toStdString();
    EXPECT_EQ(t.app.accountingDao().getJournalEntryById(kVendor, "JE1")->narration, "three");
    // The three lines of the stored version survive, so the old lines may not be removed before
    // the new ones have all been read.
    EXPECT_EQ(lineIds(t, "JE1").size(), 3);
}

TEST(FamilyMergeJournal, AnotherShopsLineIsDroppedAndTheOthersKept) {
    Counter t;
    t.fromPeer({{"journalEntries", QJsonArray{journalEntry("JE1", at(5), "n", false,
                                                           {journalLine("JE1", 0, "A1", 100, 0),
                                                            journalLine("JE1", 1, "A2", 0, 100, "V2"),
                                                            journalLine("JE1", 2, "A3", 0, 100)})}}});
    EXPECT_EQ(lineIds(t, "JE1"), (QStringList{"JE1-L0", "JE1-L2"}));
    // The stored entry is that version: the same copy again writes nothing.
    const auto before = rowText(t, family("journalEntries"), "JE1");
    // The copy brings three lines while two are stored. It must be compared after the foreign line
    // is dropped, or the same version would look like new content each time it came.
    t.fromPeer({{"journalEntries", QJsonArray{journalEntry("JE1", at(5), "n", false,
                                                           {journalLine("JE1", 0, "A1", 100, 0),
                                                            journalLine("JE1", 1, "A2", 0, 100, "V2"),
                                                            journalLine("JE1", 2, "A3", 0, 100)})}}});
    EXPECT_EQ(rowText(t, family("journalEntries"), "JE1"), before);
}

TEST(FamilyMergeJournal, OneRecordPostedOnTwoTerminalsMeetsAsOneEntry) {
    // Both terminals posted the same bill: the rule's entry id names the record, not the terminal.
    const QString id = "V1-JE-invoice-INV7";
    // Builds the same entry with a chosen time and amount; the reference fields are what the
    // lookup by bill further down relies on.
    auto posting = [&](const QString& time, double amount) {
        QJsonObject e = journalEntry(id, time, "Sale INV7", false,
                                     {journalLine(id, 0, "1101", amount, 0), journalLine(id, 1, "4001", 0, amount)});
        e.insert("referenceType", "invoice");
        e.insert("referenceId", "INV7");
        return e;
    };
    Counter x, y;
    // All four postings carry the same time, so the amounts of 100 and 120 form a tie that the
    // content has to settle. Each terminal starts with a different one and then receives the
    // other.
    x.fromPeer({{"journalEntries", QJsonArray{posting(at(5), 100)}}});
    y.fromPeer({{"journalEntries", QJsonArray{posting(at(5), 120)}}});
    x.fromPeer({{"journalEntries", QJsonArray{posting(at(5), 120)}}});
    y.fromPeer({{"journalEntries", QJsonArray{posting(at(5), 100)}}});
    // One entry per bill on each terminal: the second posting competes with the first for the same
    // id and does not add a second sale to the books.
    for (Terminal* t : {&x, &y})
        EXPECT_EQ(t->app.accountingDao().getJournalEntriesByReference(kVendor, "invoice", "INV7").size(), 1u);
    EXPECT_EQ(rowText(x, family("journalEntries"), id, kSyncColumns),
              rowText(y, family("journalEntries"), id, kSyncColumns));
}

// ---- bank accounts ----

TEST(FamilyMergeBankAccounts, TheAccountsOwnCreationTimeIsStored) {
    const Family& bank = family("bankAccounts");
    Counter t;
    QJsonObject account = bank.make("BA1", at(5), "Bank", false);
    // The creation time differs from the modification time of at(5), so storing the wrong one of
    // the two would show. The set is sent as the cloud's because bank accounts are not accepted
    // from peers.
    account.insert("createdAt", at(2));
    t.fromCloud(setOf(bank, {account}));
    EXPECT_EQ(t.app.vendorDao().getBankAccountById("BA1")->createdAt, QDateTime::fromString(at(2), Qt::ISODateWithMs));
}

// ---- chat ----

TEST(FamilyMergeChat, WhereThisTerminalFoundAPictureIsKept) {
    const Family& chat = family("chatMessages");
    Counter t;
    t.fromPeer(setOf(chat, {chat.make("M1", at(5), "photo", false)}));
    // Plays the part of this terminal noting where it found the picture. The row's id, message id
    // and modification time are carried over unchanged, so the note does not pass for a newer
    // version of the message.
    ChatMessagesCompanion local;
    local.id = t.app.miscDao().getChatMessageById("M1")->id;
    local.messageId = QStringLiteral("M1");
    local.lastModifiedAt = t.app.miscDao().getChatMessageById("M1")->lastModifiedAt;
    local.localImagePath = std::optional<QString>(QStringLiteral("/data/chat/M1.jpg"));
    local.imageSourceHost = std::optional<QString>(QStringLiteral("192.168.1.20"));
    local.imageSourcePort = std::optional<qint64>(8765);
    t.app.miscDao().upsertChatMessage(local);

    // The newer copy wins and replaces the text, but the path, host and port describe this
    // terminal only, so the winning write has to leave those columns alone.
    t.fromPeer(setOf(chat, {chat.make("M1", at(6), "photo seen", false)}));
    const auto row = t.app.miscDao().getChatMessageById("M1");
    EXPECT_EQ(row->content, "photo seen");
    EXPECT_EQ(row->localImagePath, "/data/chat/M1.jpg");
    EXPECT_EQ(row->imageSourceHost, "192.168.1.20");
    EXPECT_EQ(row->imageSourcePort, 8765);

    // A copy that names them itself sets none of them on a new message.
    QJsonObject claimed = chat.make("M2", at(6), "x", false);
    // These values are true only on the device that wrote them, so they are ignored even when the
    // message is new and there is no local value to keep.
    claimed.insert("localImagePath", "/etc/passwd");
    claimed.insert("imageSourceHost", "evil.example");
    t.fromPeer(setOf(chat, {claimed}));
    EXPECT_FALSE(t.app.miscDao().getChatMessageById("M2")->localImagePath);
    EXPECT_FALSE(t.app.miscDao().getChatMessageById("M2")->imageSourceHost);
}

TEST(FamilyMergeChat, ABadMessageIsRefusedAloneAndTheChatReloadsOnce) {
    const Family& chat = family("chatMessages");
    Counter t;
    int reloads = 0;
    // Counts how often the merge asks the open chat to reload.
    t.merge->setChatReload([&] { ++reloads; });
    QJsonObject numericMention = chat.make("M2", at(5), "b", false);
    // Mentioned users are read as text ids, so the number 7 makes the message unreadable.
    numericMention.insert("mentionedUserIds", QJsonArray{7});
    QJsonObject noId = chat.make("", at(5), "c", false);
    LogCapture log;
    t.fromCloud(
        setOf(chat, {chat.make("M1", at(5), "a", false), numericMention, noId, chat.make("M3", at(5), "d", false)}));
    EXPECT_TRUE(t.app.miscDao().getChatMessageById("M1"));
    EXPECT_FALSE(t.app.miscDao().getChatMessageById("M2"));
    EXPECT_TRUE(t.app.miscDao().getChatMessageById("M3"));
    EXPECT_TRUE(log.contains("SyncService: [MERGE] Refused chatMessages record M2: ")) << log.joined().toStdString();
    // Four messages were sent and two could not be used, yet only M2 is reported: the one with an
    // empty id is passed over without a refusal.
    EXPECT_EQ(log.joined().count("Refused"), 1);
    // The reload belongs to the set, not to the message: two were stored and the chat reloaded
    // once.
    EXPECT_EQ(reloads, 1);

    // No messages, no reload; with the chat stopped, messages are still written.
    t.fromCloud(setOf(chat, {}));
    EXPECT_EQ(reloads, 1);
    // An empty callback stands for a stopped chat; the merge must check for it before calling, and
    // storing messages may not depend on it.
    t.merge->setChatReload({});
    t.fromCloud(setOf(chat, {chat.make("M4", at(5), "e", false)}));
    EXPECT_TRUE(t.app.miscDao().getChatMessageById("M4"));
    EXPECT_EQ(reloads, 1);
}

// ---- receipt images ----

TEST(FamilyMergeExpenses, OnlyAPlainFileNameIsTakenAsTheReceiptImage) {
    const Family& expenses = family("expenses");
    // The path as sent, and what the expense should hold afterwards; nullopt means the expense is
    // stored without an image.
    struct Case {
        const char* path;
        std::optional<QString> stored;
    };
    // Backslashes and drive letters are turned down whatever system the test runs on, and ".." is
    // turned down although it contains no separator.
    const Case cases[] = {{"bill.jpg", QStringLiteral("bill.jpg")},
                          {"../x.jpg", std::nullopt},
                          {"C:\\x.jpg", std::nullopt},
                          {"\\\\host\\s\\f.jpg", std::nullopt},
                          {"/etc/passwd", std::nullopt},
                          {"..", std::nullopt},
                          {"", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Counter t;
        QJsonObject e = expenses.make("E1", at(5), "x", false);
        e.insert("receiptImagePath", c.path);
        LogCapture log;
        t.fromPeer(setOf(expenses, {e}));
        // The lookup is dereferenced for every case, so a rejected path must cost the expense only
        // its image and not the whole record.
        EXPECT_EQ(t.app.expensesDao().getExpenseById(kVendor, "E1")->receiptImagePath, c.stored);
        // The message is expected once for a rejected path and not at all for an accepted or empty
        // one: "../x.jpg" gives 1, while "bill.jpg" and "" give 0.
        EXPECT_EQ(log.joined().count("SyncService: [MERGE] Expense E1: the receipt image is not a plain file name"),
                  c.stored || !*c.path ? 0 : 1);
    }
}

} // namespace
