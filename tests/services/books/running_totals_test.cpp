/*
 * Checks that the journal's stored running totals give the same debit and credit per account as
 * adding up the entry lines. One shared helper does the comparison: it asks the database for
 * disagreements, then reads a fixed set of date ranges both ways, through ledgerTotals and
 * lineTotals. The tests bring a journal to some state, by postings, edits, raw SQL, a rebuild, the
 * opening of a file or a merge, and call the helper after each change. Where the totals are summed
 * in the background, the test runs the fill steps itself until none finds work, and only then
 * compares.
 */
#include <QDir>
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "database/daos/background_fill.h"
#include "database/daos/journal_totals_dao.h"
#include "database/schema_migration.h"
#include "services/books/journal_rebuild_service.h"
#include "services/merge/family_records.h"
#include "support/journal_totals_check.h"
#include "utils/preferences.h"

using namespace books_test;

namespace {

// Builds the time in the machine's own zone, like the startOfDay and endOfDay bounds of the
// ranges, so an entry keeps its side of a day boundary wherever the test runs.
QDateTime local(int y, int m, int d, int h = 12, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// The account id doubles as the account name. The fixed date is the same for every line; a test
// places an entry in time by the date it gives to the posting call.
JournalEntryLine line(const QString& account, double debit, double credit) {
    JournalEntryLine l(local(2026, 1, 1));
    l.accountId = account;
    l.accountName = account;
    l.debitAmount = debit;
    l.creditAmount = credit;
    return l;
}

// Ranges that start and end on day and month boundaries, inside days, and inside one day.
struct Range {
    const char* what;
    QDateTime from;
    QDateTime to;
};
const std::vector<Range>& ranges() {
    // After postSome, 2 to 30 March holds no entry at all (I3 is on the 1st, I4 and I5 on the
    // 31st), so both readings must be equally empty there. The backwards range starts after it
    // ends and must also read alike both ways.
    static const std::vector<Range> list = {
        {"balance to date", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QDate(2026, 12, 15).endOfDay()},
        {"one whole month", QDate(2026, 3, 1).startOfDay(), QDate(2026, 3, 31).endOfDay()},
        {"months and days at both ends", QDate(2025, 12, 30).startOfDay(), QDate(2026, 3, 2).endOfDay()},
        {"inside one month", QDate(2026, 3, 2).startOfDay(), QDate(2026, 3, 30).endOfDay()},
        {"one day", QDate(2026, 3, 31).startOfDay(), QDate(2026, 3, 31).endOfDay()},
        {"from inside a day to inside another", local(2026, 1, 31, 12, 30), local(2026, 3, 31, 9, 15)},
        {"inside one day", local(2026, 3, 31, 9, 0), local(2026, 3, 31, 18, 0)},
        {"the year", QDate(2026, 1, 1).startOfDay(), QDate(2026, 12, 31).endOfDay()},
        // Years long, so read as the all-time rows less what lies outside, days of the first and
        // last months among it.
        {"to an hour inside the trade", QDateTime(QDate(2000, 1, 1), QTime(0, 0)), local(2026, 2, 14, 9)},
        {"from a day inside the trade for years", QDate(2026, 2, 15).startOfDay(), QDate(2028, 12, 31).endOfDay()},
        {"from years before to the day before a month's last", QDate(2023, 5, 2).startOfDay(),
         QDate(2026, 3, 30).endOfDay()},
        {"backwards", QDate(2026, 3, 31).startOfDay(), QDate(2026, 3, 1).endOfDay()},
    };
    return list;
}

// The running totals hold the journal's figures, and every range reads what the lines say.
void expectTotalsFollowTheJournal(AppDatabase& app, const QString& vendor, const char* after) {
    // An ASSERT below ends only this helper, not the test that called it, so the trace label is
    // what tells which state of the journal a failure belongs to.
    SCOPED_TRACE(after);
    // Comparing with an empty list, rather than testing for emptiness, makes a failure print the
    // disagreements themselves.
    EXPECT_EQ(runningTotalsDisagreements(app.connection()), QStringList());
    JournalTotalsDao totals(app);
    for (const Range& r : ranges()) {
        const auto fast = totals.ledgerTotals(vendor, r.from.toMSecsSinceEpoch(), r.to.toMSecsSinceEpoch());
        const auto lines = totals.lineTotals(vendor, r.from.toMSecsSinceEpoch(), r.to.toMSecsSinceEpoch());
        // Equal sizes here, together with each account of the lines being found in the totals
        // below, prove that both maps name exactly the same accounts. Without the size check an
        // account left over in the totals would go unnoticed.
        ASSERT_EQ(fast.size(), lines.size()) << r.what;
        for (const auto& [account, pair] : lines) {
            ASSERT_TRUE(fast.count(account)) << r.what << " " << account.toStdString();
            // The tolerance is a tenth of a paisa: it absorbs the rounding of sums such as 0.1 +
            // 0.2 in doubles, while a difference of a single paisa, 0.01, still fails.
            EXPECT_NEAR(fast.at(account).first, pair.first, 0.001) << r.what << " " << account.toStdString();
            EXPECT_NEAR(fast.at(account).second, pair.second, 0.001) << r.what << " " << account.toStdString();
        }
        // Two accounts asked for (and one the journal never names): theirs alone, the same figures.
        const QStringList asked{QStringLiteral("CASH"), QStringLiteral("BANK"), QStringLiteral("NONE")};
        // Both filtered readings are held against the unfiltered line totals cut down to the
        // accounts asked for. NONE never gets into the expected map, so a reading that returned it
        // with zeros would fail on size.
        for (const auto& some : {totals.ledgerTotals(vendor, r.from.toMSecsSinceEpoch(), r.to.toMSecsSinceEpoch(), asked),
                                 totals.lineTotals(vendor, r.from.toMSecsSinceEpoch(), r.to.toMSecsSinceEpoch(), asked)}) {
            std::map<QString, std::pair<double, double>> expected;
            for (const auto& [account, pair] : lines)
                if (asked.contains(account)) expected[account] = pair;
            ASSERT_EQ(some.size(), expected.size()) << r.what;
            for (const auto& [account, pair] : expected) {
                ASSERT_TRUE(some.count(account)) << r.what << " " << account.toStdString();
                EXPECT_NEAR(some.at(account).first, pair.first, 0.001) << r.what << " " << account.toStdString();
                EXPECT_NEAR(some.at(account).second, pair.second, 0.001) << r.what << " " << account.toStdString();
            }
        }
    }
}

// Each test gets its own Terminal, and its entries are written through the accounting service
// unless the test says otherwise.
class RunningTotals : public ::testing::Test {
protected:
    Terminal t{QStringLiteral("K7Q")};

    // The id serves twice: as the reference under which the entry is later replaced or deleted,
    // and, behind "JE-", as the entry id the SQL below looks for. Posting the same id again
    // therefore edits the first entry.
    void post(const QString& id, const QDateTime& at, std::vector<JournalEntryLine> lines) {
        t.accounting.createJournalEntry(at, lines, QStringLiteral("n"), QStringLiteral("invoice"), id,
                                        QStringLiteral("JE-") + id);
    }
    void postSome() {
        // The entries sit on the edges that the ranges cut at. This one is in the last minute of
        // 2025, I3 is at the first instant of March, and I4 and I5 share 31 March.
        post(QStringLiteral("I1"), local(2025, 12, 31, 23, 59), {line("CASH", 118.35, 0), line("SALES", 0, 118.35)});
        post(QStringLiteral("I2"), local(2026, 1, 31, 8), {line("CASH", 0.1, 0), line("GST", 0.2, 0),
                                                            line("SALES", 0, 0.3)});
        post(QStringLiteral("I3"), local(2026, 3, 1, 0, 0), {line("BANK", 50, 0), line("SALES", 0, 50)});
        // At 17:00 this entry is inside the range of 31 March from 9:00 to 18:00, while I5 at
        // 23:59 is outside it. That range must therefore give CASH a debit of 1000, ROUND 0.4 and
        // SALES a credit of 1000.4, without the 7 of I5.
        post(QStringLiteral("I4"), local(2026, 3, 31, 17), {line("CASH", 1000, 0), line("ROUND", 0.4, 0),
                                                             line("SALES", 0, 1000.4)});
        post(QStringLiteral("I5"), local(2026, 3, 31, 23, 59), {line("CASH", 7, 0), line("SALES", 0, 7)});
        // Posted at 10:00 on 14 February, one hour after the end of the range that stops at 9:00
        // that day, so an all-time figure has to have this entry taken off again.
        t.accounting.postManualEntry(local(2026, 2, 14, 10), {line("BANK", 500, 0), line("CASH", 0, 500)},
                                     QStringLiteral("to the bank"), QStringLiteral("contra"));
    }
};

TEST_F(RunningTotals, FollowPostingsEditsAndDeletions) {
    postSome();
    expectTotalsFollowTheJournal(t.app, kVendor, "postings");

    // A rule's entry written again: other lines, another account and another month.
    post(QStringLiteral("I2"), local(2026, 2, 2, 9), {line("BANK", 0.3, 0), line("SALES", 0, 0.3)});
    // The rewritten I2 has moved from 31 January to 2 February and no longer names GST or CASH, so
    // its old shares must have left the January figures as well as the new ones arriving in
    // February.
    expectTotalsFollowTheJournal(t.app, kVendor, "an edit");

    EXPECT_EQ(t.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), QStringLiteral("I4")), 1);
    expectTotalsFollowTheJournal(t.app, kVendor, "a deletion");

