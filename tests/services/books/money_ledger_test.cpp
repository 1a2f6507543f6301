// The money ledger and its reconciler: balances moved once per transaction, whatever order and
// number of copies arrive, and nothing left behind by a rolled-back caller.

#include <limits>

#include "database/daos/unreconciled_transaction_dao.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "models/party.h"
#include "services/books/books_fixture.h"
#include "utils/app_exception.h"

namespace books_test {
namespace {

// Builds a customer record with the amount on the debit side, which raises what the customer owes.
// Tests that need a payment or a row with both sides take this record and change its type or
// creditAmount before recording it.
FinancialService::Record sale(const QString& customer, double amount) {
    FinancialService::Record r;
    r.description = QStringLiteral("Sale");
    r.entityId = customer;
    r.entityName = QStringLiteral("Meena");
    r.entityType = EntityType::customer;
    r.referenceNo = QStringLiteral("INV/1");
    r.type = FinancialTransactionType::sale;
    r.debitAmount = amount;
    return r;
}

// Gives NaN when the party has no ledger row under the key. NaN equals no number, so an EXPECT_EQ
// on the result fails for a missing row instead of mistaking it for a row that holds 0.
double ledgerAmount(Terminal& t, const QString& party, const QString& key) {
    const auto row = t.app.financialDao().getLedgerEntry(kVendor, party, key);
    return row ? row->appliedAmount : std::nan("");
}

TEST_F(BooksTest, RecordingMovesTheBalanceAndSeedsTheAppliedLedger) {
    k7q.customer(QStringLiteral("C1"), 200);
    // The customer starts at 200, so a debit of 500 must bring the balance to 700.
    const FinancialTransaction s = k7q.financial.recordTransaction(sale(QStringLiteral("C1"), 500));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 700);
    FinancialService::Record pay = sale(QStringLiteral("C1"), 0);
    pay.type = FinancialTransactionType::paymentReceived;
    pay.creditAmount = 300.004; // stored to the paisa
    const FinancialTransaction p = k7q.financial.recordTransaction(pay);
    // 700 less the rounded 300. Had the balance moved by the raw 300.004 it would stand at
    // 399.996, so the balance, the ledger row and the stored credit must all use the rounded
    // amount.
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 400);
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("C1"), s.transactionId), 500);
    // The applied amount is signed by its effect on the customer's balance: the sale's debit is
    // kept as +500, the payment's credit as -300.
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("C1"), p.transactionId), -300);
    EXPECT_EQ(k7q.app.financialDao().getTransactionById(kVendor, p.transactionId)->creditAmount, 300);
    EXPECT_TRUE(s.transactionId.startsWith(QStringLiteral("V1-TXN-K7Q-")));
    // Split at the dashes, part 3 is what follows the terminal's K7Q. It must differ between two
    // recordings made with no clock advance between them, or their ids could collide.
    EXPECT_NE(s.transactionId.section(QLatin1Char('-'), 3, 3), p.transactionId.section(QLatin1Char('-'), 3, 3));

    // The payment is posted after the commit; the sale is billing's to post.
    k7q.bridge.waitForPostings();
    // The posting runs apart from recordTransaction, so the journal can be read only after
    // waitForPostings. The total of one entry on the next line then shows that the sale was given
    // none.
    EXPECT_EQ(k7q.entries(QStringLiteral("paymentReceived"), p.transactionId).size(), 1u);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 1);
    EXPECT_EQ(k7q.gateway.nudges(), 3); // two recordings and the posting

    // A party that is not stored moves nothing but keeps its ledger row.
    const FinancialTransaction walkIn = k7q.financial.recordTransaction(sale(QStringLiteral("CUST000"), 50));
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("CUST000"), walkIn.transactionId), 50);
}

