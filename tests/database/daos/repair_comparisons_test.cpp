// The repairs' comparisons of the kept stores with their full statements run on a reader beside
// the writer, a short range of the history at a time: a bill holding the writer does not hold them
// up, a store off in one range only is found, a bill between two ranges is no disagreement, a
// store that agrees is not written, and a store found off is summed again after the bill, with the
// bill in it, a step at a time that bills go between.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <latch>

#include "database/app_database.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/ranged_compare.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");
constexpr qint64 kStart = 1790000000000; // Sep 2026
constexpr qint64 kDay = 86400000;

class RepairComparisonsTest : public ::testing::Test {
protected:
    void SetUp() override {
        db().executeScript(QStringLiteral(
            "INSERT INTO accounts (account_id, vendor_id, account_code, account_name) VALUES "
            "('cash', 'V1', '1001', 'Cash'), ('bank', 'V1', '1002', 'Bank'), ('sales', 'V1', '4001', 'Sales');"));
        db().transaction([&] {
            for (int i = 0; i < 40; ++i) entry(i);
        });
    }
    Database& db() { return app.connection(); }

    // A journal entry of two lines and a bill, as the counter writes them (the stores follow by
    // their triggers).
    void entry(int i) {
        const QString id = QStringLiteral("E%1").arg(i);
        db().execute(QStringLiteral("INSERT INTO journal_entries (entry_id, vendor_id, entry_date, reference_type) "
                                    "VALUES (?, ?, ?, 'sale')"),
                     {id, kVendor, kStart + (i % 7) * kDay + i});
        const double amount = 10 + i;
        for (int side = 0; side < 2; ++side)
            db().execute(QStringLiteral("INSERT INTO journal_entry_lines (line_id, entry_id, vendor_id, account_id, "
                                        "debit_amount, credit_amount) VALUES (?, ?, ?, ?, ?, ?)"),
                         {id + QString::number(side), id, kVendor,
                          side == 0 ? QStringLiteral("cash") : QStringLiteral("sales"), side == 0 ? amount : 0.0,
                          side == 0 ? 0.0 : amount});
        db().execute(QStringLiteral("INSERT INTO invoices (invoice_id, vendor_id, invoice_date, total_amount, status) "
                                    "VALUES (?, ?, ?, ?, 'completed')"),
                     {QStringLiteral("I%1").arg(i), kVendor, kStart + (i % 7) * kDay + i, amount});
    }

    struct Job {
        const char* name;
        // `betweenSteps` runs before each write of a store found off.
        std::function<void(const std::function<void()>& betweenSteps)> repair;
        std::function<bool()> agrees;
        // Puts the store off its statement, as a file written without its triggers.
        std::function<void()> putOff;
    };
    std::vector<Job> jobs() {
        return {
            {"journal totals", [&](const std::function<void()>& between) { JournalTotalsDao(app).rebuild(between); },
             [&] { return JournalTotalsDao(app).agreeWithJournal(); },
             [&] {
                 db().executeScript(QStringLiteral("DELETE FROM journal_running_totals WHERE rowid IN "
                                                   "(SELECT rowid FROM journal_running_totals LIMIT 1);"));
             }},
            {"cashbook kinds", [&](const std::function<void()>& between) { CashbookKindsDao(app).rebuild(between); },
             [&] { return CashbookKindsDao(app).agreeWithJournal(); },
             [&] {
                 db().executeScript(QStringLiteral("DELETE FROM cashbook_entry_kinds; DELETE FROM cashbook_days;"));
             }},
            {"journal days by type", [&](const std::function<void()>& between) { JournalTypeDaysDao(app).rebuild(between); },
             [&] { return JournalTypeDaysDao(app).agreeWithJournal(); },
             [&] { db().executeScript(QStringLiteral("DELETE FROM journal_type_days;")); }},
            {"kept totals", [&](const std::function<void()>& between) { KeptTotalsDao(app).rebuild(between); },
             [&] { return KeptTotalsDao(app).disagreements().isEmpty(); },
             [&] { db().executeScript(QStringLiteral("UPDATE kept_sales_days SET bills = bills + 3;")); }},
        };
    }

    qint64 dayKey(qint64 ms) {
        return db()
            .queryScalar(
                QStringLiteral("SELECT CAST(strftime('%Y%m%d', ? / 1000, 'unixepoch', 'localtime') AS INTEGER)"), {ms})
            .integer();
    }

    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
};

struct Undone {};