    // Rows changed or removed by hand, below the services.
    t.conn().executeScript(QStringLiteral("UPDATE journal_entries SET entry_date = entry_date - 86400000 WHERE "
                                          "entry_id = 'JE-I3'; UPDATE journal_entry_lines SET debit_amount = 8, "
                                          "account_id = 'BANK' WHERE line_id = 'JE-I5-L0'; UPDATE journal_entry_lines "
                                          "SET credit_amount = 8 WHERE line_id = 'JE-I5-L1'; DELETE FROM "
                                          "journal_entries WHERE entry_id = 'JE-I1'; DELETE FROM journal_entry_lines "
                                          "WHERE entry_id = 'JE-I2';"));
    // The script moves I3 back a day, from the first instant of March into February, and turns the
    // CASH debit of 7 in I5 into a BANK debit of 8. It also removes the header of I1 and the lines
    // of I2, so either half of an entry disappearing has to reach the totals.
    expectTotalsFollowTheJournal(t.app, kVendor, "rows changed and removed");
}

TEST_F(RunningTotals, TheJournalRebuildSumsThemAgain) {
    postSome();
    // Totals that drifted (written while the triggers were away) are mended by the rebuild.
    t.conn().executeScript(QStringLiteral("UPDATE journal_running_totals SET debit_paise = debit_paise + 1;"
                                          "DELETE FROM journal_running_totals WHERE account_id = 'BANK';"));
    // Makes sure the damage is really noticed, one extra paisa per row and the missing BANK rows;
    // otherwise the comparison after the rebuild would prove nothing.
    ASSERT_FALSE(runningTotalsDisagreements(t.conn()).isEmpty());
    Preferences preferences{t.folder.path()};
    JournalRebuildService rebuild{t.session(), t.bridge, preferences};
    rebuild.reconcileJournal();
    expectTotalsFollowTheJournal(t.app, kVendor, "the rebuild");
}