TEST_F(BooksTest, AnOuterTransactionThatRollsBackLeavesNothingOfARecordedPurchase) {
    k7q.supplier(QStringLiteral("S1"), 0);
    // Taken after the supplier is stored, so that the later comparison covers the rolled-back
    // purchase alone.
    const int nudges = k7q.gateway.nudges();
    FinancialService::Record purchase;
    purchase.entityId = QStringLiteral("S1");
    purchase.entityName = QStringLiteral("Sharma Traders");
    purchase.entityType = EntityType::supplier;
    purchase.type = FinancialTransactionType::purchase;
    purchase.creditAmount = 1000;
    // The exception comes after recordTransaction has returned, so its row, balance move and
    // ledger row are already written inside the outer transaction and have to be undone with it.
    EXPECT_THROW(k7q.conn().transaction([&] {
        k7q.financial.recordTransaction(purchase);
        throw AppException(QStringLiteral("the receipt failed"));
    }),
                 AppException);
    // Waiting before the counts matters: a posting queued too early would otherwise still be on
    // its way, and the empty journal would prove nothing.
    k7q.bridge.waitForPostings();
    EXPECT_EQ(k7q.countRows(QStringLiteral("financial_transactions")), 0);
    EXPECT_EQ(k7q.supplierBalance(QStringLiteral("S1")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
    EXPECT_EQ(k7q.countRows(QStringLiteral("journal_entries")), 0);
    // A nudge tells of committed work, so a recording that was rolled back must not send one.
    EXPECT_EQ(k7q.gateway.nudges(), nudges);

    // Committed, the same purchase is posted once the caller's transaction ends.
    const FinancialTransaction t = k7q.conn().transaction([&] { return k7q.financial.recordTransaction(purchase); });
    k7q.bridge.waitForPostings();
    // For a supplier the credit side raises the balance: 0 + 1000. Nothing of the first,
    // rolled-back attempt is added to it.
    EXPECT_EQ(k7q.supplierBalance(QStringLiteral("S1")), 1000);
    EXPECT_EQ(k7q.entries(QStringLiteral("purchase"), t.transactionId).size(), 1u);
}

TEST_F(BooksTest, TotalsAndTheSearchsBounds) {
    int n = 0;
    // Stores C1 to C4 with balances of 100, -40, 0 and 60.
    for (double b : {100.0, -40.0, 0.0, 60.0}) k7q.customer(QStringLiteral("C") + QString::number(++n), b);
    // Receivables add up the positive balances, 100 + 60. The negative one is left out here and
    // counted as a payable of 40 below, so the two are not netted to 120.
    EXPECT_EQ(k7q.financial.getTotalCustomerReceivables(), 160);
    EXPECT_EQ(k7q.financial.getTotalCustomerPayables(), 40);
    EXPECT_EQ(k7q.financial.getTotalSupplierPayables(), 0.0);

    // The debits are 100, 250 and 400 with credits of 50, 125 and 200. The recordings move C1's
    // balance, so they have to follow the checks of the totals. The clock is moved on between them
    // to give each its own time.
    for (double amount : {100.0, 250.0, 400.0}) {
        FinancialService::Record r = sale(QStringLiteral("C1"), amount);
        r.creditAmount = amount / 2;
        k7q.financial.recordTransaction(r);
        k7q.clock.advanceMs(1000);
    }
    FinancialService::Search s;
    // The bound includes its own value, so the 250 row stays. The 400 row has a credit of 200,
    // which would fit, but its debit is larger and rules it out.
    s.maxAmount = 250; // the larger amount decides
    s.sortBy = QStringLiteral("amount");
    s.ascending = true;
    const auto kept = k7q.financial.searchTransactions(s);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].debitAmount, 100);
    EXPECT_EQ(kept[1].debitAmount, 250);
    // The sort and direction stay set; with the bound gone, all three rows fit on one page.
    s.maxAmount.reset();
    const FinancialService::Page all = k7q.financial.searchPage(s);
    EXPECT_EQ(all.rows.size(), 3u);
    EXPECT_FALSE(all.next) << "a page short of full is the last";
}

