// The journal rebuild and the administrators' backfill: every record with a posting rule and no
// live entry is posted once, whatever ran before or runs beside it, and the settings screen's words
// for the outcome.

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <thread>

#include "books_fixture.h"
#include "services/books/journal_rebuild_service.h"
#include "support/write_counter.h"
#include "utils/preferences.h"

namespace {

using namespace books_test;

const QDateTime kDay = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
// Small pages, so that a few hundred records cross several of them.
constexpr int kPage = 100;

struct JournalRebuildTest : BooksTest {
    Preferences preferences{k7q.folder.path()};
    std::optional<QDateTime> cut;
    JournalRebuildService rebuild{k7q.session(), k7q.bridge, preferences, [this] { return cut; }, kPage};
    int next = 0;

    QString invoice(InvoiceStatus status, double total = 100, bool deleted = false) {
        const QString id = QStringLiteral("INV-%1").arg(++next, 4, 10, QLatin1Char('0'));
        InvoicesCompanion i;
        i.invoiceId = id;
        i.vendorId = kVendor;
        i.invoiceNo = id;
        i.invoiceDate = kDay.addSecs(next);
        i.status = status;
        i.totalAmount = total;
        i.isDeleted = deleted;
        i.createdAt = kDay;
        sql::insert(k7q.conn(), i);
        return id;
    }
    QString transaction(FinancialTransactionType type, bool deleted = false) {
        const QString id = QStringLiteral("TXN-%1").arg(++next);
        FinancialTransactionsCompanion t;
        t.transactionId = id;
        t.vendorId = kVendor;
        t.type = type;
        t.entityType = type == FinancialTransactionType::paymentReceived ? EntityType::customer : EntityType::supplier;
        t.entityId = QStringLiteral("C1");
        t.creditAmount = 40.0;
        t.date = kDay;
        t.createdAt = kDay;
        t.isDeleted = deleted;
        sql::insert(k7q.conn(), t);
        return id;
    }
    QString payrollRun(const QString& status) {
        const QString id = QStringLiteral("RUN-%1").arg(++next);
        PayrollRunsCompanion r;
        r.runId = id;
        r.vendorId = kVendor;
        r.payMonth = QStringLiteral("2026-11");
        r.status = status;
        r.disbursedAt = kDay;
        sql::insert(k7q.conn(), r);
        PaySlipsCompanion s;
        s.slipId = id + QStringLiteral("-S1");
        s.vendorId = kVendor;
        s.runId = id;
        s.grossEarnings = 1000.0;
        s.netPay = 1000.0;
        sql::insert(k7q.conn(), s);
        return id;
    }
    QString damage(double loss, bool deleted = false) {
        const QString id = QStringLiteral("DMG-%1").arg(++next);
        DamageRecordsCompanion d;
        d.damageId = id;
        d.vendorId = kVendor;
        d.productName = QStringLiteral("Paracetamol 500");
        d.batchNumber = QStringLiteral("B12");
        d.reason = QStringLiteral("Expired");
        d.quantity = qint64(1);
        d.lossAmount = loss;
        d.recordedAt = kDay;
        d.isDeleted = deleted;
        sql::insert(k7q.conn(), d);
        return id;
    }
    qint64 liveEntries() { return k7q.countRows(QStringLiteral("journal_entries WHERE is_deleted = 0")); }
};

TEST_F(JournalRebuildTest, PostsWhatIsMissingAndNothingTwice) {
    const QString completed = invoice(InvoiceStatus::completed);
    const QString returned = invoice(InvoiceStatus::returned);
    invoice(InvoiceStatus::draft);
    invoice(InvoiceStatus::cancelled);
    invoice(InvoiceStatus::completed, 100, /*deleted*/ true);
    const QString payment = transaction(FinancialTransactionType::paymentReceived);
    transaction(FinancialTransactionType::paymentMade, /*deleted*/ true);
    transaction(FinancialTransactionType::adjustment);
    const QString disbursed = payrollRun(QStringLiteral("disbursed"));
    payrollRun(QStringLiteral("finalized"));
    const QString writeOff = damage(12.5);
    damage(30, /*deleted*/ true);
    damage(0.005); // a loss this small posts nothing and is not counted

    EXPECT_EQ(rebuild.reconcileJournal(), 5);
    for (const auto& [type, id] : std::vector<std::pair<QString, QString>>{{QStringLiteral("invoice"), completed},
                                                                           {QStringLiteral("invoice"), returned},
                                                                           {QStringLiteral("paymentReceived"), payment},
                                                                           {QStringLiteral("wage"), disbursed},
                                                                           {QStringLiteral("damage"), writeOff}})
        EXPECT_EQ(k7q.entries(type, id).size(), 1u) << type.toStdString() << ' ' << id.toStdString();
    EXPECT_EQ(liveEntries(), 5);
    EXPECT_EQ(k7q.entries(QStringLiteral("damage"), writeOff).front().narration,
              QStringLiteral("Inventory write-off (Expired) — Paracetamol 500 [B12]"));

    // Fully posted: nothing is written at all.
    {
        const WriteCounter writes(k7q.conn());
        EXPECT_EQ(rebuild.reconcileJournal(), 0);
        EXPECT_EQ(writes.rows(), 0);
    }
}

TEST_F(JournalRebuildTest, AWithdrawnEntryIsPostedAgain) {
    const QString id = invoice(InvoiceStatus::completed);
    ASSERT_EQ(rebuild.reconcileJournal(), 1);
    ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), id), 1);
    EXPECT_EQ(rebuild.reconcileJournal(), 1);
    EXPECT_EQ(k7q.entries(QStringLiteral("invoice"), id).size(), 1u);
}

