#include "database/mappers/list_decoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariant>

#include "utils/ordered_json.h"

namespace mappers {
namespace {

// The text of one decoded element. A number keeps the kind it was written with: a literal without
// fraction or exponent stays whole, anything else is a floating-point value with a decimal point.
QString elementText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return OrderedJson::formatDouble(value.toDouble());
    }
    case QJsonValue::Array: {
        QStringList parts;
        for (const QJsonValue& item : value.toArray())
            parts.append(elementText(item));
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case QJsonValue::Object: {
        // The parser keeps an object's members sorted by key, so that is the order they come in.
        const QJsonObject object = value.toObject();
        QStringList parts;
        for (auto it = object.begin(); it != object.end(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + elementText(it.value()));
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return QString();
}

}  // namespace

QString encodeStringList(const QStringList& list) {
    OrderedJson array = OrderedJson::array();
    for (const QString& item : list)
        array.append(OrderedJson(item));
    return QString::fromUtf8(array.toJson());
}

std::optional<QString> encodeStringListOrNull(const std::optional<QStringList>& list) {
    if (!list)
        return std::nullopt;
    return encodeStringList(*list);
}

QStringList decodeStringList(const QString& text) {
    if (text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QStringList out;
    const QJsonArray array = doc.array();
    out.reserve(array.size());
    for (const QJsonValue& item : array)
        out.append(elementText(item));
    return out;
}

std::optional<QStringList> decodeStringListOrNull(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    return decodeStringList(*text);
}

}  // namespace mappers
