#pragma once

#include <QString>
#include <QStringView>
#include <string_view>
#include <vector>

#include "utils/ordered_json.h"

// Builds an ordered tree through the calls of JsonWriter, so one description of a record form
// serves both the tree and the bytes.
class TreeWriter {
public:
    void beginObject() { open(OrderedJson::object()); }
    void beginArray() { open(OrderedJson::array()); }
    void endObject() { close(); }
    void endArray() { close(); }
    void key(std::string_view name) { m_key = QString::fromLatin1(name.data(), qsizetype(name.size())); }
    void null() { add(OrderedJson()); }
    void boolean(bool value) { add(OrderedJson(value)); }
    void integer(qint64 value) { add(OrderedJson(value)); }
    void real(double value) { add(OrderedJson(value)); }
    void string(QStringView value) { add(OrderedJson(value.toString())); }
    void ascii(std::string_view value) { add(OrderedJson(QString::fromLatin1(value.data(), qsizetype(value.size())))); }
    // The same text JsonWriter::utcTime writes.
    void utcTime(qint64 millis);
    void json(const OrderedJson& value) { add(value); }

    OrderedJson take() { return std::move(m_root); }

private:
    struct Open {
        OrderedJson value;
        QString key; // the member name it goes under in its parent
    };
    void open(OrderedJson container);
    void close();
    void add(OrderedJson value);

    std::vector<Open> m_stack;
    QString m_key;
    OrderedJson m_root;
};
