/*
 * Defines the column kinds as small static types that tell how a field is bound, read, printed,
 * compared and hashed, together with the runtime description of a column. makeColumn<K> carries a
 * kind's compile-time traits into a ColumnInfo, which supplies the SQL declaration and the column
 * name used in read errors. Writing goes through K::toSql and reading through K::fromSql, while
 * Nullable<K> wraps either with a test for NULL. In each kind, equal and hash must agree: fields
 * that compare equal have to hash alike.
 */
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "database/core/sql_value.h"
#include "models/stored_enum.h"

// The kind picks the SQL type and default constraint in makeColumnInfo and the direct path in
// readCell. A kind without a branch of its own is declared INTEGER and read through its fromSql.
enum class ColumnKind { RowId, Text, Integer, Real, Boolean, DateTime, Enumeration, SecondsDate };

// Everything the table declaration says about one column.
struct ColumnInfo {
    QString sqlName;
    QString fieldName;
    ColumnKind kind = ColumnKind::Text;
    QString sqlType; // TEXT, INTEGER or REAL
    bool nullable = false;
    // Derived by makeColumnInfo: not nullable, no default and not the row id.
    bool requiredOnInsert = false;
    bool isRowId = false;
    bool hasConverter = false; // dates and enumerations: the write check never judges them
    // SQL text put into the declaration as it stands, so a text default must bring its own quotes.
    // Unset means no DEFAULT clause at all.
    std::optional<QString> defaultLiteral;
    std::optional<QString> constraint;

    // "name" TYPE NOT NULL DEFAULT x CONSTRAINT, as in CREATE TABLE and ADD COLUMN.
    QString declaration() const;
};

// One column as written: the column and the value to bind.
struct ColumnEntry {
    // Not owned, and compared by address: two ColumnInfo objects with the same contents count as
    // different columns. The description must outlive the entry.
    const ColumnInfo* column;
    SqlValue value;
    bool operator==(const ColumnEntry& o) const { return column == o.column && value == o.value; }
};
using ColumnMap = std::vector<ColumnEntry>;

// The kinds of column. Each gives its field type and how a field binds, reads, prints, compares
// and hashes. Nullable<K> makes the field optional and the column NULL.
namespace column_kinds {

QString dateTimeText(const QDateTime& dt);
QString doubleText(double d);
qint64 readInteger(const SqlValue& v, const ColumnInfo& c, const QString& table);
double readReal(const SqlValue& v, const ColumnInfo& c, const QString& table);
bool sameDateTime(const QDateTime& a, const QDateTime& b);
std::size_t hashText(const QString& s);
std::size_t hashInteger(qint64 i);
std::size_t hashDouble(double d);

} // namespace column_kinds

// Accepts what the other kinds would refuse, since toText turns numbers and blobs into text as
// well: a stored 42 reads as "42".
struct TextCol {
    using Type = QString;
    static constexpr ColumnKind kind = ColumnKind::Text;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v) { return SqlValue(v); }
    static Type fromSql(const SqlValue& v, const ColumnInfo&, const QString&) { return v.toText(); }
    static QString text(const Type& v) { return v; }
    static bool equal(const Type& a, const Type& b) { return a == b; }
    static std::size_t hash(const Type& v) { return column_kinds::hashText(v); }
};

struct IntCol {
    using Type = qint64;
    static constexpr ColumnKind kind = ColumnKind::Integer;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v) { return SqlValue(v); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
        return column_kinds::readInteger(v, c, t);
    }
    static QString text(const Type& v) { return QString::number(v); }
    static bool equal(const Type& a, const Type& b) { return a == b; }
    static std::size_t hash(const Type& v) { return column_kinds::hashInteger(v); }
};

// Binds and reads as IntCol; only the kind differs, which makes the column the primary key and
// lets an insert omit it.
struct RowIdCol : IntCol {
    static constexpr ColumnKind kind = ColumnKind::RowId;
};

struct RealCol {
    using Type = double;
    static constexpr ColumnKind kind = ColumnKind::Real;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v) { return SqlValue(v); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
        return column_kinds::readReal(v, c, t);
    }
    static QString text(const Type& v) { return column_kinds::doubleText(v); }
    // 0.0 and -0.0 are equal here, which hashDouble allows for.
    static bool equal(const Type& a, const Type& b) { return a == b; } // NaN equals nothing
    static std::size_t hash(const Type& v) { return column_kinds::hashDouble(v); }
};

