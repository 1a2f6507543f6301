/*
 * Builds the description of a column from its declaration and holds the shared readers, printers,
 * comparers and hashers that the column kinds in the header call. A stored value passes through
 * readInteger or readReal, which convert what they can and throw RowReadException naming table and
 * column for the rest. The date kinds then check the resulting count against a range before making
 * a QDateTime.
 */
#include "database/core/column.h"

#include <cmath>
#include <functional>

#include "database/core/database_error.h"
#include "utils/ordered_json.h"

// A Boolean column named is_synced with default 0 and no constraint of its own gives "is_synced"
// INTEGER NOT NULL DEFAULT 0 CHECK ("is_synced" IN (0, 1)).
QString ColumnInfo::declaration() const {
    QString out = u'"' + sqlName + QStringLiteral("\" ") + sqlType +
                  (nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (defaultLiteral) out += QStringLiteral(" DEFAULT ") + *defaultLiteral;
    if (constraint) out += u' ' + *constraint;
    return out;
}

ColumnInfo makeColumnInfo(ColumnKind kind, bool nullable, const char* fieldName, const char* sqlName,
                          const char* defaultLiteral, const char* constraint) {
    ColumnInfo c;
    c.sqlName = QString::fromLatin1(sqlName);
    c.fieldName = QString::fromLatin1(fieldName);
    c.kind = kind;
    c.nullable = nullable;
    c.isRowId = kind == ColumnKind::RowId;
    c.hasConverter = kind == ColumnKind::DateTime || kind == ColumnKind::Enumeration;
    switch (kind) {
    case ColumnKind::Text: c.sqlType = QStringLiteral("TEXT"); break;
    case ColumnKind::Real: c.sqlType = QStringLiteral("REAL"); break;
    default: c.sqlType = QStringLiteral("INTEGER"); break;
    }
    if (defaultLiteral) c.defaultLiteral = QString::fromUtf8(defaultLiteral);
    // A declared constraint replaces the one the kind would bring, so a Boolean or RowId column
    // that passes its own must restate the CHECK or the PRIMARY KEY if it still wants it.
    if (constraint) {
        c.constraint = QString::fromUtf8(constraint);
    } else if (kind == ColumnKind::Boolean) {
        c.constraint = QStringLiteral("CHECK (\"%1\" IN (0, 1))").arg(c.sqlName);
    } else if (kind == ColumnKind::RowId) {
        c.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    }
    // An insert may leave out a column only if the engine can fill it: with NULL, with the default
    // or with a new row id.
    c.requiredOnInsert = !c.nullable && !c.defaultLiteral && !c.isRowId;
    return c;
}

namespace column_kinds {

QString dateTimeText(const QDateTime& dt) {
    QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (dt.timeSpec() == Qt::UTC) text += u'Z';
    return text;
}

QString doubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return OrderedJson::formatDouble(d);
}

namespace {
// Being noreturn lets the readers below end a switch branch with this call and no return value.
[[noreturn]] void readFailure(const SqlValue& v, const ColumnInfo& c, const QString& table, const char* wanted) {
    throw RowReadException(QStringLiteral("Cannot read %1.%2 as %3: stored value \"%4\"")
                               .arg(table, c.sqlName, QString::fromLatin1(wanted), v.toText()));
}
} // namespace

// A real loses its fraction toward zero (2.9 gives 2, -2.9 gives -2) and a text must be a whole
// number throughout; NULL and blobs are refused.
qint64 readInteger(const SqlValue& v, const ColumnInfo& c, const QString& table) {
    switch (v.type()) {
    case SqlValue::Type::Integer: return v.integer();
    case SqlValue::Type::Real: {
        const double d = std::trunc(v.real());
        // The bound is 2^63: it is one past the largest qint64, hence >=, while -2^63 still fits,
        // hence <. Converting a double outside this range would be undefined behaviour.
        if (!std::isfinite(d) || d >= 9.2233720368547758e18 || d < -9.2233720368547758e18)
            readFailure(v, c, table, "a whole number");
        return qint64(d);
    }
    case SqlValue::Type::Text: {
        bool ok = false;
        const qint64 i = v.text().toLongLong(&ok);
        if (!ok) readFailure(v, c, table, "a whole number");
        return i;
    }
    default: readFailure(v, c, table, "a whole number");
    }
}

// Stricter than readInteger: a text is refused even if it spells a number.
double readReal(const SqlValue& v, const ColumnInfo& c, const QString& table) {
    switch (v.type()) {
    case SqlValue::Type::Integer: return double(v.integer());
    case SqlValue::Type::Real: return v.real();
    default: readFailure(v, c, table, "a decimal");
    }
}

bool sameDateTime(const QDateTime& a, const QDateTime& b) {
    return a.toMSecsSinceEpoch() == b.toMSecsSinceEpoch() && (a.timeSpec() == Qt::UTC) == (b.timeSpec() == Qt::UTC);
}

std::size_t hashText(const QString& s) {
    return std::hash<std::u16string_view>{}(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size())));
}
std::size_t hashInteger(qint64 i) { return std::hash<qint64>{}(i); }
// 0.0 and -0.0 compare equal, so they must hash alike.
std::size_t hashDouble(double d) { return std::hash<double>{}(d == 0.0 ? 0.0 : d); }

} // namespace column_kinds

SqlValue DateTimeCol::toSql(const Type& v) { return SqlValue(qint64(DateTimeConverter::toSql(v))); }

DateTimeCol::Type DateTimeCol::fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
    return DateTimeConverter::fromSql(column_kinds::readInteger(v, c, t));
}

SecondsDateCol::Type SecondsDateCol::fromSql(const SqlValue& v, const ColumnInfo& c, const QString& t) {
    const qint64 seconds = column_kinds::readInteger(v, c, t);
    // Checked in seconds, before any conversion to milliseconds could overflow: the limit is
    // 8640000000000 s either way.
    if (seconds > DateTimeConverter::kMaxMillis / 1000 || seconds < -DateTimeConverter::kMaxMillis / 1000)
        throw RowReadException(QStringLiteral("Stored date %1 s is outside the supported range").arg(seconds));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
}