// The search leaves reversed transactions out, keeps a range's days whole to their last instant,
// and orders by the amount a row shows (its credit when it has no debit).
TEST_F(BooksTest, TheSearchSkipsDeletedRowsAndKeepsWholeDays) {
    // A fixed day whose first and last instants the rows below sit on or just beside.
    const QDate day(2025, 3, 5);
    struct Row {
        const char* id;
        QDateTime at;
        double debit;
        double credit;
        bool deleted;
    };
    // LAST lies half a second past 23:59:59 and would be lost to a range ending at that whole
    // second. NEXT and BEFORE are the nearest neighbours outside the day. GONE has the largest
    // amount and falls inside the day, so it would show up in every result below if deleted rows
    // were not skipped.
    const Row rows[] = {
        {"START", day.startOfDay(), 10, 0, false},
        {"LAST", QDateTime(day, QTime(23, 59, 59, 500)), 0, 80, false},
        {"NEXT", day.addDays(1).startOfDay(), 5, 0, false},
        {"BEFORE", QDateTime(day.addDays(-1), QTime(23, 59, 59, 999)), 7, 0, false},
        {"GONE", QDateTime(day, QTime(12, 0)), 500, 0, true},
    };
    // Rows are written through the DAO and not recorded, because the test has to choose their ids,
    // times and deleted flag itself.
    for (const Row& r : rows) {
        FinancialTransaction t(r.at);
        t.transactionId = QString::fromLatin1(r.id);
        t.vendorId = kVendor;
        t.entityName = QStringLiteral("Meena");
        t.debitAmount = r.debit;
        t.creditAmount = r.credit;
        t.isDeleted = r.deleted;
        k7q.app.financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(t));
    }
    // Keeps the order in which the rows were found, so the comparisons below check the sorting as
    // well as the selection.
    const auto ids = [](const std::vector<FinancialTransaction>& found) {
        QStringList list;
        for (const FinancialTransaction& t : found) list << t.transactionId;
        return list;
    };
    FinancialService::Search s;
    EXPECT_EQ(ids(k7q.financial.searchTransactions(s)),
              (QStringList{QStringLiteral("NEXT"), QStringLiteral("LAST"), QStringLiteral("START"),
                           QStringLiteral("BEFORE")}));
    // The same day at both ends means that one whole day, not an empty range.
    s.dateRange = std::make_pair(day, day);
    EXPECT_EQ(ids(k7q.financial.searchTransactions(s)), (QStringList{QStringLiteral("LAST"), QStringLiteral("START")}));
    s.sortBy = QStringLiteral("amount");
    // LAST counts as 80 and START as 10. If the debit alone decided, LAST would count as 0 and the
    // two would swap places.
    EXPECT_EQ(ids(k7q.financial.searchTransactions(s)), (QStringList{QStringLiteral("LAST"), QStringLiteral("START")}));
    s.ascending = true;
    EXPECT_EQ(ids(k7q.financial.searchTransactions(s)), (QStringList{QStringLiteral("START"), QStringLiteral("LAST")}));
}

