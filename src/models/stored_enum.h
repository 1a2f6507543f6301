#pragma once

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
    if (i < 0 || i >= storedEnumCount<E>())
        return QString();
    return QString::fromLatin1(StoredEnum<E>::names[std::size_t(i)]);
}

// "InvoiceStatus.delivered": the form rows print enumeration values in.
template <class E>
QString storedEnumQualifiedName(E value) {
    return QString::fromLatin1(StoredEnum<E>::typeName) + u'.' + storedEnumName(value);
}

template <class E>
std::optional<E> storedEnumFromIndex(long long index) {
    if (index < 0 || index >= storedEnumCount<E>())
        return std::nullopt;
    return static_cast<E>(index);
}

template <class E>
std::optional<E> storedEnumFromName(const QString& name) {
    for (int i = 0; i < storedEnumCount<E>(); ++i)
        if (name == QLatin1String(StoredEnum<E>::names[std::size_t(i)]))
            return static_cast<E>(i);
    return std::nullopt;
}