TEST_F(RepairComparisonsTest, AStoreOffInOneRangeOnlyIsFoundAndABillBetweenTwoRangesIsNoDisagreement) {
    // The history read a day or so at a time: its seven days are several ranges.
    int next = 100;
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.name);
        // A bill between every two ranges, on a day already read or on one still to read.
        int between = 0;
        {
            const ranged_compare::RangesOnThisThread ranges(3, [&] {
                ++between;
                entry(next++);
            });
            EXPECT_TRUE(job.agrees()) << "a bill written between two ranges read as a disagreement";
        }
        EXPECT_GE(between, 3) << "the store was compared in one read";
        const ranged_compare::RangesOnThisThread ranges(3);
        EXPECT_TRUE(job.agrees());
    }
    const qint64 middle = dayKey(kStart + 3 * kDay + 3);
    const QString day = QString::number(middle);
    struct Fault {
        const char* name;
        std::function<bool()> agrees;
        QString sql;
    };
    const std::vector<Job> all = jobs();
    const std::vector<Fault> faults{
        {"a journal total of a middle day", all[0].agrees,
         QStringLiteral("UPDATE journal_running_totals SET debit_paise = debit_paise + 1 WHERE period = ") + day},
        {"a journal total of a month alone", all[0].agrees,
         QStringLiteral("UPDATE journal_running_totals SET credit_paise = credit_paise + 1 WHERE period = ") +
             QString::number(middle / 100)},
        {"a journal total of all time alone", all[0].agrees,
         QStringLiteral("UPDATE journal_running_totals SET line_count = line_count + 1 WHERE period = 0")},
        {"a journal total of a day after the last entry", all[0].agrees,
         QStringLiteral("INSERT INTO journal_running_totals (vendor_id, account_id, period, debit_paise, credit_paise, "
                        "line_count) VALUES ('V1', 'cash', ") +
             QString::number(dayKey(kStart + 60 * kDay)) + QStringLiteral(", 100, 0, 1)")},
        {"a journal total of a day before the first entry", all[0].agrees,
         QStringLiteral("INSERT INTO journal_running_totals (vendor_id, account_id, period, debit_paise, credit_paise, "
                        "line_count) VALUES ('V1', 'cash', ") +
             QString::number(dayKey(kStart - 60 * kDay)) + QStringLiteral(", 100, 0, 1)")},
        {"a cashbook entry of the middle of the history", all[1].agrees,
         QStringLiteral("DELETE FROM cashbook_entry_kinds WHERE entry_row = (SELECT id FROM journal_entries WHERE "
                        "entry_id = 'E20')")},
        {"a cashbook day of the middle", all[1].agrees,
         QStringLiteral("UPDATE cashbook_days SET entries = entries + 1 WHERE day = ") + day},
        {"a journal type's middle day", all[2].agrees,
         QStringLiteral("UPDATE journal_type_days SET debit_paise = debit_paise + 1 WHERE day = ") + day},
        {"the bills of a middle day", all[3].agrees,
         QStringLiteral("UPDATE kept_sales_days SET bills = bills + 1 WHERE day = ") + day},
        {"a user's bills of a middle day", all[3].agrees,
         QStringLiteral("UPDATE kept_user_days SET revenue_paise = revenue_paise + 1 WHERE day = ") + day},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        const ranged_compare::RangesOnThisThread ranges(3);
        ASSERT_TRUE(f.agrees());
        try {
            db().transaction([&] {
                EXPECT_GT(db().execute(f.sql).changes, 0);
                EXPECT_FALSE(f.agrees());
                throw Undone{};
            });
        } catch (const Undone&) {
        }
        EXPECT_TRUE(f.agrees());
    }
}

TEST_F(RepairComparisonsTest, ARepairThatFindsItsStoreWholeEndsWhileABillHoldsTheWriter) {
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.name);
        ASSERT_TRUE(job.agrees());
        std::latch billOpen(1);
        std::promise<void> repaired;
        std::future<void> repairDone = repaired.get_future();
        // The bill's transaction stays open until the repair has ended: a repair that compared or
        // wrote on the writer would wait for it, and the bill for the repair.
        std::future<bool> bill = std::async(std::launch::async, [&] {
            return db().transaction([&] {
                entry(100);
                billOpen.count_down();
                return repairDone.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            });
        });
        billOpen.wait();
        job.repair({});
        repaired.set_value();
        EXPECT_TRUE(bill.get()) << "the repair waited for the bill";
        EXPECT_TRUE(job.agrees());
        db().executeScript(QStringLiteral("DELETE FROM journal_entry_lines WHERE entry_id = 'E100'; "
                                          "DELETE FROM journal_entries WHERE entry_id = 'E100'; "
                                          "DELETE FROM invoices WHERE invoice_id = 'I100';"));
        ASSERT_TRUE(job.agrees());
    }
}

TEST_F(RepairComparisonsTest, AStoreFoundOffIsSummedAgainAfterABillWithTheBillInIt) {
    int next = 200;
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.name);
        job.putOff();
        ASSERT_FALSE(job.agrees());
        const int bill = next++;
        std::latch billOpen(1);
        std::promise<void> letGo;
        std::shared_future<void> billMayEnd = letGo.get_future().share();
        std::future<void> counter = std::async(std::launch::async, [&] {
            db().transaction([&] {
                entry(bill);
                billOpen.count_down();
                billMayEnd.wait();
            });
        });
        billOpen.wait();
        // The repair compares beside the open bill, then waits for the writer to sum the store.
        std::future<void> repair = std::async(std::launch::async, [&] { job.repair({}); });
        EXPECT_EQ(repair.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
            << "the store found off was not written on the writer";
        letGo.set_value();
        counter.get();
        repair.get();
        EXPECT_TRUE(job.agrees());
    }
}

TEST_F(RepairComparisonsTest, AStoreFoundOffIsSummedAgainAStepAtATimeWithTheBillsWrittenBetween) {
    // Rows enough for several steps of the fill.
    db().transaction([&] {
        for (int i = 300; i < 700; ++i) entry(i);
    });
    int next = 1000;
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.name);
        job.putOff();
        ASSERT_FALSE(job.agrees());
        int steps = 0, billsQueued = 0;
        job.repair([&] {
            ++steps;
            // Between two steps the writer is free: a bill started there commits before the next
            // step, and its rows reach the store whether its step came before or after them.
            std::future<void> bill = std::async(std::launch::async, [&] { db().transaction([&] { entry(next++); }); });
            if (bill.wait_for(std::chrono::seconds(20)) != std::future_status::ready) ++billsQueued;
            bill.get();
        });
        EXPECT_GE(steps, 3) << "the store was summed again in one write";
        EXPECT_EQ(billsQueued, 0) << "a bill waited for a step";
        EXPECT_TRUE(job.agrees()) << "the store summed again in steps is not that of its tables";
    }
}

} // namespace
