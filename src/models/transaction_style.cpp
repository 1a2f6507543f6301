#include "models/transaction_style.h"

#include "models/tone_list.h"

#include <array>
#include <utility>

namespace {
using Entry = std::pair<QString, TxStyle>;

const std::array<Entry, 14>& styles() {
    static const std::array<Entry, 14> table{{
        {QStringLiteral("sale"),
         {tone::argb::success, tone::argb::successDeep, QStringLiteral("sell"), QStringLiteral("Sale"),
          QStringLiteral("Sale")}},
        {QStringLiteral("invoice"),
         {tone::argb::success, tone::argb::successDeep, QStringLiteral("sell"), QStringLiteral("Invoice"),
          QStringLiteral("Invoice")}},
        {QStringLiteral("purchase"),
         {tone::argb::warning, tone::argb::warningDeep, QStringLiteral("shopping_cart"), QStringLiteral("Purchase"),
          QStringLiteral("Purchase")}},
        {QStringLiteral("salesReturn"),
         {tone::argb::teal, tone::argb::successDeep, QStringLiteral("keyboard_return"), QStringLiteral("Sales Return"),
          QStringLiteral("Sale Rtn")}},
        {QStringLiteral("purchaseReturn"),
         {tone::argb::warning, tone::argb::dangerDeep, QStringLiteral("assignment_return"),
          QStringLiteral("Purchase Return"), QStringLiteral("Pur Rtn")}},
        {QStringLiteral("paymentReceived"),
         {tone::argb::accent, tone::argb::primary, QStringLiteral("arrow_circle_down"),
          QStringLiteral("Payment Received"), QStringLiteral("Rcvd")}},
        {QStringLiteral("paymentMade"),
         {tone::argb::danger, tone::argb::dangerDeep, QStringLiteral("arrow_circle_up"), QStringLiteral("Payment Made"),
          QStringLiteral("Paid")}},
        {QStringLiteral("refundGiven"),
         {tone::argb::purple, tone::argb::indigo, QStringLiteral("money_off"), QStringLiteral("Refund Out"),
          QStringLiteral("Rfnd Out")}},
        {QStringLiteral("refundReceived"),
         {tone::argb::indigo, tone::argb::primary, QStringLiteral("savings"), QStringLiteral("Refund In"),
          QStringLiteral("Rfnd In")}},
        {QStringLiteral("expense"),
         {tone::argb::pink, tone::argb::purple, QStringLiteral("receipt_long"), QStringLiteral("Expense"),
          QStringLiteral("Expense")}},
        {QStringLiteral("wage"),
         {tone::argb::success, tone::argb::successDeep, QStringLiteral("people"), QStringLiteral("Wages"),
          QStringLiteral("Wages")}},
        {QStringLiteral("contra"),
         {tone::argb::cyan, tone::argb::teal, QStringLiteral("swap_horiz"), QStringLiteral("Contra"),
          QStringLiteral("Contra")}},
        {QStringLiteral("manual"),
         {tone::argb::inkSoft, tone::argb::ink, QStringLiteral("edit_note"), QStringLiteral("Manual"),
          QStringLiteral("Manual")}},
        {QStringLiteral("adjustment"),
         {tone::argb::inkSoft, tone::argb::ink, QStringLiteral("tune"), QStringLiteral("Adjustment"),
          QStringLiteral("Adjust")}},
    }};
    return table;
}

const TxStyle& defaultStyle() {
    static const TxStyle style{tone::argb::inkSoft, tone::argb::ink, QStringLiteral("swap_horiz"),
                               QStringLiteral("Transaction"), QStringLiteral("Txn")};
    return style;
}
} // namespace

const TxStyle& txStyleForKey(const std::optional<QString>& key) {
    if (!key) return defaultStyle();
    for (const Entry& entry : styles())
        if (entry.first == *key) return entry.second;
    return defaultStyle();
}
