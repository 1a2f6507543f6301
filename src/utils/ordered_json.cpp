/*
 * Builds, writes, compares and reads JSON values that keep member order and number kind. Writing
 * walks the tree recursively into one byte buffer, with strings and doubles each laid out by their
 * own helper. Reading is a recursive descent over the bytes with a single position that moves only
 * forward; a failure anywhere is passed up as an empty optional, so no partial value comes out.
 * Objects built by hand and objects read from text go through the same insert, so both treat
 * repeated keys alike.
 */
#include "utils/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <cmath>
#include <cstring>

OrderedJson OrderedJson::array() {
    OrderedJson j;
    j.m_kind = Kind::Array;
    return j;
}

OrderedJson OrderedJson::object() {
    OrderedJson j;
    j.m_kind = Kind::Object;
    return j;
}

OrderedJson OrderedJson::fromJsonValue(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool: return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // QJsonDocument does not tell 5 from 5.0; whole numbers in range read as integers.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) return OrderedJson(qint64(d));
        return OrderedJson(d);
    }
    case QJsonValue::String: return OrderedJson(value.toString());
    case QJsonValue::Array: {
        OrderedJson a = array();
        for (const QJsonValue& v : value.toArray()) a.append(fromJsonValue(v));
        return a;
    }
    case QJsonValue::Object: {
        OrderedJson o = object();
        const QJsonObject obj = value.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) o.insert(it.key(), fromJsonValue(it.value()));
        return o;
    }
    // Null and undefined both become null.
    default: return OrderedJson();
    }
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    // Adding an item makes the value an array, so a default-constructed null can be filled
    // directly. An array that may stay empty has to start from array(), or it would be written as
    // null.
    m_kind = Kind::Array;
    m_items.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    m_kind = Kind::Object;
    // A linear search keeps the order in the vector itself; the cost of each insert grows with the
    // number of keys already held.
    for (auto& member : m_members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(value));
    return *this;
}

// The pointer leads into the member vector, so a later insert of a new key may leave it dangling.
// The result is null when the key is absent, and also for a value that is not an object.
const OrderedJson* OrderedJson::find(const QString& key) const {
    for (const auto& member : m_members)
        if (member.first == key) return &member.second;
    return nullptr;
}

QString OrderedJson::formatDouble(double value) {
    // JSON has no NaN or infinity, so they are written as null and read back as null, not as a
    // double.
    if (!std::isfinite(value)) return QStringLiteral("null");
    if (value == 0.0) return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    // Shortest round-trip digits and decimal exponent, then laid out as ECMAScript does.
    const QString sci = QString::number(value, 'e', QLocale::FloatingPointShortest);
    const bool negative = sci.startsWith(u'-');
    const int ePos = sci.indexOf(u'e');
    QString mantissa = sci.mid(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    const int exponent = sci.mid(ePos + 1).toInt();
    QString digits = mantissa.remove(u'.');
    const int n = int(digits.size());
    const int pointPos = exponent + 1; // digits before the decimal point
    QString out;
    if (pointPos >= n && pointPos <= 21) {
        // Whole numbers are filled up with zeros and get ".0", which keeps them doubles when read
        // back: 100000 has digits "1" and pointPos 6, giving "100000.0". From 1e21 on, pointPos is
        // 22 and the exponent form takes over.
        out = digits + QString(pointPos - n, u'0') + QStringLiteral(".0");
    } else if (pointPos > 0 && pointPos < n) {
        out = digits.left(pointPos) + u'.' + digits.mid(pointPos);
    } else if (pointPos <= 0 && pointPos > -6) {
        // Small fractions: 0.001 has exponent -3 and pointPos -2, so two zeros go between the
        // point and the "1". The last value written this way has exponent -6; 1e-7 falls to the
        // next branch.
        out = QStringLiteral("0.") + QString(-pointPos, u'0') + digits;
    } else {
        const int e = pointPos - 1;
        out = digits.left(1);
        // A single digit gets no point, as in "1e-7"; the exponent alone marks it as a double for
        // the reader.
        if (n > 1) out += u'.' + digits.mid(1);
        out += u'e';
        out += e >= 0 ? QStringLiteral("+") : QStringLiteral("-");
        out += QString::number(std::abs(e));
    }
    return negative ? u'-' + out : out;
}

namespace {
// Escapes the quote, the backslash and control characters; everything else passes through as UTF-8
// bytes.
void writeString(QByteArray& out, const QString& s) {
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char ch : utf8) {
        // Where char is signed, a byte of a multi-byte character is negative and would pass for a
        // control character in the test below.
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}
} // namespace

// Appends to the caller's buffer with no spaces or line breaks, so equal trees with the same
// member order give the same bytes.
void OrderedJson::write(QByteArray& out) const {
    switch (m_kind) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += m_bool ? "true" : "false"; break;
    case Kind::Integer: out += QByteArray::number(m_int); break;
    case Kind::Double: out += formatDouble(m_double).toLatin1(); break;
    case Kind::String: writeString(out, m_string); break;
    case Kind::Array: {
        out += '[';
        bool first = true;
        for (const auto& item : m_items) {
            if (!first) out += ',';
            first = false;
            item.write(out);
        }
        out += ']';
        break;
    }
    case Kind::Object: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : m_members) {
            if (!first) out += ',';
            first = false;
            writeString(out, key);
            out += ':';
            value.write(out);
        }
        out += '}';
        break;
    }
    }
}