struct BoolCol {
    using Type = bool;
    static constexpr ColumnKind kind = ColumnKind::Boolean;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v) { return SqlValue(qint64(v ? 1 : 0)); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
        // Any whole number but 0 is true. The value is truncated first, so a stored 0.5 reads as
        // false.
        return column_kinds::readInteger(v, c, t) != 0;
    }
    static QString text(const Type& v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static bool equal(const Type& a, const Type& b) { return a == b; }
    static std::size_t hash(const Type& v) { return v ? 1231 : 1237; }
};

struct DateTimeCol {
    using Type = QDateTime;
    static constexpr ColumnKind kind = ColumnKind::DateTime;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v);
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t);
    static QString text(const Type& v) { return column_kinds::dateTimeText(v); }
    static bool equal(const Type& a, const Type& b) { return column_kinds::sameDateTime(a, b); }
    // Hashes the instant alone, though equal also asks whether both are UTC. The same moment in
    // UTC and in local time therefore shares a hash but is not equal, which a hash table
    // tolerates.
    static std::size_t hash(const Type& v) { return column_kinds::hashInteger(v.toMSecsSinceEpoch()); }
};

// A date stored as whole seconds since the epoch.
struct SecondsDateCol : DateTimeCol {
    // Hides the inherited kind, which keeps readCell from taking the DateTime path and reading the
    // seconds as milliseconds.
    static constexpr ColumnKind kind = ColumnKind::SecondsDate;
    // The division drops the milliseconds toward zero: 1999 ms is stored as 1 and -1500 ms as -1.
    // A field with a fraction of a second thus differs from itself once read back.
    static SqlValue toSql(const Type& v) { return SqlValue(qint64(v.toMSecsSinceEpoch() / 1000)); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t);
};

// Stores the position from storedEnumIndex, so reordering an enumeration's values changes what
// rows already written mean.
template <class E>
struct EnumCol {
    using Type = E;
    static constexpr ColumnKind kind = ColumnKind::Enumeration;
    static constexpr bool nullable = false;
    static SqlValue toSql(const Type& v) { return SqlValue(qint64(storedEnumIndex(v))); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t);
    static QString text(const Type& v) { return storedEnumQualifiedName(v); }
    static bool equal(const Type& a, const Type& b) { return a == b; }
    static std::size_t hash(const Type& v) { return column_kinds::hashInteger(storedEnumIndex(v)); }
};

// Keeps the kind of K, so SQL type and default constraint are the same as for the plain column;
// only the NULL handling is added.
template <class K>
struct Nullable {
    using Inner = K;
    using Type = std::optional<typename K::Type>;
    static constexpr ColumnKind kind = K::kind;
    static constexpr bool nullable = true;
    static SqlValue toSql(const Type& v) { return v ? K::toSql(*v) : SqlValue(); }
    static Type fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
        // Must come before K::fromSql: the numeric readers throw on NULL, and TextCol would turn
        // it into a present string instead of none.
        if (v.isNull()) return std::nullopt;
        return K::fromSql(v, c, t);
    }
    static QString text(const Type& v) { return v ? K::text(*v) : QStringLiteral("null"); }
    static bool equal(const Type& a, const Type& b) {
        // Two empty fields are equal and an empty one never equals a filled one; past this line
        // both hold a value.
        if (!a || !b) return !a && !b;
        return K::equal(*a, *b);
    }
    // Every empty field gets the same fixed hash, as equal requires.
    static std::size_t hash(const Type& v) { return v ? K::hash(*v) : 0x9e3779b9u; }
};

using NullableTextCol = Nullable<TextCol>;
using NullableIntCol = Nullable<IntCol>;
using NullableRealCol = Nullable<RealCol>;
using NullableDateTimeCol = Nullable<DateTimeCol>;

// Builds the column's description from its declaration.
ColumnInfo makeColumnInfo(ColumnKind kind, bool nullable, const char* fieldName, const char* sqlName,
                          const char* defaultLiteral, const char* constraint);

template <class K>
ColumnInfo makeColumn(const char* fieldName, const char* sqlName, const char* defaultLiteral, const char* constraint) {
    return makeColumnInfo(K::kind, K::nullable, fieldName, sqlName, defaultLiteral, constraint);
}

#include "database/core/converters.h"

// Defined only here because EnumConverter must be declared first, by the include just above. The
// number is read first and then looked up, so an index outside the enumeration throws as well.
template <class E>
E EnumCol<E>::fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
    return EnumConverter<E>::fromSql(column_kinds::readInteger(v, c, t));
}
