#include "database/mappers/list_decoder.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <cmath>
#include <utility>
#include <vector>

#include "utils/ordered_json.h"

namespace mappers {
namespace {

// The JSON parser's own limit: a text it reads is read here too.
constexpr int kMaxDepth = 1024;

constexpr char16_t kByteOrderMark = 0xFEFF;

// One pass over the text that follows the JSON parser's grammar (the parser decides what is read;
// this pass gives the texts) and builds the element texts as it goes. The element texts come from
// the text itself, not from parsed values, because the kind a number was written with (5 against
// 5.0) and the order of object members show in the result.
class ListReader {
public:
    explicit ListReader(QStringView text) : m_text(text) {}

    bool readList(QStringList& out) {
        if (!m_text.isEmpty() && m_text.front() == QChar(kByteOrderMark)) ++m_pos;
        skipBlanks();
        if (peek() != u'[') return false; // some other JSON value, or no JSON at all
        if (!readArray(1, nullptr, &out)) return false;
        skipBlanks();
        return m_pos == m_text.size();
    }

private:
    // A NUL stands for the end: outside strings it is never valid, inside them it is refused anyway.
    char16_t peek() const { return m_pos < m_text.size() ? m_text[m_pos].unicode() : u'\0'; }

    void skipBlanks() {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') return;
            ++m_pos;
        }
    }

    bool readValue(int depth, QString& out) {
        switch (peek()) {
        case u'"': return readString(out);
        case u'[': return readArray(depth + 1, &out, nullptr);
        case u'{': return readObject(depth + 1, out);
        case u't': return readWord(u"true", out);
        case u'f': return readWord(u"false", out);
        case u'n': return readWord(u"null", out);
        default: return readNumber(out);
        }
    }

    bool readWord(QStringView word, QString& out) {
        if (m_text.mid(m_pos, word.size()) != word) return false;
        m_pos += word.size();
        out = word.toString();
        return true;
    }

    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

    bool readDigits() {
        if (!isDigit(peek())) return false;
        while (isDigit(peek())) ++m_pos;
        return true;
    }

    // -? (0 | [0-9]*) (. [0-9]*)? ([eE] [+-]? [0-9]*)?, as the parser scans it: what then does not
    // convert to a finite number is refused.
    bool readNumber(QString& out) {
        const qsizetype start = m_pos;
        if (peek() == u'-') ++m_pos;
        if (peek() == u'0')
            ++m_pos;
        else
            readDigits();
        bool whole = true;
        if (peek() == u'.') {
            ++m_pos;
            readDigits();
            whole = false;
        }
        if (peek() == u'e' || peek() == u'E') {
            ++m_pos;
            if (peek() == u'+' || peek() == u'-') ++m_pos;
            readDigits();
            whole = false;
        }
        if (m_pos == start) return false;
        const QStringView literal = m_text.mid(start, m_pos - start);
        bool ok = false;
        if (whole) {
            const qint64 n = literal.toLongLong(&ok);
            if (ok) {
                out = QString::number(n);
                return true;
            }
        }
        // A whole number beyond 64 bits is a double like any other; one beyond a double fails.
        const double d = literal.toDouble(&ok);
        if (!ok || !std::isfinite(d)) return false;
        out = OrderedJson::formatDouble(d);
        return true;
    }

    static int hexValue(char16_t c) {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    }

    bool readString(QString& out) {
        ++m_pos; // the opening quote
        out.clear();
        qsizetype run = m_pos; // start of the characters not yet copied
        while (m_pos < m_text.size()) {
            const char16_t c = m_text[m_pos].unicode();
            if (c == u'"') {
                out += m_text.mid(run, m_pos - run);
                ++m_pos;
                return true;
            }
            if (c != u'\\') {
                ++m_pos;
                continue;
            }
            out += m_text.mid(run, m_pos - run);
            ++m_pos;
            const char16_t e = peek();
            ++m_pos;
            switch (e) {
            case u'"': out += u'"'; break;
            case u'\\': out += u'\\'; break;
            case u'/': out += u'/'; break;
            case u'b': out += u'\b'; break;
            case u'f': out += u'\f'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'u': {
                char16_t code = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(peek());
                    if (h < 0) return false;
                    code = char16_t(code * 16 + h);
                    ++m_pos;
                }
                out += QChar(code);
                break;
            }
            case u'\0': return false; // the text ended
            // The parser takes any other escaped character as itself.
            default: out += QChar(e); break;
            }
            run = m_pos;
        }
        return false; // unfinished
    }