// A page's records find their entries among the entries of their dates, and the rest by reference:
// only a live entry of this shop and of the record's type counts as its posting, wherever it is dated.
TEST_F(JournalRebuildTest, OnlyALiveEntryOfTheShopAndTheRecordsTypeCountsWhereverItIsDated) {
    for (int i = 0; i < 30; ++i) invoice(InvoiceStatus::completed);
    const QString bill = invoice(InvoiceStatus::completed);
    for (int i = 0; i < 30; ++i) invoice(InvoiceStatus::completed);
    for (int i = 0; i < 10; ++i) transaction(FinancialTransactionType::paymentReceived);
    const QString payment = transaction(FinancialTransactionType::paymentReceived);
    ASSERT_EQ(rebuild.reconcileJournal(), 72);

    struct Case {
        const char* name;
        const char* change; // ?1: the record's id
        int postedAgain;
    };
    for (const Case& c : {
             Case{"withdrawn", "UPDATE journal_entries SET is_deleted = 1 WHERE reference_id = ?1", 1},
             Case{"another shop's", "UPDATE journal_entries SET vendor_id = 'OTHER', entry_id = entry_id || '-o' "
                                    "WHERE reference_id = ?1", 1},
             Case{"of another type", "UPDATE journal_entries SET reference_type = 'expense', entry_id = entry_id || "
                                     "'-t' WHERE reference_id = ?1", 1},
             Case{"dated a day after its record", "UPDATE journal_entries SET entry_date = entry_date + 86400000 "
                                                  "WHERE reference_id = ?1", 0},
             // Two days back from the day after: a day before its record.
             Case{"dated a day before its record", "UPDATE journal_entries SET entry_date = entry_date - 172800000 "
                                                   "WHERE reference_id = ?1", 0},
         }) {
        for (const auto& [type, id] : {std::pair{QStringLiteral("invoice"), bill},
                                       std::pair{QStringLiteral("paymentReceived"), payment}}) {
            SCOPED_TRACE(std::string(c.name) + " " + type.toStdString());
            k7q.conn().execute(QString::fromLatin1(c.change), {id});
            EXPECT_EQ(rebuild.reconcileJournal(), c.postedAgain);
            EXPECT_EQ(k7q.entries(type, id).size(), 1u);
            EXPECT_EQ(rebuild.reconcileJournal(), 0);
        }
    }
    // One live entry of its own per record, beside the other shop's and the other type's left as they are.
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries WHERE is_deleted = 0 AND vendor_id = '") + kVendor +
                            QStringLiteral("' AND reference_type IN ('invoice', 'paymentReceived')")),
              72);
    EXPECT_EQ(liveEntries(), 76);
}

