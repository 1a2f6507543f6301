#include "database/mappers/list_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <vector>

#include "utils/ordered_json.h"

namespace mappers {
namespace {

// The element texts are built from the JSON text itself rather than from the parsed values: the
// parser turns 5.0 into the integer 5 and sorts object members, and both the kind a number was
// written with and the order of members show in the result. The parser has already accepted the
// text when these run, so they only need to find the structure.

bool isJsonBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

QStringView trimmedJson(QStringView text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isJsonBlank(text[from])) ++from;
    while (to > from && isJsonBlank(text[to - 1])) --to;
    return text.mid(from, to - from);
}

// The parts of `inner` separated by `separator` outside strings and nested brackets; at most
// `maxParts` parts (the last takes the rest).
std::vector<QStringView> splitTopLevel(QStringView inner, QChar separator, int maxParts = -1) {
    std::vector<QStringView> parts;
    if (trimmedJson(inner).isEmpty()) return parts;
    int depth = 0;
    bool inString = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (inString) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            ++depth;
        } else if (c == u']' || c == u'}') {
            --depth;
        } else if (c == separator && depth == 0 && (maxParts < 0 || int(parts.size()) < maxParts - 1)) {
            parts.push_back(trimmedJson(inner.mid(start, i - start)));
            start = i + 1;
        }
    }
    parts.push_back(trimmedJson(inner.mid(start)));
    return parts;
}

QString stringLiteral(QStringView literal) {
    const QByteArray wrapped = QByteArrayLiteral("[") + literal.toUtf8() + QByteArrayLiteral("]");
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

QString numberText(QStringView literal) {
    const bool whole = !literal.contains(u'.') && !literal.contains(u'e') && !literal.contains(u'E');
    if (whole) {
        bool ok = false;
        const qint64 n = literal.toLongLong(&ok);
        if (ok) return QString::number(n);
    }
    return OrderedJson::formatDouble(literal.toDouble());
}

QString elementText(QStringView element) {
    if (element.isEmpty()) return QString();
    const QChar first = element.front();
    if (first == u'"') return stringLiteral(element);
    if (first == u'[') {
        QStringList texts;
        for (QStringView item : splitTopLevel(element.mid(1, element.size() - 2), u','))
            texts.append(elementText(item));
        return u'[' + texts.join(QStringLiteral(", ")) + u']';
    }
    if (first == u'{') {
        // A key given twice keeps its first place and takes its last value.
        std::vector<std::pair<QString, QString>> members;
        for (QStringView member : splitTopLevel(element.mid(1, element.size() - 2), u',')) {
            const auto keyAndValue = splitTopLevel(member, u':', 2);
            if (keyAndValue.size() != 2) return QString();
            const QString key = stringLiteral(keyAndValue[0]);
            const QString value = elementText(keyAndValue[1]);
            auto found = std::find_if(members.begin(), members.end(), [&](const auto& m) { return m.first == key; });
            if (found != members.end())
                found->second = value;
            else
                members.emplace_back(key, value);
        }
        QStringList texts;
        for (const auto& [key, value] : members) texts.append(key + QStringLiteral(": ") + value);
        return u'{' + texts.join(QStringLiteral(", ")) + u'}';
    }
    if (element == u"true" || element == u"false" || element == u"null") return element.toString();
    return numberText(element);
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
    if (text.isEmpty()) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return {};
    const QStringView array = trimmedJson(text);
    QStringList out;
    for (QStringView item : splitTopLevel(array.mid(1, array.size() - 2), u',')) out.append(elementText(item));
    return out;
}

std::optional<QStringList> decodeStringListOrNull(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return decodeStringList(*text);
}

} // namespace mappers
