/*
 * Defines the chat message table from the header's column list, keyed by message id and scoped by
 * vendor.
 */
#include "database/tables/chat_tables.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(ChatMessagesTable, ChatMessageRow, ChatMessagesCompanion, "ChatMessages", "chat_messages",
                    QUARNO_COLUMNS_CHAT_MESSAGES,
                    TableTraits{.businessKey = {ChatMessageRow::Columns::messageId}, .vendorScoped = true})
