/*
 * Reads a stored answer without changing it; both body methods go by the parsed JSON, and only the
 * text form falls back to the raw bytes.
 */
#include "utils/http_failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

std::optional<QString> HttpResponse::bodyMessage() const {
    if (!body.isObject()) return std::nullopt;
    const QJsonValue message = body.toObject().value(QStringLiteral("message"));
    // A missing key gives Undefined, so this one test covers absent, null and numeric messages; an
    // empty string still counts.
    if (!message.isString()) return std::nullopt;
    return message.toString();
}

QString HttpResponse::bodyText() const {
    if (body.isObject()) return QString::fromUtf8(QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact));
    if (body.isArray()) return QString::fromUtf8(QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact));
    // A bare JSON value such as 42 ends here too.
    return QString::fromUtf8(rawBody);
}
