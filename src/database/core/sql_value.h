#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <variant>
#include <vector>

// One value as SQLite stores it: NULL, a 64-bit integer, a double, text or a blob.
class SqlValue {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    SqlValue(std::nullptr_t) {}
    SqlValue(bool b) : m_data(qint64(b ? 1 : 0)) {}
    SqlValue(int i) : m_data(qint64(i)) {}
    SqlValue(long i) : m_data(qint64(i)) {}
    SqlValue(long long i) : m_data(qint64(i)) {}
    SqlValue(double d) : m_data(d) {}
    SqlValue(const QString& s) : m_data(s) {}
    SqlValue(const char* s) : m_data(QString::fromUtf8(s)) {}
    // A date-time binds as its whole milliseconds since the epoch.
    SqlValue(const QDateTime& dt) : m_data(qint64(dt.toMSecsSinceEpoch())) {}

    static SqlValue blob(const QByteArray& bytes) {
        SqlValue v;
        v.m_data = bytes;
        return v;
    }

    Type type() const { return Type(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }
    qint64 integer() const { return std::get<qint64>(m_data); }
    double real() const { return std::get<double>(m_data); }
    const QString& text() const { return std::get<QString>(m_data); }
    const QByteArray& bytes() const { return std::get<QByteArray>(m_data); }

    // Text form as SQLite would render the stored value (used by TEXT reads and messages).
    QString toText() const;

    bool operator==(const SqlValue& other) const { return m_data == other.m_data; }

private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> m_data;
};

using SqlParams = std::vector<SqlValue>;
