#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "models/user.h"

// The outcome of a sign-in, an unlock sign-in or a registration.
struct LoginResult {
    bool success = false;
    bool needsVerification = false;
    // The cloud answered (with any status): the offline check must not run.
    bool serverResponded = false;
    // The cloud answered 409: the account is signed in on another device.
    bool sessionConflict = false;
    std::optional<QDateTime> lastCloudSyncedAt;
    std::optional<QDateTime> sessionLastSeenAt;
    std::optional<QString> role;
    std::optional<QString> conflictDeviceName;
    std::optional<QString> conflictDeviceModel;
    std::optional<QString> conflictDeviceOs;
    // Unlock sign-in only: the unlock code was refused.
    bool otpFailed = false;
    // The cloud accepted the sign-in but this counter's file of the shop is damaged: nothing was
    // stored; the user is asked whether to restore the shop from the cloud into a new file.
    bool restoreOffered = false;
    QString message;
    // With a success: what the screen says besides (the records a restore left in the damaged file).
    QString notice;
    std::optional<User> user;
    // Registration only: the whole answer.
    std::optional<QJsonObject> data;
    // Set with needsVerification: the name that was typed.
    std::optional<QString> username;
};
