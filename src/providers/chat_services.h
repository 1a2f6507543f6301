#pragma once

#include <atomic>

class AppContext;
class ChatClient;
class ChatService;
class ServiceRegistry;

// The team chat: the chat service, made on first use over the session, the open database, the
// shop's LAN key and address and the sync engine's cloud relay, and registered where the others
// look for it (the home screen's chat, the application's lifecycle, the merge's reload after a
// restore, the sign-out). The screens reach it as a `ChatClient`, which a test may replace.
class ChatServices {
public:
    ChatServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    ChatService& service();
    // The registered client, else the chat service.
    ChatClient& client();
    void setClient(ChatClient* client) { m_client.store(client); }

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;
    ChatService* m_service = nullptr;
    std::atomic<ChatClient*> m_client{nullptr};
};
