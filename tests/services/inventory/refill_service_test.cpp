/*
 * Checks how refill reminders are derived from past bills: a purchase date plus a line's duration
 * gives the day the medicine runs out, and a window around today decides what is listed. The
 * fixture writes bills and lines straight into the database, then the tests read the list through
 * the service and look at the stored rows after a reminder is marked or dismissed. All dates hang
 * on a clock fixed by the fixture, so the day counts are exact. Bills have to share a customer and
 * a product before one can replace another, which is why the helpers' default arguments matter.
 */
#include <gtest/gtest.h>

#include "database/daos/invoice_dao.h"
#include "inventory_fixture.h"
#include "models/party.h"
#include "services/inventory/refill_service.h"
#include "services/session/database_service.h"
#include "utils/error_handler.h"

using namespace inventory_test;

namespace {

constexpr qint64 kHourMs = 3600LL * 1000;
// Kept in 64 bits: thirty days are 2,592,000,000 ms, more than a 32-bit int can hold.
constexpr qint64 kDayMs = 24 * kHourMs;
constexpr int kDuration = 30;

class RefillServiceTest : public ::testing::Test {
protected:
    // The fixed time makes each day count repeatable. The permission is granted here because
    // dismissing is refused without it, as a later test shows by taking it away.
    RefillServiceTest() {
        // Mid-afternoon: today's midnight lies 15 hours back.
        shop.clock.set(QDateTime(QDate(2026, 3, 10), QTime(15, 0)));
        shop.permissions << QStringLiteral("reminders_view");
    }

    // Must stay on the same date as the clock set in the constructor, since the tests measure days
    // from this midnight.
    QDateTime today() const { return QDateTime(QDate(2026, 3, 10), QTime(0, 0)); }

    // Inserts a bill directly, with the id doubling as its number. By default all bills belong to
    // customer C1, so two of them with the same product compete for one reminder unless a test
    // passes another customer.
    void invoice(const QString& id, const QDateTime& date, const QString& customerId = QStringLiteral("C1"),
                 const QString& name = QStringLiteral("Asha"),
                 const std::optional<QString>& phone = QStringLiteral("9876543210"),
                 InvoiceStatus status = InvoiceStatus::completed, const QString& vendor = kVendor) {
        InvoicesCompanion c;
        c.invoiceId = id;
        c.vendorId = vendor;
        c.invoiceNo = id;
        c.invoiceDate = date;
        c.status = status;
        c.customerId = customerId;
        c.customerName = name;
        c.customerPhone = phone;
        sql::insert(shop.conn(), c);
    }
    // A line carries its own vendor id, separate from the bill's, so a test about another shop has
    // to pass it to both helpers. A value in notifiedAt makes the reminder count as already
    // notified.
    void line(const QString& id, const QString& invoiceId, int durationDays = kDuration,
              const QString& product = QStringLiteral("P1"), std::optional<QDateTime> notifiedAt = std::nullopt,
              const QString& vendor = kVendor) {
        InvoiceLineItemsCompanion c;
        c.lineItemId = id;
        c.invoiceId = invoiceId;
        c.vendorId = vendor;
        c.productId = product;
        c.productName = QStringLiteral("Product ") + product;
        c.durationDays = qint64(durationDays);
        c.refillAlertFollowUpAt = notifiedAt;
        sql::insert(shop.conn(), c);
    }
    // A one-line bill of its own customer whose 30 days run out `days` whole days from today.
    void due(const QString& id, int days, bool notified = false) {
        // Two hours off the day boundary, away from zero, so the truncation lands on `days`.
        const qint64 finish = today().toMSecsSinceEpoch() + days * kDayMs + (days >= 0 ? 2 : -2) * kHourMs;
        // The purchase is dated back from the finish by the 30-day duration. A customer of its own
        // keeps each such bill from superseding the others.
        invoice(QStringLiteral("INV-") + id, QDateTime::fromMSecsSinceEpoch(finish - kDuration * kDayMs),
                QStringLiteral("C-") + id);
        line(id, QStringLiteral("INV-") + id, kDuration, QStringLiteral("P1"),
             notified ? std::optional<QDateTime>(today().addDays(-3)) : std::nullopt);
    }
    QStringList ids(const std::vector<RefillAlertItem>& items) {
        QStringList out;
        for (const RefillAlertItem& i : items) out << i.lineItemId;
        return out;
    }
    // Dereferences the result directly, so the line must have been inserted before.
    InvoiceLineItemRow stored(const QString& id) { return *shop.app.invoiceDao().getLineItemByLineItemId(id); }

