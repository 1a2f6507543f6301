/*
 * Makes account ids by putting a prefix before a process-wide unique millisecond.
 */
#include "models/bank_account.h"

#include "utils/unique_time.h"

QString BankAccount::makeId(const QDateTime& deviceNow) {
    return QStringLiteral("ACC-") + QString::number(UniqueMillis::process().next(deviceNow));
}
