#pragma once

#include <QString>

// Payment modes are typed by people ("Bank Transfer", "net-banking"); the posting rules compare
// them in one normal form.

// Trimmed, lower-cased, and every run of white space and hyphens made one "_".
QString normalizePaymentMode(const QString& mode);

// Whether money paid in this mode moves through the bank account rather than cash in hand.
bool isBankPaymentMode(const QString& mode);

// How a document or message names the mode to the customer: "upi" and "UPI" are "UPI", "cash" is
// "Cash", "bank_transfer" and "Bank Transfer" are "Bank Transfer"; a mode it does not know is
// written as typed, trimmed.
QString paymentModeName(const QString& mode);
