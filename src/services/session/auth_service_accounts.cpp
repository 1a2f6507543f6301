// The calls made while nobody is signed in: one-time codes, registration, e-mail verification,
// password reset and the session unlock.
#include <QDebug>

#include "services/session/auth_service.h"
#include "utils/device_id_service.h"
#include "utils/error_handler.h"

namespace {

// The pointer form of dynamic_cast gives null for any other exception instead of throwing, so
// those fall through to what(), which is decoded as UTF-8.
QString errorText(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

// The message of a failed account call: the server's "message" text, else the client's own
// description, else the call's fixed text.
QString accountFailureMessage(const HttpFailure& failure, const QString& fixed) {
    // A failure without a response has no body to look in and goes straight to the client's
    // description. An answer whose body has no message text falls through in the same way.
    if (failure.response())
        if (const auto m = failure.response()->bodyMessage()) return *m;
    if (!failure.message().isEmpty()) return failure.message();
    return fixed;
}

// A 2xx answer that lacks what the call needs.
[[noreturn]] void malformed(const QString& what) {
    // An AppException rather than an HttpFailure, so the callers' HttpFailure handlers let it pass
    // and the text stays as built here, for example "Unexpected answer from the server: token is
    // missing".
    throw AppException(QStringLiteral("Unexpected answer from the server: %1").arg(what));
}

// The kind is checked first because toObject() turns an array or a null into an empty object, and
// the error would then name a missing key instead of the real cause.
QJsonObject answerObject(const HttpResponse& response) {
    if (!response.body.isObject()) malformed(QStringLiteral("not a JSON object"));
    return response.body.toObject();
}

// An absent key reads as an undefined value, so it is refused here together with null and numbers.
// An empty string is a string and passes.
QString requiredText(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isString()) malformed(key + QStringLiteral(" is missing"));
    return v.toString();
}

void requireInteger(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        malformed(key + QStringLiteral(" is not a whole number"));
}

// Absent and null are both accepted, so only a value of another kind, such as a number or an
// object, fails the call.
void requireTextOrNull(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isUndefined() && !v.isNull() && !v.isString()) malformed(key + QStringLiteral(" is not a text"));
}

// A call whose 401 is an answer: never refreshed, never a reason to sign out.
HttpRequest accountCall(const QString& path, OrderedJson body) {
    HttpRequest request = HttpRequest::post(path, std::move(body));
    request.isRetry = true;
    return request;
}

OtpSendResult readCodeSession(const HttpResponse& response) {
    const QJsonObject o = answerObject(response);
    OtpSendResult result;
    result.sessionId = requiredText(o, QStringLiteral("sessionId"));
    // The lifetime is checked but not handed on. An answer without a whole number here still fails
    // the call, although no field of the result depends on it.
    requireInteger(o, QStringLiteral("expiresIn"));
    result.maskedEmail = requiredText(o, QStringLiteral("maskedEmail"));
    requireTextOrNull(o, QStringLiteral("message"));
    return result;
}

// None and an empty text send the same value, so a form field left blank looks to the server like
// one never given. The key itself stays in the body either way.
OrderedJson optionalText(const std::optional<QString>& v) {
    return v && !v->isEmpty() ? OrderedJson(*v) : OrderedJson();
}

} // namespace

OtpSendResult AuthService::requestOtp(const QString& purpose, const std::optional<QString>& email,
                                      const std::optional<QString>& credential) {
    OrderedJson body = OrderedJson::object();
    // Each of email and credential goes into the body only when the caller gave it; an empty
    // string counts as given. Neither is checked here, so a call with both absent is left for the
    // server to judge.
    body.insert(QStringLiteral("purpose"), purpose);
    if (email) body.insert(QStringLiteral("email"), *email);
    if (credential) body.insert(QStringLiteral("credential"), *credential);
    qDebug().noquote() << "AuthService: [CLOUD AUTH] Requesting a one-time code for " + purpose;
    try {
        // The answer is read inside the try, but only an HttpFailure is reworded below. A
        // malformed answer leaves with its own text.
        return readCodeSession(m_session->send(accountCall(QStringLiteral("otp/send"), body)));
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("Failed to send OTP")));
    }
}

