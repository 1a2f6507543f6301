/*
 * Turns the fields of one JSON object into typed values, one key per call. The templates defined
 * here do the work behind the header's inline calls: each gets a field's kind and position from
 * typeAt, settles the absent case first (null, fallback, now or a refusal), and only then reads
 * through the iterator. Numbers that cannot be read become null or a fallback, while texts, whole
 * numbers, booleans and dates of the wrong kind end in refuse, which throws. Date reads share
 * parseDate, or millisAt for the millisecond form.
 */
#include "services/change_sets/change_set_reader.h"

#include <cmath>

#include "models/record_json.h"

// The object is held by reference, so it must outlive the reader. The clock is called only when a
// date that may default to now is absent.
ChangeSetReader::ChangeSetReader(const QJsonObject& object, std::function<QDateTime()> now)
    : m_object(object), m_now(std::move(now)) {}

namespace {
// The text form of a value that is no number: what a text reader would see of it.
QString textForm(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QString();
    }
}

// A number from the text form of a value that is no number.
std::optional<double> fromText(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    // "nan" and "inf" parse, but no money or count of a record can be either.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A bool takes the text path too: it turns into "true" or "false", which does not parse, so it
// ends as null and not as 1 or 0.
std::optional<double> parsed(const QJsonValue& value) {
    if (value.isDouble()) return value.toDouble();
    return fromText(textForm(value));
}
} // namespace

// The fallback covers both an absent value and one that does not parse: with fallback 5, null and
// "abc" give 5, while "0" gives 0.
double ChangeSetReader::d(const QJsonValue& value, double fallback) {
    if (value.isUndefined() || value.isNull()) return fallback;
    return parsed(value).value_or(fallback);
}

std::optional<double> ChangeSetReader::dn(const QJsonValue& value) {
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return parsed(value);
}

// Both parts are filled in by one arg call, so a key that itself contains "%2" is not expanded a
// second time.
void ChangeSetReader::refuse(const QString& key, const char* what) {
    throw RecordRefused(QStringLiteral("\"%1\" %2").arg(key, QString::fromLatin1(what)));
}

template <class Key>
std::optional<double> ChangeSetReader::numberOf(const Key& key) const {
    QJsonObject::const_iterator at;
    // A switch on the kind, so that a JSON number is read in place and only a text pays for
    // parsing. The results match those of dn.
    switch (typeAt(key, &at)) {
    case QJsonValue::Undefined:
    case QJsonValue::Null: return std::nullopt;
    case QJsonValue::Double: return at->toDouble();
    case QJsonValue::String: return fromText(at->toString());
    // Neither "true", "false" nor a list or an object reads as a number.
    default: return std::nullopt;
    }
}

template <class Key>
QString ChangeSetReader::requiredTextOf(const Key& key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    // When the key is missing, the iterator stands at the object's end and must not be read. The
    // absence check therefore comes before anything that uses it, here and in the other reads.
    if (absent(t)) refuse(key, "is missing");
    if (t != QJsonValue::String) refuse(key, "is not a text");
    return at->toString();
}

template <class Key>
std::optional<QString> ChangeSetReader::textOrNullOf(const Key& key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return std::nullopt;
    if (t != QJsonValue::String) refuse(key, "is not a text");
    return at->toString();
}

// Accepts 26 and 26.0, refuses 26.5 and the text "26". Unlike the plain number reads, a wrong kind
// does not give the fallback; only an absent value does.
template <class Key>
qint64 ChangeSetReader::integerOf(const Key& key, qint64 fallback) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return fallback;
    if (t != QJsonValue::Double) refuse(key, "is not a whole number");
    const double n = at->toDouble();
    // Beyond 2^53 a double no longer holds every whole number.
    if (!std::isfinite(n) || n != std::trunc(n) || std::fabs(n) > 9007199254740992.0)
        refuse(key, "is not a whole number");
    // The cast is exact, because the checks above leave only whole values between -2^53 and 2^53,
    // both ends included.
    return qint64(n);
}

template <class Key>
bool ChangeSetReader::booleanOf(const Key& key, bool fallback) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return fallback;
    if (t != QJsonValue::Bool) refuse(key, "is not true or false");
    return at->toBool();
}

