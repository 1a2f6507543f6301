#pragma once

#include <QString>

// A one-time code was e-mailed: the server's session of that code and the masked address.
struct OtpSendResult {
    QString sessionId;
    QString maskedEmail;
};

// A checked code: whether it was right, and the single-use token that proves it.
struct OtpVerifyResult {
    bool verified = false;
    QString token;
};

// Route argument of "/register": the verified address and the proof of its code.
struct RegistrationExtra {
    QString email;
    QString token;
};

// Route argument of "/reset-password".
struct ResetExtra {
    QString token;
};

// The purposes a one-time code is requested for.
namespace OtpPurpose {
inline const QString registration = QStringLiteral("REGISTRATION");
inline const QString emailVerification = QStringLiteral("EMAIL_VERIFICATION");
inline const QString passwordReset = QStringLiteral("PASSWORD_RESET");
inline const QString sessionUnlock = QStringLiteral("SESSION_UNLOCK");
} // namespace OtpPurpose
