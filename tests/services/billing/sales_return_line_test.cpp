// A return line's credit: whatever the order and the sizes of the returns a line's units go back in,
// together they give back what the line charged, and no return more than is left of it.

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

#include "models/invoice_line_item.h"
#include "services/billing/sales_return_service.h"
#include "utils/money.h"

namespace {

const QDateTime kNow(QDate(2026, 3, 5), QTime(10, 30));

InvoiceLineItem soldLine(double units, double rate, double gstRate, double refund = 100) {
    InvoiceLineItem::CreateArgs a;
    a.lineItemId = QStringLiteral("L1");
    a.invoiceId = QStringLiteral("I1");
    a.productId = QStringLiteral("P1");
    a.orderedQuantity = units;
    a.rate = rate;
    a.gstRate = gstRate;
    a.returnPeriodDays = 30;
    a.refundPercentage = refund;
    InvoiceLineItem line = InvoiceLineItem::create(a, kNow);
    line.batchId = QStringLiteral("B1");
    line.deliveredQuantity = units;
    return line;
}

Money creditOf(const SalesReturnLineItem& l) {
    return Money::of(l.amount) + Money::of(l.cgst) + Money::of(l.sgst) + Money::of(l.igst);
}

// Every way of splitting `units` whole units into returns, in order: 3 gives 3, 2+1, 1+2, 1+1+1.
std::vector<std::vector<int>> splitsOf(int units) {
    std::vector<std::vector<int>> out;
    for (unsigned cuts = 0; cuts < (1u << (units - 1)); ++cuts) {
        std::vector<int> parts{1};
        for (int i = 0; i < units - 1; ++i) {
            if (cuts & (1u << i))
                parts.push_back(1);
            else
                ++parts.back();
        }
        out.push_back(parts);
    }
    return out;
}

QString textOf(const std::vector<int>& parts) {
    QStringList t;
    for (int p : parts) t << QString::number(p);
    return t.join(u'+');
}

TEST(SalesReturnLine, TheSecondUnitOfAnOddLineCreditsOnlyWhatIsLeft) {
    // 2 × ₹80.355 before 12 % GST: 160.71 taxed 9.64 + 9.64, the line charged 179.99.
    const InvoiceLineItem line = soldLine(2, 80.355, 12);
    ASSERT_EQ(Money::of(line.amount) + Money::of(line.cgst) + Money::of(line.sgst), Money::fromPaise(17999));
    const SalesReturnLineItem first = SalesReturnService::lineFor(line, 1, kNow, 0);
    const SalesReturnLineItem second = SalesReturnService::lineFor(line, 1, kNow, 1);
    EXPECT_EQ(creditOf(first), Money::fromPaise(9000));
    EXPECT_EQ(creditOf(second), Money::fromPaise(8999));
    // Each part of the credit adds up to the line's own: the taxable amount and each tax.
    EXPECT_EQ(Money::of(first.amount) + Money::of(second.amount), Money::of(line.amount));
    EXPECT_EQ(Money::of(first.cgst) + Money::of(first.sgst) + Money::of(second.cgst) + Money::of(second.sgst),
              Money::of(line.cgst) + Money::of(line.sgst));
    // Both units at once credit the whole line, not twice the first unit.
    EXPECT_EQ(creditOf(SalesReturnService::lineFor(line, 2, kNow, 0)), Money::fromPaise(17999));
}

TEST(SalesReturnLine, EverySplitOfALinesUnitsGivesBackWhatTheLineChargedAndNoReturnMoreThanIsLeft) {
    struct Case {
        const char* name;
        int units;
        double rate;
        double gstRate;
        double refund;
        bool igst;
    };
    const Case cases[] = {
        {"2 at ₹90 with 12 % included", 2, 90 / 1.12, 12, 100, false},
        {"3 at ₹38 with 12 % included", 3, 38 / 1.12, 12, 100, false},
        {"5 at ₹99.99 with 18 %", 5, 99.99, 18, 100, false},
        {"7 at ₹13.33 with 5 %", 7, 13.33, 5, 100, false},
        {"6 at ₹41.67 with 28 % inter-state", 6, 41.67, 28, 100, true},
        {"4 at ₹17.49 with 12 %, 80 % refunded", 4, 17.49, 12, 80, false},
        {"5 at ₹0.07 with 12 %", 5, 0.07, 12, 100, false},
        {"3 at ₹0.34 with 1 %: two paise of tax over three units", 3, 0.34, 1, 100, false},
    };
    for (const Case& c : cases) {
        InvoiceLineItem line = soldLine(c.units, c.rate, c.gstRate, c.refund);
        if (c.igst) {
            line.igst = line.cgst + line.sgst;
            line.cgst = line.sgst = 0;
        }
        const Money charged =
            Money::of(line.amount) + Money::of(line.cgst) + Money::of(line.sgst) + Money::of(line.igst);
        // At a partial refund the units together give back that share of the line's amount and of its
        // tax, each to the paisa; at a full refund, exactly what the line charged.
        const auto share = [&](Money m) {
            return Money::fromPaise(std::llround(double(m.paise()) * c.refund / 100.0));
        };
        const Money dueAmount = share(Money::of(line.amount));
        const Money due = dueAmount + share(charged - Money::of(line.amount));
        ASSERT_LE(due, charged) << c.name;
        if (c.refund == 100) {
            ASSERT_EQ(due, charged) << c.name;
        }
        for (const std::vector<int>& parts : splitsOf(c.units)) {
            Money credited;
            Money amounts;
            int before = 0;
            for (int part : parts) {
                const SalesReturnLineItem r = SalesReturnService::lineFor(line, part, kNow, before);
                const Money credit = creditOf(r);
                EXPECT_GE(credit.paise(), 0) << c.name << " " << qPrintable(textOf(parts));
                EXPECT_LE(credit, due - credited) << c.name << " " << qPrintable(textOf(parts)) << " part " << part;
                // The tax as the bill split it.
                if (c.igst) {
                    EXPECT_TRUE(r.cgst == 0 && r.sgst == 0) << c.name;
                }
                credited += credit;
                amounts += Money::of(r.amount);
                before += part;
            }
            EXPECT_EQ(credited, due) << c.name << " " << qPrintable(textOf(parts));
            EXPECT_EQ(amounts, dueAmount) << c.name << " " << qPrintable(textOf(parts));
        }
    }
}

} // namespace
