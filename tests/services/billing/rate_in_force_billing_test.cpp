// A sale is taxed at the rate in force on its day: a line at a rate that has gone out of force stops
// the bill, whoever makes it, before anything of it is written.

#include "services/billing/billing_fixture.h"
#include "utils/app_exception.h"

namespace billing_test {
namespace {

class RateInForceBillingTest : public BillingTest {
protected:
    void SetUp() override {
        BillingTest::SetUp();
        c.clock.set(QDateTime(QDate(2026, 12, 15), QTime(11, 30)));
        c.batch(QStringLiteral("B1"), 10);
        productRate(12);
    }
    void productRate(double rate) {
        c.conn().execute(QStringLiteral("UPDATE products SET gst_rate = ? WHERE product_id = 'P1'"), {rate});
    }
    QString failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const ValidationException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }
    static QString refusal(const char* since) {
        return QStringLiteral("Product P1 cannot be billed: its GST rate not in force since ") +
               QString::fromLatin1(since) + QStringLiteral(". A user with product rights must change its GST rate first.");
    }
    static inline const QString kRefusal = refusal("22 Sep 2025");
};

TEST_F(RateInForceBillingTest, ABillWithALineAtARateNoLongerInForceIsRefusedAndWritesNothing) {
    const QString before = c.footprint();
    // 28 % lasted for goods with cess until 31 January 2026.
    for (const auto& [stale, since] : {std::pair{12.0, "22 Sep 2025"}, std::pair{28.0, "1 Feb 2026"}})
        for (const InvoiceStatus status : {InvoiceStatus::completed, InvoiceStatus::confirmed}) {
            const auto bill = c.bill(
                {c.line(QStringLiteral("B1"), 1, 100, 5), c.line(QStringLiteral("B1"), 2, 100, stale)}, status, 0);
            EXPECT_EQ(failureOf([&] { c.invoices->createInvoice(bill); }), refusal(since)) << stale;
        }
    EXPECT_EQ(c.footprint(), before);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 10);
    EXPECT_TRUE(c.hub.reserved.empty()) << "nothing is asked of the hub for a bill that cannot be made";

    // At rates in force the same bill goes through.
    for (const double rate : {0.0, 0.25, 3.0, 5.0, 18.0, 40.0})
        EXPECT_NO_THROW(c.invoices->createInvoice(
            c.bill({c.line(QStringLiteral("B1"), 1, 100, rate)}, InvoiceStatus::completed, 100 + rate)))
            << rate;
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 4);
}

// Gold and silver at 3 % and precious stones at 0.25 % are billed under every set of rates; the 28 %
// kept for goods with cess is billed until the cess ends on 31 January 2026 and refused after.
TEST_F(RateInForceBillingTest, GoldStonesAndTheCessRateAreBilledWhileTheyAreInForce) {
    struct Case {
        QDate day;
        double rate;
        bool billed;
    };
    for (const Case& k : {Case{QDate(2017, 7, 15), 3, true}, Case{QDate(2017, 7, 15), 0.25, true},
                          Case{QDate(2026, 12, 15), 3, true}, Case{QDate(2026, 12, 15), 0.25, true},
                          Case{QDate(2025, 12, 20), 28, true}, Case{QDate(2026, 1, 31), 28, true},
                          Case{QDate(2026, 3, 10), 28, false}}) {
        SCOPED_TRACE(k.day.toString(Qt::ISODate).toStdString() + " " + std::to_string(k.rate));
        c.clock.set(QDateTime(k.day, QTime(11, 30)));
        const double total = 400 + 4 * k.rate; // whole rupees, so that no round-off enters
        const auto bill = c.bill({c.line(QStringLiteral("B1"), 1, 400, k.rate)}, InvoiceStatus::completed, total);
        if (k.billed) {
            EXPECT_DOUBLE_EQ(c.invoices->createInvoice(bill).totalAmount, total);
        } else {
            EXPECT_EQ(failureOf([&] { c.invoices->createInvoice(bill); }), refusal("1 Feb 2026"));
        }
    }
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 4);
}

