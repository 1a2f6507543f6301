/*
 * Lays out one financial transaction as a voucher of a single page. build() first tries the whole
 * description; if that needs more pages, it searches for the longest shortened text that fits,
 * running layout() once per try, and as a last resort drops the notes and then the surplus pages.
 * layout() puts the page together from the small helpers, with accent() giving the colour shared
 * by the band and the amount, and txLabel() the words in the pill. Nothing is kept between calls.
 */
#include "services/documents/transaction_voucher.h"

#include <QLocale>

#include "models/stored_enum.h"
#include "services/documents/engine/layout.h"
#include "utils/number_forms.h"

namespace TransactionVoucher {

namespace {

const QColor kGrey21(0x21, 0x21, 0x21);
const QColor kGrey61(0x61, 0x61, 0x61);
const QColor kGrey75(0x75, 0x75, 0x75);
const QColor kGrey9E(0x9E, 0x9E, 0x9E);
const QColor kGreyBD(0xBD, 0xBD, 0xBD);
const QColor kRuleE0(0xE0, 0xE0, 0xE0);
const QColor kRuleEE(0xEE, 0xEE, 0xEE);
const QColor kFillF5(0xF5, 0xF5, 0xF5);
const QColor kFillFA(0xFA, 0xFA, 0xFA);
const QColor kDebitRed(0xD3, 0x2F, 0x2F);
const QColor kCreditGreen(0x38, 0x8E, 0x3C);
// Alpha 204 is 80 % of 255 and 179 about 70 %, so the band's colour shows through the smaller
// texts.
const QColor kWhite80(255, 255, 255, 204);
const QColor kWhite70(255, 255, 255, 179);
const QString kEllipsis = QStringLiteral("…");

// The C locale keeps month names and AM/PM in English. With AP in the format, hh counts in twelve
// hours, so 15:05 prints as 03:05 PM.
QString stamp(const QDateTime& moment) {
    return QLocale::c().toString(moment, QStringLiteral("dd MMM yyyy, hh:mm AP"));
}

doc::NodePtr sectionTitle(const QString& caption) {
    using namespace doc;
    return column({text(caption, {7, true, false, kGrey9E}), gap(4)});
}

doc::NodePtr dash() {
    using namespace doc;
    return column({gap(5), rule(1, kRuleE0, true), gap(5)});
}

// The fixed label width of 85 makes the values of stacked rows start at the same place. The value
// is held to three lines because build() can shorten nothing but the description: an endless value
// elsewhere would push the voucher over its page.
doc::NodePtr dRow(const QString& label, const QString& value) {
    using namespace doc;
    NodePtr shown = text(value, {7.5, true, false, kGrey21}, Align::Left, 3);
    shown->flex = 1;
    return column({gap(2.5), row({sized(text(label, {7.5, false, false, kGrey75}), 85), shown}, 0, false), gap(2.5)});
}

// The shop's lines stop at two lines each, for the same reason as the values in dRow(). The pill
// reverses the band's colours: a white box with its text in the accent.
doc::NodePtr band(const FinancialTransaction& tx, const ExportLetterhead& letterhead) {
    using namespace doc;
    const QColor colour = accent(tx.type);
    std::vector<NodePtr> shop{text(letterhead.shopName, {11, true, false, Qt::white}, Align::Left, 2)};
    const auto line = [&](const QString& t) { shop.push_back(text(t, {7, false, false, kWhite80}, Align::Left, 2)); };
    if (!letterhead.gstin.isEmpty()) line(QStringLiteral("GSTIN: ") + letterhead.gstin);
    if (!letterhead.address.isEmpty()) line(letterhead.address);
    if (!letterhead.phone.isEmpty()) line(QStringLiteral("Tel: ") + letterhead.phone);
    NodePtr left = column(std::move(shop));
    // The shop's block takes the width the pill leaves, so a long name wraps instead of pushing
    // the pill out.
    left->flex = 1;
    NodePtr pill = box(text(txLabel(tx.type), {7, true, false, colour}), Qt::white, {}, QMarginsF(6, 3, 6, 3), 3);
    NodePtr right = column({row({flexGap(), pill}), gap(3),
                            text(QStringLiteral("TRANSACTION VOUCHER"), {6, false, false, kWhite70}, Align::Right)});
    return box(row({left, right}, 8, false), colour, {}, QMarginsF(12, 10, 12, 10), 6);
}

// The description comes as a parameter of its own so that build() can try shortened versions. The
// one inside the transaction is not read here, and using it would defeat the search.
doc::LaidOutDocument layout(const FinancialTransaction& tx, const ExportLetterhead& letterhead, const QDateTime& now,
                            const QString& description) {
    using namespace doc;
    const QColor colour = accent(tx.type);
    // A debit above 0 decides the direction and the amount; otherwise the credit is shown, so a
    // transaction with both at 0 reads as a credit of zero.
    const bool debit = tx.debitAmount > 0;
    const double amount = debit ? tx.debitAmount : tx.creditAmount;

    std::vector<FlowBlock> blocks;
    const auto add = [&](NodePtr node) { blocks.push_back(FlowBlock::of(std::move(node))); };
    add(band(tx, letterhead));
    add(gap(12));
    add(sectionTitle(QStringLiteral("VOUCHER DETAILS")));
    add(dRow(QStringLiteral("Voucher No"), tx.transactionId));
    add(dRow(QStringLiteral("Date & Time"), stamp(tx.date)));
    if (tx.referenceNo && !tx.referenceNo->isEmpty()) add(dRow(QStringLiteral("Reference No"), *tx.referenceNo));
    add(dash());
    // Whatever is neither customer nor supplier counts as an internal account.
    const QString kind = tx.entityType == EntityType::customer   ? QStringLiteral("Customer Account")
                         : tx.entityType == EntityType::supplier ? QStringLiteral("Supplier Account")
                                                                 : QStringLiteral("Internal Account");
    add(sectionTitle(QStringLiteral("PARTY")));
    add(box(column({text(tx.entityName, {11, true, false, kGrey21}, Align::Left, 2), gap(2),
                    text(kind, {7.5, false, false, kGrey75})}),
            kFillF5, {}, QMarginsF(8, 8, 8, 8), 4));
    add(dash());
    // The caption's red or green follows the direction of the money, while the amount and the
    // frame take the colour of the transaction type.
    add(box(column({text(debit ? QStringLiteral("DEBIT  (\u2212)") : QStringLiteral("CREDIT  (+)"),
                         {8, true, false, debit ? kDebitRed : kCreditGreen}, Align::Center),
                    gap(4), text(NumberForms::indianMoney(amount), {22, true, false, colour}, Align::Center, 1)}),
            std::nullopt, Sides::all(1.5, colour), QMarginsF(12, 14, 12, 14), 6));
    add(dash());
    // Either a payment mode or a bank name is enough for the section. Its closing dash sits inside
    // the condition, so without the section no second dash follows the one above.
    const bool bank = tx.bankAccountName && !tx.bankAccountName->isEmpty();
    if (!tx.paymentMode.isEmpty() || bank) {
        add(sectionTitle(QStringLiteral("PAYMENT DETAILS")));
        if (!tx.paymentMode.isEmpty()) add(dRow(QStringLiteral("Payment Mode"), tx.paymentMode.toUpper()));
        if (bank) add(dRow(QStringLiteral("Bank Account"), *tx.bankAccountName));
        add(dash());
    }
    // An empty description drops the title and the box as well, which build() relies on for its
    // last attempt.
    if (!description.isEmpty())
        add(column({sectionTitle(QStringLiteral("NOTES")),
                    box(text(description, {8, false, false, kGrey61}), kFillFA, Sides::all(1, kRuleEE),
                        QMarginsF(7, 7, 7, 7), 4),
                    gap(6)}));

    PageSetup setup;
    setup.size = {kPageWidth, kPageHeight};
    setup.margins = QMarginsF(20, 20, 20, 20);
    const NodePtr footer = column(
        {rule(0.5, kRuleEE), gap(6),
         row({text(QStringLiteral("Computer-generated voucher — No signature required"), {6, false, false, kGreyBD}),
              flexGap(), text(QStringLiteral("Generated by quarno  •  ") + stamp(now), {6, false, false, kGreyBD})},
             0, true)});
    setup.footer = [footer](int, int) { return footer; };
    DocumentBuilder builder;
    builder.addFlow(setup, std::move(blocks));
    return builder.finish(QStringLiteral("Voucher ") + tx.transactionId);
}

// The first `n` characters of the text, never half a surrogate pair, with the ellipsis.
QString cut(const QString& text, qsizetype n) {
    // QString counts UTF-16 units, and an emoji can take two of them. For two letters followed by
    // such an emoji, n = 3 would end on its first half, so n becomes 2 and the emoji goes
    // entirely.
    if (n > 0 && n < text.size() && text.at(n - 1).isHighSurrogate()) --n;
    // Trimming comes before the ellipsis, so that it follows a word and not a space.
    return text.left(n).trimmed() + kEllipsis;
}

} // namespace

// The switch has no default, which lets a compiler warn when a new type is left out. Adjustments,
// and any value not listed, fall through to the stored name in capitals.
QString txLabel(FinancialTransactionType type) {
    switch (type) {
    case FinancialTransactionType::sale: return QStringLiteral("SALE");
    case FinancialTransactionType::purchase: return QStringLiteral("PURCHASE");
    case FinancialTransactionType::salesReturn: return QStringLiteral("SALES RETURN");
    case FinancialTransactionType::purchaseReturn: return QStringLiteral("PURCHASE RETURN");
    case FinancialTransactionType::paymentReceived: return QStringLiteral("PAYMENT RECEIVED");
    case FinancialTransactionType::paymentMade: return QStringLiteral("PAYMENT MADE");
    case FinancialTransactionType::refundGiven: return QStringLiteral("REFUND GIVEN");
    case FinancialTransactionType::refundReceived: return QStringLiteral("REFUND RECEIVED");
    case FinancialTransactionType::adjustment: break;
    }
    return storedEnumName(type).toUpper();
}

// Adjustments and unlisted values share the neutral colour after the switch, so the band has a
// fill in any case.
QColor accent(FinancialTransactionType type) {
    switch (type) {
    case FinancialTransactionType::sale: return QColor(0x2E, 0x7D, 0x32);
    case FinancialTransactionType::purchase: return QColor(0xEF, 0x6C, 0x00);
    case FinancialTransactionType::salesReturn: return QColor(0x00, 0x60, 0x64);
    case FinancialTransactionType::purchaseReturn: return QColor(0xD8, 0x43, 0x15);
    case FinancialTransactionType::paymentReceived: return QColor(0x15, 0x65, 0xC0);
    case FinancialTransactionType::paymentMade: return QColor(0xC6, 0x28, 0x28);
    case FinancialTransactionType::refundGiven: return QColor(0x6A, 0x1B, 0x9A);
    case FinancialTransactionType::refundReceived: return QColor(0x00, 0x69, 0x5C);
    case FinancialTransactionType::adjustment: break;
    }
    return QColor(0x37, 0x47, 0x4F);
}

doc::LaidOutDocument build(const FinancialTransaction& transaction, const ExportLetterhead& letterhead,
                           const QDateTime& now) {
    doc::LaidOutDocument whole = layout(transaction, letterhead, now, transaction.description);
    // The usual case ends here after a single layout; the search below costs one more for each
    // step.
    if (whole.pageCount() <= 1) return whole;
    // The longest start of the description that still leaves one page.
    const QString& description = transaction.description;
    // Binary search with two bounds: tooLong is a length known to overflow, at first the whole
    // text, and fits is the longest one that has worked, with 0 standing for the ellipsis alone.
    // It relies on a longer text not taking fewer pages. With 100 characters of which 40 fit, it
    // tries 50, 25, 37, 43, 40 and 41 and keeps 40.
    qsizetype fits = 0, tooLong = description.size();
    // Laid out before the loop so that there is a result even when no attempt fits or the
    // description is empty.
    doc::LaidOutDocument best = layout(transaction, letterhead, now, kEllipsis);
    while (tooLong - fits > 1) {
        const qsizetype mid = (fits + tooLong) / 2;
        doc::LaidOutDocument attempt = layout(transaction, letterhead, now, cut(description, mid));
        if (attempt.pageCount() <= 1) {
            fits = mid;
            // Keeps the layout that goes with the new bound, so the winner need not be laid out
            // again after the loop.
            best = std::move(attempt);
        } else {
            tooLong = mid;
        }
    }
    // Reached when not even the ellipsis fits; an empty description frees the room of the whole
    // notes section.
    if (best.pageCount() > 1) best = layout(transaction, letterhead, now, QString());
    // Whatever else overflowed (each other text has a line limit), the voucher stays one page.
    if (best.pages.size() > 1) best.pages.resize(1);
    return best;
}

} // namespace TransactionVoucher
