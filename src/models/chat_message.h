#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "models/enums.h"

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
};