TEST_F(RateInForceBillingTest, ADraftMayHoldSuchALineButIsNotFinalizedWithIt) {
    const Invoice draft =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 2, 100, 12)}, InvoiceStatus::draft, 0));
    const QString before = c.footprint();
    EXPECT_EQ(failureOf([&] { c.invoices->finalizeInvoice(draft.invoiceId, QStringLiteral("Cash"), 224); }), kRefusal);
    EXPECT_EQ(c.footprint(), before);
    EXPECT_EQ(c.invoices->getInvoice(draft.invoiceId)->status, InvoiceStatus::draft);
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 10);
}

// A draft of the last day of the old rates, completed on the first of the new: the bill is a supply
// of the day it is completed, numbered and dated then and taxed at that day's rates.
TEST_F(RateInForceBillingTest, ADraftIsCompletedOnItsCompletionDayAtThatDaysRates) {
    c.clock.set(QDateTime(QDate(2025, 9, 21), QTime(20, 0)));
    const Invoice at40 =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1, 100, 40)}, InvoiceStatus::draft, 0));
    const Invoice at12 =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 2, 100, 12)}, InvoiceStatus::draft, 0));
    const QDateTime completion(QDate(2025, 9, 22), QTime(10, 0));
    c.clock.set(completion);

    EXPECT_EQ(c.invoices->finalizeInvoice(at40.invoiceId, QStringLiteral("Cash"), 0), QString());
    const Invoice bill = *c.invoices->getInvoice(at40.invoiceId);
    EXPECT_EQ(bill.status, InvoiceStatus::completed);
    EXPECT_EQ(bill.invoiceDate, completion);
    EXPECT_EQ(bill.invoiceNo, QStringLiteral("ABC/2526/000001"));
    EXPECT_DOUBLE_EQ(bill.totalAmount, 140);

    // Its product still carries 12 %: refused, naming the product, with nothing written; and again
    // with the same words.
    const QString before = c.footprint();
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(failureOf([&] { c.invoices->finalizeInvoice(at12.invoiceId, QStringLiteral("Cash"), 0); }),
                  kRefusal);
    EXPECT_EQ(c.footprint(), before);
    EXPECT_EQ(c.invoices->getInvoice(at12.invoiceId)->invoiceNo, QString());

    // Once its product is re-rated (here on another counter, its draft's line left at 12 %), the
    // line takes the product's rate at the same price with tax, and the completion says so.
    productRate(5);
    EXPECT_EQ(c.invoices->finalizeInvoice(at12.invoiceId, QStringLiteral("Cash"), 0),
              QStringLiteral("1 line re-rated to 5 % as its product is"));
    const Invoice rerated = *c.invoices->getInvoice(at12.invoiceId);
    EXPECT_EQ(rerated.invoiceNo, QStringLiteral("ABC/2526/000002"));
    EXPECT_EQ(rerated.invoiceDate, completion);
    EXPECT_DOUBLE_EQ(rerated.totalAmount, 224);
    EXPECT_DOUBLE_EQ(rerated.subtotal + rerated.cgst + rerated.sgst, 224);
    EXPECT_DOUBLE_EQ(rerated.subtotal, 213.34);
    const auto lines = c.invoices->getInvoiceItems(at12.invoiceId);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].gstRate, 5.0);
    EXPECT_EQ(lines[0].itemStatus, QStringLiteral("delivered"));
}

TEST_F(RateInForceBillingTest, OnTheLastDayOfTheOldRatesA12PercentBillIsMade) {
    c.clock.set(QDateTime(QDate(2025, 9, 21), QTime(21, 0)));
    const Invoice bill =
        c.invoices->createInvoice(c.bill({c.line(QStringLiteral("B1"), 1, 100, 12)}, InvoiceStatus::completed, 112));
    EXPECT_DOUBLE_EQ(bill.totalAmount, 112);
    // A 40 % line was not yet a rate then.
    EXPECT_EQ(failureOf([&] {
                  c.invoices->createInvoice(
                      c.bill({c.line(QStringLiteral("B1"), 1, 100, 40)}, InvoiceStatus::completed, 140));
              }),
              QStringLiteral("Product P1 cannot be billed: its GST rate not in force. A user with product rights "
                             "must change its GST rate first."));
}

} // namespace
} // namespace billing_test
