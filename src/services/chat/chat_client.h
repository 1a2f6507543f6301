#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/chat_message.h"

// The team chat as the chat screen uses it: the shop's messages, who is typing, the unread count,
// and the operations that send, mark seen and type. `ChatService` is the real one; a test puts a
// recording one on the context (`AppContext::setChatClient`) and feeds it messages and typing marks.
//
// The getters and `setChatScreenOpen`/`notifyTyping` are safe from any thread, the GUI thread
// included (they never wait for the database or the network). The operations that store
// (`sendText`, `sendImage`, `sendAttachment`, `markSeen`, `reloadMessages`) block and are called
// through `runAsync`; their failures are exceptions derived from `AppException`, whose message is
// what the user reads. `changed` comes on the GUI thread after any change of the list, of a message
// in it, of the typing marks or of the unread count; the screen reads the getters again then.
class ChatClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Oldest first as loaded, then in order of arrival; each message once.
    virtual QList<ChatMessage> messages() const = 0;
    // The other users whose typing mark is up: user id → the name they gave ("Someone" for none).
    virtual QHash<QString, QString> typingUsers() const = 0;
    // This terminal's address on the shop's network; none while the chat has none or cannot use
    // the network (no LAN key for the shop): then pictures cannot be shared.
    virtual std::optional<QString> localIp() const = 0;
    // Messages of other users that the signed-in user has not seen.
    virtual int unreadCount() const = 0;

    virtual bool isChatScreenOpen() const = 0;
    // The chat screen says it opened (true) or closed (false). Opening marks every message the
    // user has not seen, on the chat's own threads; received messages are marked seen only while
    // the screen is open.
    virtual void setChatScreenOpen(bool open) = 0;

    // The text trimmed; `replyToMessageId` names the message answered. Gives the stored message.
    virtual ChatMessage sendText(const QString& text, const QStringList& mentionedUserIds = {},
                                 const std::optional<QString>& replyToMessageId = std::nullopt) = 0;
    // A copy of the picture file is shared (at most 10 MB). Fails while `localIp` is none.
    virtual ChatMessage sendImage(const QString& filePath,
                                  const std::optional<QString>& replyToMessageId = std::nullopt) = 0;
    // A shared record: `kind` is invoice, product, customer or procurement; `summary` the record's
    // summary map, carried as its JSON text.
    virtual ChatMessage sendAttachment(ChatMessageType kind, const QJsonObject& summary,
                                       const std::optional<QString>& replyToMessageId = std::nullopt) = 0;
    // The signed-in user has seen the message; nothing for an unknown id or a second mark.
    virtual void markSeen(const QString& messageId) = 0;
    // The composer's text changed: one typing mark goes up, and comes down 4 s after the last call.
    virtual void notifyTyping() = 0;
    // Reads the stored messages again.
    virtual void reloadMessages() = 0;

Q_SIGNALS:
    void changed();
};