// Past 100,000 transactions the oldest still count: the search reads the whole history.
TEST_F(BooksTest, TheSearchFindsTheOldestOfMoreThanAHundredThousandTransactions) {
    // The first row written and the oldest by date; its 70 also sets it apart from the 10 of the
    // others.
    k7q.conn().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, date, entity_name, "
                                      "debit_amount, vendor_id, description) VALUES ('OLD-1', 1000, 'Asha Traders', "
                                      "70, ?, 'Opening sale')"),
                       {kVendor});
    // One statement generates 100,000 rows, NEW-1 to NEW-100000, dated 2000001 and up, all later
    // than OLD-1. A search that stopped after the newest 100,000 would miss OLD-1.
    k7q.conn().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, date, entity_name, "
                                      "debit_amount, vendor_id, description) "
                                      "SELECT 'NEW-' || i, 2000000 + i, 'Walk-in', 10, ?, 'Sale' FROM "
                                      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                                      "SELECT i FROM n)"),
                       {kVendor});
    FinancialService::Search s;
    // Spaces around the text are dropped and case is ignored, so this matches the party Asha
    // Traders.
    s.query = QStringLiteral("  ASHA ");
    auto found = k7q.financial.searchTransactions(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].transactionId, QStringLiteral("OLD-1"));

    s.query.clear();
    s.minAmount = 50;
    found = k7q.financial.searchTransactions(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].transactionId, QStringLiteral("OLD-1"));

    // Paged without a filter, the page after the oldest of the others holds it alone.
    s.minAmount.reset();
    // A page key needs the row id beside the date. It is read back from the table so that the test
    // does not assume how ids are numbered.
    const SqlValue firstNew =
        k7q.conn().queryScalar(QStringLiteral("SELECT id FROM financial_transactions WHERE transaction_id = 'NEW-1'"));
    // NEW-1 is dated 2000000 + 1, which makes it the last of the others in newest-first order.
    // Going on after it leaves OLD-1 alone.
    s.from.after = PageKey{{qint64(2000001), firstNew}};
    found = k7q.financial.searchTransactions(s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].transactionId, QStringLiteral("OLD-1"));
    s.ascending = true;
    // The place belongs to the newest-first walk and has to be cleared when the direction turns;
    // the oldest row then comes first.
    s.from = {};
    EXPECT_EQ(k7q.financial.searchTransactions(s).at(0).transactionId, QStringLiteral("OLD-1"));
}

// The list's pages one after another, each beginning where the one before said, give what the
// search finds, whole and in order: a page of a search by a text is what its stretch of the range
// holds, however few, so a text few transactions hold comes a stretch at a time.
TEST_F(BooksTest, TheListsPagesGoOnWhereTheOneBeforeEnded) {
    // i / 3 is a whole-number division, so rows 3, 4 and 5 share the date 1010. A page can
    // therefore end among rows of one date, where the date alone could not say where to go on.
    // Every 41st row, nine in all, is Ravi K Stores.
    k7q.conn().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, date, entity_name, "
                                      "debit_amount, vendor_id, description) SELECT 'T' || i, 1000 + (i / 3) * 10, "
                                      "CASE WHEN i % 41 = 0 THEN 'Ravi K Stores' ELSE 'Ravi Rao' END, 10, ?, "
                                      "'Kirana sale' FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                      "FROM n WHERE i < 400) SELECT i FROM n)"),
                       {kVendor});
    struct Case {
        const char* query;
        // Handed to searchPage as the length of the stretch one page looks through.
        int scan;
        bool shortPages; // whether a page may hold fewer than fifty and be followed by another
    };
    // All 400 rows hold "ravi" and "ra", but only nine hold "k s". A stretch of 1, 30 or 60 gives
    // pages short of full with more to come. A stretch of 2000 exceeds the table, so the nine come
    // on one page and the 400 in full ones.
    for (const Case& c :
         {Case{"ravi", 1, true}, Case{"k s", 60, true}, Case{"k s", 2000, false}, Case{"ra", 30, true},
          Case{"ra", 2000, false}}) {
        SCOPED_TRACE(c.query);
        FinancialService::Search s;
        s.query = QString::fromLatin1(c.query);
        // The reference reading goes straight to the DAO, without pages or stretches, so a row
        // lost or repeated at a page's edge shows as a difference.
        TransactionSearch all;
        all.vendorId = kVendor;
        all.query = s.query;
        QStringList whole;
        k7q.app.financialDao().eachFoundTransaction(
            all, [&whole](FinancialTransactionRow&& r) { whole << r.transactionId; });
        // Without this, two empty lists would compare equal and the case would pass without
        // testing anything.
        ASSERT_FALSE(whole.isEmpty());
        QStringList paged;
        bool shortPage = false;
        for (int pages = 0;; ++pages) {
            // Ends the loop if next keeps being set. Even one row a page needs only about 400
            // pages, well below the bound.
            ASSERT_LT(pages, 1000);
            const FinancialService::Page page = k7q.financial.searchPage(s, c.scan);
            for (const FinancialTransaction& t : page.rows) paged << t.transactionId;
            if (!page.next) break;
            // Reached only when another page follows, so the last page, which may be short in
            // every case, does not count.
            shortPage = shortPage || page.rows.size() < std::size_t(FinancialService::kPageSize);
            s.from = *page.next;
        }
        EXPECT_EQ(paged, whole);
        EXPECT_EQ(shortPage, c.shortPages);
    }
}

