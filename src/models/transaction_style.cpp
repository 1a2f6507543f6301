/*
 * Finds how a transaction is shown from its text key, by scanning a fixed table of key and style
 * pairs and falling back to one default style. The table and the default are function-local
 * statics: they are built on first use, which the language makes thread-safe, and last until the
 * program ends. That is why the lookup can return a reference instead of a copy.
 */
#include "models/transaction_style.h"

#include <array>
#include <utility>

namespace {
using Entry = std::pair<QString, TxStyle>;

// The colours are the styles' own, written out: each kind of entry keeps its exact colour whatever
// the nearest tone of the theme would be.

const std::array<Entry, 14>& styles() {
    // The size is part of the type, here and in the return type, so a new entry means raising 14
    // in both. Each style lists its values in the field order of TxStyle: colour, dark colour,
    // icon, label, short label. Swapping the two colours or the two labels would still compile.
    static const std::array<Entry, 14> table{{
        {QStringLiteral("sale"),
         {0xFF2E7D32, 0xFF1B5E20, QStringLiteral("sell"), QStringLiteral("Sale"),
          QStringLiteral("Sale")}},
        {QStringLiteral("invoice"),
         {0xFF2E7D32, 0xFF1B5E20, QStringLiteral("sell"), QStringLiteral("Invoice"),
          QStringLiteral("Invoice")}},
        {QStringLiteral("purchase"),
         {0xFFE65100, 0xFFBF360C, QStringLiteral("shopping_cart"), QStringLiteral("Purchase"),
          QStringLiteral("Purchase")}},
        {QStringLiteral("salesReturn"),
         {0xFF00695C, 0xFF004D40, QStringLiteral("keyboard_return"), QStringLiteral("Sales Return"),
          QStringLiteral("Sale Rtn")}},
        {QStringLiteral("purchaseReturn"),
         {0xFFBF360C, 0xFF870000, QStringLiteral("assignment_return"),
          QStringLiteral("Purchase Return"), QStringLiteral("Pur Rtn")}},
        {QStringLiteral("paymentReceived"),
         {0xFF1565C0, 0xFF0D47A1, QStringLiteral("arrow_circle_down"),
          QStringLiteral("Payment Received"), QStringLiteral("Rcvd")}},
        {QStringLiteral("paymentMade"),
         {0xFFC62828, 0xFFB71C1C, QStringLiteral("arrow_circle_up"), QStringLiteral("Payment Made"),
          QStringLiteral("Paid")}},
        {QStringLiteral("refundGiven"),
         {0xFF6A1B9A, 0xFF4A148C, QStringLiteral("money_off"), QStringLiteral("Refund Out"),
          QStringLiteral("Rfnd Out")}},
        {QStringLiteral("refundReceived"),
         {0xFF4527A0, 0xFF311B92, QStringLiteral("savings"), QStringLiteral("Refund In"),
          QStringLiteral("Rfnd In")}},
        {QStringLiteral("expense"),
         {0xFFAD1457, 0xFF880E4F, QStringLiteral("receipt_long"), QStringLiteral("Expense"),
          QStringLiteral("Expense")}},
        {QStringLiteral("wage"),
         {0xFF558B2F, 0xFF33691E, QStringLiteral("people"), QStringLiteral("Wages"),
          QStringLiteral("Wages")}},
        {QStringLiteral("contra"),
         {0xFF00838F, 0xFF006064, QStringLiteral("swap_horiz"), QStringLiteral("Contra"),
          QStringLiteral("Contra")}},
        {QStringLiteral("manual"),
         {0xFF455A64, 0xFF263238, QStringLiteral("edit_note"), QStringLiteral("Manual"),
          QStringLiteral("Manual")}},
        {QStringLiteral("adjustment"),
         {0xFF455A64, 0xFF263238, QStringLiteral("tune"), QStringLiteral("Adjustment"),
          QStringLiteral("Adjust")}},
    }};
    return table;
}

const TxStyle& defaultStyle() {
    // Shares its colours with "manual" and "adjustment" and its icon with "contra", so only the
    // label sets an unknown kind apart on screen.
    static const TxStyle style{0xFF455A64, 0xFF263238, QStringLiteral("swap_horiz"),
                               QStringLiteral("Transaction"), QStringLiteral("Txn")};
    return style;
}
} // namespace

// "salesReturn" gives the label "Sales Return" and the short label "Sale Rtn"; "SalesReturn" runs
// through the whole table and gets "Transaction".
const TxStyle& txStyleForKey(const std::optional<QString>& key) {
    // Must come before the loop, which dereferences the key; doing that on an empty optional is
    // undefined behaviour.
    if (!key) return defaultStyle();
    for (const Entry& entry : styles())
        if (entry.first == *key) return entry.second;
    return defaultStyle();
}
