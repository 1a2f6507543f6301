#include "utils/ordered_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>
#include <charconv>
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
    default: return OrderedJson();
    }
}

OrderedJson& OrderedJson::append(OrderedJson value) {
    m_kind = Kind::Array;
    m_items.push_back(std::move(value));
    return *this;
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value) {
    m_kind = Kind::Object;
    for (auto& member : m_members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(value));
    return *this;
}

const OrderedJson* OrderedJson::find(const QString& key) const {
    for (const auto& member : m_members)
        if (member.first == key) return &member.second;
    return nullptr;
}

QString OrderedJson::formatDouble(double value) {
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
        out = digits + QString(pointPos - n, u'0') + QStringLiteral(".0");
    } else if (pointPos > 0 && pointPos < n) {
        out = digits.left(pointPos) + u'.' + digits.mid(pointPos);
    } else if (pointPos <= 0 && pointPos > -6) {
        out = QStringLiteral("0.") + QString(-pointPos, u'0') + digits;
    } else {
        const int e = pointPos - 1;
        out = digits.left(1);
        if (n > 1) out += u'.' + digits.mid(1);
        out += u'e';
        out += e >= 0 ? QStringLiteral("+") : QStringLiteral("-");
        out += QString::number(std::abs(e));
    }
    return negative ? u'-' + out : out;
}

namespace {
void writeString(QByteArray& out, const QString& s) {
    out += '"';
    const QByteArray utf8 = s.toUtf8();
    for (char ch : utf8) {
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
    case Kind::Double: return std::isfinite(m_double) ? QJsonValue(m_double) : QJsonValue(QJsonValue::Null);
    case Kind::String: return QJsonValue(m_string);
    case Kind::Array: {
        QJsonArray a;
        for (const auto& item : m_items) a.append(item.toJsonValue());
        return a;
    }
    case Kind::Object: {
        QJsonObject o;
        for (const auto& [key, value] : m_members) o.insert(key, value.toJsonValue());
        return o;
    }
    }
    return QJsonValue();
}

bool OrderedJson::operator==(const OrderedJson& other) const {
    if (m_kind != other.m_kind) return false;
    switch (m_kind) {
    case Kind::Null: return true;
    case Kind::Bool: return m_bool == other.m_bool;
    case Kind::Integer: return m_int == other.m_int;
    case Kind::Double: return m_double == other.m_double;
    case Kind::String: return m_string == other.m_string;
    case Kind::Array: return m_items == other.m_items;
    case Kind::Object: return m_members == other.m_members;
    }
    return false;
}

// ---- JsonWriter ---------------------------------------------------------------------------------

JsonWriter::JsonWriter(qsizetype reserve) {
    if (reserve > 0) {
        m_buffer.resize(reserve);
        m_data = m_buffer.data();
        m_capacity = reserve;
    }
}

void JsonWriter::grow(qsizetype count) {
    qsizetype capacity = std::max<qsizetype>(m_capacity * 2, 4096);
    while (capacity < m_size + count) capacity *= 2;
    m_buffer.resize(capacity);
    m_data = m_buffer.data();
    m_capacity = capacity;
}

void JsonWriter::put(const char* bytes, qsizetype count) {
    std::memcpy(reserveBytes(count), bytes, std::size_t(count));
    m_size += count;
}

void JsonWriter::beginObject() {
    separate();
    putChar('{');
    m_needComma = false;
}

void JsonWriter::endObject() {
    putChar('}');
    m_needComma = true;
}

void JsonWriter::beginArray() {
    separate();
    putChar('[');
    m_needComma = false;
}

void JsonWriter::endArray() {
    putChar(']');
    m_needComma = true;
}

void JsonWriter::null() {
    separate();
    put("null", 4);
    m_needComma = true;
}

void JsonWriter::boolean(bool value) {
    separate();
    if (value)
        put("true", 4);
    else
        put("false", 5);
    m_needComma = true;
}

void JsonWriter::integer(qint64 value) {
    separate();
    char* p = reserveBytes(21);
    m_size += std::to_chars(p, p + 21, value).ptr - p;
    m_needComma = true;
}

int JsonWriter::formatDouble(double value, char* out) {
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    if (value == 0.0) {
        if (std::signbit(value)) {
            std::memcpy(out, "-0.0", 4);
            return 4;
        }
        std::memcpy(out, "0.0", 3);
        return 3;
    }
    // Shortest round-trip digits in scientific form ("-1.2345e+02"), then laid out as formatDouble().
    char sci[kMaxDoubleText];
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    char digits[20];
    int n = 0;
    while (*p != 'e') {
        if (*p != '.') digits[n++] = *p;
        ++p;
    }
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    const int pointPos = exponent + 1; // digits before the decimal point
    if (pointPos >= n && pointPos <= 21) {
        std::memcpy(o, digits, std::size_t(n));
        o += n;
        for (int i = n; i < pointPos; ++i) *o++ = '0';
        *o++ = '.';
        *o++ = '0';
    } else if (pointPos > 0 && pointPos < n) {
        std::memcpy(o, digits, std::size_t(pointPos));
        o += pointPos;
        *o++ = '.';
        std::memcpy(o, digits + pointPos, std::size_t(n - pointPos));
        o += n - pointPos;
    } else if (pointPos <= 0 && pointPos > -6) {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -pointPos; ++i) *o++ = '0';
        std::memcpy(o, digits, std::size_t(n));
        o += n;
    } else {
        const int e = pointPos - 1;
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            std::memcpy(o, digits + 1, std::size_t(n - 1));
            o += n - 1;
        }
        *o++ = 'e';
        *o++ = e >= 0 ? '+' : '-';
        o = std::to_chars(o, o + 8, std::abs(e)).ptr;
    }
    return int(o - out);
}