TEST(RunningTotalsOfAFileMadeBeforeThem, AreSummedFromItsJournalAfterItsOpening) {
    TempFolder folder;
    const QString vendor = QStringLiteral("V1");
    {
        // A shop's file from before the running totals, with its journal.
        auto old = Database::open(QDir(folder.path()).filePath(AppDatabase::fileNameFor(vendor)), kTestPassphrase);
        SchemaMigration::createAll(*old);
        ASSERT_FALSE(SchemaMigration::tableExists(*old, QStringLiteral("journal_running_totals")));
        // Spreads 40 entries over the twelve months of 2025; days stop at 28 so that each month
        // has them. Entry 13, for example, falls on 14 February at 13:00 with 130.65 on CASH.
        // Every seventh entry, six in all, is already deleted and must not be summed.
        for (int i = 0; i < 40; ++i) {
            const qint64 at = local(2025, 1 + i % 12, 1 + i % 28, i % 24).toMSecsSinceEpoch();
            old->execute(QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date, is_deleted) "
                                        "VALUES (?, 'V1', ?, ?)"),
                         {QStringLiteral("E%1").arg(i), at, qint64(i % 7 == 0)});
            old->execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                        "debit_amount, credit_amount) VALUES (?, ?, 'V1', ?, ?, 0), (?, ?, 'V1', "
                                        "'SALES', 0, ?)"),
                         {QStringLiteral("E%1-L0").arg(i), QStringLiteral("E%1").arg(i),
                          i % 2 ? QStringLiteral("CASH") : QStringLiteral("BANK"), 10.05 * i,
                          QStringLiteral("E%1-L1").arg(i), QStringLiteral("E%1").arg(i), 10.05 * i});
        }
        // The file carries the current schema version, so the opening below meets no older version
        // number and still has to make the totals table. The block ends here to close this
        // connection before the file is opened again.
        old->setUserVersion(AppDatabase::schemaVersion);
    }
    AppDatabase app(vendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    // Made empty by the opening; the balances read the lines until the background has summed them.
    EXPECT_EQ(app.connection().queryScalar(QStringLiteral("SELECT count(*) FROM journal_running_totals")).integer(), 0);
    JournalTotalsDao totals(app);
    EXPECT_FALSE(totals.filled());
    const qint64 from = local(2025, 1, 1).toMSecsSinceEpoch(), to = local(2026, 1, 1).toMSecsSinceEpoch();
    // An exact comparison is possible here, unlike in the helper: while the totals are not filled
    // both calls add up the same lines.
    EXPECT_EQ(totals.ledgerTotals(vendor, from, to), totals.lineTotals(vendor, from, to));
    background_fill::Pace pace;
    // A step reports whether it found work, so the loop ends once a step has nothing left to sum.
    // The same pace object is handed to each step.
    while (background_fill::step(app.connection(), pace).worked) {
    }
    EXPECT_GT(app.connection().queryScalar(QStringLiteral("SELECT count(*) FROM journal_running_totals")).integer(), 0);
    expectTotalsFollowTheJournal(app, vendor, "the fill");
    // From then on the triggers keep them.
    app.connection().executeScript(QStringLiteral("UPDATE journal_entries SET is_deleted = 1 - is_deleted;"));
    // The update turned every flag around: the 34 live entries are now deleted and the six deleted
    // ones are live, so the totals had to both lose and gain figures.
    expectTotalsFollowTheJournal(app, vendor, "writes after the opening");
}