OtpVerifyResult AuthService::verifyOtp(const QString& otp, const QString& sessionId) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("sessionId"), sessionId);
    body.insert(QStringLiteral("otp"), otp);
    try {
        const QJsonObject o = answerObject(m_session->send(accountCall(QStringLiteral("otp/verify"), body)));
        OtpVerifyResult result;
        const auto verified = o.value(QStringLiteral("verified"));
        if (!verified.isBool()) malformed(QStringLiteral("verified is missing"));
        // A code the server answers with false is returned as a result and not thrown, so the
        // caller has to look at `verified`. The token text is demanded in both cases.
        result.verified = verified.toBool();
        result.token = requiredText(o, QStringLiteral("token"));
        requireTextOrNull(o, QStringLiteral("message"));
        return result;
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("OTP verification failed")));
    }
}

void AuthService::verifyEmail(const QString& token) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("verifyEmailToken"), token);
    try {
        // The answer's body is not read: coming back without an exception is the success.
        m_session->send(accountCall(QStringLiteral("verify-email"), body));
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("Email verification failed")));
    }
}

// Nothing on this counter changes here. A password hash stored for the account stays as it was,
// and saveAuthData replaces it at the next cloud sign-in with the new password.
void AuthService::resetPassword(const QString& newPassword, const QString& token) {
    OrderedJson body = OrderedJson::object();
    body.insert(QStringLiteral("resetToken"), token);
    body.insert(QStringLiteral("newPassword"), newPassword);
    try {
        m_session->send(accountCall(QStringLiteral("password/reset"), body));
    } catch (const HttpFailure& failure) {
        throw AppException(accountFailureMessage(failure, QStringLiteral("Password reset failed")));
    }
}

LoginResult AuthService::registerRemote(const RegistrationInput& in) {
    LoginResult result;
    // Registering signs nobody in: no token is read from the answer, and the result names whoever
    // was signed in before the call, or nobody.
    result.user = currentUser();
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
    qDebug().noquote() << "AuthService: [CLOUD AUTH] Initiating remote registration for " + in.email;
    try {
        const HttpResponse response = m_session->send(accountCall(QStringLiteral("register"), body));
        // Both codes count as success. Another status that send() hands back without throwing ends
        // in the "Registration failed" text below, with the body attached.
        if (response.statusCode == 200 || response.statusCode == 201) {
            qDebug() << "AuthService: [CLOUD AUTH] Remote registration successful";
            // Read before `success` is set, so a 200 whose body is not a JSON object goes to the
            // last handler and is reported as an error.
            const QJsonObject o = answerObject(response);
            result.success = true;
            const auto m = o.value(QStringLiteral("message"));
            result.message = m.isString() ? m.toString() : QStringLiteral("Registration successful!");
            // The whole answer is passed on, so the caller can read keys this method does not
            // know.
            result.data = o;
            return result;
        }
        qDebug() << "AuthService: [CLOUD AUTH] Remote registration failed with status" << response.statusCode;
        result.message = QStringLiteral("Registration failed: ") + response.bodyText();
        return result;
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        // The answer's body text is shown here, where accountFailureMessage would pick out its
        // "message". The client's description is used only when no body came, and the fixed text
        // when that is empty too.
        if (response && !response->rawBody.isEmpty())
            result.message = response->bodyText();
        else if (!failure.message().isEmpty())
            result.message = failure.message();
        else
            result.message = QStringLiteral("Registration error");
        result.success = false;
        return result;
    } catch (const std::exception& e) {
        // Reached by what is not an HTTP failure, such as the malformed-answer exception. Success
        // and data are put back, because the try block may have set them before the throw.
        qDebug().noquote() << "AuthService: [CLOUD AUTH] Remote registration unexpected error: " + errorText(e);
        result.success = false;
        result.data.reset();
        result.message = QStringLiteral("Registration error: ") + errorText(e);
        return result;
    }
}

