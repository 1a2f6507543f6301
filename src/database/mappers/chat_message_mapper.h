#pragma once

#include "database/tables/chat_tables.h"
#include "models/chat_message.h"

// A chat message and its `chat_messages` row. The two id lists are JSON array texts in the row; one
// that cannot be read comes back as an empty list rather than failing the message.
struct ChatMessageMapper {
    // Every column present, the two id lists as JSON text; the row id absent.
    static ChatMessagesCompanion toCompanion(const ChatMessage& message);
};

struct ChatMessageRowMapper {
    static ChatMessage toModel(const ChatMessageRow& row);
};
