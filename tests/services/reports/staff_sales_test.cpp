// The staff's sales: each user's performance and incentive score over a period, and a day's sales
// per staff member by payment mode.

#include "services/reports/sales_reports_fixture.h"
#include "utils/error_handler.h"

namespace sales_reports_test {
namespace {

using Performance = SalesReportsTest;
using DailySales = SalesReportsTest;

// Bills from the fixture carry no picker, so the test writes the user and the time straight into
// the stored row. Call it after storeSale; before that the update matches no row.
void setPicker(Database& conn, const QString& invoiceId, const QString& picker, const QDateTime& at) {
    conn.execute(QStringLiteral("UPDATE invoices SET picker_user_id = ?, picked_at = ? WHERE invoice_id = ?"),
                 {picker, at, invoiceId});
}
// The same for the delivery. The bill's status stays as it was, which lets a test pair a courier
// with a status other than delivered.
void setCourier(Database& conn, const QString& invoiceId, const QString& courier, const QDateTime& at) {
    conn.execute(QStringLiteral("UPDATE invoices SET delivery_person_id = ?, delivered_at = ? WHERE invoice_id = ?"),
                 {courier, at, invoiceId});
}

// Each part of the score comes from a different kind of record: the user's own bills, the
// customers it created, the bills it delivered and those it picked. Decoys beside them must stay
// out of the figures.
TEST_F(Performance, TheScoreWeighsProfitCustomersDeliveriesAndPicks) {
    addUser(QStringLiteral("U1"), QStringLiteral("cashier"));
    addProduct({QStringLiteral("P1"), 0});  // cost 0: the whole rate is profit
    addProduct({QStringLiteral("P2"), 80}); // sold below cost
    const QDateTime start = at(2025, 6, 1, 0), end = at(2025, 6, 15);
    // Revenue 1000 + 50. The 1000 is all profit, and the line without a product record gives none.
    storeSale({QStringLiteral("A"), at(2025, 6, 2), 0, {{QStringLiteral("P1"), 10, 100}, {QStringLiteral("GONE"), 1, 50}}});
    // Sold at 70 against a cost of 80, a loss of 10 that must lower the profit instead of being
    // taken as zero.
    storeSale({QStringLiteral("B"), at(2025, 6, 3), 0, {{QStringLiteral("P2"), 1, 70}}});
    for (int i = 0; i < 3; ++i) addCustomerBy(QStringLiteral("C%1").arg(i), QStringLiteral("U1"), at(2025, 6, 4));
    // Created the day before the period starts, so the count stays at three.
    addCustomerBy(QStringLiteral("C-EARLIER"), QStringLiteral("U1"), at(2025, 5, 31));
    for (int i = 0; i < 2; ++i) {
        const QString id = QStringLiteral("DEL%1").arg(i);
        // Billed by "OTHER", so these add to the deliveries of "U1" but not to its invoices or its
        // average.
        storeSale({id, at(2025, 6, 5), 0, {}, QStringLiteral("OTHER"), QStringLiteral("Cash"), InvoiceStatus::delivered});
        setCourier(conn(), id, QStringLiteral("U1"), at(2025, 6, 6));
    }
    // It has a courier and a delivery time inside the period, but its status is completed, not
    // delivered, so it is left out of the deliveries.
    storeSale({QStringLiteral("MOVED-ON"), at(2025, 6, 5), 0, {}, QStringLiteral("OTHER")});
    setCourier(conn(), QStringLiteral("MOVED-ON"), QStringLiteral("U1"), at(2025, 6, 6));
    // The first of the four is cancelled. The picking was done all the same, so it counts.
    for (int i = 0; i < 4; ++i) {
        const QString id = QStringLiteral("PICK%1").arg(i);
        storeSale({id, at(2025, 6, 5), 0, {}, QStringLiteral("OTHER"),
                   QStringLiteral("Cash"), i == 0 ? InvoiceStatus::cancelled : InvoiceStatus::picked});
        setPicker(conn(), id, QStringLiteral("U1"), at(2025, 6, 6));
    }

    const UserPerformanceReport r = performance->getUserPerformance(QStringLiteral("U1"), start, end);
    EXPECT_EQ(r.invoicesCreated, 2);
    EXPECT_DOUBLE_EQ(r.totalRevenue, 1000 + 50 + 70);
    EXPECT_DOUBLE_EQ(r.totalProfit, 1000 - 10); // the product gone adds nothing, the loss of 10 counts
    // The revenue of 1120 over the two bills the user made itself.
    EXPECT_DOUBLE_EQ(r.averageInvoiceValue, 560);
    EXPECT_EQ(r.customersCreated, 3);
    EXPECT_EQ(r.invoicesDelivered, 2);
    EXPECT_EQ(r.invoicesPicked, 4); // the cancelled bill it picked too
    // 5% of the profit, 10 for each customer, 5 for each delivery and 2 for each pick: 49.5 + 30 +
    // 10 + 8 = 97.5.
    EXPECT_DOUBLE_EQ(r.incentiveScore(), 990 * 0.05 + 30 + 10 + 8);
}

// Fills a report by hand, so the formula is checked without any reads: 50 + 30 + 10 + 8.
TEST_F(Performance, ProfitOfAThousandThreeCustomersTwoDeliveriesFourPicksScoreNinetyEight) {
    UserPerformanceReport r(User(clock.now()));
    r.totalProfit = 1000;
    r.customersCreated = 3;
    r.invoicesDelivered = 2;
    r.invoicesPicked = 4;
    EXPECT_DOUBLE_EQ(r.incentiveScore(), 98.0);
}

TEST_F(Performance, TheRangeHoldsItsEndAndNoDeletedOrUnfinishedBill) {
    addUser(QStringLiteral("U1"), QStringLiteral("cashier"));
    // The end is the last millisecond of 10 June and belongs to the range.
    const QDateTime start = at(2025, 6, 1, 0), end = QDateTime(QDate(2025, 6, 10), QTime(23, 59, 59, 999));
    // The totals double from bill to bill, so a wrong sum tells which bills slipped in: 70 instead
    // of 30 would mean the one after the end. The bills have no lines, only a given total.
    storeSale({QStringLiteral("AT-START"), start, 10});
    storeSale({QStringLiteral("AT-END"), end, 20});
    storeSale({QStringLiteral("AFTER-END"), end.addMSecs(1), 40});
    storeSale({QStringLiteral("DRAFT"), at(2025, 6, 2), 80, {}, QStringLiteral("U1"), QStringLiteral("Cash"),
               InvoiceStatus::draft});
    storeSale({QStringLiteral("CANCELLED"), at(2025, 6, 2), 160, {}, QStringLiteral("U1"), QStringLiteral("Cash"),
               InvoiceStatus::cancelled});
    storeSale({QStringLiteral("DELETED"), at(2025, 6, 2), 320, {}, QStringLiteral("U1"), QStringLiteral("Cash"),
               InvoiceStatus::delivered, true});
    // The deleted bill has the delivered status, and its picker and courier are dated inside the
    // range. Only its deletion keeps it out of the two counts checked last.
    setPicker(conn(), QStringLiteral("DELETED"), QStringLiteral("U1"), at(2025, 6, 3));
    setCourier(conn(), QStringLiteral("DELETED"), QStringLiteral("U1"), at(2025, 6, 3));

    const UserPerformanceReport r = performance->getUserPerformance(QStringLiteral("U1"), start, end);
    EXPECT_EQ(r.invoicesCreated, 2);
    EXPECT_DOUBLE_EQ(r.totalRevenue, 30);
    EXPECT_EQ(r.invoicesPicked, 0);
    EXPECT_EQ(r.invoicesDelivered, 0);
}

TEST_F(Performance, TheListHasTheShopsActiveUsersAndAReportByIdAnyUserOfTheShop) {
    addUser(QStringLiteral("U1"), QStringLiteral("admin"));
    addUser(QStringLiteral("CASH"), QStringLiteral("cashier"));
    // An inactive user is left out of the list but can still be reported on by id, so the work of
    // someone who has left stays readable.
    addUser(QStringLiteral("GONE"), QStringLiteral("delivery_person"), false);
    addUser(QStringLiteral("ELSEWHERE"), QStringLiteral("cashier"), true, {}, QStringLiteral("ANOTHER-SHOP"));
    const QDateTime start = at(2025, 6, 1, 0), end = at(2025, 6, 15);

    QStringList listed;
    for (const UserPerformanceReport& r : performance->getAllUserPerformance(start, end)) listed << r.user.userId;
    // Sorted here because the test is about who is listed, not in what order.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"CASH", "U1"}));
    EXPECT_EQ(performance->getUserPerformance(QStringLiteral("GONE"), start, end).user.role,
              QStringLiteral("delivery_person"));
    // A user of another shop gives the same failure as an id that does not exist, so the message
    // does not reveal that the user is there.
    EXPECT_EQ(failureOf([&] { performance->getUserPerformance(QStringLiteral("ELSEWHERE"), start, end); }),
              UserPerformanceService::kUserNotFound);
    EXPECT_EQ(failureOf([&] { performance->getUserPerformance(QStringLiteral("NOBODY"), start, end); }),
              UserPerformanceService::kUserNotFound);

    // The services already exist at this point; the refusal works because the permission is asked
    // for on each call.
    refused.insert(UserPerformanceService::kPermission);
    EXPECT_EQ(failureOf([&] { performance->getAllUserPerformance(start, end); }), AppErrorHandler::kForbidden);
}

// Bills of two users over three days at hours either side of each range's ends; each range's figures
// are the bills dated inside it, part days included, and the profit follows the products' present
// cost price.
TEST_F(Performance, EveryRangeCountsExactlyItsBillsPartDaysIncluded) {
    addUser(QStringLiteral("U1"), QStringLiteral("cashier"));
    addUser(QStringLiteral("U2"), QStringLiteral("cashier"));
    addProduct({QStringLiteral("P1"), 40});
    addProduct({QStringLiteral("P2"), 7.5});
    // A bill comes to quantity × 100 + 10, so "D1-20" with 2 units is 210.
    struct Bill {
        const char* id;
        int day;  // of June 2025
        int hour;
        const char* user;
        double quantity; // of P1 at 100, and one P2 at 10
    };
    // Several bills sit exactly on an end of a range: "D1-20" and "D3-09" on those of the evening
    // to the morning, "D2-23" on the end of the range inside one day, while "D2-00" misses that
    // range's start by a millisecond.
    const Bill bills[] = {{"D1-08", 1, 8, "U1", 1}, {"D1-20", 1, 20, "U1", 2}, {"D1-21", 1, 21, "U2", 3},
                          {"D2-00", 2, 0, "U1", 1}, {"D2-12", 2, 12, "U2", 5}, {"D2-23", 2, 23, "U1", 4},
                          {"D3-06", 3, 6, "U2", 2}, {"D3-09", 3, 9, "U1", 1}, {"D3-22", 3, 22, "U1", 6}};
    for (const Bill& b : bills)
        storeSale({QString::fromLatin1(b.id), at(2025, 6, b.day, b.hour), 0,
                   {{QStringLiteral("P1"), b.quantity, 100}, {QStringLiteral("P2"), 1, 10}},
                   QString::fromLatin1(b.user)});
    // The cost of P1 moves after its sales: the audit reads today's cost.
    conn().execute(QStringLiteral("UPDATE products SET cost_price = 45.25 WHERE product_id = 'P1'"));

    struct Range {
        const char* what;
        QDateTime from;
        QDateTime to;
    };
    // In the range from evening to morning, "U1" has four bills with 8 units of P1: revenue 800 +
    // 40 = 840 and profit 8 × 54.75 + 4 × 2.5 = 448. The backwards range can match no bill and
    // must give zeros, not a failure.
    const Range ranges[] = {
        {"three whole days", at(2025, 6, 1, 0), at(2025, 6, 4, 0).addMSecs(-1)},
        {"an evening to a morning", at(2025, 6, 1, 20), at(2025, 6, 3, 9)},
        {"inside one day", at(2025, 6, 2, 0).addMSecs(1), at(2025, 6, 2, 23)},
        {"most of a day", at(2025, 6, 1, 1), at(2025, 6, 1, 23)},
        {"one instant", at(2025, 6, 2, 12), at(2025, 6, 2, 12)},
        {"backwards", at(2025, 6, 3, 0), at(2025, 6, 1, 0)},
    };
    for (const Range& r : ranges) {
        for (const char* user : {"U1", "U2"}) {
            int count = 0;
            double revenue = 0, profit = 0;
            // The expected figures come from a plain pass over the table, with both ends included,
            // so they share nothing with the way the service finds its bills.
            for (const Bill& b : bills) {
                const QDateTime when = at(2025, 6, b.day, b.hour);
                if (QLatin1String(b.user) != QLatin1String(user) || when < r.from || when > r.to) continue;
                ++count;
                revenue += b.quantity * 100 + 10;
                // Uses the cost of 45.25 set after the bills were stored. With the earlier cost of
                // 40 each unit would give 60 instead of 54.75.
                profit += b.quantity * (100 - 45.25) + (10 - 7.5);
            }
            const UserPerformanceReport got = performance->getUserPerformance(QString::fromLatin1(user), r.from, r.to);
            EXPECT_EQ(got.invoicesCreated, count) << r.what << ' ' << user;
            // Sums of fractions added in another order can differ in the last bits, hence the
            // small tolerance; the counts are compared exactly.
            EXPECT_NEAR(got.totalRevenue, revenue, 1e-9) << r.what << ' ' << user;
            EXPECT_NEAR(got.totalProfit, profit, 1e-9) << r.what << ' ' << user;
            // The list has to agree with the report for the single user over the same range.
            for (const UserPerformanceReport& each : performance->getAllUserPerformance(r.from, r.to))
                if (each.user.userId == QLatin1String(user)) {
                    EXPECT_EQ(each.invoicesCreated, count) << r.what << ' ' << user;
                    EXPECT_NEAR(each.totalProfit, profit, 1e-9) << r.what << ' ' << user;
                }
        }
    }
}

// Three users make four steps, and a report of zero done comes before the first, so a progress bar
// knows its length at once.
TEST_F(Performance, AnAuditReportsItsStepsAndStopsWhenAsked) {
    for (const char* id : {"U1", "U2", "U3"}) addUser(QString::fromLatin1(id), QStringLiteral("cashier"));
    const QDateTime start = at(2025, 6, 1, 0), end = at(2025, 6, 15);
    std::vector<std::pair<int, int>> steps;
    UserPerformanceService::Progress progress;
    progress.advanced = [&steps](int done, int total) { steps.emplace_back(done, total); };
    EXPECT_EQ(performance->getAllUserPerformance(start, end, progress).size(), 3u);
    // The kept sales, then each user.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    // Without this the five steps of the first run would already meet the condition below, and the
    // audit would be stopped before it started.
    steps.clear();
    // Turns true once two steps have been reported, so the request to stop arrives in the middle
    // of the audit.
    progress.cancelled = [&steps] { return steps.size() >= 2; };
    EXPECT_EQ(failureOf([&] { performance->getAllUserPerformance(start, end, progress); }),
              AppErrorHandler::kCancelled);
    // No further step was reported after the request, and the audit ended in the cancelled failure
    // instead of returning a part of the list.
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(DailySales, ModesFallIntoTheirBucketsByCaseAndBlanksOnly) {
    struct Case {
        const char* mode;
        // A pointer to the field that should receive the amount, which lets one loop check the
        // different buckets.
        double UserSalesRow::*bucket;
    };
    // Case and outer blanks are ignored, so " UPI " is upi and "CREDIT CARD" is card. Other
    // characters are not: "debit_card" and "debit-card" land in other, as does an empty mode.
    const Case cases[] = {
        {"Cash", &UserSalesRow::cash},           {" UPI ", &UserSalesRow::upi},          {"GPay", &UserSalesRow::upi},
        {"PhonePe", &UserSalesRow::upi},         {"paytm", &UserSalesRow::upi},          {"Debit Card", &UserSalesRow::card},
        {"CREDIT CARD", &UserSalesRow::card},    {"card", &UserSalesRow::card},          {"Due", &UserSalesRow::credit},
        {"Credit", &UserSalesRow::credit},       {"debit_card", &UserSalesRow::other},   {"Cheque", &UserSalesRow::other},
        {"Bank Transfer", &UserSalesRow::other}, {"", &UserSalesRow::other},             {"debit-card", &UserSalesRow::other},
    };
    for (const Case& c : cases) {
        UserSalesRow row;
        row.add(QString::fromLatin1(c.mode), 42.5);
        EXPECT_DOUBLE_EQ(row.*c.bucket, 42.5) << '"' << c.mode << '"';
        // The total equals the one amount added, so it went into no second bucket.
        EXPECT_DOUBLE_EQ(row.total(), 42.5) << '"' << c.mode << '"';
        EXPECT_EQ(row.count, 1);
    }
}

// Rows are kept apart by user id, not by name, and people with no active user record still have
// their bills counted.
TEST_F(DailySales, ADayIsEveryMillisecondToTheNextMidnightGroupedByWhoBilled) {
    addUser(QStringLiteral("U1"), QStringLiteral("cashier"), true, QStringLiteral("Asha"));
    // The name is empty but not null, so the fixture keeps it blank. The row then shows the id
    // "U2", and the user being inactive does not hide the sales.
    addUser(QStringLiteral("U2"), QStringLiteral("cashier"), false, QString(QLatin1String(""))); // no name
    addUser(QStringLiteral("U3"), QStringLiteral("cashier"), true, QStringLiteral("Asha"));      // the same name
    const QDate day(2025, 6, 10);
    // The first instant of the day counts, and so does the bill half a second before the next
    // midnight. The one at that midnight belongs to the next day.
    storeSale({QStringLiteral("MIDNIGHT"), QDateTime(day, QTime(0, 0)), 100});
    storeSale({QStringLiteral("LAST-HALF-SECOND"), QDateTime(day, QTime(23, 59, 59, 500)), 50, {}, QStringLiteral("U1"),
               QStringLiteral("Credit")});
    storeSale({QStringLiteral("NEXT-DAY"), QDateTime(day.addDays(1), QTime(0, 0)), 1000});
    storeSale({QStringLiteral("U2-BILL"), QDateTime(day, QTime(12, 0)), 300, {}, QStringLiteral("U2"), QStringLiteral("UPI")});
    storeSale({QStringLiteral("U3-BILL"), QDateTime(day, QTime(12, 0)), 10, {}, QStringLiteral("U3")});
    // No user with this id is stored. The sales still get a row, with the id in place of a name.
    storeSale({QStringLiteral("STRANGER"), QDateTime(day, QTime(13, 0)), 200, {}, QStringLiteral("X9"),
               QStringLiteral("Cheque")});
    storeSale({QStringLiteral("DELETED"), QDateTime(day, QTime(14, 0)), 5000, {}, QStringLiteral("U1"),
               QStringLiteral("Cash"), InvoiceStatus::completed, true});
    storeSale({QStringLiteral("DRAFT"), QDateTime(day, QTime(14, 0)), 5000, {}, QStringLiteral("U1"),
               QStringLiteral("Cash"), InvoiceStatus::draft});

    const std::vector<UserSalesRow> rows = daily->report(day);
    QStringList order;
    for (const UserSalesRow& r : rows) order << r.name;
    // The two rows named "Asha" are U1 with 150 and U3 with 10; grouped by name they would be one
    // row of 160.
    EXPECT_EQ(order, QStringList({"U2", "X9", "Asha", "Asha"})); // by total: 300, 200, 150, 10
    const UserSalesRow& asha = rows[2];
    EXPECT_EQ(asha.userId, QStringLiteral("U1"));
    // The two bills of U1 are split by mode within the same row, 100 in cash and 50 on credit.
    EXPECT_DOUBLE_EQ(asha.cash, 100);
    EXPECT_DOUBLE_EQ(asha.credit, 50);
    EXPECT_DOUBLE_EQ(asha.total(), 150);
    EXPECT_EQ(asha.count, 2);
    EXPECT_DOUBLE_EQ(rows[1].other, 200);
    const DailySalesTotals t = DailySalesTotals::of(rows);
    // 300 + 200 + 150 + 10 over five bills. Either of the two bills of 5000 or the next day's 1000
    // would stand out at once.
    EXPECT_DOUBLE_EQ(t.grandTotal, 660);
    EXPECT_DOUBLE_EQ(t.other, 200);
    EXPECT_EQ(t.count, 5);

    // Refused after a successful report, which shows that the permission is checked on each call.
    refused.insert(DailySalesService::kPermission);
    EXPECT_EQ(failureOf([&] { daily->report(day); }), AppErrorHandler::kForbidden);
}

} // namespace
} // namespace sales_reports_test
