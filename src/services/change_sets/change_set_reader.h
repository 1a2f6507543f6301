#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>
#include <optional>

#include "models/stored_enum.h"
#include "utils/app_exception.h"

// A record of a change set that its reader cannot read. The message names the key and what was
// wrong with it, never the value, so it can be logged without the record's content.
class RecordRefused : public AppException {
public:
    using AppException::AppException;
};

// The read kinds every change-set reader uses: one object, one key at a time. Keys are exact and
// case-sensitive; a missing key and a null value are the same. Numbers never refuse a record (they
// fall back); a required key that is absent, a value of the wrong JSON kind, or a date text that
// does not parse refuses it with RecordRefused.
class ChangeSetReader {
public:
    ChangeSetReader(const QJsonObject& object, std::function<QDateTime()> now);

    // A number from any value: null gives the fallback, a JSON number its value, anything else is
    // parsed from its text form and gives the fallback when that is no finite number.
    static double d(const QJsonValue& value, double fallback = 0.0);
    // The same with null in place of the fallback.
    static std::optional<double> dn(const QJsonValue& value);

    // Each read takes its key as text or as a Latin-1 literal; the literal is looked up without
    // making a text of it first, which a reader of many records does for every field.
    QString requiredText(const QString& key) const { return requiredTextOf(key); }
    QString requiredText(QLatin1StringView key) const { return requiredTextOf(key); }
    std::optional<QString> textOrNull(const QString& key) const { return textOrNullOf(key); }
    std::optional<QString> textOrNull(QLatin1StringView key) const { return textOrNullOf(key); }
    QString text(const QString& key, const QString& fallback = QString()) const {
        return textOrNullOf(key).value_or(fallback);
    }
    QString text(QLatin1StringView key, const QString& fallback = QString()) const {
        return textOrNullOf(key).value_or(fallback);
    }
    double number(const QString& key, double fallback = 0.0) const { return numberOf(key).value_or(fallback); }
    double number(QLatin1StringView key, double fallback = 0.0) const { return numberOf(key).value_or(fallback); }
    std::optional<double> numberOrNull(const QString& key) const { return numberOf(key); }
    std::optional<double> numberOrNull(QLatin1StringView key) const { return numberOf(key); }
    // Any JSON number with a whole value (a JSON reader cannot tell 26.0 from 26); a fraction refuses.
    qint64 integer(const QString& key, qint64 fallback) const { return integerOf(key, fallback); }
    qint64 integer(QLatin1StringView key, qint64 fallback) const { return integerOf(key, fallback); }
    bool boolean(const QString& key, bool fallback) const { return booleanOf(key, fallback); }
    bool boolean(QLatin1StringView key, bool fallback) const { return booleanOf(key, fallback); }
    QDateTime requiredDate(const QString& key) const { return requiredDateOf(key); }
    QDateTime requiredDate(QLatin1StringView key) const { return requiredDateOf(key); }
    std::optional<QDateTime> dateOrNull(const QString& key) const { return dateOrNullOf(key); }
    std::optional<QDateTime> dateOrNull(QLatin1StringView key) const { return dateOrNullOf(key); }
    // A missing date takes this terminal's now at the moment it is read; a text that does not parse
    // still refuses.
    QDateTime dateOrNow(const QString& key) const { return dateOrNowOf(key); }
    QDateTime dateOrNow(QLatin1StringView key) const { return dateOrNowOf(key); }
    // The same dates as the milliseconds since the epoch that a date column stores, for a reader
    // that binds them as they are: no local date-time is made of them.
    qint64 requiredMillis(QLatin1StringView key) const;
    qint64 millisOrNow(QLatin1StringView key) const;
    // The value whose name equals the text exactly; any other value, an index included, gives the
    // fallback.
    template <class E, class Key>
    E enumeration(const Key& key, E fallback) const {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd() || !it->isString()) return fallback;
        return storedEnumFromName<E>(it->toString()).value_or(fallback);
    }

    // The value under `key` when present and not null, else the value under `otherKey`.
    QJsonValue either(const QString& key, const QString& otherKey) const;
    QJsonValue either(QLatin1StringView key, QLatin1StringView otherKey) const;
    double numberEither(const QString& key, const QString& otherKey, double fallback = 0.0) const {
        return d(either(key, otherKey), fallback);
    }
    double numberEither(QLatin1StringView key, QLatin1StringView otherKey, double fallback = 0.0) const {
        return d(either(key, otherKey), fallback);
    }

    // The value under `key`; undefined when missing.
    QJsonValue value(const QString& key) const { return m_object.value(key); }
    QJsonValue value(QLatin1StringView key) const { return m_object.value(key); }
    const QJsonObject& object() const { return m_object; }

    // The text under `key` for the refusal line, or "?" when there is none to name.
    static QString keyOf(const QJsonObject& object, const QString& key);

private:
    [[noreturn]] static void refuse(const QString& key, const char* what);
    static bool absent(QJsonValue::Type t) { return t == QJsonValue::Undefined || t == QJsonValue::Null; }
    static bool absent(const QJsonValue& v) { return absent(v.type()); }
    // The field under `key` read in place (a reader of many records reads every field of each, and
    // a copy of each value would be made only to be read once): its type, Undefined when missing.
    template <class Key>
    QJsonValue::Type typeAt(const Key& key, QJsonObject::const_iterator* at) const {
        *at = m_object.constFind(key);
        return *at == m_object.constEnd() ? QJsonValue::Undefined : (*at)->type();
    }
    template <class Key>
    std::optional<double> numberOf(const Key& key) const;
    template <class Key>
    QDateTime parseDate(const Key& key, QJsonValue::Type type, QJsonObject::const_iterator at) const;
    qint64 millisAt(QLatin1StringView key, QJsonValue::Type type, QJsonObject::const_iterator at) const;
    template <class Key>
    QString requiredTextOf(const Key& key) const;
    template <class Key>
    std::optional<QString> textOrNullOf(const Key& key) const;
    template <class Key>
    qint64 integerOf(const Key& key, qint64 fallback) const;
    template <class Key>
    bool booleanOf(const Key& key, bool fallback) const;
    template <class Key>
    QDateTime requiredDateOf(const Key& key) const;
    template <class Key>
    std::optional<QDateTime> dateOrNullOf(const Key& key) const;
    template <class Key>
    QDateTime dateOrNowOf(const Key& key) const;

    const QJsonObject& m_object;
    std::function<QDateTime()> m_now;
};
