#pragma once

#include <QMutex>
#include <QString>
#include <functional>
#include <optional>

class CloudHttpClient;
class Preferences;
class SessionTokens;

// Shows the notifications the cloud holds for this terminal and acknowledges those shown, so that
// they are not sent again. Runs after each successful cloud sync; never fails.
class DirectiveService {
public:
    static inline const QString kTerminalIdKey = QStringLiteral("sync_terminal_id");
    static inline const QString kDefaultTitle = QStringLiteral("System Alert");

    // Shows one notification (the shell's admin message) and returns when it has been shown.
    using AdminMessageShower = std::function<void(const QString& title, const QString& body)>;

    // `client` is the directive client (CloudClients::directive).
    DirectiveService(const CloudHttpClient& client, SessionTokens& tokens, Preferences& preferences,
                     AdminMessageShower showAdminMessage);

    void fetchAndProcess();
    // A UUID v4 kept in the preferences, made on first use; independent of the device id.
    QString getTerminalId();

private:
    const CloudHttpClient& m_client;
    SessionTokens& m_tokens;
    Preferences& m_preferences;
    AdminMessageShower m_show;
    QMutex m_idMutex;
    std::optional<QString> m_terminalId;
};