// Records sharing one date with more entries than a page holds are looked up by reference, page by
// page, and still post only what is missing.
TEST_F(JournalRebuildTest, RecordsOfOneDateAcrossManyPagesPostOnlyWhatIsMissing) {
    for (int i = 0; i < 3 * kPage + 20; ++i) invoice(InvoiceStatus::completed);
    k7q.conn().execute(QStringLiteral("UPDATE invoices SET invoice_date = ?"), {kDay});
    ASSERT_EQ(rebuild.reconcileJournal(), 3 * kPage + 20);
    const QString oneOfThem = QStringLiteral("INV-%1").arg(150, 4, 10, QLatin1Char('0'));
    ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), oneOfThem), 1);
    EXPECT_EQ(rebuild.reconcileJournal(), 1);
    EXPECT_EQ(k7q.entries(QStringLiteral("invoice"), oneOfThem).size(), 1u);
    EXPECT_EQ(rebuild.reconcileJournal(), 0);
    EXPECT_EQ(liveEntries(), 3 * kPage + 20);
}

TEST_F(JournalRebuildTest, WalksEveryPageOfAHundred) {
    for (const int count : {100, 250}) {
        for (int i = 0; i < count; ++i) invoice(InvoiceStatus::completed);
        EXPECT_EQ(rebuild.reconcileJournal(), count);
        EXPECT_EQ(rebuild.reconcileJournal(), 0);
    }
    EXPECT_EQ(liveEntries(), 350);
}

TEST_F(JournalRebuildTest, RecordsOlderThanThePruneAreLeftAsTheyAre) {
    const QString old = invoice(InvoiceStatus::completed);
    k7q.conn().execute(QStringLiteral("UPDATE invoices SET created_at = 1000 WHERE invoice_id = ?"), {old});
    const QString recent = invoice(InvoiceStatus::completed);
    cut = QDateTime::fromMSecsSinceEpoch(5000);
    EXPECT_EQ(rebuild.reconcileJournal(), 1);
    EXPECT_TRUE(k7q.entries(QStringLiteral("invoice"), old).empty());
    EXPECT_EQ(k7q.entries(QStringLiteral("invoice"), recent).size(), 1u);
}

TEST_F(JournalRebuildTest, RebuildsStartedTogetherPostEachRecordOnce) {
    for (int i = 0; i < 120; ++i) invoice(InvoiceStatus::completed);
    for (int i = 0; i < 30; ++i) transaction(FinancialTransactionType::paymentReceived);
    // A second service over the same file: the one-at-a-time rule of one service does not cover
    // it, only the test inside each posting's transaction does.
    JournalRebuildService other{k7q.session(), k7q.bridge, preferences, {}, kPage};
    int first = 0, second = 0;
    std::thread a([&] { first = rebuild.reconcileJournal(); });
    std::thread b([&] { second = other.reconcileJournal(); });
    std::thread c([&] { rebuild.backfillHistoricalTransactions(); });
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(liveEntries(), 150);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 150);
    EXPECT_LE(first + second, 150);
    EXPECT_EQ(rebuild.reconcileJournal(), 0);
}

