// The balance recalculation: every party's balance re-derived from its live transactions, those
// half a paisa or more off rewritten, and nothing else; and balances moved step by step through
// the ledger and the reconciler are exactly what it derives.

#include <algorithm>
#include <future>
#include <mutex>
#include <random>

#include "books_fixture.h"
#include "database/mappers/financial_transaction_mapper.h"
#include "database/mappers/party_mapper.h"
#include "services/books/financial_maintenance_service.h"
#include "support/write_counter.h"

namespace {

using namespace books_test;

const QDateTime kDay = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

struct BalanceHealTest : BooksTest {
    std::optional<QDateTime> cut;
    FinancialMaintenanceService heal{k7q.session(), [this] { return cut; }};
    int next = 0;

    void money(EntityType type, const QString& party, double debit, double credit, bool deleted = false) {
        FinancialTransactionsCompanion t;
        t.transactionId = QStringLiteral("TXN-%1").arg(++next);
        t.vendorId = kVendor;
        t.type = FinancialTransactionType::adjustment;
        t.entityType = type;
        t.entityId = party;
        t.debitAmount = debit;
        t.creditAmount = credit;
        t.date = kDay.addSecs(next);
        t.isDeleted = deleted;
        sql::insert(k7q.conn(), t);
    }
};

TEST_F(BalanceHealTest, BalancesHalfAPaisaOffAreRewritten) {
    struct Case {
        const char* party;
        double stored;
        std::vector<std::pair<double, double>> transactions; // (debit, credit)
        bool deletedToo;
        double expected;
        bool corrected;
    };
    const std::vector<Case> cases{
        {"KEPT", 500, {{499.996, 0}}, false, 500, false},
        {"OFF", 500, {{600, 100.01}}, false, 499.99, true},
        {"NONE", 75, {}, false, 0, true},
        {"DELETED", 10, {{10, 0}}, true, 10, false},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.party);
        k7q.customer(id, c.stored);
        for (const auto& [debit, credit] : c.transactions) money(EntityType::customer, id, debit, credit);
        if (c.deletedToo) money(EntityType::customer, id, 900, 0, /*deleted*/ true);
    }
    // A supplier's balance moves by credit less debit; an internal one moves nobody.
    k7q.supplier(QStringLiteral("S1"), 0);
    money(EntityType::supplier, QStringLiteral("S1"), 20, 120);
    money(EntityType::internal, QStringLiteral("S1"), 0, 1000);
    // A party with no record here is summed, and nobody is written for it.
    money(EntityType::customer, QStringLiteral("GONE"), 5, 0);

    EXPECT_EQ(heal.healBalances(), (BalanceHealResult{2, 1}));
    for (const Case& c : cases) EXPECT_EQ(k7q.customerBalance(QString::fromLatin1(c.party)), c.expected) << c.party;
    EXPECT_EQ(k7q.supplierBalance(QStringLiteral("S1")), 100);
}

TEST_F(BalanceHealTest, ACorrectionIsTheTerminalsFigureNotAnEdit) {
    k7q.customer(QStringLiteral("C1"), 80);
    k7q.conn().execute(QStringLiteral("UPDATE customers SET is_synced = 1, last_modified_at = 1700000000000"));
    money(EntityType::customer, QStringLiteral("C1"), 30, 0);
    heal.healBalances();
    const CustomerRow row = *k7q.app.customerDao().getCustomerById(kVendor, QStringLiteral("C1"));
    EXPECT_EQ(row.outstandingBalance, 30);
    EXPECT_FALSE(row.isSynced);
    EXPECT_EQ(row.lastModifiedAt.toMSecsSinceEpoch(), 1700000000000LL);
    EXPECT_EQ(k7q.countRows(QStringLiteral("stock_ledgers")), 0);
    EXPECT_EQ(k7q.gateway.nudges(), 0);
}

