/*
 * Sends the account calls that need no signed-in user through the session client obtained from
 * `AuthService`. Each method builds a JSON body, wraps it with `answerOnlyCall` and sends it. The
 * code, verification and password calls turn an `HttpFailure` into an `AppException` with a text
 * to show, whereas registration puts failures into the `LoginResult` it returns. A one-time code
 * takes two calls: `requestOtp` starts a session, and `verifyOtp` sends that session's id with the
 * code and returns a token.
 */
#include "services/session/account_service.h"

#include <QDebug>

#include "services/session/auth_service.h"
#include "services/session/session_helpers.h"

using namespace session_helpers;

namespace {

// The message of a failed account call: the server's "message" text, else the client's own
// description, else the call's fixed text.
QString accountFailureMessage(const HttpFailure& failure, const QString& fixed) {
    // A response without a message text falls through to the client's description. If that is
    // empty too, a failed `requestOtp`, for example, shows "Failed to send OTP".
    if (failure.response())
        if (const auto m = failure.response()->bodyMessage()) return *m;
    if (!failure.message().isEmpty()) return failure.message();
    return fixed;
}

// No value and empty text give the same default `OrderedJson`, so a field left blank on the form
// is sent just like one never set.
OrderedJson optionalText(const std::optional<QString>& v) {
    return v && !v->isEmpty() ? OrderedJson(*v) : OrderedJson();
}

} // namespace

AccountService::AccountService(AuthService& auth) : m_auth(auth) {}

OtpSendResult AccountService::requestOtp(const QString& purpose, const std::optional<QString>& email,
                                         const std::optional<QString>& credential) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("purpose"), purpose);
    // An absent value leaves its key out of the body, unlike registration's optional fields, which
    // are inserted either way. A value that is present but empty is still sent.
    if (email) body.insert(QStringLiteral("email"), *email);
    if (credential) body.insert(QStringLiteral("credential"), *credential);
    qDebug().noquote() << "AccountService: [CLOUD AUTH] Requesting a one-time code for " + purpose;
    try {
        return readCodeSession(m_auth.sessionClient().send(answerOnlyCall(QStringLiteral("otp/send"), body)));
    } catch (const HttpFailure& failure) {
        // Only `HttpFailure` is translated; anything else thrown while the answer is read reaches
        // the caller unchanged.
        throw AppException(accountFailureMessage(failure, QStringLiteral("Failed to send OTP")));
    }
}

OtpVerifyResult AccountService::verifyOtp(const QString& otp, const QString& sessionId) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("sessionId"), sessionId);
    body.insert(QStringLiteral("otp"), otp);
    try {
        const QJsonObject o =
            answerObject(m_auth.sessionClient().send(answerOnlyCall(QStringLiteral("otp/verify"), body)));
        OtpVerifyResult result;
        const auto verified = o.value(QStringLiteral("verified"));
        // `toBool` gives false for a value that is not a boolean, so without this test a missing
        // field would look like a rejected code.
        if (!verified.isBool()) malformed(QStringLiteral("verified is missing"));
        // A false value is returned, not thrown: callers must test `verified` and not take a
        // normal return as success.
        result.verified = verified.toBool();
        result.token = requiredText(o, QStringLiteral("token"));
        // The message is checked but not copied into the result, so callers never see its text.
        requireTextOrNull(o, QStringLiteral("message"));
        return result;
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("OTP verification failed")));
    }
}

void AccountService::verifyEmail(const QString& token) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("verifyEmailToken"), token);
    try {
        // The answer is discarded: returning without an exception is the only sign of success.
        m_auth.sessionClient().send(answerOnlyCall(QStringLiteral("verify-email"), body));
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("Email verification failed")));
    }
}

void AccountService::resetPassword(const QString& newPassword, const QString& token) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("resetToken"), token);
    body.insert(QStringLiteral("newPassword"), newPassword);
    try {
        m_auth.sessionClient().send(answerOnlyCall(QStringLiteral("password/reset"), body));
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("Password reset failed")));
    }
}

LoginResult AccountService::registerRemote(const RegistrationInput& in) {
    LoginResult result;
    // Set before the call so that the failure results below carry the current user too.
    result.user = m_auth.currentUser();
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("businessName"), in.businessName);
    body.insert(QStringLiteral("email"), in.email);
    body.insert(QStringLiteral("password"), in.password);
    body.insert(QStringLiteral("phone"), in.phone);
    body.insert(QStringLiteral("gstNumber"), optionalText(in.gstNumber));
    body.insert(QStringLiteral("location"), in.location);
    body.insert(QStringLiteral("landmark"), optionalText(in.landmark));
    body.insert(QStringLiteral("pincode"), in.pincode);
    body.insert(QStringLiteral("district"), in.district);
    body.insert(QStringLiteral("state"), in.state);
    body.insert(QStringLiteral("tradeLicense"), optionalText(in.tradeLicense));
    body.insert(QStringLiteral("registrationToken"), in.registrationToken);
    qDebug().noquote() << "AccountService: [CLOUD AUTH] Initiating remote registration for " + in.email;
    try {
        const HttpResponse response = m_auth.sessionClient().send(answerOnlyCall(QStringLiteral("register"), body));
        // Any other status that `send` returns without throwing ends in the "Registration failed:
        // " text below, with the body appended.
        if (response.statusCode == 200 || response.statusCode == 201) {
            qDebug() << "AccountService: [CLOUD AUTH] Remote registration successful";
            const QJsonObject o = answerObject(response);
            result.success = true;
            const auto m = o.value(QStringLiteral("message"));
            // The fixed text stands in when the message is missing or not a string; an empty
            // string from the server is kept as it is.
            result.message = m.isString() ? m.toString() : QStringLiteral("Registration successful!");
            result.data = o;
            return result;
        }
        qDebug() << "AccountService: [CLOUD AUTH] Remote registration failed with status" << response.statusCode;
        result.message = QStringLiteral("Registration failed: ") + response.bodyText();
        return result;
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        // The order differs from `accountFailureMessage`: the whole body text comes first, not
        // just its message field, then the client's description, then the fixed text.
        if (response && !response->rawBody.isEmpty())
            result.message = response->bodyText();
        else if (!failure.message().isEmpty())
            result.message = failure.message();
        else
            result.message = QStringLiteral("Registration error");
        result.success = false;
        return result;
    } catch (const std::exception& e) {
        // Standard exceptions other than `HttpFailure`, for example one thrown while reading the
        // answer, also become a failed result, so the caller has a single outcome to check.
        qDebug().noquote() << "AccountService: [CLOUD AUTH] Remote registration unexpected error: " + errorText(e);
        result.success = false;
        result.data.reset();
        result.message = QStringLiteral("Registration error: ") + errorText(e);
        return result;
    }
}
