#include "models/record_json.h"

#include <QJsonArray>
#include <QJsonValue>

namespace recordjson {

OrderedJson time(const QDateTime& value) {
    if (!value.isValid()) return OrderedJson();
    return OrderedJson(value.toUTC().toString(Qt::ISODateWithMs));
}

OrderedJson time(const std::optional<QDateTime>& value) { return value ? time(*value) : OrderedJson(); }

OrderedJson localTime(const std::optional<QDateTime>& value) {
    if (!value || !value->isValid()) return OrderedJson();
    return OrderedJson(value->toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
}

OrderedJson text(const std::optional<QString>& value) { return value ? OrderedJson(*value) : OrderedJson(); }

OrderedJson textList(const QStringList& values) {
    OrderedJson a = OrderedJson::array();
    for (const QString& v : values) a.append(OrderedJson(v));
    return a;
}

std::optional<QDateTime> parseTime(const QString& text) {
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed.toLocalTime();
}

namespace {
// A member that is missing or null leaves the field at its default.
bool has(const QJsonObject& o, const QString& key, QJsonValue& out) {
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull() || it->isUndefined()) return false;
    out = *it;
    return true;
}

bool isNull(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    return it != o.constEnd() && it->isNull();
}

QStringList toTextList(const QJsonArray& array) {
    QStringList list;
    for (const QJsonValue& v : array)
        if (v.isString()) list.append(v.toString());
    return list;
}
} // namespace

void read(const QJsonObject& o, const QString& key, QString& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isString()) field = v.toString();
}

void read(const QJsonObject& o, const QString& key, std::optional<QString>& field) {
    QJsonValue v;
    if (isNull(o, key))
        field.reset();
    else if (has(o, key, v) && v.isString())
        field = v.toString();
}

void read(const QJsonObject& o, const QString& key, double& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isDouble()) field = v.toDouble();
}

void read(const QJsonObject& o, const QString& key, qint64& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isDouble()) field = v.toInteger(field);
}

void read(const QJsonObject& o, const QString& key, bool& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isBool()) field = v.toBool();
}

void read(const QJsonObject& o, const QString& key, QDateTime& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isString())
        if (auto parsed = parseTime(v.toString())) field = *parsed;
}

void read(const QJsonObject& o, const QString& key, std::optional<QDateTime>& field) {
    QJsonValue v;
    if (isNull(o, key))
        field.reset();
    else if (has(o, key, v) && v.isString())
        if (auto parsed = parseTime(v.toString())) field = *parsed;
}

void read(const QJsonObject& o, const QString& key, QStringList& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isArray()) field = toTextList(v.toArray());
}

void read(const QJsonObject& o, const QString& key, std::optional<QStringList>& field) {
    QJsonValue v;
    if (isNull(o, key))
        field.reset();
    else if (has(o, key, v) && v.isArray())
        field = toTextList(v.toArray());
}

} // namespace recordjson