TEST_F(BalanceHealTest, EveryPageOfFiveThousandIsRead) {
    for (const int count : {5000, 5001}) {
        const QString id = QStringLiteral("C%1").arg(count);
        k7q.customer(id, 0);
        k7q.conn().transaction([&] {
            for (int i = 0; i < count; ++i) money(EntityType::customer, id, 1, 0);
        });
        EXPECT_EQ(heal.healBalances(), (BalanceHealResult{1, 0}));
        EXPECT_EQ(k7q.customerBalance(id), count);
    }
}

TEST_F(BalanceHealTest, AgreeingBalancesWriteNothing) {
    k7q.customer(QStringLiteral("C1"), 12.5);
    money(EntityType::customer, QStringLiteral("C1"), 12.5, 0);
    k7q.supplier(QStringLiteral("S1"), 0);
    {
        const WriteCounter writes(k7q.conn());
        EXPECT_EQ(heal.healBalances(), BalanceHealResult{});
        EXPECT_EQ(writes.rows(), 0);
    }
    EXPECT_EQ(FinancialMaintenanceService::resultText({}),
              QStringLiteral("Balances are already consistent — nothing to correct."));
    EXPECT_EQ(FinancialMaintenanceService::resultText({0, 2}),
              QStringLiteral("Balances recalculated: 0 customer(s) and 2 supplier(s) corrected."));
}

TEST_F(BalanceHealTest, ABillDuringTheComparisonIsWrittenAtOnceAndCountedByTheCorrection) {
    // Off before the run, and billed while the run reads the ledger: the correction counts the
    // bill. In step before the run and billed meanwhile: left alone.
    k7q.customer(QStringLiteral("OFF"), 0);
    money(EntityType::customer, QStringLiteral("OFF"), 10, 0);
    k7q.customer(QStringLiteral("KEPT"), 4);
    money(EntityType::customer, QStringLiteral("KEPT"), 4, 0);
    const auto bill = [&](const QString& party, double amount) {
        k7q.conn().transaction([&] {
            money(EntityType::customer, party, amount, 0);
            k7q.conn().execute(QStringLiteral("UPDATE customers SET outstanding_balance = outstanding_balance + ? "
                                              "WHERE customer_id = ?"),
                               {amount, party});
        });
    };
    bool billWaited = false;
    heal.setDuringCompare([&] {
        // On another thread, as the counter's: it must not wait for the run's read to end.
        std::future<void> counter = std::async(std::launch::async, [&] {
            bill(QStringLiteral("OFF"), 5);
            bill(QStringLiteral("KEPT"), 7);
        });
        billWaited = counter.wait_for(std::chrono::seconds(20)) != std::future_status::ready;
        counter.get();
    });
    EXPECT_EQ(heal.healBalances(), (BalanceHealResult{1, 0}));
    EXPECT_FALSE(billWaited) << "the bill waited for the run's comparison";
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("OFF")), 15);
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("KEPT")), 11);
    heal.setDuringCompare({});
    EXPECT_EQ(heal.healBalances(), BalanceHealResult{});
}

TEST_F(BalanceHealTest, ManyPartiesOffAreCorrectedInStepsABillGoesBetween) {
    // More parties off than one step corrects: a bill queued while the first step writes is
    // written before the next step begins.
    constexpr int kParties = FinancialMaintenanceService::kPartiesPerStep * 2 + 1;
    k7q.conn().transaction([&] {
        for (int i = 0; i < kParties; ++i) {
            const QString id = QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'));
            k7q.customer(id, 0);
            money(EntityType::customer, id, 1, 0);
        }
    });
    k7q.customer(QStringLiteral("WALK"), 0);
    // The order in which the writer commits the steps and the bill, seen from its commits.
    std::vector<QString> commits;
    std::mutex commitsMutex;
    const int listener = k7q.conn().addChangeListener([&](const TableChangeSet& changes) {
        const bool billed = std::any_of(changes.begin(), changes.end(), [](const TableChange& c) {
            return c.table == QLatin1String("financial_transactions");
        });
        bool first = false;
        {
            std::lock_guard lock(commitsMutex);
            commits.push_back(billed ? QStringLiteral("bill") : QStringLiteral("step"));
            first = !billed && commits.size() == 1;
        }
        // The counter's bill, queued as the first step commits, on a thread of its own.
        if (first)
            std::async(std::launch::async, [&] { money(EntityType::customer, QStringLiteral("WALK"), 2, 0); }).get();
    });
    const BalanceHealResult r = heal.healBalances();
    k7q.conn().removeChangeListener(listener);
    EXPECT_EQ(r.customersCorrected, kParties);
    // Three steps of corrections, the bill after the first, then the sums' and the GST months' own.
    ASSERT_GE(commits.size(), 4u);
    EXPECT_EQ(commits[0], QStringLiteral("step"));
    EXPECT_EQ(commits[1], QStringLiteral("bill"));
    EXPECT_EQ(std::count(commits.begin(), commits.end(), QStringLiteral("bill")), 1);
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C100")), 1);
}