// The search keeps a transaction whose party, reference or description holds the text anywhere:
// inside a word, inside a number, across a space, in any script, ASCII letters in either case. Over
// a generated ledger whose rows were written out of date order, the list's pages one after another
// (in small stretches, large ones and the whole range) equal a brute-force reading.
TEST_F(BooksTest, TheSearchFindsATextAnywhereInARow) {
    struct Row {
        QString id;
        qint64 date;
        QString name;
        QString reference;
        QString description;
    };
    const QStringList names = {QStringLiteral("Ramesh Medicals"), QStringLiteral("Walk-in Customer"),
                               QStringLiteral("राम मेडिकल स्टोर"), QStringLiteral("Suresh Agencies"),
                               QStringLiteral("Élan Pharma")};
    const QStringList descriptions = {QStringLiteral("Counter sale"), QStringLiteral("Payment by UPI"),
                                      QStringLiteral("दवा बिक्री"), QStringLiteral("Refund of return")};
    std::vector<Row> rows;
    // The multiplication scatters the dates: rows 1, 2, 3 and 4 get the multipliers 208, 416, 624
    // and 131, so row 4 is older than row 1 although it is written later. An order taken from the
    // row ids alone would fail.
    for (int i = 1; i <= 700; ++i) {
        // Dates go back and forth with the row ids, and some rows share a date.
        const qint64 date = 1'000'000 + qint64((i * 7919) % 701) * 1000 + (i % 3 == 0 ? 0 : i % 5);
        // Every fourth row has no reference. The others get a number padded to six digits: row 1
        // gives 1 * 37 + 100, so INV/R6A/000137.
        rows.push_back({QStringLiteral("N") + QString::number(i), date, names[i % names.size()],
                        i % 4 == 0 ? QString() : QStringLiteral("INV/R6A/%1").arg(i * 37 % 1000 + 100, 6, 10, QChar(u'0')),
                        descriptions[i % descriptions.size()]});
    }
    // Rows are inserted by their number, whatever their date, so the table's order and the order
    // of dates disagree.
    for (const Row& r : rows)
        k7q.conn().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, date, entity_name, "
                                          "reference_no, description, debit_amount, vendor_id) VALUES (?, ?, ?, ?, ?, "
                                          "10, ?)"),
                           {r.id, r.date, r.name, r.reference.isEmpty() ? SqlValue() : SqlValue(r.reference),
                            r.description, kVendor});
    // Holds pointers into rows, which must not grow or be reordered from here on.
    std::vector<const Row*> newestFirst;
    for (const Row& r : rows) newestFirst.push_back(&r);
    // Ids were given in order of writing, which is the row id's order.
    std::stable_sort(newestFirst.begin(), newestFirst.end(), [](const Row* a, const Row* b) {
        // mid(1) drops the leading N so that ids compare as numbers; as text, N9 would rank above
        // N10.
        return a->date != b->date ? a->date > b->date : a->id.mid(1).toInt() > b->id.mid(1).toInt();
    });
    // The brute-force rule that the search is measured against. It shares no code with the search,
    // so an error there is not repeated in the expected list.
    const auto holds = [](const QString& text, const QString& needle) {
        // ASCII letters fold, every other character is compared as it is.
        const auto fold = [](QString t) {
            // Folding stops at code 128: "DICALS" finds Medicals, while É would not match é.
            for (QChar& c : t)
                if (c.unicode() < 128) c = c.toLower();
            return t;
        };
        return fold(text).contains(fold(needle));
    };
    struct Case {
        const char* needle;
        bool some; // whether the ledger holds it at all
    };
    // The needles cross the places where a search by words would fail. "0123" is held by row 379
    // alone, whose reference ends in 000123; "h Med" spans a space and "6A/0" a slash. "mesh x"
    // starts like a match but is in no row, so its pages must end with nothing found.
    for (const Case& c : {Case{"0123", true}, Case{"mesh", true}, Case{"DICALS", true}, Case{"h Med", true},
                          Case{"6A/0", true}, Case{"मेडि", true}, Case{"बिक्री", true}, Case{"lan ph", true},
                          Case{"by upi", true}, Case{"mesh x", false}, Case{"Élan", true}}) {
        // The needles contain text outside Latin-1, so they have to be read as UTF-8.
        const QString needle = QString::fromUtf8(c.needle);
        SCOPED_TRACE(c.needle);
        QStringList expected;
        for (const Row* r : newestFirst)
            if (holds(r->name, needle) || holds(r->reference, needle) || holds(r->description, needle))
                expected << r->id;
        // Checks the generated ledger itself: a needle meant to be found must have rows, or the
        // comparisons below would be between empty lists.
        ASSERT_EQ(!expected.isEmpty(), c.some);
        for (int scan : {40, FinancialService::kSearchScan}) {
            FinancialService::Search s;
            // The added spaces must be trimmed by the search. Spaces inside a needle have to stay,
            // since "h Med" depends on one.
            s.query = QStringLiteral(" ") + needle + QStringLiteral(" ");
            QStringList paged;
            for (int pages = 0;; ++pages) {
                ASSERT_LT(pages, 1000);
                const FinancialService::Page page = k7q.financial.searchPage(s, scan);
                for (const FinancialTransaction& t : page.rows) paged << t.transactionId;
                if (!page.next) break;
                s.from = *page.next;
            }
            EXPECT_EQ(paged, expected) << "scan " << scan;
        }
        FinancialService::Search s;
        s.query = needle;
        QStringList wholePages;
        for (int pages = 0;; ++pages) {
            ASSERT_LT(pages, 1000);
            // With no limit on the stretch, a page can end early only because the range is used
            // up.
            const FinancialService::Page page = k7q.financial.searchPage(s, std::numeric_limits<int>::max());
            for (const FinancialTransaction& t : page.rows) wholePages << t.transactionId;
            EXPECT_TRUE(page.rows.size() == std::size_t(FinancialService::kPageSize) || !page.next)
                << "looking through the whole range, only the last page is short";
            if (!page.next) break;
            s.from = *page.next;
        }
        EXPECT_EQ(wholePages, expected);
        // Sorted by party, the same rows.
        s = {};
        // The reset above drops the place left by the page walk as well, so this search starts
        // from the beginning.
        s.query = needle;
        s.sortBy = QStringLiteral("entityName");
        QStringList byName;
        for (const FinancialTransaction& t : k7q.financial.searchTransactions(s)) byName << t.transactionId;
        // A single search returns one page at most: "mesh" is in every fifth row, 140 in all, and
        // gives 50 here. The loop below checks that those rows are among the expected ones, not
        // the order they come in.
        EXPECT_EQ(byName.size(), std::min<qsizetype>(expected.size(), FinancialService::kPageSize));
        for (const QString& id : byName) EXPECT_TRUE(expected.contains(id)) << qPrintable(id);
    }
}

