#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QJsonObject>
#include <optional>

#include "models/enums.h"
#include "utils/ordered_json.h"

// One team-chat message of the shop, as this terminal holds it. The image fields say where this
// terminal found the picture of an image message and never leave it.
struct ChatMessage {
    explicit ChatMessage(const QDateTime& now) : timestamp(now), lastModifiedAt(now) {}

    QString messageId;
    QString vendorId;
    QString senderId;
    QString senderName;
    QString content;
    ChatMessageType type = ChatMessageType::text;
    std::optional<QString> attachmentJson; // the shared record of an invoice, product or customer message
    std::optional<QString> localImagePath;
    std::optional<QString> replyToMessageId;
    std::optional<QString> replyToContent;
    std::optional<QString> replyToSenderName;
    QStringList mentionedUserIds;
    QStringList seenByUserIds;
    QDateTime timestamp; // when it was sent
    bool isDeleted = false;
    bool isSynced = false;
    QDateTime lastModifiedAt;
    std::optional<QString> imageSourceHost;
    std::optional<qint64> imageSourcePort;

    // ---- the forms that carry a message between terminals ----
    // The `type` of each chat datagram.
    static inline const QString kMessageDatagram = QStringLiteral("chat_msg");
    static inline const QString kImageDatagram = QStringLiteral("chat_img");
    static inline const QString kSeenDatagram = QStringLiteral("chat_seen");
    static inline const QString kTypingDatagram = QStringLiteral("chat_typing");
    static constexpr qint64 kDefaultImagePort = 45452;

    // A message id is a UUID text (8-4-4-4-12 hexadecimal digits): it names a picture file, so
    // nothing else is taken from another terminal.
    static bool isMessageId(const QString& id);
    // A new message id that names the terminal writing it: a UUID of the custom version 8 whose last
    // six digits are the terminal key's three characters in hexadecimal, the rest random. Without a
    // key (or with one of another form) a random version-4 UUID.
    static QString newMessageId(const QString& terminalKey);
    // The terminal key a version-8 id of `newMessageId` carries; none for any other id.
    static std::optional<QString> terminalOf(const QString& messageId);
    // Whether this is the message of `userId` sent from this terminal (`terminalKey`): two counters
    // signed in as one user each own only their own messages. An id that names no terminal (an
    // older message) is decided by the sender alone.
    bool isOwnOn(const QString& userId, const QString& terminalKey) const;
    // The kind of that exact name; any other name, or none, is a text message.
    static ChatMessageType typeFromName(const QString& name);
    static QString typeName(ChatMessageType type);
    // A datagram's time: local time without a zone, with milliseconds.
    static QString datagramTime(const QDateTime& at);
    // The cloud's time: UTC with the "Z" designator.
    static QString cloudTime(const QDateTime& at);

    // "chat_msg": a text or a shared record; absent values as null, keys in their fixed order.
    OrderedJson toMessageDatagram() const;
    // "chat_img": a picture, served from `host` on `port`.
    OrderedJson toImageDatagram(const QString& host, qint64 port) const;
    static OrderedJson seenDatagram(const QString& vendorId, const QString& messageId, const QString& seenBy);
    static OrderedJson typingDatagram(const QString& vendorId, const QString& userId, const QString& userName,
                                      bool isTyping);

    // A "chat_msg" or "chat_img" datagram's message (for a picture the kind is `image` and the
    // source host and port are left to the caller). None when a required key is missing, a key
    // holds the wrong JSON type, the time does not parse or the id is no message id. Not synced,
    // seen by nobody, last modified `now`.
    static std::optional<ChatMessage> fromDatagram(const QJsonObject& datagram, const QDateTime& now);
    // A message the cloud relay handed out: a missing vendor is `signedInVendorId`, a missing or
    // unreadable time is `now`; never a picture's local path or source. None without a message id
    // (or with one that is no message id) or with a key of the wrong JSON type.
    static std::optional<ChatMessage> fromCloudJson(const QJsonObject& json, const QDateTime& now,
                                                    const QString& signedInVendorId);
};
