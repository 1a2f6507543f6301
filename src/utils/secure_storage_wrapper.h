#pragma once

#include <QString>
#include <optional>

class Preferences;
class SecureStore;

// Reads, writes and deletes the session's secrets in the secure store without ever failing: a store
// failure is logged and the call completes. Values left by older installations in the preferences
// under "fallback_" + key are moved into the secure store on first read and the preference is then
// deleted; nothing is ever written to the preferences. With a scope, every key is kept in the store
// as key + "@" + scope, so that data folders sharing one store keep their secrets apart.
class SecureStorageWrapper {
public:
    static inline const QString kFallbackPrefix = QStringLiteral("fallback_");

    SecureStorageWrapper(SecureStore& store, Preferences& preferences, QString scope = {});

    std::optional<QString> read(const QString& key);
    // What the secure store itself holds under `key`, never a leftover preference (which anyone
    // who can edit the preferences file could have planted); none when the store cannot answer.
    std::optional<QString> readStored(const QString& key);
    void write(const QString& key, const QString& value);
    // "delete" of the secure store; also drops the fallback preference.
    void remove(const QString& key);

private:
    std::optional<QString> takeFallback(const QString& key);
    QString storedName(const QString& key) const;

    SecureStore& m_store;
    Preferences& m_preferences;
    QString m_scope;
};