// Feeds the reconciler several versions of one transaction, as copies arriving in varying order
// would, and checks the balance after each.
class ReconcilerTest : public BooksTest {
protected:
    // Each call gives the same transaction id, so two calls stand for two versions of one
    // transaction and atMs decides which is newer. The amount goes on the side that raises the
    // party's balance: debit for a customer, credit for a supplier.
    FinancialTransaction version(qint64 atMs, double debit, bool deleted = false,
                                 EntityType type = EntityType::customer, const QString& party = QStringLiteral("C1")) {
        FinancialTransaction t(QDateTime::fromMSecsSinceEpoch(atMs));
        t.transactionId = QStringLiteral("V1-TXN-M2X-1-100");
        t.vendorId = kVendor;
        t.entityType = type;
        t.entityId = party;
        t.debitAmount = type == EntityType::supplier ? 0 : debit;
        t.creditAmount = type == EntityType::supplier ? debit : 0;
        t.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(atMs);
        t.isDeleted = deleted;
        return t;
    }
    // The transactions put off because their party was not stored yet.
    std::vector<UnreconciledTransactionRow> markers() {
        return k7q.app.unreconciledTransactionDao().getUnreconciled(kVendor);
    }
    // A base time; the tests add a few milliseconds to it to make a version newer.
    static constexpr qint64 t1 = 1765000000000LL;
};

