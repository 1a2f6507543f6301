// The kept totals and the journal's running totals of a file from before them: the opening makes
// them empty, their readers answer from the tables meanwhile as they did before the stores, and
// the background's steps - with bills, payments and deletions written between them, on both sides
// of the filled mark, and a close in the middle - end with the stores equal to their full
// statements.

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/background_fill.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/kept_user_days_dao.h"
#include "database/core/row_view.h"
#include "database/schema_migration.h"
#include "support/fixtures.h"

namespace {

// The writes in the second test spell this vendor as a literal 'V1' in their SQL, so a change here
// has to be made there too.
const QString kVendor = QStringLiteral("V1");
constexpr qint64 kHour = 3600000;
// Local time, eight in the morning, so that day boundaries fall between the rows: bills follow
// every 5 hours and entries every 7, and the first whole day after the start begins 16 hours in.
const qint64 kStart = QDateTime(QDate(2026, 11, 20), QTime(8, 0)).toMSecsSinceEpoch();

// What the screens read from the stores, money to the paisa.
struct Figures {
    // Compared in order as well as by value, so both ways of counting have to list their tables in
    // the same order.
    std::vector<std::pair<QString, qint64>> counts;
    // One element for each of ranges(), in its order, as for users and ledger below; back() is
    // therefore the all-time range.
    std::vector<qint64> revenue;
    // The sum of the balances above zero, then the sum of those below it, which stays negative.
    std::pair<qint64, qint64> customers, suppliers;
    std::vector<std::map<QString, UserDayTotals>> users;
    std::vector<std::map<QString, std::pair<qint64, qint64>>> ledger;
    // Memberwise and exact, which works because the money fields declared here are whole paise;
    // doubles summed in another order could differ in their last bits.
    bool operator==(const Figures&) const = default;
};

// Whole days, part days at either end, one hour, all time.
std::vector<std::pair<qint64, qint64>> ranges() {
    // Bill and entry times are multiples of 5 and 7 hours, so the range from hour 26 to 27 holds
    // none of the history's: the nearest bills are at 25 and 30, the nearest entries at 21 and 28.
    // It catches a reader that answers with the whole day for a part of it. Bills and entries
    // numbered from 500 up lie more than 30 days out and reach only the last range.
    return {{kStart, kStart + 40 * kHour},
            {kStart - 5 * kHour, kStart + 30 * 24 * kHour},
            {kStart + 26 * kHour, kStart + 27 * kHour},
            {QDateTime(QDate(2026, 11, 21), QTime(0, 0)).toMSecsSinceEpoch(),
             QDateTime(QDate(2026, 11, 23), QTime(0, 0)).toMSecsSinceEpoch() - 1},
            {0, kStart + 400 * 24 * kHour}};
}

// Leaves out users whose totals are all at their defaults, so an answer that names a user with
// nothing in the range equals one that doesn't name him at all.
std::map<QString, UserDayTotals> holding(const UserDayTotalsByUser& t) {
    std::map<QString, UserDayTotals> out;
    for (const auto& [user, totals] : t.users)
        if (!(totals == UserDayTotals{})) out.emplace(user, totals);
    return out;
}

std::map<QString, std::pair<qint64, qint64>> inPaise(const std::map<QString, std::pair<double, double>>& totals) {
    std::map<QString, std::pair<qint64, qint64>> out;
    for (const auto& [account, pair] : totals)
        out[account] = {std::llround(pair.first * 100), std::llround(pair.second * 100)};
    return out;
}

// Each test works on a real database file in its own temporary folder. The helpers write rows
// through plain SQL, and the figures are then read twice, through the readers the screens use and
// from the tables, and compared. Calling open() again closes and reopens the same file, which is
// how the tests get the opening to run over the state they prepared.
class KeptTotalsFillTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void open() {
        // The old connection is closed before the new one is made; without this, make_unique would
        // open the file a second time while the first AppDatabase still held it.
        app.reset();
        app = std::make_unique<AppDatabase>(kVendor, folder->path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }
    qint64 scalar(const QString& sql) { return db().queryScalar(sql).integer(); }

