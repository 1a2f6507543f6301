#pragma once

#include <QDateTime>
#include <optional>

#include "database/core/database_error.h"
#include "models/stored_enum.h"

// Stored dates are whole milliseconds since the epoch, read back as local time.
struct DateTimeConverter {
    static constexpr qint64 kMaxMillis = 8640000000000000LL;

    static qint64 toSql(const QDateTime& value) { return value.toMSecsSinceEpoch(); }
    // Throws RowReadException for a count outside ±8.64e15 ms.
    static QDateTime fromSql(qint64 millis);
};

struct NullableDateTimeConverter {
    static std::optional<qint64> toSql(const std::optional<QDateTime>& value) {
        if (!value) return std::nullopt;
        return DateTimeConverter::toSql(*value);
    }
    static std::optional<QDateTime> fromSql(const std::optional<qint64>& millis) {
        if (!millis) return std::nullopt;
        return DateTimeConverter::fromSql(*millis);
    }
};

// A stored enumeration is the value's position in its declared order.
template <class E>
struct EnumConverter {
    static qint64 toSql(E value) { return storedEnumIndex(value); }
    static E fromSql(qint64 index) {
        const auto v = storedEnumFromIndex<E>(index);
        if (!v)
            throw RowReadException(QStringLiteral("Stored index %1 is outside the values of %2")
                                       .arg(index)
                                       .arg(QString::fromLatin1(StoredEnum<E>::typeName)));
        return *v;
    }
};
