#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

#include "utils/ordered_json.h"

namespace standin {

// A JSON reader that keeps the kind of every number, as the signature was made over it.
class OrderedReader {
public:
    explicit OrderedReader(const QByteArray& text) : m_text(QString::fromUtf8(text)) {}

    // None when the text is not one JSON value.
    std::optional<OrderedJson> read();

private:
    void skipSpace();
    bool take(QStringView word);
    std::optional<OrderedJson> parseValue();
    std::optional<OrderedJson> parseNumber();
    std::optional<QString> parseString();
    std::optional<OrderedJson> parseArray();
    std::optional<OrderedJson> parseObject();

    QString m_text;
    qsizetype m_pos = 0;
};

} // namespace standin