void JsonWriter::real(double value) {
    separate();
    char* p = reserveBytes(kMaxDoubleText);
    m_size += formatDouble(value, p);
    m_needComma = true;
}

namespace {
inline void twoDigits(char* out, int v) {
    out[0] = char('0' + v / 10);
    out[1] = char('0' + v % 10);
}
} // namespace

int JsonWriter::formatUtcTime(qint64 millis, char* out) {
    constexpr qint64 kDay = 86400000;
    qint64 days = millis / kDay;
    qint64 inDay = millis % kDay;
    if (inDay < 0) {
        inDay += kDay;
        --days;
    }
    // Proleptic Gregorian date of a day count from 1970-01-01.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 1 || year > 9999) return 0;
    const int ms = int(inDay % 1000);
    const int seconds = int(inDay / 1000);
    twoDigits(out, int(year / 100));
    twoDigits(out + 2, int(year % 100));
    out[4] = '-';
    twoDigits(out + 5, month);
    out[7] = '-';
    twoDigits(out + 8, day);
    out[10] = 'T';
    twoDigits(out + 11, seconds / 3600);
    out[13] = ':';
    twoDigits(out + 14, seconds / 60 % 60);
    out[16] = ':';
    twoDigits(out + 17, seconds % 60);
    out[19] = '.';
    out[20] = char('0' + ms / 100);
    twoDigits(out + 21, ms % 100);
    out[23] = 'Z';
    return kUtcTimeText;
}

void JsonWriter::utcTime(qint64 millis) {
    char text[kUtcTimeText];
    const int n = formatUtcTime(millis, text);
    if (n == 0) {
        // Outside the four-digit years: whatever Qt writes for such a date.
        string(QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs));
        return;
    }
    separate();
    char* p = reserveBytes(n + 2);
    p[0] = '"';
    std::memcpy(p + 1, text, std::size_t(n));
    p[n + 1] = '"';
    m_size += n + 2;
    m_needComma = true;
}

void JsonWriter::string(QStringView value) {
    separate();
    const char16_t* s = value.utf16();
    const qsizetype n = value.size();
    // Worst case: every unit an escape of six bytes.
    char* start = reserveBytes(n * 6 + 2);
    char* o = start;
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *o++ = char(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case u'"': *o++ = '"'; break;
            case u'\\': *o++ = '\\'; break;
            case u'\b': *o++ = 'b'; break;
            case u'\f': *o++ = 'f'; break;
            case u'\n': *o++ = 'n'; break;
            case u'\r': *o++ = 'r'; break;
            case u'\t': *o++ = 't'; break;
            default: {
                static const char hex[] = "0123456789abcdef";
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = hex[c >> 4];
                *o++ = hex[c & 0xF];
            }
            }
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                const char32_t u = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
                ++i;
                *o++ = char(0xF0 | (u >> 18));
                *o++ = char(0x80 | ((u >> 12) & 0x3F));
                *o++ = char(0x80 | ((u >> 6) & 0x3F));
                *o++ = char(0x80 | (u & 0x3F));
            } else {
                // A lone surrogate is written as QString::toUtf8() writes it.
                const QByteArray replaced = QStringView(s + i, 1).toUtf8();
                std::memcpy(o, replaced.constData(), std::size_t(replaced.size()));
                o += replaced.size();
            }
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    m_size += o - start;
    m_needComma = true;
}

