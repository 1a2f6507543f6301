#pragma once

#include <QJsonObject>
#include <functional>

#include "models/chat_message.h"
#include "services/merge/change_application.h"

// The merge of the shop's team chat from the cloud and other terminals: every message by the one
// order of versions, so an older copy never brings a deleted message back. Where this terminal found
// a message's picture (its local path and the host that served it) is its own and is kept. After a
// list with messages the running chat, if any, reloads its list once.
struct ChatMerge {
    using Now = std::function<QDateTime()>;

    static QByteArray canonicalText(const ChatMessage& message);
    // `reload` gives the chat's reload hook at the time of the merge (empty while no chat runs).
    static ChangeApplication::Applier applier(std::function<std::function<void()>()> reload);
};