TEST_F(ReconcilerTest, TheWorkedSequenceThenANewerDeletionTakesNothingTwice) {
    k7q.customer(QStringLiteral("C1"), 1000);
    // One arrival and the balance expected after it; the steps build on each other and must keep
    // their order.
    struct Step {
        const char* what;
        FinancialTransaction t;
        double balance;
    };
    // The first copy adds 500, and the edit adds only the difference of 300. The deletion takes
    // back the 800 applied so far. After that the late edit and the old copy are older than the
    // deletion and are ignored, and the newer deletion finds nothing left to take.
    const std::vector<Step> steps = {
        {"first arrival", version(t1, 500), 1500},
        {"the same copy again", version(t1, 500), 1500},
        {"an edit to 800", version(t1 + 10, 800), 1800},
        {"a deletion", version(t1 + 20, 800, true), 1000},
        {"the edit arriving late", version(t1 + 10, 800), 1000},
        {"a newer deletion", version(t1 + 30, 800, true), 1000},
        {"an older live copy after it", version(t1, 500), 1000},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // True means the version is settled, not that a balance moved: repeated and outdated
        // copies return it too.
        EXPECT_TRUE(k7q.reconciler.reconcileTransaction(s.t));
        EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), s.balance);
    }
    // The transaction and its deletion have separate ledger rows. Both must exist, since a missing
    // one would read as NaN, and both must hold 0 so that a later version starts from nothing
    // applied.
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("C1"), QStringLiteral("V1-TXN-M2X-1-100")), 0);
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("C1"), QStringLiteral("DEL_V1-TXN-M2X-1-100")), 0);
    // A live version newer than the deletion applies in full.
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(version(t1 + 40, 300)));
    // With 0 applied, the full 300 is added to 1000, not the difference from the earlier 800.
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 1300);
}

TEST_F(ReconcilerTest, ADeletionBeforeTheFirstArrivalKeepsTheOlderCopyOut) {
    // No party is needed for a deletion of what was never applied here.
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(version(t1 + 20, 500, true)));
    k7q.customer(QStringLiteral("C1"), 1000);
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(version(t1, 500)));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 1000);
    EXPECT_TRUE(markers().empty());
}

TEST_F(ReconcilerTest, AMissingCustomerDefersUntilItArrives) {
    // False reports that the transaction could not be applied yet, and a marker is kept for it.
    EXPECT_FALSE(k7q.reconciler.reconcileTransaction(version(t1, 500)));
    ASSERT_EQ(markers().size(), 1u);
    EXPECT_EQ(markers().front().entityType, QStringLiteral("transaction"));
    // A second try while the customer is still missing must reuse the marker, not add another.
    EXPECT_FALSE(k7q.reconciler.reconcileTransaction(version(t1, 500)));
    EXPECT_EQ(markers().size(), 1u);
    k7q.customer(QStringLiteral("C1"), 0);
    // Once the customer exists, the same version applies in full and its marker goes. The repeat
    // further down finds 500 already applied and adds nothing.
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(version(t1, 500)));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 500);
    EXPECT_TRUE(markers().empty());
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(version(t1, 500)));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 500);
}