    // An array; its element texts go to `top` for the outermost list, else its text form to `out`.
    bool readArray(int depth, QString* out, QStringList* top) {
        if (depth > kMaxDepth) return false;
        ++m_pos; // [
        QStringList texts;
        skipBlanks();
        if (peek() == u']') {
            ++m_pos;
        } else {
            for (;;) {
                skipBlanks();
                QString text;
                if (!readValue(depth, text)) return false;
                texts.append(std::move(text));
                skipBlanks();
                const char16_t c = peek();
                ++m_pos;
                if (c == u']') break;
                if (c != u',') return false;
            }
        }
        if (top)
            *top = std::move(texts);
        else
            *out = u'[' + texts.join(QStringLiteral(", ")) + u']';
        return true;
    }

    bool readObject(int depth, QString& out) {
        if (depth > kMaxDepth) return false;
        ++m_pos; // {
        // A key given twice keeps its first place and takes its last value.
        std::vector<std::pair<QString, QString>> members;
        QHash<QString, std::size_t> place;
        skipBlanks();
        if (peek() == u'}') {
            ++m_pos;
        } else {
            for (;;) {
                skipBlanks();
                if (peek() != u'"') return false;
                QString key;
                if (!readString(key)) return false;
                skipBlanks();
                if (peek() != u':') return false;
                ++m_pos;
                skipBlanks();
                QString value;
                if (!readValue(depth, value)) return false;
                const auto found = place.constFind(key);
                if (found != place.constEnd()) {
                    members[found.value()].second = std::move(value);
                } else {
                    place.insert(key, members.size());
                    members.emplace_back(std::move(key), std::move(value));
                }
                skipBlanks();
                const char16_t c = peek();
                ++m_pos;
                if (c == u'}') break;
                if (c != u',') return false;
            }
        }
        QStringList texts;
        texts.reserve(qsizetype(members.size()));
        for (const auto& [key, value] : members) texts.append(key + QStringLiteral(": ") + value);
        out = u'{' + texts.join(QStringLiteral(", ")) + u'}';
        return true;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// The text of a parsed element, for a list the pass above reads otherwise than the parser.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong) return QString::number(number.toLongLong());
        return OrderedJson::formatDouble(value.toDouble());
    }
    case QJsonValue::Array: {
        QStringList texts;
        for (const QJsonValue& element : value.toArray()) texts.append(textOf(element));
        return u'[' + texts.join(QStringLiteral(", ")) + u']';
    }
    case QJsonValue::Object: {
        QStringList texts;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            texts.append(it.key() + QStringLiteral(": ") + textOf(it.value()));
        return u'{' + texts.join(QStringLiteral(", ")) + u'}';
    }
    default: return QStringLiteral("null");
    }
}

} // namespace

QString encodeStringList(const QStringList& list) {
    OrderedJson array = OrderedJson::array();
    for (const QString& item : list) array.append(OrderedJson(item));
    return QString::fromUtf8(array.toJson());
}

std::optional<QString> encodeStringListOrNull(const std::optional<QStringList>& list) {
    if (!list) return std::nullopt;
    return encodeStringList(*list);
}

QStringList decodeStringList(const QString& text) {
    // The JSON parser decides what is a list, so a text it reads is never lost here.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) return {};
    const QJsonArray parsed = document.array();
    QStringList out;
    if (ListReader(text).readList(out) && out.size() == parsed.size()) return out;
    out.clear();
    for (const QJsonValue& element : parsed) out.append(textOf(element));
    return out;
}

std::optional<QStringList> decodeStringListOrNull(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return decodeStringList(*text);
}

} // namespace mappers