// The close meets a run at each of its steps: the run ends there saying it stopped, every step it
// wrote is whole, and a run afterwards (a new one, as at the next start) leaves the books as one
// whole run does, each party corrected once.
TEST_F(BalanceHealTest, ARunStoppedAtAnyStepIsFinishedByTheNextAsOneWholeRun) {
    constexpr int kCustomers = FinancialMaintenanceService::kPartiesPerStep * 3 + 30; // four steps
    constexpr int kSuppliers = FinancialMaintenanceService::kPartiesPerStep + 10;     // two
    struct Case {
        int stopAfter; // steps written before the close comes
        qint64 customersBefore, suppliersBefore;
    };
    k7q.conn().transaction([&] {
        for (int i = 0; i < kCustomers; ++i) {
            const QString id = QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'));
            k7q.customer(id, 0);
            money(EntityType::customer, id, 10 + i, 0);
        }
        for (int i = 0; i < kSuppliers; ++i) {
            const QString id = QStringLiteral("S%1").arg(i, 3, 10, QChar(u'0'));
            k7q.supplier(id, 5);
            money(EntityType::supplier, id, 0, 20 + i);
        }
    });
    // The customers' steps, the suppliers', then the kept sums'.
    for (const Case& c : {Case{1, 50, 0}, Case{4, kCustomers, 0}, Case{5, kCustomers, 50},
                          Case{6, kCustomers, kSuppliers}, Case{7, kCustomers, kSuppliers}}) {
        SCOPED_TRACE(c.stopAfter);
        k7q.conn().executeScript(QStringLiteral("UPDATE customers SET outstanding_balance = 0;\n"
                                                "UPDATE suppliers SET outstanding_balance = 5;"));
        FinancialMaintenanceService first{k7q.session(), [this] { return cut; }};
        int steps = 0;
        first.setAfterStep([&] {
            if (++steps == c.stopAfter) first.stop();
        });
        const BalanceHealResult stopped = first.healBalances();
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(stopped.customersCorrected, c.customersBefore);
        EXPECT_EQ(stopped.suppliersCorrected, c.suppliersBefore);
        EXPECT_TRUE(FinancialMaintenanceService::resultText(stopped).startsWith(
            QStringLiteral("Balance recalculation stopped before its end: ")));
        // What was written is whole: each party is either as it was or as its rows have it.
        for (int i = 0; i < kCustomers; ++i) {
            const double b = k7q.customerBalance(QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0')));
            EXPECT_TRUE(b == 0 || b == 10 + i) << i;
        }

        FinancialMaintenanceService next{k7q.session(), [this] { return cut; }};
        const BalanceHealResult rest = next.healBalances();
        EXPECT_FALSE(rest.stopped);
        EXPECT_EQ(stopped.customersCorrected + rest.customersCorrected, kCustomers);
        EXPECT_EQ(stopped.suppliersCorrected + rest.suppliersCorrected, kSuppliers);
        for (int i = 0; i < kCustomers; ++i)
            EXPECT_EQ(k7q.customerBalance(QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'))), 10 + i) << i;
        for (int i = 0; i < kSuppliers; ++i)
            EXPECT_EQ(k7q.supplierBalance(QStringLiteral("S%1").arg(i, 3, 10, QChar(u'0'))), 20 + i) << i;
        EXPECT_EQ(next.healBalances(), BalanceHealResult{}) << "the two runs left something to correct";
    }
}

// Told to stop before it begins (the program is closing), a run reads and writes nothing.
TEST_F(BalanceHealTest, ARunAfterTheCloseEndsAtOnce) {
    k7q.customer(QStringLiteral("C1"), 80);
    money(EntityType::customer, QStringLiteral("C1"), 30, 0);
    heal.stop();
    const BalanceHealResult r = heal.healBalances();
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.customersCorrected, 0);
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("C1")), 80);
}