TEST_F(JournalRebuildTest, AFailedBackfillRunsAgainAndACompletedOneNever) {
    const QString sale = invoice(InvoiceStatus::completed);
    ExpensesCompanion e;
    e.expenseId = QStringLiteral("EXP-1");
    e.vendorId = kVendor;
    e.amount = 250.0;
    e.expenseDate = kDay;
    sql::insert(k7q.conn(), e);
    const QString key = JournalRebuildService::backfillDoneKey(kVendor);

    // The walk fails half-way, after the invoices: what it posted stays, the mark is not set.
    k7q.conn().execute(QStringLiteral("ALTER TABLE expenses RENAME TO expenses_away"));
    rebuild.backfillHistoricalTransactions();
    EXPECT_EQ(k7q.entries(QStringLiteral("invoice"), sale).size(), 1u);
    EXPECT_FALSE(preferences.getBool(key).has_value());

    k7q.conn().execute(QStringLiteral("ALTER TABLE expenses_away RENAME TO expenses"));
    rebuild.backfillHistoricalTransactions();
    EXPECT_EQ(k7q.entries(QStringLiteral("expense"), QStringLiteral("EXP-1")).size(), 1u);
    EXPECT_EQ(preferences.getBool(key), std::optional<bool>(true));

    const QString later = invoice(InvoiceStatus::completed);
    rebuild.backfillHistoricalTransactions();
    EXPECT_TRUE(k7q.entries(QStringLiteral("invoice"), later).empty());
    // The settings' rebuild runs whatever the mark says.
    EXPECT_EQ(rebuild.reconcileJournal(), 1);
}

// The journal as the books read it, without the ids and times a posting draws: each live entry's
// reference, date and narration with its lines, in one order.
QStringList journalOf(Database& c) {
    QStringList out;
    for (const ResultRow& r : c.query(QStringLiteral(
             "SELECT e.reference_type || '/' || e.reference_id || '/' || e.entry_date || '/' || e.narration || ':' || "
             "(SELECT group_concat(l, ';') FROM (SELECT l.account_id || '=' || l.debit_amount || '/' || l.credit_amount "
             "AS l FROM journal_entry_lines l WHERE l.entry_id = e.entry_id ORDER BY 1)) "
             "FROM journal_entries e WHERE e.is_deleted = 0 ORDER BY 1")))
        out << r.at(0).toText();
    return out;
}

// A backfill stopped half-way (a close, or a kill after its last kept place) goes on from that place
// at the next start, and ends with the journal one whole run makes.
TEST_F(JournalRebuildTest, ABackfillStoppedHalfWayResumesWhereItStoppedAndEndsWithTheWholeRunsJournal) {
    for (int i = 0; i < 260; ++i) invoice(InvoiceStatus::completed, 100 + i);
    for (int i = 0; i < 130; ++i) transaction(FinancialTransactionType::paymentReceived);
    const QString newest = QStringLiteral("INV-%1").arg(260, 4, 10, QLatin1Char('0'));
    const QString placeKey = JournalRebuildService::backfillPlaceKey(kVendor);

    // Stopped from another thread's close after 150 postings, as the program's close does.
    std::atomic<int> commits = 0;
    const int listener = k7q.conn().addChangeListener([&](const TableChangeSet& changes) {
        const bool posting = std::any_of(changes.begin(), changes.end(), [](const TableChange& t) {
            return t.table == QLatin1String("journal_entries") && t.has(ChangeKind::Insert);
        });
        if (posting && ++commits == 150) rebuild.stop();
    });
    rebuild.backfillHistoricalTransactions();
    k7q.conn().removeChangeListener(listener);
    EXPECT_EQ(liveEntries(), 150) << "it stops before its next record";
    EXPECT_FALSE(preferences.getBool(JournalRebuildService::backfillDoneKey(kVendor)).has_value());
    const std::optional<QString> place = preferences.getString(placeKey);
    ASSERT_TRUE(place.has_value()) << "the place is kept";
    const JournalRebuildService::KindPlace bills = JournalRebuildService::placeOf(place).front();
    EXPECT_TRUE(!bills.done && bills.at) << place->toStdString() << ": still among the bills";

    // The newest bill was walked before the stop: a walk that started over would post it again.
    ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), newest), 1);
    JournalRebuildService nextStart{k7q.session(), k7q.bridge, preferences, {}, kPage};
    nextStart.backfillHistoricalTransactions();
    EXPECT_TRUE(k7q.entries(QStringLiteral("invoice"), newest).empty()) << "the resumed walk began at its place";
    EXPECT_EQ(preferences.getBool(JournalRebuildService::backfillDoneKey(kVendor)), std::optional<bool>(true));
    EXPECT_FALSE(preferences.contains(placeKey)) << "a finished walk keeps no place";
    EXPECT_EQ(nextStart.reconcileJournal(), 1) << "only the entry withdrawn behind the walk was missing";
    const QStringList resumed = journalOf(k7q.conn());
    EXPECT_EQ(resumed.size(), 390);

    // One whole run over the same records.
    k7q.conn().executeScript(QStringLiteral("DELETE FROM journal_entry_lines; DELETE FROM journal_entries;"));
    EXPECT_EQ(nextStart.reconcileJournal(), 390);
    EXPECT_EQ(journalOf(k7q.conn()), resumed);
}

