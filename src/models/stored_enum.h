#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <array>
#include <optional>

// An enumeration whose order is part of the database and sync formats. Each one specialises
// StoredEnum with its type name and the names of its values in declaration order:
//
//   template <> struct StoredEnum<InvoiceType> {
//       static constexpr const char* typeName = "InvoiceType";
//       static constexpr std::array<const char*, 3> names{"retail", "homeDelivery", "pickup"};
//   };
template <class E>
struct StoredEnum;

template <class E>
constexpr int storedEnumCount() {
    return int(StoredEnum<E>::names.size());
}

template <class E>
constexpr int storedEnumIndex(E value) {
    return static_cast<int>(value);
}

template <class E>
QString storedEnumName(E value) {
    const int i = storedEnumIndex(value);
    if (i < 0 || i >= storedEnumCount<E>()) return QString();
    return QString::fromLatin1(StoredEnum<E>::names[std::size_t(i)]);
}

// "InvoiceStatus.delivered": the form rows print enumeration values in.
template <class E>
QString storedEnumQualifiedName(E value) {
    return QString::fromLatin1(StoredEnum<E>::typeName) + u'.' + storedEnumName(value);
}

template <class E>
std::optional<E> storedEnumFromIndex(long long index) {
    if (index < 0 || index >= storedEnumCount<E>()) return std::nullopt;
    return static_cast<E>(index);
}

template <class E>
std::optional<E> storedEnumFromName(const QString& name) {
    for (int i = 0; i < storedEnumCount<E>(); ++i)
        if (name == QLatin1String(StoredEnum<E>::names[std::size_t(i)])) return static_cast<E>(i);
    return std::nullopt;
}

// Every value in declaration order, for filters and pickers.
template <class E>
constexpr std::array<E, StoredEnum<E>::names.size()> storedEnumValues() {
    std::array<E, StoredEnum<E>::names.size()> values{};
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<E>(i);
    return values;
}

// The name form as change sets carry it: an exact, case-sensitive match, else the enumeration's
// fallback value (StoredEnum<E>::fallback).
template <class E>
E storedEnumFromNameOr(const QString& name) {
    return storedEnumFromName<E>(name).value_or(StoredEnum<E>::fallback);
}

// Reads `key` of a change-set object; a missing key or a value that is not a name text gives the
// fallback.
template <class E>
E storedEnumFromJson(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? storedEnumFromNameOr<E>(value.toString()) : StoredEnum<E>::fallback;
}