QByteArray OrderedJson::toJson() const {
    QByteArray out;
    write(out);
    return out;
}

QJsonValue OrderedJson::toJsonValue() const {
    switch (m_kind) {
    case Kind::Null: return QJsonValue(QJsonValue::Null);
    case Kind::Bool: return QJsonValue(m_bool);
    case Kind::Integer: return QJsonValue(m_int);
    // Follows formatDouble, which also turns a non-finite double into null.
    case Kind::Double: return std::isfinite(m_double) ? QJsonValue(m_double) : QJsonValue(QJsonValue::Null);
    case Kind::String: return QJsonValue(m_string);
    case Kind::Array: {
        QJsonArray a;
        for (const auto& item : m_items) a.append(item.toJsonValue());
        return a;
    }
    case Kind::Object: {
        QJsonObject o;
        // QJsonObject sorts its keys, so the insertion order is lost on this way out.
        for (const auto& [key, value] : m_members) o.insert(key, value.toJsonValue());
        return o;
    }
    }
    return QJsonValue();
}

bool OrderedJson::operator==(const OrderedJson& other) const {
    // Kinds must match before values are looked at: the integer 5 differs from the double 5.0,
    // just as their texts do.
    if (m_kind != other.m_kind) return false;
    switch (m_kind) {
    case Kind::Null: return true;
    case Kind::Bool: return m_bool == other.m_bool;
    case Kind::Integer: return m_int == other.m_int;
    case Kind::Double: return m_double == other.m_double;
    case Kind::String: return m_string == other.m_string;
    case Kind::Array: return m_items == other.m_items;
    // Members are compared in sequence, so two objects with the same members in another order are
    // unequal.
    case Kind::Object: return m_members == other.m_members;
    }
    return false;
}

// ---- reading ----

namespace {

// Holds only a view of the text, so the bytes must outlive the reader. Each method starts at m_at
// and, on success, leaves it just past what it read; after a failure the position means nothing
// and the whole reading ends.
class OrderedJsonReader {
public:
    explicit OrderedJsonReader(QByteArrayView text) : m_text(text) {}

    std::optional<OrderedJson> document() {
        auto result = value(0);
        blank();
        // Only blanks may follow the value; "1 2" is refused because the position is not at the
        // end.
        if (!result || m_at != m_text.size()) return std::nullopt;
        return result;
    }

private:
    // Deeper nesting than any change set or answer has is refused rather than recursed into.
    static constexpr int kMaxDepth = 256;