    // Everything about a bill follows from its number. Bill 5 is user U2's, 25 hours after the
    // start, for 60.30, with two lines of quantity 3: P1 at 4.50 and P2 at 5.50. Numbers must not
    // repeat within a file, since the ids are built from them; the tests use 500 and 1001 upwards
    // for bills added to the history.
    void bill(int i, int status, bool deleted = false) {
        const QString id = QStringLiteral("I%1").arg(i);
        db().execute(QStringLiteral("INSERT INTO invoices (invoice_id, vendor_id, user_id, invoice_date, status, "
                                    "total_amount, is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {id, kVendor, QStringLiteral("U%1").arg(i % 3), kStart + i * 5 * kHour, qint64(status),
                      10.05 * (i + 1), qint64(deleted)});
        // Odd bills get two lines and even ones a single line, so a total taken per line can't
        // pass for one taken per bill.
        for (int line = 0; line < 1 + i % 2; ++line)
            db().execute(QStringLiteral("INSERT INTO invoice_line_items (line_item_id, invoice_id, vendor_id, product_id, "
                                        "rate, ordered_quantity) VALUES (?, ?, ?, ?, ?, ?)"),
                         {id + QStringLiteral("-%1").arg(line), id, kVendor, QStringLiteral("P%1").arg((i + line) % 4),
                          4.5 + line, qint64(1 + i % 3)});
    }
    // A balanced entry: the amount is debited to CASH for odd numbers or BANK for even ones, and
    // credited to SALES. Entry 3 debits CASH with 15.35, 21 hours after the start. The line ids
    // end in -D and -C, and one of the later writes finds its line by that ending.
    void entry(int i, bool deleted = false) {
        const QString id = QStringLiteral("E%1").arg(i);
        db().execute(QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date, is_deleted) VALUES "
                                    "(?, ?, ?, ?)"),
                     {id, kVendor, kStart + i * 7 * kHour, qint64(deleted)});
        const double amount = 12.35 + i;
        db().execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                    "debit_amount, credit_amount) VALUES (?, ?, ?, ?, ?, 0), (?, ?, ?, 'SALES', 0, ?)"),
                     {id + QStringLiteral("-D"), id, kVendor, i % 2 ? QStringLiteral("CASH") : QStringLiteral("BANK"),
                      amount, id + QStringLiteral("-C"), id, kVendor, amount});
    }
    // Bills get their status by the first rule that matches: multiples of 7 are drafts, other
    // multiples of 11 are cancelled, the rest are sales. Deletion is separate, so bill 0 is a
    // deleted draft and bill 13 a deleted sale. Bill 77 would be a draft, because 7 is tried
    // first.
    void history(int bills) {
        db().transaction([&] {
            for (int p = 0; p < 4; ++p)
                db().execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name, cost_price, is_active) "
                                            "VALUES (?, ?, ?, ?, ?)"),
                             {QStringLiteral("P%1").arg(p), kVendor, QStringLiteral("Product %1").arg(p), 2.25 + p,
                              qint64(p != 3)});
            // The balances run through negative, zero and positive by c % 3. Customer 5, at 52.50,
            // is deleted and must not count, which leaves 220.50 above zero (customers 2, 8 and
            // 11) and -189.00 below it (3, 6 and 9).
            for (int c = 0; c < 12; ++c)
                db().execute(QStringLiteral("INSERT INTO customers (customer_id, vendor_id, outstanding_balance, "
                                            "is_deleted) VALUES (?, ?, ?, ?)"),
                             {QStringLiteral("C%1").arg(c), kVendor, (c % 3 - 1) * 10.5 * c, qint64(c == 5)});
            for (int s = 0; s < 5; ++s)
                db().execute(QStringLiteral("INSERT INTO suppliers (supplier_id, vendor_id, outstanding_balance) VALUES "
                                            "(?, ?, ?)"),
                             {QStringLiteral("S%1").arg(s), kVendor, (s - 2) * 99.99});
            for (int u = 0; u < 3; ++u)
                db().execute(QStringLiteral("INSERT INTO users (user_id, vendor_id) VALUES (?, ?)"),
                             {QStringLiteral("U%1").arg(u), kVendor});
            // Drafts (0), cancelled (3) and deleted bills among the sales.
            for (int i = 0; i < bills; ++i) bill(i, i % 7 == 0 ? 0 : i % 11 == 0 ? 3 : 4, i % 13 == 0);
            // Every bill gets a payment, drafts and deleted ones included, while every ninth entry
            // is deleted, starting with entry 0.
            for (int i = 0; i < bills; ++i) {
                entry(i, i % 9 == 0);
                db().execute(QStringLiteral("INSERT INTO payments (payment_id, invoice_id, vendor_id, amount) VALUES "
                                            "(?, ?, ?, ?)"),
                             {QStringLiteral("PAY%1").arg(i), QStringLiteral("I%1").arg(i), kVendor, 5.0 + i});
            }
        });
    }
    // The file as a build from before the kept totals left it: its history, without them, at
    // version 15.
    void fileFromBeforeTheStores(int bills) {
        // The rows are written first, while the stores and their triggers still exist, so what is
        // dropped next takes away whatever those triggers had summed.
        history(bills);
        db().transaction([&] {
            // Triggers go before the tables. They hang on the source tables, so dropping the
            // stores alone would leave them behind, writing to tables that are gone.
            for (const QString& t : KeptTotalsDao::triggerNames() + JournalTotalsDao::triggerNames())
                db().executeScript(QStringLiteral("DROP TRIGGER \"") + t + QStringLiteral("\";"));
            for (const QString& t : KeptTotalsDao::tableNames() + QStringList{QStringLiteral("journal_running_totals")})
                db().executeScript(QStringLiteral("DROP TABLE \"") + t + QStringLiteral("\";"));
        });
        // Set after the drop and before the reopening: the version in the file is what tells the
        // opening which migrations are still due.
        db().setUserVersion(15);
        open();
    }

    // The figures as the screens read them.
    Figures shown() {
        // The DAOs are made anew on each call because open() replaces the AppDatabase they refer
        // to.
        KeptTotalsDao kept(*app);
        KeptUserDaysDao days(*app);
        JournalTotalsDao journal(*app);
        Figures f{kept.rowCounts(kVendor), {}, kept.partyBalancesPaise(kVendor, true),
                  kept.partyBalancesPaise(kVendor, false), {}, {}};
        for (const auto& [from, to] : ranges()) {
            f.revenue.push_back(kept.salesRevenuePaise(kVendor, from, to));
            f.users.push_back(holding(days.totals(kVendor, from, to)));
            f.ledger.push_back(inPaise(journal.ledgerTotals(kVendor, from, to)));
        }
        return f;
    }
    // The same figures read from the tables alone, as a file whose stores were filled at once
    // gives them.
    Figures fromTheTables() {
        KeptTotalsDao kept(*app);
        KeptUserDaysDao days(*app);
        JournalTotalsDao journal(*app);
        // Each balance is rounded to paise before it is added, and COALESCE turns the NULL that
        // SUM gives when no row matches into 0. For the history's customers this gives 22050 and
        // -18900. There is no vendor condition, which holds as long as the tests write rows for
        // kVendor alone.
        const auto balances = [&](const char* table) {
            const auto row = db().query(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN outstanding_balance > 0 THEN "
                                                       "CAST(round(outstanding_balance * 100) AS INTEGER) END), 0), "
                                                       "COALESCE(SUM(CASE WHEN outstanding_balance < 0 THEN "
                                                       "CAST(round(outstanding_balance * 100) AS INTEGER) END), 0) "
                                                       "FROM ") +
                                        QString::fromLatin1(table) + QStringLiteral(" WHERE is_deleted = 0"));
            return std::make_pair(row.front().at(0).integer(), row.front().at(1).integer());
        };
        // Built field by field in the same order as in shown(), since the two are compared whole;
        // a figure added to one has to be added to the other.
        Figures f{kept.countedRows(kVendor), {}, balances("customers"), balances("suppliers"), {}, {}};
        for (const auto& [from, to] : ranges()) {
            f.revenue.push_back(kept.billedRevenuePaise(kVendor, from, to));
            f.users.push_back(holding(days.billedTotals(kVendor, from, to)));
            f.ledger.push_back(inPaise(journal.lineTotals(kVendor, from, to)));
        }
        return f;
    }
    // Every store filled and equal to its full statement.
    void expectStoresWhole() {
        // Checked first because a reader whose store is unfilled answers from the tables, and the
        // comparison at the end would then say nothing about the store.
        EXPECT_FALSE(background_fill::anyUnfilled(db()));
        EXPECT_EQ(KeptTotalsDao(*app).disagreements(), QStringList());
        EXPECT_TRUE(JournalTotalsDao(*app).agreeWithJournal());
        EXPECT_EQ(shown(), fromTheTables());
    }
    // Steps of a few rows each.
    static background_fill::Pace smallSteps() {
        background_fill::Pace pace;
        // Far fewer rows than the histories hold, so the larger stores need several steps and can
        // be caught halfway.
        pace.firstRows = 8;
        pace.targetMs = 0; // every step halves the next, down to the least
        return pace;
    }
    // Steps until `store` has some of its rows summed and some not.
    void stepIntoTheMiddleOf(const QString& store, background_fill::Pace& pace) {
        // Stores the filler meets earlier are completed on the way. It returns after the first
        // step that works on the wanted store and leaves rows over. A failed ASSERT leaves only
        // this function, so the caller has to look at HasFatalFailure() itself.
        for (;;) {
            const background_fill::StepDone done = background_fill::step(db(), pace);
            ASSERT_TRUE(done.worked) << "every store filled before " << store.toStdString() << " was halfway";
            if (done.store == store) {
                ASSERT_FALSE(done.finished) << store.toStdString() << " filled in one step";
                return;
            }
        }
    }

    // Declared before app, so it is destroyed after it: the database is closed by the time its
    // folder is removed.
    std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
    std::unique_ptr<AppDatabase> app;
};

