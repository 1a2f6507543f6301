/*
 * Makes and reads the JSON forms in which chat messages travel between terminals and come from the
 * cloud, and the ids that tell which terminal wrote them. Outgoing messages are built key by key
 * as ordered JSON. Incoming ones go through a Reader, which notes a bad key and lets the reading
 * go on, so fromDatagram and fromCloudJson decide once, after their last read, whether to keep the
 * message.
 */
#include "models/chat_message.h"

#include <QUuid>

#include <QJsonArray>
#include <QRegularExpression>

#include "models/stored_enum.h"

namespace {

const auto S = [](const char* key) { return QString::fromLatin1(key); };

OrderedJson textOrNull(const std::optional<QString>& text) { return text ? OrderedJson(*text) : OrderedJson(); }

OrderedJson idArray(const QStringList& ids) {
    OrderedJson list = OrderedJson::array();
    for (const QString& id : ids) list.append(id);
    return list;
}

// Reads the members of one object; the first key of the wrong JSON type spoils the whole reading.
class Reader {
public:
    explicit Reader(const QJsonObject& json) : m_json(json) {}

    bool ok() const { return m_ok; }
    bool has(const char* key) const {
        const QJsonValue v = m_json.value(S(key));
        return !(v.isUndefined() || v.isNull());
    }
    // None when missing (or null).
    std::optional<QString> text(const char* key) {
        const QJsonValue v = m_json.value(S(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        // A wrong type returns none just as a missing key does; only the flag tells the two apart,
        // so callers must check ok() before using what they read.
        if (!v.isString()) {
            m_ok = false;
            return std::nullopt;
        }
        return v.toString();
    }
    QString textOr(const char* key, const QString& fallback) { return text(key).value_or(fallback); }
    // A missing or null key spoils the reading as well, but an empty text counts as present.
    QString required(const char* key) {
        const std::optional<QString> v = text(key);
        if (!v) m_ok = false;
        return v.value_or(QString());
    }
    QStringList ids(const char* key) {
        const QJsonValue v = m_json.value(S(key));
        if (v.isUndefined() || v.isNull()) return {};
        if (!v.isArray()) {
            m_ok = false;
            return {};
        }
        QStringList out;
        for (const QJsonValue& id : v.toArray()) {
            // One element that is not a text drops the whole list and spoils the reading, rather
            // than leaving a shortened list.
            if (!id.isString()) {
                m_ok = false;
                return {};
            }
            out << id.toString();
        }
        return out;
    }
    // Only a JSON true or false is taken; a number such as 1 spoils the reading.
    bool flag(const char* key, bool fallback) {
        const QJsonValue v = m_json.value(S(key));
        if (v.isUndefined() || v.isNull()) return fallback;
        if (!v.isBool()) {
            m_ok = false;
            return fallback;
        }
        return v.toBool();
    }

private:
    // A reference, not a copy: the object must outlive the reader.
    const QJsonObject& m_json;
    // Goes from true to false and never back, so one check after the last read covers them all.
    bool m_ok = true;
};

// None for an empty or unreadable text. Both forms come out as local time: "10:00Z" becomes 15:30
// at UTC+05:30.
std::optional<QDateTime> parseTime(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // A text without a zone is local time, one with "Z" or an offset names its own.
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) return std::nullopt;
    return at.toLocalTime();
}

} // namespace

// Letters of either case pass and the version digit is not looked at, so both the random and the
// terminal-naming ids are accepted. Braces around the id are not.
bool ChatMessage::isMessageId(const QString& id) {
    static const QRegularExpression kUuid(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    return kUuid.match(id).hasMatch();
}

QString ChatMessage::newMessageId(const QString& terminalKey) {
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    static const QRegularExpression kKey(QStringLiteral("^[A-Z0-9]{3}$"));
    // The check also ensures that the key gives exactly six hexadecimal digits, so the replacement
    // below keeps the id's length.
    if (!kKey.match(terminalKey).hasMatch()) return id;
    // Position 14 is the version digit, the first of the third group. Positions 30 to 35 are the
    // last six digits: the key "A1B" is written there as "413142".
    id[14] = u'8';
    id.replace(30, 6, QString::fromLatin1(terminalKey.toLatin1().toHex()));
    return id;
}

std::optional<QString> ChatMessage::terminalOf(const QString& messageId) {
    // The id check comes first because it ensures there is a character at position 14 to read.
    if (!isMessageId(messageId) || messageId[14] != u'8') return std::nullopt;
    const QByteArray key = QByteArray::fromHex(messageId.right(6).toLatin1());
    static const QRegularExpression kKey(QStringLiteral("^[A-Z0-9]{3}$"));
    const QString text = QString::fromLatin1(key);
    // A version-8 id made in another way may end in bytes that are no key: "ffffff" decodes to
    // three bytes outside A-Z and 0-9 and gives none.
    if (key.size() != 3 || !kKey.match(text).hasMatch()) return std::nullopt;
    return text;
}

bool ChatMessage::isOwnOn(const QString& userId, const QString& terminalKey) const {
    if (senderId != userId) return false;
    const std::optional<QString> from = terminalOf(messageId);
    // An id without a terminal key belongs to its sender on every terminal where that user is
    // signed in.
    return !from || *from == terminalKey;
}

ChatMessageType ChatMessage::typeFromName(const QString& name) {
    return storedEnumFromName<ChatMessageType>(name).value_or(ChatMessageType::text);
}

QString ChatMessage::typeName(ChatMessageType type) { return storedEnumName(type); }

// As the text names no zone, parseTime on the receiving terminal takes it as its own local time;
// the two agree on the moment only when they share a time zone.
QString ChatMessage::datagramTime(const QDateTime& at) {
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString ChatMessage::cloudTime(const QDateTime& at) { return at.toUTC().toString(Qt::ISODateWithMs); }

OrderedJson ChatMessage::toMessageDatagram() const {
    OrderedJson d = OrderedJson::object();
    d.insert(S("type"), kMessageDatagram);
    d.insert(S("vendorId"), vendorId);
    d.insert(S("messageId"), messageId);
    d.insert(S("senderId"), senderId);
    d.insert(S("senderName"), senderName);
    d.insert(S("content"), content);
    d.insert(S("messageType"), typeName(type));
    d.insert(S("attachmentJson"), textOrNull(attachmentJson));
    d.insert(S("replyToMessageId"), textOrNull(replyToMessageId));
    d.insert(S("replyToContent"), textOrNull(replyToContent));
    d.insert(S("replyToSenderName"), textOrNull(replyToSenderName));
    d.insert(S("mentionedUserIds"), idArray(mentionedUserIds));
    d.insert(S("timestamp"), datagramTime(timestamp));
    return d;
}

// Carries no messageType or attachmentJson: the receiver knows a picture by the datagram's `type`.
// The content goes out empty and the mentions as an empty list, whatever the message holds.
OrderedJson ChatMessage::toImageDatagram(const QString& host, qint64 port) const {
    OrderedJson d = OrderedJson::object();
    d.insert(S("type"), kImageDatagram);
    d.insert(S("vendorId"), vendorId);
    d.insert(S("messageId"), messageId);
    d.insert(S("senderId"), senderId);
    d.insert(S("senderName"), senderName);
    d.insert(S("content"), QString());
    d.insert(S("replyToMessageId"), textOrNull(replyToMessageId));
    d.insert(S("replyToContent"), textOrNull(replyToContent));
    d.insert(S("replyToSenderName"), textOrNull(replyToSenderName));
    d.insert(S("mentionedUserIds"), OrderedJson::array());
    d.insert(S("timestamp"), datagramTime(timestamp));
    d.insert(S("imageHost"), host);
    d.insert(S("imagePort"), port);
    return d;
}

// Names the message and its reader only. It has no senderId or timestamp, so fromDatagram gives
// none for it.
OrderedJson ChatMessage::seenDatagram(const QString& vendorId, const QString& messageId, const QString& seenBy) {
    OrderedJson d = OrderedJson::object();
    d.insert(S("type"), kSeenDatagram);
    d.insert(S("vendorId"), vendorId);
    d.insert(S("messageId"), messageId);
    d.insert(S("seenBy"), seenBy);
    return d;
}

OrderedJson ChatMessage::typingDatagram(const QString& vendorId, const QString& userId, const QString& userName,
                                        bool isTyping) {
    OrderedJson d = OrderedJson::object();
    d.insert(S("type"), kTypingDatagram);
    d.insert(S("vendorId"), vendorId);
    d.insert(S("userId"), userId);
    d.insert(S("userName"), userName);
    d.insert(S("isTyping"), isTyping);
    return d;
}

std::optional<ChatMessage> ChatMessage::fromDatagram(const QJsonObject& datagram, const QDateTime& now) {
    Reader r(datagram);
    ChatMessage m(now);
    // Any type other than "chat_img" is read as a "chat_msg", so the caller must sort out the
    // other datagrams first.
    const bool image = datagram.value(S("type")).toString() == kImageDatagram;
    m.vendorId = r.required("vendorId");
    m.messageId = r.required("messageId");
    m.senderId = r.required("senderId");
    m.senderName = r.textOr("senderName", QString());
    m.content = r.textOr("content", QString());
    m.type = image ? ChatMessageType::image : typeFromName(r.textOr("messageType", QString()));
    // Not read for a picture, so an attachment of the wrong type does not spoil one.
    if (!image) m.attachmentJson = r.text("attachmentJson");
    m.replyToMessageId = r.text("replyToMessageId");
    m.replyToContent = r.text("replyToContent");
    m.replyToSenderName = r.text("replyToSenderName");
    m.mentionedUserIds = r.ids("mentionedUserIds");
    const std::optional<QDateTime> sent = parseTime(r.required("timestamp"));
    // The id must pass this test before the message is handed on, since it names a picture file. A
    // missing time has already spoiled the reading, while a present but unreadable one shows up as
    // `sent` being none.
    if (!r.ok() || !sent || !isMessageId(m.messageId)) return std::nullopt;
    m.timestamp = *sent;
    return m;
}

std::optional<ChatMessage> ChatMessage::fromCloudJson(const QJsonObject& json, const QDateTime& now,
                                                      const QString& signedInVendorId) {
    Reader r(json);
    ChatMessage m(now);
    m.messageId = r.textOr("messageId", QString());
    // The fallback stands in for a missing or null vendor only; an empty text is kept as it is.
    m.vendorId = r.textOr("vendorId", signedInVendorId);
    m.senderId = r.textOr("senderId", QString());
    m.senderName = r.textOr("senderName", QString());
    m.content = r.textOr("content", QString());
    // Here `type` holds the message's kind, which a datagram keeps under `messageType`.
    m.type = typeFromName(r.textOr("type", QString()));
    m.attachmentJson = r.text("attachmentJson");
    m.replyToMessageId = r.text("replyToMessageId");
    m.replyToContent = r.text("replyToContent");
    m.replyToSenderName = r.text("replyToSenderName");
    m.mentionedUserIds = r.ids("mentionedUserIds");
    m.seenByUserIds = r.ids("seenByUserIds");
    m.isDeleted = r.flag("isDeleted", false);
    const QJsonValue sent = json.value(S("timestamp"));
    // Read past the Reader on purpose of leniency: a time of another type, such as a number,
    // counts as missing and gives `now` instead of spoiling the message.
    m.timestamp = parseTime(sent.isString() ? sent.toString() : QString()).value_or(now);
    if (!r.ok() || !isMessageId(m.messageId)) return std::nullopt;
    return m;
}
