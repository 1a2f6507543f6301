#include "services/merge/chat_merge.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/chat_message_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/family_merge.h"
#include "services/merge/merge_reader.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

QStringList idList(const MergeReader& r, const QString& key) {
    const QJsonValue v = r.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isArray()) throw RecordRefused(QStringLiteral("\"%1\" is not a list").arg(key));
    QStringList out;
    for (const QJsonValue& id : v.toArray()) {
        if (!id.isString()) throw RecordRefused(QStringLiteral("\"%1\" holds a value that is not a text").arg(key));
        out << id.toString();
    }
    return out;
}

// A message without an id is nobody's message: it is left out without a word.
bool hasMessageId(const QJsonValue& element) {
    if (!element.isObject()) return true; // refused by the reader as no object
    const QJsonValue id = element.toObject().value(S("messageId"));
    return !(id.isUndefined() || id.isNull() || (id.isString() && id.toString().isEmpty()));
}
} // namespace

ChatMessage ChatMerge::jsonToChatMessage(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    ChatMessage m(now());
    m.messageId = r.requiredText(S("messageId"));
    m.vendorId = r.text(S("vendorId"));
    m.type = r.enumeration(S("type"), ChatMessageType::text);
    m.senderId = r.text(S("senderId"));
    m.senderName = r.text(S("senderName"));
    m.content = r.text(S("content"));
    m.attachmentJson = r.textOrNull(S("attachmentJson"));
    m.replyToMessageId = r.textOrNull(S("replyToMessageId"));
    m.replyToContent = r.textOrNull(S("replyToContent"));
    m.replyToSenderName = r.textOrNull(S("replyToSenderName"));
    m.mentionedUserIds = idList(r, S("mentionedUserIds"));
    m.seenByUserIds = idList(r, S("seenByUserIds"));
    m.timestamp = r.dateOrNow(S("timestamp"));
    m.lastModifiedAt = r.dateOrNow(S("lastModifiedAt"));
    m.isDeleted = r.boolean(S("isDeleted"), false);
    return m;
}

QByteArray ChatMerge::canonicalText(const ChatMessage& m) {
    return VersionOrder::canonicalText(ChangeSetEncoders::chatMessageToJson(m));
}

ChangeApplication::Applier ChatMerge::applier(std::function<std::function<void()>()> reload) {
    RowFamily<ChatMessage, ChatMessageRow, ChatMessagesCompanion> t;
    t.keyField = S("messageId");
    t.logSuffix = S(" chat messages");
    t.read = jsonToChatMessage;
    t.key = &ChatMessage::messageId;
    t.canonical = [](const ChatMessage& m) { return canonicalText(m); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) -> std::optional<ChatMessageRow> {
        auto row = db.miscDao().getChatMessageById(key);
        // A message id held under another shop is not taken over: the insert then breaks its key.
        if (!row || row->vendorId != vendorId) return std::nullopt;
        return row;
    };
    t.toModel = ChatMessageRowMapper::toModel;
    t.toCompanion = [](const ChatMessage& m) {
        ChatMessagesCompanion c = ChatMessageMapper::toCompanion(m);
        // Left out, a stored message keeps where this terminal found its picture; a new one has none.
        c.localImagePath = decltype(c.localImagePath)::absent();
        c.imageSourceHost = decltype(c.imageSourceHost)::absent();
        c.imageSourcePort = decltype(c.imageSourcePort)::absent();
        return c;
    };
    t.upsert = [](AppDatabase& db, const ChatMessagesCompanion& c) { db.miscDao().upsertChatMessage(c); };

    return [f = rowFamily(t), reload = std::move(reload)](CategoryApplication& app, const QJsonArray& list) {
        QJsonArray messages;
        for (const QJsonValue& element : list)
            if (hasMessageId(element)) messages.append(element);
        if (messages.isEmpty()) return;
        applyFamily(app, messages, f);
        if (const std::function<void()> hook = reload ? reload() : std::function<void()>{}) hook();
    };
}