TEST_F(ReconcilerTest, TheWalkInCustomerMovesABalanceOnlyWhereItIsStored) {
    // Not stored: applied at once, as the billing counter did, never queued.
    const FinancialTransaction walkIn = version(t1, 500, false, EntityType::customer, Customer::kWalkInId);
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(walkIn));
    EXPECT_TRUE(markers().empty());
    EXPECT_EQ(ledgerAmount(k7q, Customer::kWalkInId, walkIn.transactionId), 500);
    // Stored: its balance follows like any customer's.
    k7q.customer(Customer::kWalkInId, 0);
    EXPECT_TRUE(
        k7q.reconciler.reconcileTransaction(version(t1 + 10, 800, false, EntityType::customer, Customer::kWalkInId)));
    // Only the edit's difference, 800 - 500, reaches the new balance. The 500 applied before the
    // customer was stored is not added afterwards.
    EXPECT_EQ(k7q.customerBalance(Customer::kWalkInId), 300);
}

TEST_F(ReconcilerTest, SkipDeltaRecordsTheAmountWithoutTouchingABalance) {
    // The last argument skips the balance. Supplier S1 is not stored at this point, yet the call
    // succeeds and the ledger row is written.
    EXPECT_TRUE(k7q.reconciler.reconcileTransactionInTxn(
        version(t1, 1000, false, EntityType::supplier, QStringLiteral("S1")), true));
    EXPECT_EQ(ledgerAmount(k7q, QStringLiteral("S1"), QStringLiteral("V1-TXN-M2X-1-100")), 1000);
    k7q.supplier(QStringLiteral("S1"), 200);
    // A later edit moves the balance by the difference from what was recorded.
    EXPECT_TRUE(
        k7q.reconciler.reconcileTransaction(version(t1 + 10, 1300, false, EntityType::supplier, QStringLiteral("S1"))));
    // 200 + (1300 - 1000). Without the recorded 1000, the edit would have added its whole amount
    // and given 1500.
    EXPECT_EQ(k7q.supplierBalance(QStringLiteral("S1")), 500);
}

TEST_F(ReconcilerTest, ALocallyRecordedTransactionComingBackChangesNothing) {
    k7q.customer(QStringLiteral("C1"), 0);
    const FinancialTransaction t = k7q.financial.recordTransaction(sale(QStringLiteral("C1"), 500));
    // Recording already wrote the 500 to the ledger, so the returning copy differs by 0. Without
    // that row it would be applied again and the balance would be 1000.
    EXPECT_TRUE(k7q.reconciler.reconcileTransaction(t));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 500);
}

TEST_F(ReconcilerTest, AVersionOlderThanThePrunesCutWithoutARowIsTakenAsApplied) {
    Terminal t(QStringLiteral("K7Q"));
    // The cut lies at t1 + 5, between the two versions sent below.
    FinancialReconciler pruned(t.session(), [] { return std::optional(QDateTime::fromMSecsSinceEpoch(t1 + 5)); });
    t.customer(QStringLiteral("C1"), 700);
    // The version is older than the cut and has no ledger row, so it counts as applied long ago:
    // the call succeeds and the balance stays at 700.
    EXPECT_TRUE(pruned.reconcileTransaction(version(t1, 500)));
    EXPECT_EQ(t.customerBalance(QStringLiteral("C1")), 700);
    EXPECT_TRUE(pruned.reconcileTransaction(version(t1 + 10, 500)));
    // The newer version adds its full 500, so the call before it cannot have left 500 in the
    // ledger as applied; the difference would then have been 0.
    EXPECT_EQ(t.customerBalance(QStringLiteral("C1")), 1200);
}

} // namespace
} // namespace books_test
