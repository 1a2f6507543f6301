/*
 * Converts record values to JSON and back. Writers turn absent values into null, and readers
 * change a field only when the member has a usable value. Date-time texts first go through a
 * strict parser for the one form `time` writes, and reach Qt's general ISO parser only when that
 * declines. The `read` overloads share small helpers that tell a missing member from a null one,
 * which matters for optional fields.
 */
#include "models/record_json.h"

#include <QJsonArray>
#include <QJsonValue>

#include "utils/local_time_zone.h"

namespace recordjson {

OrderedJson time(const QDateTime& value) {
    // An invalid date is written as null, and since the optional overload delegates here, an
    // optional holding an invalid date is too.
    if (!value.isValid()) return OrderedJson();
    return OrderedJson(value.toUTC().toString(Qt::ISODateWithMs));
}

OrderedJson time(const std::optional<QDateTime>& value) { return value ? time(*value) : OrderedJson(); }

OrderedJson localTime(const std::optional<QDateTime>& value) {
    if (!value || !value->isValid()) return OrderedJson();
    // The text has no offset, so on reading it is taken as local time of the reading machine.
    return OrderedJson(value->toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
}

OrderedJson text(const std::optional<QString>& value) { return value ? OrderedJson(*value) : OrderedJson(); }

OrderedJson textList(const QStringList& values) {
    // An empty list becomes an empty array, not null.
    OrderedJson a = OrderedJson::array();
    for (const QString& v : values) a.append(OrderedJson(v));
    return a;
}

namespace {
// The milliseconds since the epoch of a text in exactly the form `time` writes
// ("2026-03-01T04:30:00.000Z"), or none for any other text, which the general parse then reads.
// A restore reads several such texts per record; this one is read without the general parser.
std::optional<qint64> writtenUtcMillis(const QString& text) {
    // The fixed length must be checked first: the code below indexes up to position 23 without
    // further bounds checks.
    if (text.size() != 24) return std::nullopt;
    const QChar* c = text.constData();
    const auto digits = [c](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t u = c[i].unicode();
            // Only ASCII digits pass, so a sign, a space or another script's digit sends the text
            // to the general parse.
            if (u < u'0' || u > u'9') return false;
            out = out * 10 + int(u - u'0');
        }
        return true;
    };
    if (c[4] != u'-' || c[7] != u'-' || c[10] != u'T' || c[13] != u':' || c[16] != u':' || c[19] != u'.' ||
        c[23] != u'Z')
        return std::nullopt;
    int year, month, day, hour, minute, second, ms;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
        !digits(14, 2, minute) || !digits(17, 2, second) || !digits(20, 3, ms))
        return std::nullopt;
    // The edges (year 0, 24:00, a leap second) are left to the general parse, whatever it makes of them.
    if (year < 1 || hour > 23 || minute > 59 || second > 59 || !QDate::isValid(year, month, day)) return std::nullopt;
    // Days from 1970-01-01 in the proleptic Gregorian calendar, as QDate counts them.
    const int y = month <= 2 ? year - 1 : year;
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. The check for year 1 or later keeps `y` from going negative, so plain
    // division finds the 400-year era.
    const int era = y / 400;
    const int yearOfEra = y - era * 400;
    // March counts as month 0 and February as 11; the formula gives the days before the month, so
    // 1 April gives (153 * 1 + 2) / 5 = 31.
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2026-03-01: era 5, year 26, day of era 9496, so 730485 + 9496 - 719468 = 20513.
    const qint64 days = qint64(era) * 146097 + dayOfEra - 719468;
    // `days` is 64-bit, which keeps the product from overflowing int. Day 20513 at 04:30 gives
    // 1772339400000.
    return ((days * 24 + hour) * 60 + minute) * qint64(60000) + second * 1000 + ms;
}
} // namespace

std::optional<QDateTime> parseTime(const QString& text) {
    if (const auto ms = writtenUtcMillis(text)) return localMomentAt(*ms);
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) return std::nullopt;
    return parsed.toLocalTime();
}

std::optional<qint64> parseTimeMillis(const QString& text) {
    if (const auto ms = writtenUtcMillis(text)) return *ms;
    const auto parsed = parseTime(text);
    if (!parsed) return std::nullopt;
    return parsed->toMSecsSinceEpoch();
}

namespace {
// A member that is missing or null leaves the field at its default.
bool has(const QJsonObject& o, const QString& key, QJsonValue& out) {
    // `out` is assigned only when the result is true.
    const auto it = o.constFind(key);
    if (it == o.constEnd() || it->isNull() || it->isUndefined()) return false;
    out = *it;
    return true;
}

bool isNull(const QJsonObject& o, const QString& key) {
    const auto it = o.constFind(key);
    // A missing key is not null here, so a partial object leaves optional fields alone while an
    // explicit null clears them.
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
    // Null is tested before `has`, which reports a null member as absent and would leave the old
    // value standing.
    if (isNull(o, key))
        field.reset();
    else if (has(o, key, v) && v.isString())
        field = v.toString();
}

void read(const QJsonObject& o, const QString& key, double& field) {
    QJsonValue v;
    if (has(o, key, v) && v.isDouble()) field = v.toDouble();
}

void read(const QJsonObject& o, const QString& key, std::optional<double>& field) {
    QJsonValue v;
    if (isNull(o, key))
        field.reset();
    else if (has(o, key, v) && v.isDouble())
        field = v.toDouble();
}

void read(const QJsonObject& o, const QString& key, qint64& field) {
    QJsonValue v;
    // Passing the field as the fallback keeps its old value when the number is not a whole one,
    // such as 2.5.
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
