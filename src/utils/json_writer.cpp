/*
 * Appends JSON text to one growing byte buffer through a raw write pointer, with no tree built.
 * The buffer's own size is the capacity, and m_size says how much of it is written. Each value
 * first writes the comma that is due, then its text, and leaves a comma due for its next sibling;
 * an opening bracket or a member name clears that flag. The long forms reserve their worst case
 * once, write freely and only then advance m_size. take() hands the bytes over and leaves the
 * writer ready to start again.
 */
#include "utils/json_writer.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

JsonWriter::JsonWriter(qsizetype reserve) {
    if (reserve > 0) {
        // Resized, not merely reserved, because the writes go through m_data and must stay within
        // the array's size.
        m_buffer.resize(reserve);
        m_data = m_buffer.data();
        m_capacity = reserve;
    }
}

// At least doubles, so that many small appends copy little: an empty writer asked for 10000 bytes
// goes 4096, 8192, 16384. The buffer may move, so a pointer got from reserveBytes() or written()
// is stale afterwards.
void JsonWriter::grow(qsizetype count) {
    qsizetype capacity = std::max<qsizetype>(m_capacity * 2, 4096);
    while (capacity < m_size + count) capacity *= 2;
    m_buffer.resize(capacity);
    m_data = m_buffer.data();
    m_capacity = capacity;
}

// `bytes` must not lie in this writer's own buffer, since reserving may move it before the copy.
void JsonWriter::put(const char* bytes, qsizetype count) {
    std::memcpy(reserveBytes(count), bytes, std::size_t(count));
    m_size += count;
}

void JsonWriter::beginObject() {
    separate();
    putChar('{');
    m_needComma = false;
}

// No separate() here: a comma still due after the last member is dropped, and the flag then stands
// for the closed object as a whole.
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
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion always has
    // room.
    char* p = reserveBytes(21);
    m_size += std::to_chars(p, p + 21, value).ptr - p;
    m_needComma = true;
}

int JsonWriter::formatDouble(double value, char* out) {
    // JSON has no form for NaN or the infinities.
    if (!std::isfinite(value)) {
        std::memcpy(out, "null", 4);
        return 4;
    }
    if (value == 0.0) {
        // -0.0 compares equal to 0.0, so only the sign bit tells them apart.
        if (std::signbit(value)) {
            std::memcpy(out, "-0.0", 4);
            return 4;
        }
        std::memcpy(out, "0.0", 3);
        return 3;
    }
    // Shortest round-trip digits in scientific form ("-1.2345e+02"), then laid out as OrderedJson::formatDouble().
    char sci[kMaxDoubleText];
    const char* end = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific).ptr;
    const char* p = sci;
    char* o = out;
    if (*p == '-') *o++ = *p++;
    // Shortest round-trip form needs at most 17 digits for a double.
    char digits[20];
    int n = 0;
    while (*p != 'e') {
        if (*p != '.') digits[n++] = *p;
        ++p;
    }
    int exponent = 0;
    // from_chars() accepts a minus but no plus, so "e+02" is read from the "02" and "e-05" from
    // the "-05".
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    const int pointPos = exponent + 1; // digits before the decimal point
    // Whole numbers of up to 21 digits: 1500 has digits "15" and pointPos 4, so two zeros and ".0"
    // follow, giving "1500.0".
    if (pointPos >= n && pointPos <= 21) {
        std::memcpy(o, digits, std::size_t(n));
        o += n;
        for (int i = n; i < pointPos; ++i) *o++ = '0';
        *o++ = '.';
        *o++ = '0';
    } else if (pointPos > 0 && pointPos < n) {
        // The point falls among the digits: "12345" with pointPos 3 gives "123.45".
        std::memcpy(o, digits, std::size_t(pointPos));
        o += pointPos;
        *o++ = '.';
        std::memcpy(o, digits + pointPos, std::size_t(n - pointPos));
        o += n - pointPos;
    } else if (pointPos <= 0 && pointPos > -6) {
        *o++ = '0';
        *o++ = '.';
        // Small fractions down to 0.000001: 0.00012 has digits "12" and pointPos -3, so three
        // zeros follow "0.".
        for (int i = 0; i < -pointPos; ++i) *o++ = '0';
        std::memcpy(o, digits, std::size_t(n));
        o += n;
    } else {
        // Everything else keeps an exponent, without padding: 1e21 gives "1e+21" and 1.5e-7 gives
        // "1.5e-7".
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
    // Division truncates toward zero, so an instant before 1970 leaves a negative remainder. For
    // -1 a day is borrowed, which gives 23:59:59.999 of 1969-12-31.
    if (inDay < 0) {
        inDay += kDay;
        --days;
    }
    // Proleptic Gregorian date of a day count from 1970-01-01.
    days += 719468;
    // Days now count from 0000-03-01, so that a leap day ends its year. An era is 400 years, or
    // 146097 days; the subtraction makes the division round down for negative counts too.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months are numbered from March as 0. For millis 0, dayOfEra is 135080, yearOfEra 369 and
    // dayOfYear 306, so mp is 10 and the date comes out as 1 January 1970.
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the year that began the March before, hence the added one.
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Nothing has been written to `out` yet; utcTime() takes the 0 as its sign to use Qt's text.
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
    // Decided before separate(), because string() separates for itself and a due comma would
    // otherwise be written twice.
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
            // Besides control characters, only the quote and the backslash need escaping; 0x7F
            // passes as it is.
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
            // Both halves of a pair make one code point of four bytes: D83D DE00 gives 0x1F600.
            // The bounds check comes first, so a high half at the very end counts as lone.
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
    // Counted only now; nothing in the loop may reserve, as `start` and `o` would not follow a
    // moved buffer.
    m_size += o - start;
    m_needComma = true;
}

// The text is not checked: a quote, backslash or control character in it would break the document.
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

// Recurses once per level of nesting, so the depth of the tree is bounded by the stack.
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
            // The name went through string(), which left a comma due; uncleared, it would land
            // between the colon and the value.
            m_needComma = false;
            json(member);
        }
        endObject();
        break;
    }
}

// The bytes past the mark stay and are overwritten by later writes. The comma flag must return
// with the size, or the next record would get a wrong separator. A mark does not outlive take().
void JsonWriter::rewind(const Mark& mark) {
    m_size = mark.size;
    m_needComma = mark.needComma;
}

QByteArray JsonWriter::take() {
    // Cuts the unused capacity off, so that the result holds just the bytes written.
    m_buffer.resize(m_size);
    QByteArray out = std::move(m_buffer);
    m_buffer = QByteArray();
    m_data = nullptr;
    // With no capacity, the next write goes through grow() and gets a new buffer; the
    // constructor's reserve is not repeated.
    m_capacity = 0;
    m_size = 0;
    m_needComma = false;
    return out;
}

// The bytes are copied unchecked and must not be empty, since the comma before them and the one
// due after them are handled regardless.
void JsonWriter::rawValue(QByteArrayView json) {
    separate();
    put(json.data(), json.size());
    m_needComma = true;
}

void JsonWriter::stringUtf8(QByteArrayView utf8) {
    const char* s = utf8.data();
    const qsizetype n = utf8.size();
    // The whole text is scanned before anything is written, so handing over to string() leaves no
    // half-written value or doubled comma.
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            // Beyond ASCII the bytes may not be valid UTF-8: they go the way the text would.
            string(QString::fromUtf8(s, n));
            return;
        }
    }
    separate();
    // From here each byte is one ASCII character, at worst a six-byte escape, plus the two quotes.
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
