#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonValue>
#include <QString>
#include <optional>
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
