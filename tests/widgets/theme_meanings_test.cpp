// What an amount and a document's state say by their colour: a side of the books is never a loss,
// a sign decides a gain or a loss, and a bill is settled only once it is paid.

#include <gtest/gtest.h>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Compares the packed red, green, blue and alpha, so two tones that differ just in alpha do not
// match, while the same colour stored in another colour model still does. QColor's own == would
// compare the model as well.
bool reads(const QColor& tone, const QColor& meant) { return tone.rgba() == meant.rgba(); }

// Each row runs one amount through amountTone and amountMark together, since both take the same
// side and value.
TEST(ThemeMeanings, AnAmountTakesTheToneOfItsSideAndSign) {
    struct Case {
        const char* what;
        AmountSide side;
        double value;
        QColor own;      // a balance's tone on its own side
        QColor tone;
        const char* mark;
    };
    // The balance rows pass different own tones, success for equity and accent for cash, and
    // expect them back at 59200 and 0 but danger at -32700. The rows of the other sides pass ink
    // and none of them expects it back, so an own tone leaking into a debit, credit or result
    // would show. Zero differs by side: a result of 0 goes to inkSoft, a balance of 0 keeps its
    // own tone.
    const Case cases[] = {
        {"a debit", AmountSide::debit, 1500, tone::ink, tone::accent, ""},
        {"a credit, sales revenue", AmountSide::credit, 1500, tone::ink, tone::indigoDeep, ""},
        {"a credit total", AmountSide::credit, 104000, tone::ink, tone::indigoDeep, ""},
        {"a profit", AmountSide::result, 2500.5, tone::ink, tone::success, "↗"},
        {"a loss", AmountSide::result, -2500.5, tone::ink, tone::danger, "↘"},
        {"an even result", AmountSide::result, 0, tone::ink, tone::inkSoft, ""},
        {"a result under half a paisa", AmountSide::result, -0.004, tone::ink, tone::inkSoft, ""},
        {"a net inflow printed +₹26,252.80", AmountSide::result, 26252.80, tone::ink, tone::success, "↗"},
        {"equity on its side", AmountSide::balance, 59200, tone::success, tone::success, ""},
        {"negative equity", AmountSide::balance, -32700, tone::success, tone::danger, ""},
        {"cash overdrawn", AmountSide::balance, -16096, tone::accent, tone::danger, ""},
        {"a zero balance", AmountSide::balance, 0, tone::accent, tone::accent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(reads(theme::amountTone(c.side, c.value, c.own), c.tone))
            << qPrintable(theme::amountTone(c.side, c.value, c.own).name());
        // The arrows are several bytes long in UTF-8, so the mark is decoded before comparing. In
        // the table a mark goes with a result that is a gain or loss; an overdrawn balance turns
        // danger without one.
        EXPECT_EQ(theme::amountMark(c.side, c.value), QString::fromUtf8(c.mark));
    }
    // Whatever its size, neither side of the books reads as a gain or a loss.
    for (double v : {-1e7, -1.0, 1.0, 1e7})
        for (AmountSide side : {AmountSide::debit, AmountSide::credit}) {
            // Called without an own tone. The negative values matter most here: -1.0 would come
            // out as danger if a debit or credit were judged by its sign as a result is.
            const QColor t = theme::amountTone(side, v);
            EXPECT_FALSE(reads(t, tone::danger) || reads(t, tone::success)) << v;
        }
}

// States come from two sources, an invoice and payment status pair or a stored word, and both end
// in documentTone, so one table checks them all.
TEST(ThemeMeanings, ADocumentTakesTheToneOfWhereItStands) {
    struct Case {
        const char* what;
        DocumentState state;
        QColor tone;
    };
    // The invoice status outranks the payment: paid gives success on a completed bill but danger
    // on a cancelled one, and unpaid gives slate on a draft. The stored words are matched whatever
    // their case, as "APPROVED" beside "paid" shows, and an unknown word falls back to inkMuted.
    const Case bills[] = {
        {"completed and paid", theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::paid), tone::success},
        {"completed on credit, unpaid", theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::unpaid),
         tone::warningDeep},
        {"completed, part paid", theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::partiallyPaid),
         tone::warning},
        {"completed, refunded", theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::refunded),
         tone::inkMuted},
        {"a draft", theme::documentStateOf(InvoiceStatus::draft, PaymentStatus::unpaid), tone::slate},
        {"cancelled", theme::documentStateOf(InvoiceStatus::cancelled, PaymentStatus::paid), tone::danger},
        {"out for delivery", theme::documentStateOf(InvoiceStatus::outForDelivery, PaymentStatus::unpaid),
         tone::warningDeep},
        {"returned", theme::documentStateOf(InvoiceStatus::returned, PaymentStatus::refunded), tone::inkMuted},
        // Stored status words of pay slips, leave and tickets.
        {"a pay slip pending", theme::documentStateNamed(u"pending"), tone::warningDeep},
        {"a pay slip on hold", theme::documentStateNamed(u"on_hold"), tone::warningDeep},
        {"a pay slip paid", theme::documentStateNamed(u"paid"), tone::success},
        {"leave approved", theme::documentStateNamed(u"APPROVED"), tone::success},
        {"leave rejected", theme::documentStateNamed(u"rejected"), tone::danger},
        {"a word no state has", theme::documentStateNamed(u"whatever"), tone::inkMuted},
    };
    for (const Case& c : bills) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(reads(theme::documentTone(c.state), c.tone)) << qPrintable(theme::documentTone(c.state).name());
    }
    // The table compares with named tones and would still pass if warningDeep and success were
    // given the same value. Comparing the two results with each other catches that.
    EXPECT_NE(theme::documentTone(theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::unpaid)).rgba(),
              theme::documentTone(theme::documentStateOf(InvoiceStatus::completed, PaymentStatus::paid)).rgba())
        << "a bill sold on credit and not paid must not look settled";
    // A pending state is never amber, which cannot be read on white.
    EXPECT_NE(theme::documentTone(DocumentState::pending).rgba(), tone::amber.rgba());
}

} // namespace
