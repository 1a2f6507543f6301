#pragma once

#include <QDate>
#include <QString>
#include <optional>

struct Customer;
struct Vendor;

// The GST rules every figure of the shop is decided by, each written once: the report, the two
// workbooks, the return screen and the books call these rather than their own copies.
namespace GstRules {

// An amount as a return compares it with zero: at two decimals, so a sum that is a few
// floating-point crumbs either side of nothing counts as nothing.
int sign2(double amount);

// The rate as its key holds it, with a percent sign: "0.25%", "3%", "40%", "12%".
QString rateText(double gstRate);

// A GSTIN the return accepts: trimmed and in capitals it has the form and its check digit.
bool isRegistered(const std::optional<QString>& gstin);

// The tax inside a supplier's bill of `amount` (goods plus tax) at `rate` %: round2(amount × r / (100 + r)),
// 0 for a rate of 0 or none. The books post exactly this as input credit and the return claims it.
double taxInside(double amount, double rate);

// A bill to an unregistered buyer across states is reported invoice by invoice once its value with
// tax exceeds this limit of the bill's day (the statutory tables'; a bill without a date takes the
// latest).
double largeInvoiceLimit(const QDate& invoiceDate);

// The return's unit quantity code of a line's unit ("NOS-NUMBERS" for pieces, tablets, strips and
// packs, "OTH-OTHERS" for a unit it has no code for, or none).
QString uqcOf(const QString& unit);

// Where a supply is taxed, as "NN-State name": the delivery state, else the customer's stored state,
// else the state of the GSTIN's first two digits, else — within the state only — the shop's
// ("00-Unknown" for a shop without a state). None for an inter-state supply with none of these.
std::optional<QString> placeOfSupply(const std::optional<QString>& deliveryState, const Customer* customer,
                                     const std::optional<QString>& gstin, bool interState,
                                     const std::optional<Vendor>& shop);

} // namespace GstRules
