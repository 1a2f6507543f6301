#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <tuple>
#include <type_traits>

#include "models/stored_enum.h"
#include "utils/ordered_json.h"

// Value forms shared by the JSON forms of the records: every key is written, absent values as null,
// date-times in UTC as ISO-8601 text with milliseconds and "Z".
namespace recordjson {

OrderedJson time(const QDateTime& value);
OrderedJson time(const std::optional<QDateTime>& value);
// Local wall-clock time without a zone suffix ("2024-04-01T11:00:00.000"); the global taxonomy nodes
// carry their modification time this way.
OrderedJson localTime(const std::optional<QDateTime>& value);
OrderedJson text(const std::optional<QString>& value);
OrderedJson textList(const QStringList& values);

// Parses either form above (and any other ISO-8601 date-time); the result is in local time.
std::optional<QDateTime> parseTime(const QString& text);
// The same instant as the milliseconds since the epoch a stored date holds, for a reader that writes
// it without a local date-time of it (the form `time` writes is read without one).
std::optional<qint64> parseTimeMillis(const QString& text);

// Readers: each sets the field from the member of that name when the member is present with a value
// of the field's kind, and otherwise leaves the field as it was (its default). For an optional field a
// present null clears it.
void read(const QJsonObject& o, const QString& key, QString& field);
void read(const QJsonObject& o, const QString& key, std::optional<QString>& field);
void read(const QJsonObject& o, const QString& key, double& field);
void read(const QJsonObject& o, const QString& key, std::optional<double>& field);
void read(const QJsonObject& o, const QString& key, qint64& field);
void read(const QJsonObject& o, const QString& key, bool& field);
void read(const QJsonObject& o, const QString& key, QDateTime& field);
void read(const QJsonObject& o, const QString& key, std::optional<QDateTime>& field);
void read(const QJsonObject& o, const QString& key, QStringList& field);
void read(const QJsonObject& o, const QString& key, std::optional<QStringList>& field);

// A record's JSON form as a list of (key, member) pairs in the order the keys are written; the same
// list drives writing and reading, so the two cannot drift apart.
template <class R, class T>
struct Field {
    const char* key;
    T R::*member;
};

template <class R, class T>
constexpr Field<R, T> field(const char* key, T R::*member) {
    return Field<R, T>{key, member};
}

inline OrderedJson value(const QString& v) { return OrderedJson(v); }
inline OrderedJson value(const std::optional<QString>& v) { return text(v); }
inline OrderedJson value(double v) { return OrderedJson(v); }
inline OrderedJson value(const std::optional<double>& v) { return v ? OrderedJson(*v) : OrderedJson(); }
inline OrderedJson value(qint64 v) { return OrderedJson(v); }
inline OrderedJson value(bool v) { return OrderedJson(v); }
inline OrderedJson value(const QDateTime& v) { return time(v); }
inline OrderedJson value(const std::optional<QDateTime>& v) { return time(v); }
inline OrderedJson value(const QStringList& v) { return textList(v); }
// Stored enumerations travel by value name.
template <class E>
requires std::is_enum_v<E> OrderedJson value(E v) { return OrderedJson(storedEnumName(v)); }

// A name that is no value of the enumeration, or no name at all, gives its fallback.
template <class E>
requires std::is_enum_v<E>
void read(const QJsonObject& o, const QString& key, E& field) { field = storedEnumFromJson<E>(o, key); }

template <class R, class... T>
void writeFields(OrderedJson& out, const R& record, const std::tuple<Field<R, T>...>& fields) {
    std::apply([&](const auto&... f) { (out.insert(QString::fromLatin1(f.key), value(record.*(f.member))), ...); },
               fields);
}

template <class R, class... T>
OrderedJson writeFields(const R& record, const std::tuple<Field<R, T>...>& fields) {
    OrderedJson out = OrderedJson::object();
    writeFields(out, record, fields);
    return out;
}

template <class R, class... T>
void readFields(R& record, const QJsonObject& o, const std::tuple<Field<R, T>...>& fields) {
    std::apply([&](const auto&... f) { (read(o, QString::fromLatin1(f.key), record.*(f.member)), ...); }, fields);
}

} // namespace recordjson
