/*
 * Turns amounts and document statuses into the colours and arrows that show their meaning. For
 * amounts, the colour and the arrow both rest on signOf, so they cannot disagree about a gain or a
 * loss. For documents, documentStateOf and documentStateNamed first reduce a status to a
 * DocumentState, and documentTone gives that state its colour, so both kinds of source share one
 * palette.
 */
#include <QHash>

#include <cmath>

#include "widgets/theme_roles.h"

namespace theme {

namespace {

// Below half a paisa a figure is printed as 0.00, so it must not take a gain's or a loss's colour.
int signOf(double value) {
    // 0.004 and -0.004 both give 0, while 0.005 itself already counts as positive.
    if (std::fabs(value) < 0.005) return 0;
    return value > 0 ? 1 : -1;
}

} // namespace

// Debit and credit have fixed colours whatever the value. `ownSide` matters only for a balance, as
// the colour it keeps unless it is negative.
QColor amountTone(AmountSide side, double value, const QColor& ownSide) {
    switch (side) {
    case AmountSide::debit: return tone::accent;
    case AmountSide::credit: return tone::indigoDeep;
    case AmountSide::result: {
        const int s = signOf(value);
        return s > 0 ? tone::success : s < 0 ? tone::danger : tone::inkSoft;
    }
    // A balance of -12.50 turns to the danger tone; 0 and -0.004 keep `ownSide`.
    case AmountSide::balance: return signOf(value) < 0 ? tone::danger : ownSide;
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new side is not handled.
    return tone::ink;
}

// Only a result gets an arrow, and one that rounds to 0.00 gets none, matching its neutral colour
// in amountTone.
QString amountMark(AmountSide side, double value) {
    if (side != AmountSide::result) return {};
    const int s = signOf(value);
    return s > 0 ? QStringLiteral("↗") : s < 0 ? QStringLiteral("↘") : QString();
}

void setAmountRole(QWidget* widget, Role role, AmountSide side, double value, const QColor& ownSide) {
    setRole(widget, role, amountTone(side, value, ownSide));
}

// Owed and pending share one tone, so colour alone does not tell them apart; the words beside it
// must.
QColor documentTone(DocumentState state) {
    switch (state) {
    case DocumentState::settled: return tone::success;
    case DocumentState::owed: return tone::warningDeep;
    case DocumentState::partial: return tone::warning;
    case DocumentState::draft: return tone::slate;
    case DocumentState::pending: return tone::warningDeep;
    case DocumentState::refused: return tone::danger;
    case DocumentState::closed: return tone::inkMuted;
    }
    return tone::inkMuted;
}

// The invoice's own status decides first, and the payment counts only once it is completed: a
// cancelled invoice that was paid is still refused, while a completed and partly refunded one is
// partial.
DocumentState documentStateOf(InvoiceStatus status, PaymentStatus payment) {
    switch (status) {
    case InvoiceStatus::draft: return DocumentState::draft;
    case InvoiceStatus::cancelled: return DocumentState::refused;
    case InvoiceStatus::returned: return DocumentState::closed;
    case InvoiceStatus::partiallyReturned: return DocumentState::partial;
    case InvoiceStatus::completed:
        switch (payment) {
        case PaymentStatus::paid: return DocumentState::settled;
        case PaymentStatus::partiallyPaid:
        case PaymentStatus::partiallyRefunded: return DocumentState::partial;
        case PaymentStatus::refunded: return DocumentState::closed;
        case PaymentStatus::unpaid: return DocumentState::owed;
        }
        // A payment value outside the cases above is treated as still owed.
        return DocumentState::owed;
    default: return DocumentState::pending; // on its way: confirmed, being picked or delivered
    }
}

// Case and underscores are dropped before the lookup, so "Partially_Paid" and "partiallyPaid" both
// become "partiallypaid". New keys must be written in that form, or they will never match. Spaces
// and hyphens stay, so "on hold" does not find "onhold".
DocumentState documentStateNamed(QStringView status) {
    const QString s = status.toString().toLower().remove(u'_');
    static const QHash<QString, DocumentState> states{{QStringLiteral("paid"), DocumentState::settled},
                                                      {QStringLiteral("completed"), DocumentState::settled},
                                                      {QStringLiteral("approved"), DocumentState::settled},
                                                      {QStringLiteral("resolved"), DocumentState::settled},
                                                      {QStringLiteral("unpaid"), DocumentState::owed},
                                                      {QStringLiteral("due"), DocumentState::owed},
                                                      {QStringLiteral("overdue"), DocumentState::owed},
                                                      {QStringLiteral("partiallypaid"), DocumentState::partial},
                                                      {QStringLiteral("partial"), DocumentState::partial},
                                                      {QStringLiteral("draft"), DocumentState::draft},
                                                      {QStringLiteral("pending"), DocumentState::pending},
                                                      {QStringLiteral("onhold"), DocumentState::pending},
                                                      {QStringLiteral("inprogress"), DocumentState::pending},
                                                      {QStringLiteral("processing"), DocumentState::pending},
                                                      {QStringLiteral("rejected"), DocumentState::refused},
                                                      {QStringLiteral("cancelled"), DocumentState::refused},
                                                      {QStringLiteral("failed"), DocumentState::refused},
                                                      {QStringLiteral("expired"), DocumentState::refused},
                                                      {QStringLiteral("closed"), DocumentState::closed}};
    // An unknown or empty status falls back to closed, the muted tone, unlike documentStateOf,
    // whose default is pending.
    return states.value(s, DocumentState::closed);
}

} // namespace theme