// The common end of the three date reads. The caller has already dealt with an absent value, so
// the iterator points at a real field here.
template <class Key>
QDateTime ChangeSetReader::parseDate(const Key& key, QJsonValue::Type type, QJsonObject::const_iterator at) const {
    if (type != QJsonValue::String) refuse(key, "is not a date text");
    const auto time = recordjson::parseTime(at->toString());
    if (!time) refuse(key, "is not an ISO-8601 date-time");
    return *time;
}

template <class Key>
QDateTime ChangeSetReader::requiredDateOf(const Key& key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) refuse(key, "is missing");
    return parseDate(key, t, at);
}

template <class Key>
std::optional<QDateTime> ChangeSetReader::dateOrNullOf(const Key& key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return std::nullopt;
    return parseDate(key, t, at);
}

template <class Key>
QDateTime ChangeSetReader::dateOrNowOf(const Key& key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return m_now();
    return parseDate(key, t, at);
}

qint64 ChangeSetReader::requiredMillis(QLatin1StringView key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) refuse(key, "is missing");
    return millisAt(key, t, at);
}

qint64 ChangeSetReader::millisOrNow(QLatin1StringView key) const {
    QJsonObject::const_iterator at;
    const QJsonValue::Type t = typeAt(key, &at);
    if (absent(t)) return m_now().toMSecsSinceEpoch();
    return millisAt(key, t, at);
}

// The counterpart of parseDate for callers that store milliseconds, with the same precondition and
// the same two refusals.
qint64 ChangeSetReader::millisAt(QLatin1StringView key, QJsonValue::Type type, QJsonObject::const_iterator at) const {
    if (type != QJsonValue::String) refuse(key, "is not a date text");
    const auto millis = recordjson::parseTimeMillis(at->toString());
    if (!millis) refuse(key, "is not an ISO-8601 date-time");
    return *millis;
}

// The template bodies live in this file, so each key type that the header's inline calls use has
// to be instantiated here. A new read needs its two lines, and a third key type one line per read,
// or the program does not link.
template std::optional<double> ChangeSetReader::numberOf(const QString&) const;
template std::optional<double> ChangeSetReader::numberOf(const QLatin1StringView&) const;
template QString ChangeSetReader::requiredTextOf(const QString&) const;
template QString ChangeSetReader::requiredTextOf(const QLatin1StringView&) const;
template std::optional<QString> ChangeSetReader::textOrNullOf(const QString&) const;
template std::optional<QString> ChangeSetReader::textOrNullOf(const QLatin1StringView&) const;
template qint64 ChangeSetReader::integerOf(const QString&, qint64) const;
template qint64 ChangeSetReader::integerOf(const QLatin1StringView&, qint64) const;
template bool ChangeSetReader::booleanOf(const QString&, bool) const;
template bool ChangeSetReader::booleanOf(const QLatin1StringView&, bool) const;
template QDateTime ChangeSetReader::requiredDateOf(const QString&) const;
template QDateTime ChangeSetReader::requiredDateOf(const QLatin1StringView&) const;
template std::optional<QDateTime> ChangeSetReader::dateOrNullOf(const QString&) const;
template std::optional<QDateTime> ChangeSetReader::dateOrNullOf(const QLatin1StringView&) const;
template QDateTime ChangeSetReader::dateOrNowOf(const QString&) const;
template QDateTime ChangeSetReader::dateOrNowOf(const QLatin1StringView&) const;

// Only a missing or null value passes on to the other key. An empty text, 0 or false under the
// first key counts as present and wins, and so does a value of an unexpected kind.
QJsonValue ChangeSetReader::either(const QString& key, const QString& otherKey) const {
    const QJsonValue v = value(key);
    return absent(v) ? value(otherKey) : v;
}

QJsonValue ChangeSetReader::either(QLatin1StringView key, QLatin1StringView otherKey) const {
    const QJsonValue v = value(key);
    return absent(v) ? value(otherKey) : v;
}

// A text that is empty and a value that is not a text both give "?", so the log line always has
// something in the name's place.
QString ChangeSetReader::keyOf(const QJsonObject& object, const QString& key) {
    const QJsonValue v = object.value(key);
    return v.isString() && !v.toString().isEmpty() ? v.toString() : QStringLiteral("?");
}
