#pragma once

// Small helpers the session's services share.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QString>
#include <cmath>
#include <exception>
#include <optional>

#include "services/cloud/cloud_http_client.h"
#include "services/session/one_time_codes.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"
#include "utils/http_failure.h"

namespace session_helpers {

using ::errorText;

// Any JSON value as the text a person reads: texts as they are, numbers in their shortest form
// (1.4 is "1.4", 2 is "2"), objects and arrays as compact JSON; none for null or absent.
inline std::optional<QString> jsonValueText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (d == std::floor(d) && std::abs(d) < 9e15) return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default: return std::nullopt;
    }
}

// A text member of a JSON object; none when absent, null or not a text.
inline std::optional<QString> textOf(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isString()) return std::nullopt;
    return v.toString();
}

} // namespace session_helpers

namespace session_helpers {

// A 2xx answer that lacks what the call needs.
[[noreturn]] inline void malformed(const QString& what) {
    throw AppException(QStringLiteral("Unexpected answer from the server: %1").arg(what));
}

inline QJsonObject answerObject(const HttpResponse& response) {
    if (!response.body.isObject()) malformed(QStringLiteral("not a JSON object"));
    return response.body.toObject();
}

inline QString requiredText(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isString()) malformed(key + QStringLiteral(" is missing"));
    return v.toString();
}

inline void requireInteger(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isDouble() || v.toDouble() != double(qint64(v.toDouble())))
        malformed(key + QStringLiteral(" is not a whole number"));
}

inline void requireTextOrNull(const QJsonObject& o, const QString& key) {
    const auto v = o.value(key);
    if (!v.isUndefined() && !v.isNull() && !v.isString()) malformed(key + QStringLiteral(" is not a text"));
}

// A call whose 401 is an answer: never refreshed, never a reason to sign out.
inline HttpRequest answerOnlyCall(const QString& path, OrderedJson body) {
    HttpRequest request = HttpRequest::post(path, std::move(body));
    request.isRetry = true;
    return request;
}

// The code session of a sent one-time code.
inline OtpSendResult readCodeSession(const HttpResponse& response) {
    const QJsonObject o = answerObject(response);
    OtpSendResult result;
    result.sessionId = requiredText(o, QStringLiteral("sessionId"));
    requireInteger(o, QStringLiteral("expiresIn"));
    result.maskedEmail = requiredText(o, QStringLiteral("maskedEmail"));
    requireTextOrNull(o, QStringLiteral("message"));
    return result;
}

} // namespace session_helpers
