// The chat message's datagram and relay forms.
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

#include "models/chat_message.h"

namespace {

// The id has to be a UUID, because fromDatagram turns down other ids and the round trips below
// would then give none.
const QString kId = QStringLiteral("0b7c3e52-91a4-4f0e-8d7a-2f5c1e9a6b30");

ChatMessage sample() {
    // The time is local and has 250 milliseconds, so a form that cut the time to whole seconds
    // would fail the comparisons. The reply fields are left unset on purpose of the null check in
    // the datagram test.
    ChatMessage m(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 15, 250)));
    m.messageId = kId;
    m.vendorId = QStringLiteral("V1");
    m.senderId = QStringLiteral("U1");
    m.senderName = QStringLiteral("Asha");
    m.content = QStringLiteral("hi");
    m.type = ChatMessageType::product;
    m.attachmentJson = QStringLiteral("{\"productId\":\"P1\"}");
    m.mentionedUserIds = {QStringLiteral("U2")};
    return m;
}

// Going through the written JSON text means the reader is tested on what the datagram holds, not
// on the object in memory. QJsonObject sorts its keys, so the result says nothing about their
// order.
QJsonObject parsed(const OrderedJson& json) { return QJsonDocument::fromJson(json.toJson()).object(); }

// Walks the ordered members themselves, since a parsed QJsonObject would have lost the order this
// is used to check.
QStringList keysOf(const OrderedJson& json) {
    QStringList keys;
    for (const auto& [key, value] : json.members()) keys << key;
    return keys;
}

TEST(ChatMessageForms, DatagramsKeepTheirKeysInOrderAndAbsentValuesAsNull) {
    const ChatMessage m = sample();
    const OrderedJson message = m.toMessageDatagram();
    EXPECT_EQ(keysOf(message).join(u','),
              "type,vendorId,messageId,senderId,senderName,content,messageType,attachmentJson,replyToMessageId,"
              "replyToContent,replyToSenderName,mentionedUserIds,timestamp");
    EXPECT_EQ(message.find(QStringLiteral("messageType"))->toString(), "product");
    // The sample replies to nothing, yet the key is still there with a null value; find would have
    // nothing to point at if it were left out.
    EXPECT_TRUE(message.find(QStringLiteral("replyToMessageId"))->isNull());
    // Local time without a zone.
    EXPECT_EQ(message.find(QStringLiteral("timestamp"))->toString(), "2026-12-15T09:30:15.250");

    // The image form has no messageType and no attachmentJson, and it adds the host and port at
    // the end.
    const OrderedJson image = m.toImageDatagram(QStringLiteral("10.0.0.5"), 45452);
    EXPECT_EQ(keysOf(image).join(u','),
              "type,vendorId,messageId,senderId,senderName,content,replyToMessageId,replyToContent,"
              "replyToSenderName,mentionedUserIds,timestamp,imageHost,imagePort");
    EXPECT_EQ(keysOf(ChatMessage::seenDatagram("V1", kId, "U2")).join(u','), "type,vendorId,messageId,seenBy");
    EXPECT_EQ(keysOf(ChatMessage::typingDatagram("V1", "U2", "Ravi", true)).join(u','),
              "type,vendorId,userId,userName,isTyping");
}

TEST(ChatMessageForms, ADatagramReadsBackAsTheSameMessage) {
    const ChatMessage m = sample();
    // The time of receipt is passed in, so lastModifiedAt can be compared exactly and not just
    // within some tolerance.
    const QDateTime now = QDateTime::currentDateTime();
    const auto read = ChatMessage::fromDatagram(parsed(m.toMessageDatagram()), now);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->timestamp, m.timestamp);
    EXPECT_EQ(read->type, ChatMessageType::product);
    EXPECT_EQ(read->attachmentJson, m.attachmentJson);
    EXPECT_EQ(read->mentionedUserIds, m.mentionedUserIds);
    // What only the receiver knows is not taken from the sender: the message starts unsynced, seen
    // by nobody, and last modified at the time of receipt, while timestamp stays the time of
    // writing.
    EXPECT_FALSE(read->isSynced);
    EXPECT_TRUE(read->seenByUserIds.isEmpty());
    EXPECT_EQ(read->lastModifiedAt, now);

    // The sample is a product message with an attachment, but its image datagram carries neither
    // of those two values, so it reads back as an image without an attachment.
    const auto image = ChatMessage::fromDatagram(parsed(m.toImageDatagram("10.0.0.5", 45452)), now);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, ChatMessageType::image);
    EXPECT_FALSE(image->attachmentJson);
}

