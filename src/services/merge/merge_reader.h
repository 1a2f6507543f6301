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
class MergeReader {
public:
    MergeReader(const QJsonObject& object, std::function<QDateTime()> now);

    // A number from any value: null gives the fallback, a JSON number its value, anything else is
    // parsed from its text form and gives the fallback when that is no finite number.
    static double d(const QJsonValue& value, double fallback = 0.0);
    // The same with null in place of the fallback.
    static std::optional<double> dn(const QJsonValue& value);

    QString requiredText(const QString& key) const;
    std::optional<QString> textOrNull(const QString& key) const;
    QString text(const QString& key, const QString& fallback = QString()) const;
    double number(const QString& key, double fallback = 0.0) const;
    std::optional<double> numberOrNull(const QString& key) const;
    // Any JSON number with a whole value (a JSON reader cannot tell 26.0 from 26); a fraction refuses.
    qint64 integer(const QString& key, qint64 fallback) const;
    bool boolean(const QString& key, bool fallback) const;
    QDateTime requiredDate(const QString& key) const;
    std::optional<QDateTime> dateOrNull(const QString& key) const;
    // A missing date takes this terminal's now at the moment it is read; a text that does not parse
    // still refuses.
    QDateTime dateOrNow(const QString& key) const;
    // The value whose name equals the text exactly; any other value, an index included, gives the
    // fallback.
    template <class E>
    E enumeration(const QString& key, E fallback) const {
        const QJsonValue v = value(key);
        if (!v.isString()) return fallback;
        return storedEnumFromName<E>(v.toString()).value_or(fallback);
    }

    // The value under `key` when present and not null, else the value under `otherKey`.
    QJsonValue either(const QString& key, const QString& otherKey) const;
    double numberEither(const QString& key, const QString& otherKey, double fallback = 0.0) const;

    // The value under `key`; undefined when missing.
    QJsonValue value(const QString& key) const;
    const QJsonObject& object() const { return m_object; }

    // The text under `key` for the refusal line, or "?" when there is none to name.
    static QString keyOf(const QJsonObject& object, const QString& key);

private:
    [[noreturn]] static void refuse(const QString& key, const char* what);
    static bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }
    QDateTime parseDate(const QString& key, const QJsonValue& v) const;

    const QJsonObject& m_object;
    std::function<QDateTime()> m_now;
};
