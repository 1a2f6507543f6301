// The chat message table: shape, what a key-only insert stores, and the stored message kind.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/chat_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape;

namespace {

// Checks the chat message table from its schema to the way a message kind is stored. SetUp creates
// the table, and the tests then write through companions and read back typed rows, dropping to
// plain SQL where the stored number itself matters. A message needs only its id, which is unique,
// and its kind is kept as an integer that must match the order of the enum.
class ChatTablesTest : public KeyedDatabaseTest {
protected:
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(ChatMessageRow::schema().createStatement());
    }
};

TEST_F(ChatTablesTest, TableHasTheDeclaredColumnsKeysAndChecks) {
    // The two JSON columns default to '[]' rather than to empty text, so a new row already holds a
    // valid empty list.
    expectShape(*db, {ChatMessageRow::schema(),
                      {rowId(),
                       key("message_id", "messageId"),
                       {"vendor_id", "vendorId", "TEXT", true, "''"},
                       {"sender_id", "senderId", "TEXT", true, "''"},
                       {"sender_name", "senderName", "TEXT", true, "''"},
                       {"content", "content", "TEXT", true, "''"},
                       {"type", "type", "INTEGER", true, "0"},
                       {"attachment_json", "attachmentJson", "TEXT", false, nullptr},
                       {"local_image_path", "localImagePath", "TEXT", false, nullptr},
                       {"reply_to_message_id", "replyToMessageId", "TEXT", false, nullptr},
                       {"reply_to_content", "replyToContent", "TEXT", false, nullptr},
                       {"reply_to_sender_name", "replyToSenderName", "TEXT", false, nullptr},
                       {"mentioned_user_ids_json", "mentionedUserIdsJson", "TEXT", true, "'[]'"},
                       date("timestamp", "timestamp"),
                       {"seen_by_user_ids_json", "seenByUserIdsJson", "TEXT", true, "'[]'"},
                       flag("is_deleted", "isDeleted", "0"),
                       {"image_source_host", "imageSourceHost", "TEXT", false, nullptr},
                       {"image_source_port", "imageSourcePort", "INTEGER", false, nullptr},
                       flag("is_synced", "isSynced", "0"),
                       date("last_modified_at", "lastModifiedAt")},
                      {}});
    EXPECT_EQ(ChatMessagesTable().entityName(), QStringLiteral("chat_messages"));
    // The message id is the one value an insert must bring; the row id is assigned by SQLite.
    EXPECT_EQ(missingOnInsert<ChatMessagesTable>(), QStringList{QStringLiteral("messageId")});
}

TEST_F(ChatTablesTest, KeyOnlyInsertIsAnEmptyTextMessage) {
    ChatMessagesCompanion c;
    c.messageId = QStringLiteral("7d3f0c1e-2b4a-4c5d-9e6f-0a1b2c3d4e5f");
    ChatMessageRow want;
    want.id = sql::insert(*db, c);
    want.messageId = c.messageId.value();
    // The column default of 0 reads back as text, the first kind.
    want.type = ChatMessageType::text;
    want.mentionedUserIdsJson = want.seenByUserIdsJson = QStringLiteral("[]");
    want.timestamp = want.lastModifiedAt = epoch();

    const auto rows = sql::select<ChatMessageRow>(*db);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], want) << rows[0].toString().toStdString();
    // Inserting the very same record again fails on the unique message id.
    EXPECT_THROW(sql::insert(*db, c), DatabaseException) << "a message id is stored once";
}

// The stored number is the position in the enum, so reordering kinds or inserting one in the
// middle would change the meaning of rows already stored.
TEST_F(ChatTablesTest, MessageKindIsStoredByPosition) {
    const std::vector<std::pair<ChatMessageType, int>> kinds = {
        {ChatMessageType::text, 0},    {ChatMessageType::image, 1},    {ChatMessageType::invoice, 2},
        {ChatMessageType::product, 3}, {ChatMessageType::customer, 4}, {ChatMessageType::procurement, 5},
    };
    for (const auto& [kind, index] : kinds) {
        ChatMessagesCompanion c;
        c.messageId = QStringLiteral("M%1").arg(index);
        c.type = kind;
        sql::insert(*db, c);
        // Reads the raw number past the typed row. A round trip alone would also pass if writing
        // and reading were shifted by the same amount.
        EXPECT_EQ(db->queryScalar(QStringLiteral("SELECT \"type\" FROM \"chat_messages\" WHERE \"message_id\" = ?"),
                                  {c.messageId.value()})
                      .integer(),
                  index);
        const auto row =
            sql::selectSingle<ChatMessageRow>(*db, QStringLiteral("WHERE \"message_id\" = ?"), {c.messageId.value()});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->type, kind);
    }
    // The values sit just outside the valid range of 0 to 5, so a seventh kind would make 6 valid
    // and this list would have to change.
    for (int bad : {6, -1}) {
        SCOPED_TRACE(bad);
        // Plain SQL can store such a value because the column is an ordinary integer; M4 is the
        // customer message from the loop above.
        db->execute(QStringLiteral("UPDATE \"chat_messages\" SET \"type\" = ? WHERE \"message_id\" = 'M4'"),
                    {SqlValue(bad)});
        // One unreadable row makes the whole select throw, although the other five are still
        // valid.
        EXPECT_THROW(sql::select<ChatMessageRow>(*db), RowReadException);
    }
}

} // namespace
