#pragma once

#include <memory>

#include "utils/secure_storage.h"

class EventThread;

// The operating system's credential store through QtKeychain, entries filed under one service name.
// Each call blocks until the keychain has answered (from any thread but its own); without a keyring
// (for example no session bus on Linux) the jobs end at once with an error, which is thrown as
// SecureStoreError. Plain-text fallback of the library is never enabled.
class KeychainSecureStore : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("QuarnoTerminal"));
    ~KeychainSecureStore() override;

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    QString m_service;
    // The keychain's one thread, shared by the stores alive.
    std::shared_ptr<EventThread> m_thread;
};