// A kill keeps the place written after the last page, or none if it came before the first write:
// the next start walks again from there past what was posted after it, posts nothing twice and ends
// with the journal one whole run makes. A place an earlier build kept, one kind at a time, is
// resumed from too.
TEST_F(JournalRebuildTest, ABackfillKilledHalfWayResumesFromItsLastKeptPlaceAndPostsNothingTwice) {
    for (int i = 0; i < 260; ++i) invoice(InvoiceStatus::completed, 100 + i);
    for (int i = 0; i < 130; ++i) transaction(FinancialTransactionType::paymentReceived);
    const QString newest = QStringLiteral("INV-%1").arg(260, 4, 10, QLatin1Char('0'));
    const QString placeKey = JournalRebuildService::backfillPlaceKey(kVendor);
    // The last row of the first page of bills, newest first.
    const ResultRow firstPage = k7q.conn().query(QStringLiteral("SELECT invoice_date, id FROM invoices WHERE "
                                                                "invoice_id = 'INV-0161'")).front();
    const WalkPlace afterFirstPage{firstPage.at(0).integer(), firstPage.at(1).integer()};
    rebuild.reconcileJournal();
    const QStringList whole = journalOf(k7q.conn());
    ASSERT_EQ(whole.size(), 390);

    enum class Kept { nothing, billsFirstPage, earlierBuildsBillsFirstPage };
    struct Case {
        const char* name;
        Kept kept;
        bool newestWalkedAgain;
    };
    for (const Case& c : {Case{"killed before its first write", Kept::nothing, true},
                          Case{"killed after the bills' first page's write", Kept::billsFirstPage, false},
                          Case{"kept by an earlier build among the bills", Kept::earlierBuildsBillsFirstPage, false}}) {
        SCOPED_TRACE(c.name);
        k7q.conn().executeScript(QStringLiteral("DELETE FROM journal_entry_lines; DELETE FROM journal_entries;"));
        preferences.remove(JournalRebuildService::backfillDoneKey(kVendor));
        preferences.remove(placeKey);
        // The killed run went on for 20 postings after it kept the bills' first page (the kinds walk
        // side by side: what else it kept then varies), and left what a kill leaves.
        std::atomic<int> commits = 0;
        std::optional<QString> keptThen;
        int stopAt = -1;
        JournalRebuildService killed{k7q.session(), k7q.bridge, preferences, {}, kPage};
        const int listener = k7q.conn().addChangeListener([&](const TableChangeSet& changes) {
            const bool posting = std::any_of(changes.begin(), changes.end(), [](const TableChange& t) {
                return t.table == QLatin1String("journal_entries") && t.has(ChangeKind::Insert);
            });
            if (!posting) return;
            ++commits;
            const std::optional<QString> kept = preferences.getString(placeKey);
            if (stopAt < 0 && JournalRebuildService::placeOf(kept).front() == JournalRebuildService::KindPlace{false, afterFirstPage}) {
                keptThen = kept;
                stopAt = commits + 20;
            }
            if (commits == stopAt) killed.stop();
        });
        killed.backfillHistoricalTransactions();
        k7q.conn().removeChangeListener(listener);
        ASSERT_TRUE(keptThen.has_value()) << "the bills' first page is kept";
        ASSERT_EQ(liveEntries(), commits.load());
        switch (c.kept) {
        case Kept::nothing: preferences.remove(placeKey); break;
        case Kept::billsFirstPage: preferences.setString(placeKey, *keptThen); break;
        case Kept::earlierBuildsBillsFirstPage:
            preferences.setString(placeKey, QStringLiteral("0:%1:%2").arg(afterFirstPage.date).arg(afterFirstPage.rowId));
            break;
        }
        // A record behind the kept place lost its entry: only a walk from before it posts it again.
        ASSERT_EQ(k7q.accounting.softDeleteJournalEntriesByReference(QStringLiteral("invoice"), newest), 1);

        JournalRebuildService nextStart{k7q.session(), k7q.bridge, preferences, {}, kPage};
        nextStart.backfillHistoricalTransactions();
        EXPECT_EQ(preferences.getBool(JournalRebuildService::backfillDoneKey(kVendor)), std::optional<bool>(true));
        EXPECT_EQ(k7q.entries(QStringLiteral("invoice"), newest).size(), c.newestWalkedAgain ? 1u : 0u);
        if (!c.newestWalkedAgain) {
            EXPECT_EQ(nextStart.reconcileJournal(), 1) << "only the entry withdrawn behind the place was missing";
        }
        EXPECT_EQ(journalOf(k7q.conn()), whole) << "every record once, as one whole run posts it";
    }
}

