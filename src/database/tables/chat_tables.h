#pragma once

// Team chat: one row per message sent from this terminal or received from a peer or the relay.

#include "database/core/table.h"
#include "models/enums.h"

// The two *_json columns hold JSON arrays of user ids as text; the chat mapper encodes and decodes them.
#define QUARNO_COLUMNS_CHAT_MESSAGES(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(messageId, "message_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(senderId, "sender_id", TextCol, "''", nullptr)                                                                   \
    X(senderName, "sender_name", TextCol, "''", nullptr)                                                               \
    X(content, "content", TextCol, "''", nullptr)                                                                      \
    X(type, "type", EnumCol<ChatMessageType>, "0", nullptr)                                                            \
    X(attachmentJson, "attachment_json", NullableTextCol, nullptr, nullptr)                                            \
    X(localImagePath, "local_image_path", NullableTextCol, nullptr, nullptr)                                           \
    X(replyToMessageId, "reply_to_message_id", NullableTextCol, nullptr, nullptr)                                      \
    X(replyToContent, "reply_to_content", NullableTextCol, nullptr, nullptr)                                           \
    X(replyToSenderName, "reply_to_sender_name", NullableTextCol, nullptr, nullptr)                                    \
    X(mentionedUserIdsJson, "mentioned_user_ids_json", TextCol, "'[]'", nullptr)                                       \
    X(timestamp, "timestamp", DateTimeCol, "0", nullptr)                                                               \
    X(seenByUserIdsJson, "seen_by_user_ids_json", TextCol, "'[]'", nullptr)                                            \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(imageSourceHost, "image_source_host", NullableTextCol, nullptr, nullptr)                                         \
    X(imageSourcePort, "image_source_port", NullableIntCol, nullptr, nullptr)                                          \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)

// A copy with some fields replaced is a plain copy of the record followed by assignments.
QUARNO_DECLARE_TABLE(ChatMessagesTable, ChatMessageRow, ChatMessagesCompanion, QUARNO_COLUMNS_CHAT_MESSAGES, (), ())
