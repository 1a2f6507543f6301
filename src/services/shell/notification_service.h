#pragma once

#include <QString>

// The one place the system would raise desktop notifications: chat messages that arrive while the
// chat is closed, and the administrator messages the server sends. None is shown on the desktop;
// the messages themselves reach the user elsewhere (the chat list, the caller's own handling).
class NotificationService {
public:
    void init() {}
    void showChatMessage() { show(); }
    void showAdminMessage(const QString& title);

    bool initialized() const { return m_initialized; }

private:
    void show() {}

    bool m_initialized = false;
};
