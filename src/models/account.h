#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "utils/ordered_json.h"

// One account of the chart of accounts. Built with the time it is built at; changed only by building
// a new record.
struct Account {
    explicit Account(const QDateTime& now) : createdAt(now), lastModifiedAt(now) {}

    QString accountId;
    QString vendorId;
    QString accountCode; // four digits: "1001" cash in hand, "1002" bank account, ...
    QString accountName;
    QString accountType = QStringLiteral("Asset"); // "Asset", "Liability", "Equity", "Income", "Expense"
    std::optional<QString> accountSubType;
    QString normalBalance = QStringLiteral("Debit"); // the side the balance grows on: "Debit" or "Credit"
    bool isSystem = false;
    bool isActive = true;
    double openingBalance = 0;
    std::optional<QString> parentAccountId;
    QDateTime createdAt;
    QString createdBy = QStringLiteral("system");
    QDateTime lastModifiedAt;
    bool isSynced = false;
    bool isDeleted = false;

    // "<vendorId>-ACC-SYS-<code>": every terminal of the shop makes the same id for a system account.
    static QString systemAccountId(const QString& vendorId, const QString& accountCode);
    // "<vendorId>-ACC-<terminal key or UNK>-<epoch ms>" for an account the shop adds; the time comes
    // through the process's unique millisecond source.
    static QString makeId(const QString& vendorId, const QString& terminalKey, const QDateTime& now);

    // The change-set form: every field in order. A reader fills what the object lacks from a record
    // built at `now`.
    OrderedJson toJson() const;
    static Account fromJson(const QJsonObject& json, const QDateTime& now);
};