TEST_F(KeptTotalsFillTest, AFileFromBeforeTheStoresOpensWithThemEmptyAndItsFiguresAsBefore) {
    fileFromBeforeTheStores(40);
    EXPECT_EQ(db().userVersion(), AppDatabase::schemaVersion);
    for (const char* table : {"kept_row_counts", "kept_sales_days", "kept_user_days", "kept_party_balances",
                              "journal_running_totals"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM ") + QString::fromLatin1(table)), 0) << table;
    for (const char* source : {"invoices", "customers", "suppliers", "payments", "products", "users"})
        EXPECT_FALSE(background_fill::isFilled(db(), KeptTotalsDao::storeOf(QString::fromLatin1(source)))) << source;
    EXPECT_FALSE(JournalTotalsDao(*app).filled());

    // Taken once, because nothing is written in this test: every step has to leave the figures
    // exactly as they were.
    const Figures before = fromTheTables();
    ASSERT_GT(before.revenue.back(), 0) << "the history must hold sales for the comparison to mean anything";
    ASSERT_FALSE(before.ledger.back().empty());
    EXPECT_EQ(shown(), before);

    background_fill::Pace pace = smallSteps();
    int steps = 0;
    // Comparing after each step covers the states in which some stores are filled, one is halfway
    // and the rest are empty.
    while (background_fill::step(db(), pace).worked) {
        ++steps;
        EXPECT_EQ(shown(), before) << "after step " << steps;
    }
    EXPECT_GT(steps, 12) << "the stores are filled in steps, not at once";
    expectStoresWhole();
}

TEST_F(KeptTotalsFillTest, WritesBetweenStepsOnEitherSideOfTheMarkLeaveTheStoresExact) {
    // Each write lands while the store it moves is halfway: a row of the summed range, one beyond
    // the mark, and one made after the range was taken.
    struct Write {
        const char* what;
        const char* store; // the store halfway when it is written
        QString sql;
    };
    const QString invoices = KeptTotalsDao::storeOf(QStringLiteral("invoices"));
    // The filler goes up by id, so min(id) picks a row already summed and max(id) one it has yet
    // to reach. The writes build on each other: the first deletes bill I1, so the cancelling finds
    // I2 and moves it from hour 10 to hour 34, and the re-pricing then finds I3. In the journal E0
    // starts out deleted, so E1 is the one marked deleted and E2-D the line moved from BANK to
    // STOCK.
    const std::vector<Write> writes = {
        {"a summed bill deleted", "invoices", QStringLiteral("DELETE FROM invoices WHERE id = (SELECT min(id) FROM invoices WHERE status = 4 AND is_deleted = 0)")},
        {"a bill beyond the mark deleted", "invoices", QStringLiteral("DELETE FROM invoices WHERE id = (SELECT max(id) FROM invoices)")},
        {"a summed bill cancelled and re-dated", "invoices",
         QStringLiteral("UPDATE invoices SET status = 3, invoice_date = invoice_date + 86400000 WHERE id = (SELECT min(id) "
                        "FROM invoices WHERE status = 4)")},
        {"a summed bill's line re-priced", "invoices",
         QStringLiteral("UPDATE invoice_line_items SET rate = rate + 1.11 WHERE invoice_id = (SELECT invoice_id FROM "
                        "invoices WHERE status = 4 ORDER BY id LIMIT 1)")},
        {"a product's cost changed", "invoices", QStringLiteral("UPDATE products SET cost_price = 7.77 WHERE product_id = 'P1'")},
        {"a customer beyond the mark paid", "customers",
         QStringLiteral("UPDATE customers SET outstanding_balance = outstanding_balance - 30 WHERE id = (SELECT max(id) FROM customers)")},
        {"a summed customer deleted", "customers", QStringLiteral("DELETE FROM customers WHERE id = (SELECT min(id) FROM customers)")},
        {"a payment", "payments",
         QStringLiteral("INSERT INTO payments (payment_id, vendor_id, amount) VALUES ('PAY-NEW', 'V1', 40)")},
        {"a summed payment deleted", "payments", QStringLiteral("DELETE FROM payments WHERE id = (SELECT min(id) FROM payments)")},
        {"a summed entry deleted", "journal_running_totals",
         QStringLiteral("UPDATE journal_entries SET is_deleted = 1 WHERE id = (SELECT min(id) FROM journal_entries WHERE "
                        "is_deleted = 0)")},
        {"an entry beyond the mark removed", "journal_running_totals",
         QStringLiteral("DELETE FROM journal_entry_lines WHERE entry_id = (SELECT entry_id FROM journal_entries ORDER BY id "
                        "DESC LIMIT 1)")},
        {"a summed entry's line moved to another account", "journal_running_totals",
         QStringLiteral("UPDATE journal_entry_lines SET account_id = 'STOCK' WHERE line_id = (SELECT e.entry_id || '-D' FROM "
                        "journal_entries e WHERE e.is_deleted = 0 ORDER BY e.id LIMIT 1)")},
    };
    // The writes in the order the filler meets their stores, with a bill or an entry made after
    // the range was taken beside each.
    fileFromBeforeTheStores(60);
    // Starts well above the 60 numbers of the history, so the ids of the added bills and entries
    // can't clash with it.
    int made = 1000;
    background_fill::Pace pace = smallSteps();
    std::vector<QString> order;
    // The order is taken from the filler itself. Going by the list of writes instead could ask for
    // the middle of a store that had already been filled.
    for (const background_fill::Store& s : background_fill::stores()) order.push_back(s.name);
    for (const QString& store : order) {
        bool any = false;
        for (const Write& w : writes) {
            // The writes name a store by its source table, which storeOf() translates; the
            // journal's store is given by its own name and is used as it is.
            const QString name = QString::fromLatin1(w.store) == QLatin1String("journal_running_totals")
                                     ? QStringLiteral("journal_running_totals")
                                     : KeptTotalsDao::storeOf(QString::fromLatin1(w.store));
            if (name != store) continue;
            // Only the first write for a store has to bring the filler to its middle. Those after
            // it go on from there, each one step further along.
            if (!any) stepIntoTheMiddleOf(store, pace);
            if (HasFatalFailure()) return;
            any = true;
            SCOPED_TRACE(w.what);
            db().executeScript(w.sql + u';');
            if (store == invoices) bill(++made, 4);
            if (store == QLatin1String("journal_running_totals")) entry(++made);
            // Compared once with the write in place and again after the next step, since a row can
            // be counted twice or missed either when it is written or when the filler passes over
            // it.
            EXPECT_EQ(shown(), fromTheTables());
            background_fill::step(db(), pace);
            EXPECT_EQ(shown(), fromTheTables());
        }
    }
    while (background_fill::step(db(), pace).worked) {
    }
    expectStoresWhole();
}

TEST_F(KeptTotalsFillTest, AFillStoppedAfterAnyStepGoesOnAtTheNextOpeningAndEndsEqual) {
    // Stops at an early point and at two later ones, each with a new file. The largest number has
    // to stay below the steps a full fill of 50 bills takes, or the asserts below fail.
    for (const int stoppedAfter : {1, 9, 17}) {
        SCOPED_TRACE(stoppedAfter);
        // Closes the database before its folder is replaced, as the old folder goes away with the
        // assignment.
        app.reset();
        folder = std::make_unique<TempFolder>();
        open();
        fileFromBeforeTheStores(50);
        background_fill::Pace pace = smallSteps();
        for (int i = 0; i < stoppedAfter; ++i) ASSERT_TRUE(background_fill::step(db(), pace).worked);
        ASSERT_TRUE(background_fill::anyUnfilled(db()));
        // Taken before the extra bill and the reopening, to show that neither changes which stores
        // are still to be filled or how they are reported.
        const auto left = background_fill::unfilled(db());
        // Closed in the middle, with a bill written after the close's last step.
        bill(500, 4);
        open();
        EXPECT_EQ(background_fill::unfilled(db()), left) << "the opening keeps what the steps filled";
        EXPECT_EQ(shown(), fromTheTables());
        // A new pace, since the old one belongs to the run that was stopped; the progress itself
        // is kept in the file.
        background_fill::Pace again = smallSteps();
        while (background_fill::step(db(), again).worked) {
        }
        expectStoresWhole();
    }
}

TEST_F(KeptTotalsFillTest, ARestoreFillsEveryStoreAtOnce) {
    fileFromBeforeTheStores(30);
    ASSERT_TRUE(background_fill::anyUnfilled(db()));
    background_fill::fillAll(db());
    expectStoresWhole();
    // Even a pace with its default sizes must find no work left after fillAll().
    background_fill::Pace pace;
    EXPECT_FALSE(background_fill::step(db(), pace).worked);
}

TEST_F(KeptTotalsFillTest, TheScreensIndexesOverABigTableAreMadeAfterTheOpening) {
    history(10);
    // A table past what the opening builds an index over, and the screens' indexes gone, as in a
    // file from before them.
    db().transaction([&] {
        // One transaction for all 20050 rows, so they are committed once and not row by row.
        for (int i = 0; i < 20050; ++i)
            db().execute(QStringLiteral("INSERT INTO payments (payment_id, vendor_id, amount) VALUES (?, ?, 1)"),
                         {QStringLiteral("BULK%1").arg(i), kVendor});
    });
    SchemaMigration::dropScreenIndexes(db());
    open();
    // Lists only the screens' own indexes on a table, so one that SQLite makes by itself for a
    // unique column doesn't count as held.
    const auto held = [&](const QString& table) {
        QStringList names;
        db().queryEach(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"), {table},
                       [&](const RowView& r) {
                           if (SchemaMigration::screenIndexes().contains(QString::fromUtf8(r.utf8(0))))
                               names << QString::fromUtf8(r.utf8(0));
                       });
        return names;
    };
    EXPECT_EQ(held(QStringLiteral("payments")), QStringList()) << "the big table's are left for after the opening";
    EXPECT_FALSE(held(QStringLiteral("invoices")).isEmpty()) << "a small table's are made at once";
    EXPECT_EQ(shown(), fromTheTables());

    int made = 0;
    // One call at a time until a call reports no work, as a background caller would do it.
    for (background_fill::StepDone done = SchemaMigration::createDeferredIndex(db()); done.worked;
         done = SchemaMigration::createDeferredIndex(db()))
        ++made;
    EXPECT_GT(made, 0);
    EXPECT_FALSE(held(QStringLiteral("payments")).isEmpty());
    // Index names are unique within a SQLite database, so each name adds 0 or 1 and the sum equals
    // the size of the list only if every index exists, on the small tables as well as the big one.
    qsizetype all = 0;
    for (const QString& name : SchemaMigration::screenIndexes())
        all += db().queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                {name})
                   .integer();
    EXPECT_EQ(all, SchemaMigration::screenIndexes().size());
    EXPECT_FALSE(SchemaMigration::createDeferredIndex(db()).worked);
}

} // namespace
