/*
 * Builds a change set from a vendor's temporary database and parses its JSON back, so that a test
 * can check values, number types and member order. A test sets the session or the open flag, then
 * build() runs the builder and changes() passes the result through the reader. The reader is a
 * recursive descent over one byte position shared by its methods, and it throws on text it cannot
 * take. The database, the session and the flag are fixture members that the builder reaches
 * through callables, so they must be declared before it. A separate guard switches the process's
 * time zone and puts it back.
 */
#pragma once

// A keyed vendor database and a change-set builder over it, with a session the test sets, plus a
// reader of JSON text that keeps members in their written order (Qt's sorts them).

#include <QByteArray>
#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>
#include <stdexcept>
#include <time.h>

#include "database/app_database.h"
#include "services/session/database_service.h"
#include "services/change_sets/change_set_builder.h"
#include "support/fixtures.h"
#include "utils/app_exception.h"
#include "utils/ordered_json.h"

// Readable failure messages for texts and lists of texts.
static inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace change_sets {

inline const QString kVendor = QStringLiteral("VEND-1");
inline const QString kOtherVendor = QStringLiteral("VEND-2");

// Reads JSON text into an ordered tree; a number with a fraction or exponent is a double.
class OrderedReader {
public:
    // Blanks after the value are skipped before the end check, so a trailing newline passes while
    // a second value throws.
    static OrderedJson parse(const QByteArray& text) {
        OrderedReader r(text);
        OrderedJson value = r.value();
        r.blank();
        if (r.m_at != r.m_text.size()) throw std::runtime_error("text after the JSON value");
        return value;
    }

private:
    explicit OrderedReader(const QByteArray& text) : m_text(text) {}

    void blank() {
        while (m_at < m_text.size() &&
               (m_text[m_at] == ' ' || m_text[m_at] == '\n' || m_text[m_at] == '\t' || m_text[m_at] == '\r'))
            ++m_at;
    }
    // Skips blanks but does not consume the character it returns; callers step over it themselves.
    char peek() {
        blank();
        if (m_at >= m_text.size()) throw std::runtime_error("JSON ends early");
        return m_text[m_at];
    }
    // Near the end of the text mid() gives fewer bytes, so a cut-off "tru" fails the comparison
    // and throws.
    void expect(const char* word) {
        const qsizetype n = qsizetype(std::strlen(word));
        if (m_text.mid(m_at, n) != word) throw std::runtime_error("unexpected JSON text");
        m_at += n;
    }
    OrderedJson value() {
        const char c = peek();
        if (c == '{') return object();
        if (c == '[') return array();
        if (c == '"') return OrderedJson(string());
        if (c == 't') {
            expect("true");
            return OrderedJson(true);
        }
        if (c == 'f') {
            expect("false");
            return OrderedJson(false);
        }
        if (c == 'n') {
            expect("null");
            return OrderedJson();
        }
        // Whatever starts no other kind lands here; a stray letter or bracket gives number() an
        // empty text, which throws.
        return number();
    }
    OrderedJson object() {
        ++m_at;
        OrderedJson o = OrderedJson::object();
        if (peek() == '}') {
            ++m_at;
            return o;
        }
        for (;;) {
            if (peek() != '"') throw std::runtime_error("member name expected");
            const QString name = string();
            if (peek() != ':') throw std::runtime_error("':' expected");
            ++m_at;
            // Checked before the value is read, so a repeated name is an error and not a silent
            // overwrite or a second entry.
            if (o.find(name)) throw std::runtime_error("member written twice");
            o.insert(name, value());
            const char c = peek();
            ++m_at;
            if (c == '}') return o;
            if (c != ',') throw std::runtime_error("',' or '}' expected");
        }
    }
    OrderedJson array() {
        ++m_at;
        OrderedJson a = OrderedJson::array();
        if (peek() == ']') {
            ++m_at;
            return a;
        }
        for (;;) {
            // After a comma a value must follow: in "[1,]" the bracket goes to value() and throws.
            a.append(value());
            const char c = peek();
            ++m_at;
            if (c == ']') return a;
            if (c != ',') throw std::runtime_error("',' or ']' expected");
        }
    }
    // Called with the position on the opening quote. Plain bytes are gathered and decoded as a
    // run, because one character may span several UTF-8 bytes; the run is flushed before each
    // escape to keep the order.
    QString string() {
        ++m_at;
        QByteArray utf8;
        QString out;
        const auto flush = [&] {
            out += QString::fromUtf8(utf8);
            utf8.clear();
        };
        for (;;) {
            if (m_at >= m_text.size()) throw std::runtime_error("string not closed");
            const char c = m_text[m_at++];
            if (c == '"') break;
            if (c != '\\') {
                utf8 += c;
                continue;
            }
            flush();
            const char e = m_text[m_at++];
            switch (e) {
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case 'b': out += u'\b'; break;
            case 'f': out += u'\f'; break;
            case 'u': {
                bool ok = false;
                out += QChar(char16_t(m_text.mid(m_at, 4).toUShort(&ok, 16)));
                if (!ok) throw std::runtime_error("bad \\u escape");
                m_at += 4;
                break;
            }
            default: out += QChar::fromLatin1(e);
            }
        }
        flush();
        return out;
    }
    OrderedJson number() {
        const qsizetype start = m_at;
        bool fraction = false;
        while (m_at < m_text.size() && std::strchr("+-0123456789.eE", m_text[m_at])) {
            // A point or exponent alone decides the type: 10 becomes a 64-bit integer, while 10.0
            // and 1e1 become doubles.
            if (std::strchr(".eE", m_text[m_at])) fraction = true;
            ++m_at;
        }
        const QByteArray text = m_text.mid(start, m_at - start);
        bool ok = false;
        if (fraction) {
            const double d = text.toDouble(&ok);
            if (ok) return OrderedJson(d);
        } else {
            // An integer beyond 64 bits fails here and throws; it is not rounded to a double.
            const qint64 i = text.toLongLong(&ok);
            if (ok) return OrderedJson(i);
        }
        throw std::runtime_error("bad JSON number");
    }

    // Held by reference, so the text must outlive the reader; parse() ensures this by keeping the
    // reader local.
    const QByteArray& m_text;
    qsizetype m_at = 0;
};

// Names of the top-level members only, in the order the tree holds them.
inline QStringList keysOf(const OrderedJson& object) {
    QStringList keys;
    for (const auto& member : object.members()) keys << member.first;
    return keys;
}

// The process's local zone set to India's (UTC+05:30) while it lives.
class IndiaTime {
public:
    IndiaTime() : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        // POSIX counts the offset westward, so the minus sign means east of Greenwich: local time
        // is UTC plus 5:30. The C library takes up the change at tzset().
        qputenv("TZ", "IST-5:30");
        tzset();
    }
    ~IndiaTime() {
        // qgetenv() gives an empty array both for an unset and for an empty variable, so the flag
        // decides between restoring and removing it.
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, possibly while the other guard still needs it.
    IndiaTime(const IndiaTime&) = delete;
    IndiaTime& operator=(const IndiaTime&) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

// A vendor database in a temporary folder and the builder over it.
class ChangeSetTest : public ::testing::Test {
protected:
    Database& conn() { return app.connection(); }

    // The default of 0 is the start of 1970, so by default the cut-off lies before any present-day
    // change.
    ChangeSet build(qint64 sinceMs = 0, bool restricted = false) {
        return builder.build(QDateTime::fromMSecsSinceEpoch(sinceMs), restricted);
    }
    OrderedJson changes(qint64 sinceMs = 0, bool restricted = false) {
        return OrderedReader::parse(build(sinceMs, restricted).json);
    }

    // Declared before the database, which takes its path, and so destroyed after it.
    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    ChangeSetSession session{kVendor, QStringLiteral("admin")};
    bool databaseOpen = true;
    // The fixture owns the database; the builder is only lent it.
    std::shared_ptr<AppDatabase> lent() { return std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &app); }
    // Both callables read the fixture at the time they are called, so a test may change the
    // session or clear databaseOpen after construction. With the flag cleared, asking for the
    // database throws the not-initialized error.
    ChangeSetBuilder builder{[this] {
                                 if (!databaseOpen) throw AppException(DatabaseService::kNotInitialized);
                                 return lent();
                             },
                             [this] { return session; }};
};

} // namespace change_sets