TEST_F(BalanceHealTest, PartiesOlderThanThePruneKeepTheirBalances) {
    k7q.customer(QStringLiteral("OLD"), 700);
    k7q.conn().execute(QStringLiteral("UPDATE customers SET created_at = 1000 WHERE customer_id = 'OLD'"));
    k7q.customer(QStringLiteral("NEW"), 700);
    k7q.conn().execute(QStringLiteral("UPDATE customers SET created_at = 9000 WHERE customer_id = 'NEW'"));
    cut = QDateTime::fromMSecsSinceEpoch(5000);
    const BalanceHealResult r = heal.healBalances();
    EXPECT_EQ(r, (BalanceHealResult{1, 0, 1}));
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("OLD")), 700);
    EXPECT_EQ(k7q.customerBalance(QStringLiteral("NEW")), 0);
    // The party left alone is said, never passed over as consistent.
    EXPECT_EQ(FinancialMaintenanceService::resultText(r),
              QStringLiteral("Balances recalculated: 1 customer(s) and 0 supplier(s) corrected — 1 party(ies) skipped "
                             "(their history before the prune is not on this device)."));
    EXPECT_EQ(FinancialMaintenanceService::resultText({0, 0, 2}),
              QStringLiteral("Balances recalculated: 0 customer(s) and 0 supplier(s) corrected — 2 party(ies) skipped "
                             "(their history before the prune is not on this device)."));
}

TEST_F(BalanceHealTest, NobodySignedInReadsNothing) {
    BooksSession s = k7q.session();
    s.vendorId = [] { return QString(); };
    s.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(QStringLiteral("not opened")); };
    EXPECT_EQ(FinancialMaintenanceService(s).healBalances(), BalanceHealResult{});
    s.vendorId = [] { return kVendor; };
    EXPECT_THROW(FinancialMaintenanceService(s).healBalances(), AppException);
}

