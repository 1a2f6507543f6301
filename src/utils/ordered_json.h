#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A JSON value whose objects keep their keys in insertion order and whose numbers keep their kind:
// a double that is whole is written "5.0", an integer "5". Stored, signed and sent JSON goes through
// this writer so that the text signed and the text sent are the same bytes.
class OrderedJson {
public:
    enum class Kind { Null, Bool, Integer, Double, String, Array, Object };

    OrderedJson() = default;
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool b) : m_kind(Kind::Bool), m_bool(b) {}
    OrderedJson(int i) : m_kind(Kind::Integer), m_int(i) {}
    OrderedJson(qint64 i) : m_kind(Kind::Integer), m_int(i) {}
    OrderedJson(double d) : m_kind(Kind::Double), m_double(d) {}
    OrderedJson(const QString& s) : m_kind(Kind::String), m_string(s) {}
    OrderedJson(const char* s) : m_kind(Kind::String), m_string(QString::fromUtf8(s)) {}

    static OrderedJson array();
    static OrderedJson object();
    // Converts a parsed value; object keys come in the order Qt gives them (sorted).
    static OrderedJson fromJsonValue(const QJsonValue& value);
    // Reads JSON text keeping members in their written order and the kind of every number (one
    // with a fraction or exponent is a double). None when the text is not one JSON value.
    static std::optional<OrderedJson> parse(QByteArrayView text);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool toBool() const { return m_bool; }
    qint64 toInteger() const { return m_kind == Kind::Double ? qint64(m_double) : m_int; }
    double toDouble() const { return m_kind == Kind::Integer ? double(m_int) : m_double; }
    const QString& toString() const { return m_string; }

    // Arrays
    OrderedJson& append(OrderedJson value);
    const std::vector<OrderedJson>& items() const { return m_items; }

    // Objects: a key inserted again keeps its first place and takes the new value.
    OrderedJson& insert(const QString& key, OrderedJson value);
    const OrderedJson* find(const QString& key) const;
    const std::vector<std::pair<QString, OrderedJson>>& members() const { return m_members; }
    int size() const { return m_kind == Kind::Array ? int(m_items.size()) : int(m_members.size()); }

    QByteArray toJson() const;
    QJsonValue toJsonValue() const;

    bool operator==(const OrderedJson& other) const;

    // The number forms used in JSON text: integers in decimal; doubles in the shortest form that
    // reads back to the same value, always with a fraction or exponent ("5.0", "0.1", "1e+21").
    static QString formatDouble(double value);

private:
    void write(QByteArray& out) const;

    Kind m_kind = Kind::Null;
    bool m_bool = false;
    qint64 m_int = 0;
    double m_double = 0.0;
    QString m_string;
    std::vector<OrderedJson> m_items;
    std::vector<std::pair<QString, OrderedJson>> m_members;
};

// Writes JSON text straight into bytes, in exactly the forms OrderedJson writes, with no tree in
// between: the path for large documents such as change sets. Members and elements are separated
// by the writer; the caller only opens, names and closes.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // An object member's name: fixed ASCII text that needs no escaping.
    void key(std::string_view name) {
        char* p = reserveBytes(qsizetype(name.size()) + 4);
        if (m_needComma) *p++ = ',';
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        m_size = p - m_data;
        m_needComma = false;
    }

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    // As OrderedJson writes a double: shortest round-trip digits, always with a fraction or exponent.
    void real(double value);
    void string(QStringView value);
    // Text given as UTF-8 bytes, written as string() writes the text QString::fromUtf8() makes of them.
    void stringUtf8(QByteArrayView utf8);
    // Text known to be plain ASCII that needs no escaping (enumeration names).
    void ascii(std::string_view value);
    // The UTC instant of `millis` since the epoch as "2024-04-01T05:30:00.000Z", as
    // QDateTime::toString(Qt::ISODateWithMs) writes it after toUTC().
    void utcTime(qint64 millis);
    void json(const OrderedJson& value);
    // Whole JSON values written elsewhere by a JsonWriter, as one value, or as the elements of an
    // open array (each already complete; separated here).
    void rawValue(QByteArrayView json);

    // A place to come back to, so that a record that cannot be finished leaves nothing behind.
    struct Mark {
        qsizetype size = 0;
        bool needComma = false;
    };
    Mark mark() const { return {m_size, m_needComma}; }
    void rewind(const Mark& mark);

    qsizetype size() const { return m_size; }
    // The bytes from `from` to `to`, as written so far (valid until the next write).
    QByteArrayView written(qsizetype from, qsizetype to) const { return QByteArrayView(m_data + from, to - from); }
    // The bytes written; the writer is empty afterwards.
    QByteArray take();

    // The number forms, into a buffer of at least kMaxDoubleText / kUtcTimeText bytes; each gives
    // the length written. formatUtcTime gives 0 for a year outside 1..9999 (Qt's own text applies).
    static constexpr int kMaxDoubleText = 32;
    static constexpr int kUtcTimeText = 24;
    static int formatDouble(double value, char* out);
    static int formatUtcTime(qint64 millis, char* out);

private:
    char* reserveBytes(qsizetype count) {
        if (m_size + count > m_capacity) grow(count);
        return m_data + m_size;
    }
    void grow(qsizetype count);
    void separate() {
        if (m_needComma) putChar(',');
    }
    void put(const char* bytes, qsizetype count);
    void putChar(char c) {
        *reserveBytes(1) = c;
        ++m_size;
    }

    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    bool m_needComma = false;
};
