/*
 * Puts a non-throwing layer over the secure store and carries leftover preferences into it. A read
 * asks the store first and turns to takeFallback() when the store fails or holds nothing or an
 * empty text; readStored() stops at the store. Store keys go through storedName(), while the
 * fallback preferences are looked up without the scope.
 */
#include "utils/secure_storage_wrapper.h"

#include <QDebug>
#include <exception>
#include <utility>

#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

// Store and preference errors name the key and the cause, never the value.
QString causeOf(const std::exception& e) {
    // An AppException carries its text as a QString; other exceptions only have what(), which is
    // decoded as UTF-8.
    if (const auto* app = dynamic_cast<const AppException*>(&e)) return app->message();
    return QString::fromUtf8(e.what());
}

} // namespace

SecureStorageWrapper::SecureStorageWrapper(SecureStore& store, Preferences& preferences, QString scope)
    : m_store(store), m_preferences(preferences), m_scope(std::move(scope)) {}

// With scope "a", key "token" is stored as "token@a"; with an empty scope it stays "token". Every
// store access must use this name, or a value written by one method is not found by another.
QString SecureStorageWrapper::storedName(const QString& key) const {
    return m_scope.isEmpty() ? key : key + QLatin1Char('@') + m_scope;
}

std::optional<QString> SecureStorageWrapper::read(const QString& key) {
    try {
        const auto value = m_store.read(storedName(key));
        // An empty text counts as absent, so a key written with an empty value reads back as none.
        if (value && !value->isEmpty()) return value;
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage: read failed for key=" + key + ": " + causeOf(e);
    }
    return takeFallback(key);
}

std::optional<QString> SecureStorageWrapper::readStored(const QString& key) {
    try {
        const auto value = m_store.read(storedName(key));
        if (value && !value->isEmpty()) return value;
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage: read failed for key=" + key + ": " + causeOf(e);
    }
    return std::nullopt;
}

std::optional<QString> SecureStorageWrapper::takeFallback(const QString& key) {
    const QString fallbackKey = kFallbackPrefix + key;
    std::optional<QString> value;
    try {
        value = m_preferences.getString(fallbackKey);
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage fallback: read failed for key=" + key + ": " + causeOf(e);
        return std::nullopt;
    }
    if (!value) return std::nullopt;

    // An empty leftover carries nothing to keep; anything else stays in the preferences until the
    // secure store has really taken it, so a locked or missing keyring does not lose a session.
    if (!value->isEmpty()) {
        try {
            // The store write must come before the preference is removed: if it throws, the
            // preference is still the only copy. The caller gets the value anyway, and the next
            // read that finds nothing in the store tries the move again.
            m_store.write(storedName(key), *value);
        } catch (const std::exception& e) {
            qDebug().noquote() << "SecureStorage fallback: move failed for key=" + key + ": " + causeOf(e);
            return value;
        }
    }
    try {
        m_preferences.remove(fallbackKey);
        if (!value->isEmpty())
            qDebug().noquote() << "SecureStorage fallback: ✓ moved key=" + key + " into the secure store";
    } catch (const std::exception& e) {
        // By now the value is in the store or was empty, so a failed delete does not change what
        // is returned.
        qDebug().noquote() << "SecureStorage fallback: delete failed for key=" + key + ": " + causeOf(e);
    }
    if (value->isEmpty()) return std::nullopt;
    return value;
}

void SecureStorageWrapper::write(const QString& key, const QString& value) {
    try {
        m_store.write(storedName(key), value);
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage: write failed for key=" + key + ": " + causeOf(e);
    }
}

// The two deletes have separate try blocks so that a store failure does not skip the preference.
// If the preference stayed behind, the next read() would find it and move the deleted value back
// into the store.
void SecureStorageWrapper::remove(const QString& key) {
    try {
        m_store.remove(storedName(key));
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage: delete failed for key=" + key + ": " + causeOf(e);
    }
    try {
        m_preferences.remove(kFallbackPrefix + key);
    } catch (const std::exception& e) {
        qDebug().noquote() << "SecureStorage fallback: delete failed for key=" + key + ": " + causeOf(e);
    }
}
