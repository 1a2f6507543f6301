// A stored chat message read back as the record: every column into its field, the two id lists
// decoded, and a damaged list costing only itself.

#include <gtest/gtest.h>

#include "database/mappers/chat_message_mapper.h"

namespace {

// The row is filled in memory, so no database takes part. The text values all differ from one
// another, so a mapper that reads the wrong text column fails on the field it filled wrongly.
TEST(ChatMessageRowMapper, CarriesEveryColumnIntoItsField) {
    ChatMessageRow row;
    row.id = 41;
    row.messageId = QStringLiteral("MSG-1");
    row.vendorId = QStringLiteral("VEND-1");
    row.senderId = QStringLiteral("USR-1");
    row.senderName = QStringLiteral("Asha");
    row.content = QStringLiteral("Invoice attached");
    row.type = ChatMessageType::invoice;
    row.attachmentJson = QStringLiteral(R"({"invoiceId":"INV-1"})");
    row.localImagePath = QStringLiteral("/tmp/a.png");
    row.replyToMessageId = QStringLiteral("MSG-0");
    row.replyToContent = QStringLiteral("Send the bill");
    row.replyToSenderName = QStringLiteral("Ravi");
    row.mentionedUserIdsJson = QStringLiteral(R"(["USR-2","USR-3"])");
    row.timestamp = QDateTime::fromMSecsSinceEpoch(1711949400000LL);
    row.seenByUserIdsJson = QStringLiteral(R"(["USR-1"])");
    row.isDeleted = true;
    row.imageSourceHost = QStringLiteral("192.168.1.20");
    row.imageSourcePort = qint64(45452);
    row.isSynced = true;
    // One second later than timestamp (1711949401000 against 1711949400000), so that mixing up the
    // two times is noticed.
    row.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1711949401000LL);

    const ChatMessage m = ChatMessageRowMapper::toModel(row);
    EXPECT_EQ(m.messageId, row.messageId);
    EXPECT_EQ(m.vendorId, row.vendorId);
    EXPECT_EQ(m.senderId, row.senderId);
    EXPECT_EQ(m.senderName, row.senderName);
    EXPECT_EQ(m.content, row.content);
    EXPECT_EQ(m.type, ChatMessageType::invoice);
    EXPECT_EQ(m.attachmentJson, row.attachmentJson);
    EXPECT_EQ(m.localImagePath, row.localImagePath);
    EXPECT_EQ(m.replyToMessageId, row.replyToMessageId);
    EXPECT_EQ(m.replyToContent, row.replyToContent);
    EXPECT_EQ(m.replyToSenderName, row.replyToSenderName);
    // The JSON text becomes a real list in its written order. The two id lists hold different
    // users, so exchanging them would fail here or on the next check.
    EXPECT_EQ(m.mentionedUserIds, (QStringList{"USR-2", "USR-3"}));
    EXPECT_EQ(m.seenByUserIds, QStringList{"USR-1"});
    EXPECT_EQ(m.timestamp, row.timestamp);
    EXPECT_TRUE(m.isDeleted);
    EXPECT_TRUE(m.isSynced);
    EXPECT_EQ(m.lastModifiedAt, row.lastModifiedAt);
    EXPECT_EQ(m.imageSourceHost, row.imageSourceHost);
    EXPECT_EQ(m.imageSourcePort, std::optional<qint64>(45452));
}

// One list is comma-separated text instead of JSON and the other is a null string. Both give an
// empty list, and the mapping of the rest of the message still goes through.
TEST(ChatMessageRowMapper, AnUnreadableIdListIsEmpty) {
    ChatMessageRow row;
    row.mentionedUserIdsJson = QStringLiteral("USR-2, USR-3");
    row.seenByUserIdsJson = QString();
    const ChatMessage m = ChatMessageRowMapper::toModel(row);
    EXPECT_TRUE(m.mentionedUserIds.isEmpty());
    EXPECT_TRUE(m.seenByUserIds.isEmpty());
    // Optional columns left unset in the row stay missing in the model, and are not turned into an
    // empty text or port 0.
    EXPECT_FALSE(m.attachmentJson.has_value());
    EXPECT_FALSE(m.imageSourcePort.has_value());
}

} // namespace
