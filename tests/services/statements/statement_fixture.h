/*
 * Builds accounts and moments in memory, so that each statement test names only the values it
 * depends on.
 */
#pragma once

// Fixed charts and totals for the statement tests.

#include <QDateTime>
#include <optional>

#include "models/account.h"
#include "services/statements/financial_year.h"

namespace statements_test {

inline Account account(const QString& id, const QString& code, const QString& type, const QString& normal,
                       double opening = 0, std::optional<QString> subType = std::nullopt, bool active = true) {
    // The fixed epoch time keeps the clock out of the built account.
    Account a(QDateTime::fromMSecsSinceEpoch(0));
    a.accountId = id;
    a.accountCode = code;
    a.accountName = QStringLiteral("Account ") + code;
    a.accountType = type;
    a.normalBalance = normal;
    a.openingBalance = opening;
    a.accountSubType = std::move(subType);
    a.isActive = active;
    return a;
}

// Local time; with the date alone this is midnight, the start of the day.
inline QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

} // namespace statements_test
