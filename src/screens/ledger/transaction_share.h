#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

#include "models/financial_transaction.h"
#include "models/vendor.h"

// What a transaction's voucher is called and what its message to the party says.
namespace TransactionShare {

// The digits of a phone number in the "91" + ten digits form when it can be read as an Indian
// number: ten digits gain "91", eleven beginning with "0" lose it and gain "91"; twelve beginning
// with "91" stay; any other count of digits stays as it is.
QString cleanPhone(const QString& phone);
// Whether a cleaned number may be messaged: "91" and ten digits, nothing else.
bool isMessageable(const QString& cleaned);
// The message link for a messageable number: the number as the path, the text percent-encoded.
QUrl whatsAppLink(const QString& cleaned, const QString& text);

// The voucher as a message, line by line, with no line break after the last.
QString buildWhatsAppText(const FinancialTransaction& transaction, const std::optional<Vendor>& vendor);

// "Voucher_" + the transaction's date as "yyyyMMdd-HHmmss" + ".pdf".
QString voucherFileName(const FinancialTransaction& transaction);
// The share sheet's subject: "Transaction Voucher — " + the type's voucher label.
QString shareSubject(const FinancialTransaction& transaction);

// The amount the voucher shows: the debit when above 0, else the credit.
double shownAmount(const FinancialTransaction& transaction);
// "dd MMM yyyy, hh:mm a".
QString dateTime(const QDateTime& at);

} // namespace TransactionShare
