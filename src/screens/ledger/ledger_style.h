#pragma once

#include <QColor>
#include <QString>

#include "models/enums.h"

// How the money screens show a transaction: its type's label, colour and icon, the icon of a
// payment mode, the party kind and money with Indian digit grouping.
namespace LedgerStyle {

struct TypeMeta {
    QString label;
    QColor color;
    QString icon; // a glyph
};

// "RECEIPT" in blue for a payment received, and so on for each type.
TypeMeta typeMeta(FinancialTransactionType type);

// The glyph of a payment mode, tested on the lower-cased text in order: "▦" (upi), "▭" (card), "≡"
// (bank, transfer, neft, rtgs), "✎" (cheque, check), "₹" for anything else.
QString payModeGlyph(const QString& mode);

// "Customer", "Supplier" or "Internal".
QString entityLabel(EntityType type);

// "₹" and "#,##,##0.00": 123456 gives "₹1,23,456.00".
QString money(double amount);

// Money charged to a party (a debit) in red, money it paid or was credited in green.
const QColor& sideColour(bool debit);

} // namespace LedgerStyle
