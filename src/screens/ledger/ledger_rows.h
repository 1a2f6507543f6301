#pragma once

#include <functional>

#include "models/financial_transaction.h"

class QWidget;

// How the ledger lists one transaction: a row of the table on a wide window (under the table's
// column captions), a card otherwise. Clicking either runs `open`.
namespace LedgerRows {

// The captions over the table's rows: date, party, type, reference, mode, debit and credit.
QWidget* tableHead(QWidget* parent);
QWidget* tableRow(const FinancialTransaction& t, QWidget* parent, std::function<void()> open);
QWidget* cardRow(const FinancialTransaction& t, QWidget* parent, std::function<void()> open);

} // namespace LedgerRows