TEST(ChatMessageForms, ADatagramThatCannotBeReadGivesNone) {
    // Each case changes one key of this readable datagram, so a refusal can only come from that
    // key.
    const QJsonObject good = parsed(sample().toMessageDatagram());
    struct Case {
        const char* what;
        const char* key;
        QJsonValue value;
        bool readable;
        // An unknown, missing or wrongly cased kind does not cost the message: "sticker" and
        // "Invoice" are both read as plain text. A bad time, sender, content, mention or id does,
        // and gives none.
        ChatMessageType type = ChatMessageType::text;
    };
    const Case cases[] = {
        {"an unknown kind", "messageType", QStringLiteral("sticker"), true},
        {"no kind", "messageType", QJsonValue(QJsonValue::Undefined), true},
        {"a kind by exact name only", "messageType", QStringLiteral("Invoice"), true},
        {"no time", "timestamp", QJsonValue(QJsonValue::Undefined), false},
        {"a time that does not parse", "timestamp", QStringLiteral("yesterday"), false},
        {"no sender", "senderId", QJsonValue(QJsonValue::Undefined), false},
        {"a number for a text", "content", 5, false},
        {"a mention that is no text", "mentionedUserIds", QJsonArray{7}, false},
        {"an id that would name another file", "messageId", QStringLiteral("../x"), false},
        {"an id that is no UUID", "messageId", QStringLiteral("M1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QJsonObject d = good;
        // An undefined value stands for a key that is missing altogether, which is not the same as
        // a key holding null.
        if (c.value.isUndefined())
            d.remove(QString::fromLatin1(c.key));
        else
            d.insert(QString::fromLatin1(c.key), c.value);
        const auto read = ChatMessage::fromDatagram(d, QDateTime::currentDateTime());
        EXPECT_EQ(read.has_value(), c.readable);
        // The type can be looked at only when a message came back, as the optional is empty in the
        // refused cases.
        if (read) {
            EXPECT_EQ(read->type, c.type);
        }
    }
}

TEST(ChatMessageForms, TheRelaysObjectFillsInWhatIsMissing) {
    const QDateTime now = QDateTime::currentDateTime();
    // The Z marks the time as UTC, unlike a datagram's time, which is local and carries no zone.
    const QJsonObject bare{{QStringLiteral("messageId"), kId}, {QStringLiteral("timestamp"), "2026-12-15T04:00:15.250Z"}};
    // The last argument is the vendor to use when the object names none, hence V9 below.
    const auto read = ChatMessage::fromCloudJson(bare, now, QStringLiteral("V9"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->vendorId, "V9");
    EXPECT_EQ(read->type, ChatMessageType::text);
    EXPECT_FALSE(read->isDeleted);
    EXPECT_EQ(read->timestamp, QDateTime(QDate(2026, 12, 15), QTime(4, 0, 15, 250), Qt::UTC));
    EXPECT_EQ(read->lastModifiedAt, now);

    QJsonObject untimed = bare;
    untimed.insert(QStringLiteral("timestamp"), QStringLiteral("soon"));
    // Here the relay's form is more lenient than the datagram: a time that does not parse becomes
    // the time passed in, where fromDatagram would give none.
    EXPECT_EQ(ChatMessage::fromCloudJson(untimed, now, "V9")->timestamp, now);
    // An object with content but neither id nor time still gives none.
    EXPECT_FALSE(ChatMessage::fromCloudJson(QJsonObject{{QStringLiteral("content"), "x"}}, now, "V9"));
    QJsonObject picture = bare;
    picture.insert(QStringLiteral("type"), QStringLiteral("image"));
    picture.insert(QStringLiteral("localImagePath"), QStringLiteral("/etc/passwd"));
    picture.insert(QStringLiteral("imageSourceHost"), QStringLiteral("10.0.0.9"));
    // The image type is kept, but the path and the source host given in the relay's object are not
    // carried into the message.
    const auto image = ChatMessage::fromCloudJson(picture, now, "V9");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->type, ChatMessageType::image);
    EXPECT_FALSE(image->localImagePath);
    EXPECT_FALSE(image->imageSourceHost);
}

TEST(ChatMessageForms, DatagramAndCloudTimesAreTheSameInstant) {
    const QDateTime at = sample().timestamp;
    EXPECT_TRUE(ChatMessage::cloudTime(at).endsWith(u'Z'));
    EXPECT_FALSE(ChatMessage::datagramTime(at).endsWith(u'Z'));
    // The two texts differ, so they are compared as milliseconds since the epoch: the one with Z
    // is parsed as UTC and the one without a zone as local time. Both keep the milliseconds, or
    // the two sides would differ by 250.
    EXPECT_EQ(QDateTime::fromString(ChatMessage::cloudTime(at), Qt::ISODateWithMs).toMSecsSinceEpoch(),
              QDateTime::fromString(ChatMessage::datagramTime(at), Qt::ISODateWithMs).toMSecsSinceEpoch());
}

} // namespace

// A message written here carries this terminal's key in its id, so a counter tells its own messages
// from those its user wrote on another counter; an older id names no terminal and the sender decides.
TEST(ChatMessageOwner, TheIdNamesTheTerminalThatWroteIt) {
    const QString here = ChatMessage::newMessageId(QStringLiteral("K7Q"));
    EXPECT_TRUE(ChatMessage::isMessageId(here));
    // Index 14 follows eight digits, a hyphen, four digits and another hyphen, which is where a
    // UUID holds its version. The older id in the cases below has a 4 there.
    EXPECT_EQ(here[14], u'8');
    EXPECT_EQ(ChatMessage::terminalOf(here), QStringLiteral("K7Q"));
    EXPECT_NE(ChatMessage::newMessageId(QStringLiteral("K7Q")), here) << "the rest stays random";
    // An empty, lower-case or overlong key must not stop a message from being written: the id is
    // still valid, it just names no terminal.
    for (const QString& bad : {QString(), QStringLiteral("k7q"), QStringLiteral("TOOLONG")}) {
        const QString plain = ChatMessage::newMessageId(bad);
        EXPECT_TRUE(ChatMessage::isMessageId(plain)) << bad.toStdString();
        EXPECT_FALSE(ChatMessage::terminalOf(plain)) << bad.toStdString();
    }

    // With a terminal in the id, both the terminal and the sender have to match, so U1's message
    // from B2X is not own on K7Q, and neither is U2's from K7Q. With an older id the sender alone
    // settles it.
    const struct {
        const char* name;
        QString id;
        QString sender;
        bool own;
    } cases[] = {
        {"mine, written here", here, QStringLiteral("U1"), true},
        {"mine, written on the other counter", ChatMessage::newMessageId(QStringLiteral("B2X")), QStringLiteral("U1"),
         false},
        {"a colleague's", ChatMessage::newMessageId(QStringLiteral("K7Q")), QStringLiteral("U2"), false},
        {"mine, an older id", QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), QStringLiteral("U1"), true},
        {"a colleague's older id", QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"), QStringLiteral("U2"), false},
    };
    for (const auto& c : cases) {
        ChatMessage m(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        m.messageId = c.id;
        m.senderId = c.sender;
        // The question is asked as user U1 sitting at terminal K7Q.
        EXPECT_EQ(m.isOwnOn(QStringLiteral("U1"), QStringLiteral("K7Q")), c.own) << c.name;
    }
}
