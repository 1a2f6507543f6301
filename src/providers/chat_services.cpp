/*
 * Builds the chat service on first use and plugs it into the application. service() fills the
 * chat's dependencies, largely with closures that ask the session, database and clock at call
 * time. The call that made the chat then wraps it in a ChatParticipant for the home screen and the
 * lifecycle, and subscribes it to sign-in changes. Teardown undoes those links before the chat
 * goes. client() prefers a registered replacement and falls back to service().
 */
#include "providers/chat_services.h"

#include <QDir>
#include <QNetworkInterface>

#include "providers/app_context.h"
#include "providers/app_lifecycle.h"
#include "providers/home_services.h"
#include "providers/service_registry.h"
#include "providers/session_services.h"
#include "services/chat/chat_service.h"
#include "services/lan/lan_mesh.h"
#include "services/merge/change_application.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/notification_service.h"
#include "utils/terminal_id.h"
#include "utils/clock.h"
#include "utils/security_utils.h"

namespace {

// The chat as the home screen and the application's lifecycle know it.
class ChatParticipant : public HomeChat, public ChatLifecycle {
public:
    // Passing this as the connection's context ends it when the participant is deleted, and runs
    // the handler on the participant's thread.
    explicit ChatParticipant(ChatService& chat) : m_chat(chat) {
        QObject::connect(&chat, &ChatClient::changed, this, [this] {
            const int count = m_chat.unreadCount();
            // The chat's signal covers more than the count, so only a different count is passed
            // on: 2 to 3 emits, 3 to 3 does not. Starting from 0, a first change with nothing
            // unread stays silent.
            if (count == m_shown) return;
            m_shown = count;
            Q_EMIT unreadChanged();
        });
    }
    void start() override { m_chat.start(); }
    int unreadCount() const override { return m_chat.unreadCount(); }
    void pause() override { m_chat.pause(); }
    void resume() override { m_chat.resume(); }
    void stop() override { m_chat.stop(); }

private:
    ChatService& m_chat;
    int m_shown = 0;
};

} // namespace

ChatService& ChatServices::service() {
    // Set only when the maker runs, so that the registration below happens once and later calls
    // just return the chat.
    bool made = false;
    ChatService& chat = m_registry.lazy(m_service, [this, &made] {
        made = true;
        AuthService* auth = &m_context.auth();
        DatabaseService* data = &m_context.database();
        SecurityUtils* security = &m_context.security();
        SessionServices* session = &m_context.session();
        AppContext* context = &m_context;
        NotificationService* notifications = &m_context.notifications();
        ChangeApplication* merge = &session->syncMerge();
        // Made first, so that they outlive the chat whose threads ask them.
        session->lanMesh();
        session->sync();
        // Both are read once and copied into the closures; the chat keeps these values for its
        // whole life.
        const LanSettings lan = m_context.lanSettings();
        const bool lanEnabled = m_context.lanEnabled();

        ChatService::Dependencies d;
        d.session = [auth] {
            const auto user = auth->currentUser();
            // Signed out, the chat gets an empty session rather than the last user's.
            if (!user) return ChatService::Session{};
            return ChatService::Session{user->userId, user->vendorId, user->fullName};
        };
        d.database = [data] { return data->db(); };
        d.hmac = [security](const QByteArray& message) { return security->lanSyncHmac(message); };
        d.now = [context] { return context->clock().now(); };
        d.preferences = &m_context.preferences();
        d.cloud = [context] { return context->cloudLookups(); };
        // The sync engine's chosen address while its LAN side runs; else this run's or the settings'
        // address, else the one the engine would choose.
        d.lanAddress = [session, lan, lanEnabled]() -> QString {
            if (!lanEnabled) return QString();
            const QString chosen = session->lanMesh().localIp();
            if (!chosen.isEmpty()) return chosen;
            if (!lan.address.isEmpty()) return lan.address;
            // With no suitable interface the address is empty, the same answer as with the LAN
            // switched off.
            return LanMesh::selectBestLocalIp(QNetworkInterface::allInterfaces()).value_or(QString());
        };
        d.broadcastFor = [lan](const QString& address) {
            // A configured broadcast address wins whatever the local address is; otherwise it is
            // worked out from the interfaces present at the call.
            return lan.broadcast.isEmpty() ? LanMesh::broadcastFor(address, QNetworkInterface::allInterfaces())
                                           : lan.broadcast;
        };
        d.notify = [notifications] { notifications->showChatMessage(); };
        d.setReloadHook = [merge](std::function<void()> reload) { merge->setChatReload(std::move(reload)); };
        d.imageFolder = QDir(m_context.dataFolder()).filePath(QStringLiteral("chat_images"));
        d.terminalKey = [context] { return context->terminalId().keyOrUnknown(); };

        ChatService::Options o = ChatService::Options::fromPreferences(m_context.preferences());
        // The context's switch replaces whatever the preferences gave, so the options agree with
        // the address closure above.
        o.lanEnabled = lanEnabled;
        auto chat = std::make_unique<ChatService>(std::move(d), o);
        // Its change signal comes on the context's thread, whichever thread first asked for it.
        chat->moveToThread(m_context.thread());
        return chat;
    });
    if (made) {
        // It has no parent, so the teardown below owns its deletion. It is moved to the context's
        // thread because this call may come from another one.
        auto* participant = new ChatParticipant(chat);
        participant->moveToThread(m_context.thread());
        m_context.home().setChat(participant);
        m_context.setChatLifecycle(participant);
        AuthService& auth = m_context.auth();
        ChatService* service = &chat;
        const int listener = auth.subscribe([service](const std::optional<User>&) { service->onSessionChanged(); });
        // Let go of before the chat goes.
        m_registry.atTeardown([this, participant, listener, &auth] {
            // Unsubscribing comes first, so that no session change is sent to a chat about to go.
            auth.unsubscribe(listener);
            // Another chat may have been set on the home screen meanwhile; only this participant
            // is cleared.
            if (m_context.home().chat() == participant) m_context.home().setChat(nullptr);
            m_context.setChatLifecycle(nullptr);
            // Deleted last, once the home screen and the lifecycle no longer point to it.
            delete participant;
        });
    }
    return chat;
}

ChatClient& ChatServices::client() {
    // A registered client is returned without making the chat service at all.
    if (ChatClient* registered = m_client.load()) return *registered;
    return service();
}
