#pragma once

#include <QDate>
#include <QString>
#include <optional>

#include "utils/money.h"

// What a product's GST rate allows on a day: a sale is taxed at the rate in force on its own day,
// so a product still carrying a rate that has since gone (12 % after September 2025) is not sold
// until someone with product rights gives it one in force. Stored rates are never moved by this.
namespace GstRateRules {

// Whether a product or a bill line at `rate` may be sold on `day` (none, outside GST, always may). A
// product records no compensation cess, so a rate the law kept only for goods with cess (28 % until
// 31 January 2026) is taken as such goods' rate while it lasts.
bool inForce(std::optional<double> rate, const QDate& day);
// "GST rate not in force since 22 Sep 2025" for a rate not in force on the day (without the date
// for one that never was); empty for a rate in force.
QString staleNote(std::optional<double> rate, const QDate& day);
// Why a bill with this product cannot be completed on the day.
QString billRefusal(const QString& productName, std::optional<double> rate, const QDate& day);
// A price carried across a change of rate so that the tax change reaches it:
// price × (100 + newRate) / (100 + oldRate), to the paisa (halves up).
Money repriced(Money price, double oldRate, double newRate);

} // namespace GstRateRules
