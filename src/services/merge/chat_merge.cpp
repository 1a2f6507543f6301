#include "services/merge/chat_merge.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/mappers/chat_message_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

// A message without an id is nobody's message: it is left out without a word.
bool hasMessageId(const QJsonValue& element) {
    if (!element.isObject()) return true; // refused by the reader as no object
    const QJsonValue id = element.toObject().value(S("messageId"));
    return !(id.isUndefined() || id.isNull() || (id.isString() && id.toString().isEmpty()));
}
} // namespace

QByteArray ChatMerge::canonicalText(const ChatMessage& m) {
    return VersionOrder::canonicalText(ChangeSetEncoders::chatMessageToJson(m));
}

ChangeApplication::Applier ChatMerge::applier(std::function<std::function<void()>()> reload) {
    RowFamily<ChatMessage, ChatMessageRow, ChatMessagesCompanion> t;
    t.keyField = S("messageId");
    t.logSuffix = S(" chat messages");
    t.read = ChangeSetDecoders::jsonToChatMessage;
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