TEST(RunningTotalsOfAFileOpenedByAnotherBuild, AreSummedAgainWithoutItsTriggers) {
    TempFolder folder;
    const QString vendor = QStringLiteral("V1");
    {
        // The inner block closes this first AppDatabase before the second one opens the same file;
        // what is tested is what the reopening does.
        AppDatabase app(vendor, folder.path(), [](const QString&) { return kTestPassphrase; });
        Database& db = app.connection();
        db.execute(
            QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date) VALUES ('E1', 'V1', ?)"),
            {local(2025, 6, 3).toMSecsSinceEpoch()});
        db.execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                  "debit_amount, credit_amount) VALUES ('E1-L0', 'E1', 'V1', 'CASH', 12.5, 0), "
                                  "('E1-L1', 'E1', 'V1', 'SALES', 0, 12.5)"));
        // Another build's trigger beside ours, and totals summed its way (without the all-time rows).
        db.executeScript(QStringLiteral("CREATE TRIGGER journal_totals_line_insert AFTER INSERT ON journal_entry_lines "
                                        "BEGIN SELECT 1; END; DELETE FROM journal_running_totals WHERE period = 0;"));
        ASSERT_FALSE(runningTotalsDisagreements(db).isEmpty());
    }
    AppDatabase app(vendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    // The foreign trigger must be gone after the opening, or it would stay on the lines table
    // beside the application's own.
    EXPECT_EQ(app.connection()
                  .queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                              "'journal_totals_line_insert'"))
                  .integer(),
              0);
    background_fill::Pace pace;
    while (background_fill::step(app.connection(), pace).worked) {
    }
    expectTotalsFollowTheJournal(app, vendor, "the fill after another build's");
}

TEST(RunningTotalsOfMergedEntries, FollowEveryVersionAPeerSends) {
    using namespace merge_test;
    Counter c;
    // The date of the entry is set apart from its version time, so a newer version can carry an
    // older date.
    const auto entry = [](const char* id, const QString& time, const QString& date, bool deleted,
                          const QJsonArray& lines) {
        QJsonObject o = journalEntry(QString::fromLatin1(id), time, QStringLiteral("merged"), deleted, lines);
        o.insert("entryDate", date);
        return o;
    };
    c.fromPeer({{"journalEntries",
                 QJsonArray{entry("JE1", atMs(5, 0), at(0), false,
                                  {journalLine("JE1", 0, "A1", 100.25, 0), journalLine("JE1", 1, "A2", 0, 100.25)}),
                            entry("JE2", atMs(5, 0), at(-60 * 24 * 40), false,
                                  {journalLine("JE2", 0, "A1", 40, 0), journalLine("JE2", 1, "A3", 0, 40)})}}});
    ASSERT_TRUE(c.app.accountingDao().getJournalEntryById(merge_test::kVendor, QStringLiteral("JE2")));
    expectTotalsFollowTheJournal(c.app, merge_test::kVendor, "merged entries");

    // A newer version moves the entry to another month with other lines; another is withdrawn.
    c.fromPeer({{"journalEntries",
                 QJsonArray{entry("JE1", atMs(6, 0), at(-60 * 24 * 70), false,
                                  {journalLine("JE1", 0, "A4", 60, 0), journalLine("JE1", 2, "A2", 0, 60)}),
                            entry("JE2", atMs(6, 0), at(-60 * 24 * 40), true,
                                  {journalLine("JE2", 0, "A1", 40, 0), journalLine("JE2", 1, "A3", 0, 40)})}}});
    EXPECT_EQ(c.app.accountingDao().getJournalEntryById(merge_test::kVendor, QStringLiteral("JE1"))->narration,
              QStringLiteral("merged"));
    expectTotalsFollowTheJournal(c.app, merge_test::kVendor, "newer versions merged");
    // Only six-digit periods are summed, which leaves out period 0, the all-time rows that count
    // the same line once more. JE1 has a single A4 line, so a sum of 2 would mean the merge had
    // added it twice.
    EXPECT_EQ(c.app.connection()
                  .queryScalar(QStringLiteral("SELECT SUM(line_count) FROM journal_running_totals WHERE period "
                                              "BETWEEN 100000 AND 999999 AND account_id = 'A4'"))
                  .integer(),
              1);
}

} // namespace