    void blank() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    bool word(const char* w) {
        const qsizetype n = qsizetype(std::strlen(w));
        // The position moves only on a full match, so value() can try one word after another from
        // the same place. What follows the word is left to the caller: "truex" fails when the x is
        // met.
        if (m_text.size() - m_at < n || std::memcmp(m_text.data() + m_at, w, size_t(n)) != 0) return false;
        m_at += n;
        return true;
    }
    std::optional<OrderedJson> value(int depth) {
        blank();
        // The outermost value has depth 0 and each container adds one; a value at depth 257 is
        // refused.
        if (m_at >= m_text.size() || depth > kMaxDepth) return std::nullopt;
        const char c = m_text[m_at];
        if (c == '{') return object(depth);
        if (c == '[') return array(depth);
        if (c == '"') {
            auto s = string();
            return s ? std::optional<OrderedJson>(OrderedJson(*s)) : std::nullopt;
        }
        if (word("true")) return OrderedJson(true);
        if (word("false")) return OrderedJson(false);
        if (word("null")) return OrderedJson();
        // Whatever starts no other kind is tried as a number, which refuses it if no number
        // character is there.
        return number();
    }
    std::optional<OrderedJson> object(int depth) {
        ++m_at;
        OrderedJson o = OrderedJson::object();
        blank();
        // The empty object is settled before the loop, which demands a name on every round; hence
        // a comma before the closing brace is refused.
        if (m_at < m_text.size() && m_text[m_at] == '}') {
            ++m_at;
            return o;
        }
        for (;;) {
            blank();
            if (m_at >= m_text.size() || m_text[m_at] != '"') return std::nullopt;
            auto name = string();
            blank();
            if (!name || m_at >= m_text.size() || m_text[m_at] != ':') return std::nullopt;
            ++m_at;
            auto member = value(depth + 1);
            if (!member) return std::nullopt;
            // For a repeated name the last value wins in the first place: {"a":1,"b":2,"a":3}
            // reads as a = 3, then b = 2.
            o.insert(*name, std::move(*member));
            blank();
            if (m_at >= m_text.size()) return std::nullopt;
            const char c = m_text[m_at++];
            if (c == '}') return o;
            if (c != ',') return std::nullopt;
        }
    }
    std::optional<OrderedJson> array(int depth) {
        ++m_at;
        OrderedJson a = OrderedJson::array();
        blank();
        if (m_at < m_text.size() && m_text[m_at] == ']') {
            ++m_at;
            return a;
        }
        for (;;) {
            // In "[1,]" this meets the bracket, finds no value and refuses the text.
            auto item = value(depth + 1);
            if (!item) return std::nullopt;
            a.append(std::move(*item));
            blank();
            if (m_at >= m_text.size()) return std::nullopt;
            const char c = m_text[m_at++];
            if (c == ']') return a;
            if (c != ',') return std::nullopt;
        }
    }
    // Called with the position on the opening quote. Text up to the first backslash is decoded at
    // once; after that, plain bytes are gathered and decoded between escapes.
    std::optional<QString> string() {
        ++m_at;
        const qsizetype start = m_at;
        // The common case, a text without escapes, is taken in one piece.
        while (m_at < m_text.size() && m_text[m_at] != '"' && m_text[m_at] != '\\') ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == '"') {
            const QString out = QString::fromUtf8(m_text.data() + start, m_at - start);
            ++m_at;
            return out;
        }
        QString out = QString::fromUtf8(m_text.data() + start, m_at - start);
        // Bytes are collected because a character of several UTF-8 bytes can only be decoded
        // whole.
        QByteArray utf8;
        const auto flush = [&] {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        };
        for (;;) {
            if (m_at >= m_text.size()) return std::nullopt;
            const char c = m_text[m_at++];
            if (c == '"') break;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            // Gathered bytes must go out before the escape's character, or the two would change
            // places.
            flush();
            if (m_at >= m_text.size()) return std::nullopt;
            const char e = m_text[m_at++];
            switch (e) {
            case '"': out += u'"'; break;
            case '\\': out += u'\\'; break;
            case '/': out += u'/'; break;
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'u': {
                if (m_text.size() - m_at < 4) return std::nullopt;
                bool ok = false;
                const ushort code = QByteArray(m_text.data() + m_at, 4).toUShort(&ok, 16);
                if (!ok) return std::nullopt;
                m_at += 4;
                out += QChar(char16_t(code));
                break;
            }
            default: return std::nullopt;
            }
        }
        flush();
        return out;
    }
    std::optional<OrderedJson> number() {
        const qsizetype start = m_at;
        bool fraction = false;
        // strchr also finds the terminating zero of its list, so a zero byte in the text needs the
        // extra test to stop the run.
        while (m_at < m_text.size() && std::strchr("+-0123456789.eE", m_text[m_at]) && m_text[m_at] != '\0') {
            if (std::strchr(".eE", m_text[m_at])) fraction = true;
            ++m_at;
        }
        if (m_at == start) return std::nullopt;
        const QByteArray text(m_text.data() + start, m_at - start);
        bool ok = false;
        if (!fraction) {
            const qint64 i = text.toLongLong(&ok);
            if (ok) return OrderedJson(i);
        }
        // Also reached by whole numbers beyond qint64: 9223372036854775808 becomes a double. A
        // malformed run such as "1-2" fails both conversions.
        const double d = text.toDouble(&ok);
        return ok ? std::optional<OrderedJson>(OrderedJson(d)) : std::nullopt;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

} // namespace

// The result holds its own copies of the strings, so it may outlive the text.
std::optional<OrderedJson> OrderedJson::parse(QByteArrayView text) { return OrderedJsonReader(text).document(); }
