#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/permissions.h"
#include "utils/ordered_json.h"

// One login account of a shop.
struct User {
    explicit User(const QDateTime& now) : lastSyncedAt(now), createdAt(now), lastModifiedAt(now) {}

    QString userId;
    QString passwordHash;
    QString role; // "admin", "manager", "cashier", "delivery_person"; stored and compared in lower case
    QString vendorId;
    bool isActive = true;
    bool isBlocked = false;
    QStringList permissions; // keys granted, in the order granted
    QString fullName;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> panNo;
    std::optional<QString> aadharNo;
    std::optional<QString> employeeId;
    std::optional<QString> location;
    std::optional<QString> landmark;
    std::optional<QString> pincode;
    std::optional<QString> district;
    std::optional<QString> state;
    std::optional<QString> bankName;
    std::optional<QString> accountHolderName;
    std::optional<QString> accountNo;
    std::optional<QString> ifscCode;
    QDateTime lastSyncedAt;
    bool isSynced = false;
    bool isDeleted = false;
    QDateTime createdAt;
    QDateTime lastModifiedAt;

    struct CreateArgs {
        QString userId{};
        QString vendorId{};
        QString fullName{};
        std::optional<QString> email{};
        std::optional<QString> phone{};
        QString passwordHash{};
        QString role{};
        QStringList permissions{};
    };
    // A new, active, unblocked, unsynced account created at `now`; its role is kept in lower case.
    static User create(const CreateArgs& args, const QDateTime& now);

    // Nothing for a blocked or inactive account, whatever its role; everything for an administrator;
    // nothing for an account without a role; otherwise exactly the keys granted.
    bool hasPermission(const QString& key) const;

    static const PermissionGroups& groupedPermissions() { return permissions::catalogue(); }
    static QStringList roleDefaultPermissions(const QString& role) { return permissions::roleDefaults(role); }

    // The change-set form: every field in order, the permission keys as an array of texts.
    OrderedJson toJson() const;
    static User fromJson(const QJsonObject& json, const QDateTime& now);
};