// A place the walk cannot read (another build's, a hand edit) starts it from the first record.
TEST_F(JournalRebuildTest, AnUnreadablePlaceStartsTheBackfillFromTheFirstRecord) {
    for (int i = 0; i < 120; ++i) invoice(InvoiceStatus::completed);
    for (const QString& text : {QStringLiteral("x:1:2"), QStringLiteral("0:1"), QStringLiteral("-1"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        k7q.conn().executeScript(QStringLiteral("DELETE FROM journal_entry_lines; DELETE FROM journal_entries;"));
        preferences.remove(JournalRebuildService::backfillDoneKey(kVendor));
        preferences.setString(JournalRebuildService::backfillPlaceKey(kVendor), text);
        JournalRebuildService again{k7q.session(), k7q.bridge, preferences, {}, kPage};
        again.backfillHistoricalTransactions();
        EXPECT_EQ(liveEntries(), 120);
    }
}

// The close: a rebuild or backfill told to stop before it begins posts nothing and keeps its place.
TEST_F(JournalRebuildTest, AStoppedServiceStartsNoWalk) {
    invoice(InvoiceStatus::completed);
    rebuild.stop();
    EXPECT_EQ(rebuild.reconcileJournal(), 0);
    rebuild.backfillHistoricalTransactions();
    EXPECT_EQ(liveEntries(), 0);
    EXPECT_FALSE(preferences.getBool(JournalRebuildService::backfillDoneKey(kVendor)).has_value());
}

TEST_F(JournalRebuildTest, NoDatabaseFailsTheRebuildAndTheBackfillSwallowsIt) {
    BooksSession s = k7q.session();
    s.database = []() -> std::shared_ptr<AppDatabase> {
        throw AppException(
            QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first."));
    };
    JournalRebuildService closed{s, k7q.bridge, preferences};
    EXPECT_THROW(closed.reconcileJournal(), AppException);
    EXPECT_NO_THROW(closed.backfillHistoricalTransactions());
    EXPECT_FALSE(preferences.getBool(JournalRebuildService::backfillDoneKey(kVendor)).has_value());
}

TEST(JournalRebuildText, CountsAreSpelledOut) {
    EXPECT_EQ(JournalRebuildService::resultText(0), QStringLiteral("Journal is already complete — nothing to post."));
    EXPECT_EQ(JournalRebuildService::resultText(1), QStringLiteral("Journal rebuilt: 1 missing ledger entry posted."));
    EXPECT_EQ(JournalRebuildService::resultText(2),
              QStringLiteral("Journal rebuilt: 2 missing ledger entries posted."));
    EXPECT_EQ(JournalRebuildService::failureText(QStringLiteral("no disk")),
              QStringLiteral("Journal rebuild failed: no disk"));
}

} // namespace