OtpSendResult AuthService::requestSessionUnlock(const QString& credential) {
    try {
        // Looked up inside the try, but the handler below deals with HTTP failures only: an
        // exception from the device service reaches the caller as it is.
        const QString deviceId = m_deps.deviceId.getOrCreate();
        const auto info = m_deps.deviceId.getDeviceInfo();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("purpose"), OtpPurpose::sessionUnlock);
        body.insert(QStringLiteral("credential"), credential);
        body.insert(QStringLiteral("deviceId"), deviceId);
        body.insert(QStringLiteral("deviceName"), info.value(QStringLiteral("deviceName")));
        body.insert(QStringLiteral("deviceModel"), info.value(QStringLiteral("deviceModel")));
        body.insert(QStringLiteral("deviceOs"), info.value(QStringLiteral("deviceOs")));
        return readCodeSession(m_session->send(accountCall(QStringLiteral("otp/send"), body)));
    } catch (const HttpFailure& failure) {
        // Only the server's own message or the fixed text is shown. Unlike in
        // accountFailureMessage, the client's description of a connection problem is left out.
        const auto m = failure.response() ? failure.response()->bodyMessage() : std::nullopt;
        throw AppException(m.value_or(QStringLiteral("Failed to send unlock code")));
    }
}

LoginResult AuthService::loginWithUnlock(const QString& password, const QString& otp, const QString& unlockSessionId,
                                         const QString& username) {
    LoginResult r;
    try {
        // The same device id source as in requestSessionUnlock, so the request for the code and
        // the sign-in that uses it name the same terminal.
        const QString deviceId = m_deps.deviceId.getOrCreate();
        const auto info = m_deps.deviceId.getDeviceInfo();
        OrderedJson body = OrderedJson::object();
        body.insert(QStringLiteral("username"), username);
        body.insert(QStringLiteral("password"), password);
        body.insert(QStringLiteral("deviceId"), deviceId);
        body.insert(QStringLiteral("unlockSessionId"), unlockSessionId);
        body.insert(QStringLiteral("unlockOtp"), otp);
        body.insert(QStringLiteral("deviceName"), info.value(QStringLiteral("deviceName")));
        body.insert(QStringLiteral("deviceModel"), info.value(QStringLiteral("deviceModel")));
        body.insert(QStringLiteral("deviceOs"), info.value(QStringLiteral("deviceOs")));
        qDebug() << "AuthService: [CLOUD AUTH] Signing in with an unlock code";
        const HttpResponse response = m_session->send(accountCall(QStringLiteral("login"), body));
        if (response.statusCode != 200) {
            r.message = QStringLiteral("Login failed");
            return r;
        }
        const QJsonObject o = answerObject(response);
        const auto token = o.value(QStringLiteral("token"));
        // Token and user are both checked before saveAuthData runs, so an incomplete answer writes
        // no token and leaves the current user alone.
        if (!token.isString() || !o.value(QStringLiteral("user")).isObject()) malformed(QStringLiteral("no session"));
        const auto text = [&](const char* key) -> std::optional<QString> {
            const auto v = o.value(QString::fromLatin1(key));
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        // This also opens the shop's database, stores the user row and records the session. What
        // it throws ends in the last handler as "Login error: ...", with `success` still unset in
        // the result.
        r.user = saveAuthData(password, text("refreshToken"), text("syncSecret"), token.toString(),
                              o.value(QStringLiteral("user")).toObject());
        r.success = true;
        r.message = kLoginOk;
        return r;
    } catch (const HttpFailure& failure) {
        const auto& response = failure.response();
        // Starts again from a blank result, so nothing set before the failure travels with the
        // error.
        r = LoginResult();
        r.serverResponded = response.has_value();
        const QJsonObject body = response && response->body.isObject() ? response->body.toObject() : QJsonObject();
        const auto m = body.value(QStringLiteral("message"));
        r.message = m.isString() ? m.toString() : QStringLiteral("Login failed");
        const auto otpFailed = body.value(QStringLiteral("otpFailed"));
        // Only a JSON true counts. A missing key, the text "true" or the number 1 leaves the
        // failure looking like an ordinary refused sign-in.
        r.otpFailed = otpFailed.isBool() && otpFailed.toBool();
        return r;
    } catch (const std::exception& e) {
        r = LoginResult();
        r.message = QStringLiteral("Login error: ") + errorText(e);
        return r;
    }
}