void JsonWriter::ascii(std::string_view value) {
    separate();
    const qsizetype n = qsizetype(value.size());
    char* p = reserveBytes(n + 2);
    p[0] = '"';
    std::memcpy(p + 1, value.data(), value.size());
    p[n + 1] = '"';
    m_size += n + 2;
    m_needComma = true;
}

void JsonWriter::json(const OrderedJson& value) {
    switch (value.kind()) {
    case OrderedJson::Kind::Null: null(); break;
    case OrderedJson::Kind::Bool: boolean(value.toBool()); break;
    case OrderedJson::Kind::Integer: integer(value.toInteger()); break;
    case OrderedJson::Kind::Double: real(value.toDouble()); break;
    case OrderedJson::Kind::String: string(value.toString()); break;
    case OrderedJson::Kind::Array:
        beginArray();
        for (const OrderedJson& item : value.items()) json(item);
        endArray();
        break;
    case OrderedJson::Kind::Object:
        beginObject();
        for (const auto& [name, member] : value.members()) {
            // Member names of a tree may be any text, so they go through the escaping string form.
            string(name);
            putChar(':');
            m_needComma = false;
            json(member);
        }
        endObject();
        break;
    }
}

void JsonWriter::rewind(const Mark& mark) {
    m_size = mark.size;
    m_needComma = mark.needComma;
}

QByteArray JsonWriter::take() {
    m_buffer.resize(m_size);
    QByteArray out = std::move(m_buffer);
    m_buffer = QByteArray();
    m_data = nullptr;
    m_capacity = 0;
    m_size = 0;
    m_needComma = false;
    return out;
}

void JsonWriter::rawValue(QByteArrayView json) {
    separate();
    put(json.data(), json.size());
    m_needComma = true;
}

void JsonWriter::stringUtf8(QByteArrayView utf8) {
    const char* s = utf8.data();
    const qsizetype n = utf8.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            // Beyond ASCII the bytes may not be valid UTF-8: they go the way the text would.
            string(QString::fromUtf8(s, n));
            return;
        }
    }
    separate();
    char* start = reserveBytes(n * 6 + 2);
    char* o = start;
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            *o++ = char(c);
            continue;
        }
        *o++ = '\\';
        switch (c) {
        case '"': *o++ = '"'; break;
        case '\\': *o++ = '\\'; break;
        case '\b': *o++ = 'b'; break;
        case '\f': *o++ = 'f'; break;
        case '\n': *o++ = 'n'; break;
        case '\r': *o++ = 'r'; break;
        case '\t': *o++ = 't'; break;
        default: {
            static const char hex[] = "0123456789abcdef";
            *o++ = 'u';
            *o++ = '0';
            *o++ = '0';
            *o++ = hex[c >> 4];
            *o++ = hex[c & 0xF];
        }
        }
    }
    *o++ = '"';
    m_size += o - start;
    m_needComma = true;
}

// ---- reading ----

namespace {

class OrderedJsonReader {
public:
    explicit OrderedJsonReader(QByteArrayView text) : m_text(text) {}

    std::optional<OrderedJson> document() {
        auto result = value(0);
        blank();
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
        if (m_text.size() - m_at < n || std::memcmp(m_text.data() + m_at, w, size_t(n)) != 0) return false;
        m_at += n;
        return true;
    }
    std::optional<OrderedJson> value(int depth) {
        blank();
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
        return number();
    }
    std::optional<OrderedJson> object(int depth) {
        ++m_at;
        OrderedJson o = OrderedJson::object();
        blank();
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
        const double d = text.toDouble(&ok);
        return ok ? std::optional<OrderedJson>(OrderedJson(d)) : std::nullopt;
    }

    QByteArrayView m_text;
    qsizetype m_at = 0;
};

} // namespace

std::optional<OrderedJson> OrderedJson::parse(QByteArrayView text) { return OrderedJsonReader(text).document(); }
