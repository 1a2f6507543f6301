/*
 * Converts chat messages to write records and rows back to messages. Nearly everything is a plain
 * copy; the two user id lists are the exception, going through the JSON helpers of list_decoder in
 * both directions.
 */
#include "database/mappers/chat_message_mapper.h"

#include "database/mappers/list_decoder.h"

ChatMessagesCompanion ChatMessageMapper::toCompanion(const ChatMessage& m) {
    ChatMessagesCompanion c;
    c.messageId = m.messageId;
    c.vendorId = m.vendorId;
    c.senderId = m.senderId;
    c.senderName = m.senderName;
    c.content = m.content;
    c.type = m.type;
    // Passed on as the text it is; unlike the id lists it is neither parsed nor checked here.
    c.attachmentJson = m.attachmentJson;
    c.localImagePath = m.localImagePath;
    c.replyToMessageId = m.replyToMessageId;
    c.replyToContent = m.replyToContent;
    c.replyToSenderName = m.replyToSenderName;
    // An empty list is written as an empty JSON array, not as null.
    c.mentionedUserIdsJson = mappers::encodeStringList(m.mentionedUserIds);
    c.timestamp = m.timestamp;
    c.seenByUserIdsJson = mappers::encodeStringList(m.seenByUserIds);
    c.isDeleted = m.isDeleted;
    c.imageSourceHost = m.imageSourceHost;
    c.imageSourcePort = m.imageSourcePort;
    c.isSynced = m.isSynced;
    c.lastModifiedAt = m.lastModifiedAt;
    return c;
}

ChatMessage ChatMessageRowMapper::toModel(const ChatMessageRow& row) {
    ChatMessage m(row.timestamp);
    m.messageId = row.messageId;
    m.vendorId = row.vendorId;
    m.senderId = row.senderId;
    m.senderName = row.senderName;
    m.content = row.content;
    m.type = row.type;
    m.attachmentJson = row.attachmentJson;
    m.localImagePath = row.localImagePath;
    m.replyToMessageId = row.replyToMessageId;
    m.replyToContent = row.replyToContent;
    m.replyToSenderName = row.replyToSenderName;
    // Elements that are not strings come back as their text: ["u1", 5, null] gives "u1", "5" and
    // "null". A list that could not be read is empty here, so saving the message again replaces
    // the stored text with an empty array.
    m.mentionedUserIds = mappers::decodeStringList(row.mentionedUserIdsJson);
    m.seenByUserIds = mappers::decodeStringList(row.seenByUserIdsJson);
    m.timestamp = row.timestamp;
    m.isDeleted = row.isDeleted;
    m.isSynced = row.isSynced;
    m.lastModifiedAt = row.lastModifiedAt;
    m.imageSourceHost = row.imageSourceHost;
    m.imageSourcePort = row.imageSourcePort;
    return m;
}
