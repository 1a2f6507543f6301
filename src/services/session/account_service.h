#pragma once

#include <QString>
#include <optional>

#include "services/session/login_result.h"
#include "services/session/one_time_codes.h"

class AuthService;

// The fields of a new shop and its administrator (the registration screen's input).
struct RegistrationInput {
    QString businessName;
    QString email;
    QString password;
    QString phone;
    std::optional<QString> gstNumber;
    QString location;
    std::optional<QString> landmark;
    QString pincode;
    QString district;
    QString state;
    std::optional<QString> tradeLicense;
    QString registrationToken;
};

// The account calls made while nobody is signed in: one-time codes, e-mail verification, password
// reset and the registration of a new shop. They go through the session's cloud client, and a 401
// is their answer, never an expired session. Blocking; never on the GUI thread.
class AccountService {
public:
    explicit AccountService(AuthService& auth);

    // Each throws AppException with the text to show.
    OtpSendResult requestOtp(const QString& purpose, const std::optional<QString>& email = std::nullopt,
                             const std::optional<QString>& credential = std::nullopt);
    OtpVerifyResult verifyOtp(const QString& otp, const QString& sessionId);
    void verifyEmail(const QString& token);
    void resetPassword(const QString& newPassword, const QString& token);
    // Never throws: the outcome, with the whole answer in `data` on success.
    LoginResult registerRemote(const RegistrationInput& input);

private:
    AuthService& m_auth;
};
