// The billing screen's order breakdown subtracts as printed: the subtotal at the MRPs less the
// discount, with the round-off, is the total payable; the taxable value and the GST are parts of
// it. Each line's saving is its quantity at the MRP less what it charges.

#include <QLabel>
#include <gtest/gtest.h>

#include "models/bill_figures.h"
#include "providers/invoice_creation_state.h"
#include "screens/billing/bill_line_card.h"
#include "screens/billing/bill_summary_panel.h"
#include "support/bill_cases.h"
#include "support/named_child.h"

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(14, 30));

TEST(BillBreakdown, TheFiguresShownSubtractToTheTotalPayable) {
    for (const bill_cases::BillCase& b : bill_cases::bills()) {
        SCOPED_TRACE(b.name);
        InvoiceCreationState state;
        state.items = bill_cases::linesOf(b, kNow);
        BillSummaryPanel panel(false, nullptr);
        panel.showState(state);
        const qint64 subtotal = bill_cases::paiseOf(panel.breakdownValue(QStringLiteral("Subtotal (MRP)")));
        const QString discountText = panel.breakdownValue(QStringLiteral("Discount"));
        const qint64 discount = discountText.isEmpty() ? 0 : bill_cases::paiseOf(discountText);
        const QString offText = panel.breakdownValue(QStringLiteral("Round-Off"));
        const qint64 off = offText.isEmpty() ? 0 : bill_cases::paiseOf(offText);
        const qint64 total = bill_cases::paiseOf(namedChild<QLabel>(&panel, QStringLiteral("totalPayable"))->text());
        EXPECT_EQ(subtotal + discount + off, total)
            << panel.breakdownValue(QStringLiteral("Subtotal (MRP)")).toStdString() << " " << discountText.toStdString()
            << " " << offText.toStdString();
        EXPECT_EQ(total, qint64(std::llround(state.totals().total().rupees() * 100)));
        // The parts of the total are shown beside it and add up to what the lines charge.
        const qint64 taxable = bill_cases::paiseOf(panel.breakdownValue(QStringLiteral("Taxable Amount (included)")));
        const qint64 gst = bill_cases::paiseOf(panel.breakdownValue(QStringLiteral("GST (included)")));
        EXPECT_EQ(taxable + gst + off, total);

        for (const InvoiceLineItem& line : state.items) {
            SCOPED_TRACE(line.productName.toStdString());
            BillLineCard card(line, 0, false, [] {}, [] {}, nullptr);
            const qint64 lineTotal = bill_cases::paiseOf(namedChild<QLabel>(&card, QStringLiteral("itemTotal"))->text());
            auto* saved = card.findChild<QLabel*>(QStringLiteral("itemSaved"));
            const qint64 atMrp = qint64(std::llround(line.mrp * line.orderedQuantity * 100));
            if (atMrp > lineTotal) {
                ASSERT_TRUE(saved);
                EXPECT_EQ(bill_cases::paiseOf(saved->text().mid(QStringLiteral("Saved ").size())), atMrp - lineTotal);
            } else {
                EXPECT_FALSE(saved) << "a line at or without its MRP saves nothing";
            }
        }
    }
}

// The example that read "Subtotal (MRP) ₹384.00, Gross Discount −₹18.62, Taxable ₹341.20": with
// the discount as the customer sees it, ₹384.00 less ₹20.00 is the ₹364.00 charged.
TEST(BillBreakdown, TheDiscountIsWhatTheCustomerSaves) {
    InvoiceCreationState state;
    state.items = bill_cases::linesOf({"", {{"Strip", 32, 30.40, 10, 12}, {"Syrup", 64, 60, 1, 5}}}, kNow);
    const BillFigures::Bill bill = BillFigures::of(state.items);
    EXPECT_EQ(bill.atMrp.paise(), 38400);
    EXPECT_EQ(bill.lines.paise(), 36400);
    EXPECT_EQ(bill.saving.paise(), 2000);
}

} // namespace
