#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <cstring>
#include <string_view>

#include "utils/ordered_json.h"

// Writes JSON text straight into bytes, in exactly the forms OrderedJson writes, with no tree in
// between: the path for large documents such as change sets. Members and elements are separated
// by the writer; the caller only opens, names and closes.
class JsonWriter {
public:
    explicit JsonWriter(qsizetype reserve = 0);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // An object member's name: fixed ASCII text that needs no escaping.
    void key(std::string_view name) {
        char* p = reserveBytes(qsizetype(name.size()) + 4);
        if (m_needComma) *p++ = ',';
        *p++ = '"';
        std::memcpy(p, name.data(), name.size());
        p += name.size();
        *p++ = '"';
        *p++ = ':';
        m_size = p - m_data;
        m_needComma = false;
    }

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    // As OrderedJson writes a double: shortest round-trip digits, always with a fraction or exponent.
    void real(double value);
    void string(QStringView value);
    // Text given as UTF-8 bytes, written as string() writes the text QString::fromUtf8() makes of them.
    void stringUtf8(QByteArrayView utf8);
    // Text known to be plain ASCII that needs no escaping (enumeration names).
    void ascii(std::string_view value);
    // The UTC instant of `millis` since the epoch as "2024-04-01T05:30:00.000Z", as
    // QDateTime::toString(Qt::ISODateWithMs) writes it after toUTC().
    void utcTime(qint64 millis);
    void json(const OrderedJson& value);
    // Whole JSON values written elsewhere by a JsonWriter, as one value, or as the elements of an
    // open array (each already complete; separated here).
    void rawValue(QByteArrayView json);

    // A place to come back to, so that a record that cannot be finished leaves nothing behind.
    struct Mark {
        qsizetype size = 0;
        bool needComma = false;
    };
    Mark mark() const { return {m_size, m_needComma}; }
    void rewind(const Mark& mark);

    qsizetype size() const { return m_size; }
    // The bytes from `from` to `to`, as written so far (valid until the next write).
    QByteArrayView written(qsizetype from, qsizetype to) const { return QByteArrayView(m_data + from, to - from); }
    // The bytes written; the writer is empty afterwards.
    QByteArray take();

    // The number forms, into a buffer of at least kMaxDoubleText / kUtcTimeText bytes; each gives
    // the length written. formatUtcTime gives 0 for a year outside 1..9999 (Qt's own text applies).
    static constexpr int kMaxDoubleText = 32;
    static constexpr int kUtcTimeText = 24;
    static int formatDouble(double value, char* out);
    static int formatUtcTime(qint64 millis, char* out);

private:
    char* reserveBytes(qsizetype count) {
        if (m_size + count > m_capacity) grow(count);
        return m_data + m_size;
    }
    void grow(qsizetype count);
    void separate() {
        if (m_needComma) putChar(',');
    }
    void put(const char* bytes, qsizetype count);
    void putChar(char c) {
        *reserveBytes(1) = c;
        ++m_size;
    }

    QByteArray m_buffer;
    char* m_data = nullptr;
    qsizetype m_capacity = 0;
    qsizetype m_size = 0;
    bool m_needComma = false;
};
