/*
 * Turns JSON text into an OrderedJson by recursive descent. read() asks parseValue() for one
 * value; that picks a parser by the next character, and arrays and objects call back into it for
 * what they contain. The methods share one cursor, m_pos, which only moves forward through m_text.
 * A failure at any depth returns nullopt and ends the whole read, so no partial value comes out.
 */
#include "ordered_reader.h"

namespace standin {

// Only white space may follow the value: "{} x" gives nullopt although the object itself parsed.
std::optional<OrderedJson> OrderedReader::read() {
    auto value = parseValue();
    skipSpace();
    if (!value || m_pos != m_text.size()) return std::nullopt;
    return value;
}

void OrderedReader::skipSpace() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t' || m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r'))
        ++m_pos;
}

// The cursor moves only on a full match, so the caller can try the next word from the same place.
// Near the end of the text mid() gives a shorter view, which compares unequal.
bool OrderedReader::take(QStringView word) {
    if (m_text.mid(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
}

std::optional<OrderedJson> OrderedReader::parseValue() {
    skipSpace();
    if (m_pos >= m_text.size()) return std::nullopt;
    const QChar c = m_text[m_pos];
    if (c == u'{') return parseObject();
    if (c == u'[') return parseArray();
    if (c == u'"') {
        auto s = parseString();
        return s ? std::optional<OrderedJson>(OrderedJson(*s)) : std::nullopt;
    }
    if (take(u"true")) return OrderedJson(true);
    if (take(u"false")) return OrderedJson(false);
    if (take(u"null")) return OrderedJson(nullptr);
    // Whatever matched nothing above lands here too: for "x" the token is empty, converts to no
    // number and gives nullopt.
    return parseNumber();
}

std::optional<OrderedJson> OrderedReader::parseNumber() {
    const qsizetype start = m_pos;
    bool real = false;
    while (m_pos < m_text.size()) {
        const QChar c = m_text[m_pos];
        if (c == u'.' || c == u'e' || c == u'E')
            real = true;
        else if (!(c.isDigit() || c == u'-' || c == u'+'))
            break;
        ++m_pos;
    }
    const QString token = m_text.mid(start, m_pos - start);
    bool ok = false;
    if (!real) {
        const qint64 i = token.toLongLong(&ok);
        if (ok) return OrderedJson(i);
    }
    // Reached by tokens with a point or exponent and by integers too big for qint64: 42 stays an
    // integer, 1e3 and 9223372036854775808 become doubles.
    const double d = token.toDouble(&ok);
    return ok ? std::optional<OrderedJson>(OrderedJson(d)) : std::nullopt;
}

// The cursor must stand on the opening quote, which is skipped unchecked; on success it ends just
// past the closing one.
std::optional<QString> OrderedReader::parseString() {
    ++m_pos;
    QString out;
    while (m_pos < m_text.size()) {
        const QChar c = m_text[m_pos++];
        if (c == u'"') return out;
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (m_pos >= m_text.size()) return std::nullopt;
        const QChar e = m_text[m_pos++];
        switch (e.unicode()) {
        case u'"': out += u'"'; break;
        case u'\\': out += u'\\'; break;
        case u'/': out += u'/'; break;
        case u'b': out += u'\b'; break;
        case u'f': out += u'\f'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u': {
            bool ok = false;
            const ushort code = m_text.mid(m_pos, 4).toUShort(&ok, 16);
            if (!ok) return std::nullopt;
            m_pos += 4;
            // Each escape adds one UTF-16 unit, so a surrogate pair written as two escapes joins
            // up in the QString.
            out += QChar(code);
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<OrderedJson> OrderedReader::parseArray() {
    ++m_pos;
    OrderedJson array = OrderedJson::array();
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == u']') {
        ++m_pos;
        return array;
    }
    // A value must follow each comma, so "[1,]" fails; hence the empty array is handled before the
    // loop.
    while (true) {
        auto item = parseValue();
        if (!item) return std::nullopt;
        array.append(std::move(*item));
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == u',') {
            ++m_pos;
            continue;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == u']') {
            ++m_pos;
            return array;
        }
        return std::nullopt;
    }
}

std::optional<OrderedJson> OrderedReader::parseObject() {
    ++m_pos;
    OrderedJson object = OrderedJson::object();
    skipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
        ++m_pos;
        return object;
    }
    while (true) {
        skipSpace();
        // Checked here because parseString() skips its first character unseen. This also refuses
        // "{"a":1,}", where a brace follows the comma.
        if (m_pos >= m_text.size() || m_text[m_pos] != u'"') return std::nullopt;
        auto key = parseString();
        skipSpace();
        if (!key || m_pos >= m_text.size() || m_text[m_pos] != u':') return std::nullopt;
        ++m_pos;
        auto value = parseValue();
        if (!value) return std::nullopt;
        // Members go in as the text orders them, repeated keys included.
        object.insert(*key, std::move(*value));
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == u',') {
            ++m_pos;
            continue;
        }
        if (m_pos < m_text.size() && m_text[m_pos] == u'}') {
            ++m_pos;
            return object;
        }
        return std::nullopt;
    }
}

} // namespace standin