    // Declared before the service because members are initialised in this order and the service
    // takes its session from the terminal.
    Terminal shop{QStringLiteral("K7Q")};
    RefillService refills{shop.session()};
};

TEST_F(RefillServiceTest, OnlyTheLatestCompletedPurchaseOfACustomerAndProductIsAReminder) {
    // Bought 20 days ago with 30 days' supply, so 10 days remain and the finish lies inside the
    // 30-day window.
    const QDateTime recent = today().addDays(-20);
    invoice(QStringLiteral("A"), recent.addDays(-5));
    line(QStringLiteral("A1"), QStringLiteral("A"));
    invoice(QStringLiteral("B"), recent);
    line(QStringLiteral("B1"), QStringLiteral("B"));
    // The same product twice on the latest bill: both lines stay.
    line(QStringLiteral("B2"), QStringLiteral("B"));
    // Later, but not a completed sale: neither supersedes.
    invoice(QStringLiteral("D"), recent.addDays(2), QStringLiteral("C1"), QStringLiteral("Asha"),
            QStringLiteral("9876543210"), InvoiceStatus::draft);
    line(QStringLiteral("D1"), QStringLiteral("D"));
    invoice(QStringLiteral("X"), recent.addDays(3), QStringLiteral("C1"), QStringLiteral("Asha"),
            QStringLiteral("9876543210"), InvoiceStatus::cancelled);
    line(QStringLiteral("X1"), QStringLiteral("X"));
    // No duration: never a candidate.
    line(QStringLiteral("B3"), QStringLiteral("B"), 0, QStringLiteral("P2"));

    const auto items = refills.getUpcomingRefills(30);
    QStringList got = ids(items);
    // Both lines share one bill and one product, so their relative order is not fixed here. For
    // the same reason the checks on the first item hold whichever of the two it is.
    got.sort();
    EXPECT_EQ(got, (QStringList{"B1", "B2"}));
    const RefillAlertItem& b1 = items.front();
    EXPECT_EQ(b1.customerName, QStringLiteral("Asha"));
    EXPECT_EQ(b1.customerPhone, QStringLiteral("9876543210"));
    EXPECT_EQ(b1.productName, QStringLiteral("Product P1"));
    EXPECT_EQ(b1.purchaseDate, recent);
    EXPECT_EQ(b1.finishDate, recent.addDays(30));
    EXPECT_EQ(b1.daysRemaining, 10);
    EXPECT_FALSE(b1.isSelected);
}

TEST_F(RefillServiceTest, WalkInBuyersAreKnownByPhoneThenByName) {
    // Walk-in bills share one customer id, so the id can't separate the buyers. Every line is for
    // the same product, which leaves the buyer's identity alone to decide what is superseded.
    const QString walkIn = Customer::kWalkInId;
    const QDateTime d = today().addDays(-20);
    // Same phone, different names: one buyer, the later bill wins.
    invoice(QStringLiteral("W1"), d, walkIn, QStringLiteral("Ravi"), QStringLiteral("900"));
    line(QStringLiteral("W1L"), QStringLiteral("W1"));
    invoice(QStringLiteral("W2"), d.addDays(1), walkIn, QStringLiteral("R. Kumar"), QStringLiteral("900"));
    line(QStringLiteral("W2L"), QStringLiteral("W2"));
    // No phone: the name tells them apart (an empty customer id counts as a walk-in too).
    invoice(QStringLiteral("N1"), d, QString(), QStringLiteral("Meena"), std::nullopt);
    line(QStringLiteral("N1L"), QStringLiteral("N1"));
    invoice(QStringLiteral("N2"), d.addDays(1), walkIn, QStringLiteral("Meena"), std::nullopt);
    line(QStringLiteral("N2L"), QStringLiteral("N2"));
    invoice(QStringLiteral("N3"), d, walkIn, QStringLiteral("Gopal"), std::nullopt);
    line(QStringLiteral("N3L"), QStringLiteral("N3"));
    // A named customer with that same phone is someone else.
    invoice(QStringLiteral("K1"), d, QStringLiteral("C9"), QStringLiteral("Ravi"), QStringLiteral("900"));
    line(QStringLiteral("K1L"), QStringLiteral("K1"));

    QStringList got = ids(refills.getUpcomingRefills(30));
    got.sort();
    // W2L replaces W1L through the phone, and N2L replaces N1L through the name. Gopal and the
    // named customer C9 keep their own reminders.
    EXPECT_EQ(got, (QStringList{"K1L", "N2L", "N3L", "W2L"}));
}

// With a window of 7, a reminder not yet notified is listed from 0 to 7 days. A notified one is
// kept outside that range too, at 20 days ahead and down to -30, and drops out at -31.
TEST_F(RefillServiceTest, TheWindowKeepsNotifiedRemindersUntilAMonthOverdue) {
    struct Case {
        const char* id;
        int days;
        bool notified;
        bool listed;
    };
    const Case cases[] = {
        {"due7", 7, false, true},
        {"due8", 8, false, false},
        {"notified20", 20, true, true},
        {"notifiedMinus30", -30, true, true},
        {"notifiedMinus31", -31, true, false},
        {"overdue1", -1, false, false},
        {"today", 0, false, true},
    };
    for (const Case& c : cases) due(QString::fromLatin1(c.id), c.days, c.notified);
    const auto items = refills.getUpcomingRefills(7);
    for (const Case& c : cases) {
        const auto it = std::find_if(items.begin(), items.end(),
                                     [&](const RefillAlertItem& i) { return i.lineItemId == QLatin1String(c.id); });
        EXPECT_EQ(it != items.end(), c.listed) << c.id;
        if (it != items.end()) {
            // Also confirms that the helper's dates land on the intended day count.
            EXPECT_EQ(it->daysRemaining, c.days) << c.id;
        }
    }
}

TEST_F(RefillServiceTest, DaysRemainingCountFromTodaysMidnightTruncatedTowardZero) {
    // Finishing 10 hours before midnight is still due today; a whole day before is one day overdue.
    invoice(QStringLiteral("E"), today().addMSecs(-10 * kHourMs - kDuration * kDayMs), QStringLiteral("C-E"));
    line(QStringLiteral("evening"), QStringLiteral("E"));
    invoice(QStringLiteral("Y"), today().addMSecs(-kDayMs - kDuration * kDayMs), QStringLiteral("C-Y"));
    line(QStringLiteral("yesterday"), QStringLiteral("Y"));
    invoice(QStringLiteral("Z"), today().addMSecs(-kDayMs - kDuration * kDayMs), QStringLiteral("C-Z"));
    // Finishes at the same moment as the line before it. Being notified is the only thing that
    // keeps this one in the list at -1.
    line(QStringLiteral("yesterdayNotified"), QStringLiteral("Z"), kDuration, QStringLiteral("P1"), today());

    const auto items = refills.getUpcomingRefills(30);
    // Must hold before the items are read by index. The order counts too: the line not yet
    // notified comes first.
    ASSERT_EQ(ids(items), (QStringList{"evening", "yesterdayNotified"}));
    EXPECT_EQ(items[0].daysRemaining, 0);
    EXPECT_EQ(items[1].daysRemaining, -1);
}

TEST_F(RefillServiceTest, RemindersNotYetNotifiedComeFirstSoonestFirst) {
    due(QStringLiteral("five"), 5);
    due(QStringLiteral("notifiedOverdue"), -2, true);
    due(QStringLiteral("zero"), 0);
    due(QStringLiteral("notifiedLater"), 12, true);
    // The notified flag outranks the date: "five" comes before "notifiedOverdue" although that one
    // ran out two days ago. Within each group the fewest days come first, and the lines were
    // inserted in another order.
    EXPECT_EQ(ids(refills.getUpcomingRefills(30)), (QStringList{"zero", "five", "notifiedOverdue", "notifiedLater"}));
}

// The older bill has 5 days left and the newer one 20, so both fit the window and only
// supersession hides the older. Dismissed lines must therefore be removed before the latest
// purchase is picked; the other way round, nothing would be listed.
TEST_F(RefillServiceTest, DismissingTheLatestPurchaseBringsBackTheOlderOne) {
    invoice(QStringLiteral("OLD"), today().addDays(-25));
    line(QStringLiteral("old"), QStringLiteral("OLD"));
    invoice(QStringLiteral("NEW"), today().addDays(-10));
    line(QStringLiteral("new"), QStringLiteral("NEW"));
    ASSERT_EQ(ids(refills.getUpcomingRefills(30)), QStringList{"new"});

    refills.dismissRefillAlert(QStringLiteral("new"));
    EXPECT_TRUE(stored(QStringLiteral("new")).refillAlertDismissed);
    EXPECT_EQ(stored(QStringLiteral("new")).lastModifiedAt, shop.clock.now());
    // An untouched column, checked to show that the update writes just the dismissal and its
    // timestamp and does not blank the rest.
    EXPECT_EQ(stored(QStringLiteral("new")).productName, QStringLiteral("Product P1"));
    EXPECT_EQ(ids(refills.getUpcomingRefills(30)), QStringList{"old"});
    // The dismissal accounts for the single nudge; listing the reminders adds none.
    EXPECT_EQ(shop.gateway.nudges(), 1);
}

TEST_F(RefillServiceTest, MarkingNeedsTheRightAndTouchesOnlyThisShopsLine) {
    invoice(QStringLiteral("A"), today().addDays(-20));
    line(QStringLiteral("mine"), QStringLiteral("A"));
    // Same customer, product and date as the first bill, so only the vendor id sets the two lines
    // apart.
    invoice(QStringLiteral("OTHER"), today().addDays(-20), QStringLiteral("C1"), QStringLiteral("Asha"),
            QStringLiteral("1"), InvoiceStatus::completed, QStringLiteral("V2"));
    line(QStringLiteral("theirs"), QStringLiteral("OTHER"), kDuration, QStringLiteral("P1"), std::nullopt,
         QStringLiteral("V2"));

    refills.markAsNotified(QStringLiteral("mine"));
    EXPECT_EQ(stored(QStringLiteral("mine")).refillAlertFollowUpAt, shop.clock.now());
    EXPECT_FALSE(stored(QStringLiteral("mine")).refillAlertDismissed);
    // Marking does not remove the reminder: it stays in the list and now carries the time of
    // notification. Using at() makes an empty list fail with an exception instead of reading past
    // the end.
    EXPECT_EQ(refills.getUpcomingRefills(30).at(0).notifiedAt, shop.clock.now());

    // Another shop's line, and a line that is not there: nothing written, nobody nudged.
    refills.dismissRefillAlert(QStringLiteral("theirs"));
    refills.dismissRefillAlert(QStringLiteral("nowhere"));
    EXPECT_FALSE(stored(QStringLiteral("theirs")).refillAlertDismissed);
    // Still the one nudge from markAsNotified above.
    EXPECT_EQ(shop.gateway.nudges(), 1);

    // Taken away only now, so the earlier calls had the right and this refusal has no other cause.
    shop.permissions.removeAll(QStringLiteral("reminders_view"));
    try {
        refills.dismissRefillAlert(QStringLiteral("mine"));
        FAIL() << "dismissed without the right";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), AppErrorHandler::kForbidden);
    }
    // Still false: the refusal came before anything was written.
    EXPECT_FALSE(stored(QStringLiteral("mine")).refillAlertDismissed);
}

// Builds a session by hand, without a terminal. The permission is granted and the vendor and time
// are supplied, so the missing database is the only thing that can fail. Listing throws here as
// well, unlike the product catalogue's reads, which come back empty.
TEST(RefillServiceWithoutDatabase, EveryOperationFailsWithTheNotInitializedMessage) {
    BooksSession session;
    session.database = []() -> std::shared_ptr<AppDatabase> { throw AppException(DatabaseService::kNotInitialized); };
    session.vendorId = [] { return kVendor; };
    session.hasPermission = [](const QString&) { return true; };
    session.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(15, 0)); };
    RefillService refills(session);
    const std::vector<std::function<void()>> calls{[&] { refills.getUpcomingRefills(30); },
                                                   [&] { refills.dismissRefillAlert(QStringLiteral("L")); },
                                                   [&] { refills.markAsNotified(QStringLiteral("L")); }};
    for (const auto& call : calls) {
        try {
            call();
            // Records the failure and carries on, so the remaining operations are still tried;
            // FAIL() would leave the test at the first one.
            ADD_FAILURE() << "no failure";
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), DatabaseService::kNotInitialized);
        }
    }
}

} // namespace