// Two counters record sales, payments, returns, edits and deletions and hand each version to the
// other in the order it was made, some late: the balances both reach step by step are the ones the
// recalculation derives.
TEST(BalanceHealConvergence, StepByStepBalancesAreWhatTheRecalculationDerives) {
    Terminal k7q{QStringLiteral("K7Q")}, m2x{QStringLiteral("M2X")};
    Terminal* terminals[] = {&k7q, &m2x};
    const QStringList customers{QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3"), QStringLiteral("C4"),
                                QStringLiteral("C5")};
    const QStringList suppliers{QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")};
    for (Terminal* t : terminals) {
        t->accounting.seedDefaultAccounts();
        for (const QString& c : customers) t->customer(c, 0);
        for (const QString& s : suppliers) t->supplier(s, 0);
    }
    std::mt19937 random(20261215);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const auto amount = [&] { return double(1 + pick(500000)) / 100.0; };

    struct Delivery {
        int to;
        FinancialTransaction version;
    };
    std::vector<Delivery> pending;
    std::vector<std::pair<int, FinancialTransaction>> made; // latest version and where it was made
    const auto deliver = [&](std::size_t count) {
        for (std::size_t i = 0; i < count && !pending.empty(); ++i) {
            Delivery d = pending.front();
            pending.erase(pending.begin());
            Terminal& to = *terminals[d.to];
            to.app.financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(d.version));
            ASSERT_TRUE(to.reconciler.reconcileTransaction(d.version));
        }
    };

    for (int step = 0; step < 500; ++step) {
        for (Terminal* t : terminals) t->clock.advanceMs(1000);
        const int at = pick(2);
        Terminal& here = *terminals[at];
        const int kind = made.empty() ? 0 : pick(10);
        FinancialTransaction version(here.clock.now());
        if (kind < 7) {
            FinancialService::Record r;
            const bool customer = kind < 5;
            r.entityType = customer ? EntityType::customer : EntityType::supplier;
            r.entityId = customer ? customers[pick(5)] : suppliers[pick(3)];
            static const FinancialTransactionType customerTypes[] = {FinancialTransactionType::sale,
                                                                     FinancialTransactionType::paymentReceived,
                                                                     FinancialTransactionType::salesReturn};
            static const FinancialTransactionType supplierTypes[] = {FinancialTransactionType::purchase,
                                                                     FinancialTransactionType::paymentMade};
            r.type = customer ? customerTypes[pick(3)] : supplierTypes[pick(2)];
            (pick(2) ? r.debitAmount : r.creditAmount) = amount();
            version = here.financial.recordTransaction(r);
            made.emplace_back(at, version);
        } else {
            // An edit or a deletion of a live transaction, made where it was recorded.
            auto& [origin, latest] = made[std::size_t(pick(int(made.size())))];
            if (latest.isDeleted) continue;
            Terminal& owner = *terminals[origin];
            latest.lastModifiedAt = owner.clock.now();
            if (kind < 9) {
                latest.debitAmount = latest.debitAmount > 0 ? amount() : 0;
                latest.creditAmount = latest.creditAmount > 0 ? amount() : 0;
            } else {
                latest.isDeleted = true;
                latest.deletedAt = owner.clock.now();
            }
            owner.app.financialDao().upsertTransaction(FinancialTransactionMapper::toCompanion(latest));
            ASSERT_TRUE(owner.reconciler.reconcileTransaction(latest));
            version = latest;
            pending.push_back({1 - origin, version});
            if (pick(3) == 0) deliver(std::size_t(pick(int(pending.size()) + 1)));
            continue;
        }
        pending.push_back({1 - at, version});
        if (pick(3) == 0) deliver(std::size_t(pick(int(pending.size()) + 1)));
    }
    deliver(pending.size());
    for (Terminal* t : terminals) t->bridge.waitForPostings();

    std::map<QString, double> stepByStep;
    for (const QString& c : customers) {
        stepByStep[c] = k7q.customerBalance(c);
        EXPECT_EQ(m2x.customerBalance(c), stepByStep[c]) << c.toStdString();
    }
    for (const QString& s : suppliers) {
        stepByStep[s] = k7q.supplierBalance(s);
        EXPECT_EQ(m2x.supplierBalance(s), stepByStep[s]) << s.toStdString();
    }
    for (Terminal* t : terminals)
        EXPECT_EQ(FinancialMaintenanceService(t->session()).healBalances(), BalanceHealResult{});

    // Ten balances overwritten: the recalculation gives back exactly what the steps had reached.
    std::set<QString> overwritten;
    for (int i = 0; i < 10; ++i) {
        const QString party = pick(2) ? customers[pick(5)] : suppliers[pick(3)];
        overwritten.insert(party);
        k7q.conn().execute(party.startsWith(u'C')
                               ? QStringLiteral("UPDATE customers SET outstanding_balance = ? WHERE customer_id = ?")
                               : QStringLiteral("UPDATE suppliers SET outstanding_balance = ? WHERE supplier_id = ?"),
                           {stepByStep[party] + 1000 + i, party});
    }
    const BalanceHealResult healed = FinancialMaintenanceService(k7q.session()).healBalances();
    EXPECT_EQ(healed.customersCorrected + healed.suppliersCorrected, qint64(overwritten.size()));
    for (const QString& c : customers) EXPECT_EQ(k7q.customerBalance(c), stepByStep[c]) << c.toStdString();
    for (const QString& s : suppliers) EXPECT_EQ(k7q.supplierBalance(s), stepByStep[s]) << s.toStdString();
}

} // namespace
