/*
 * Keeps the values in a hash behind one mutex, which every method holds while it works. Reading,
 * writing and removing each check their own failure flag first and throw before touching the hash,
 * so a refused call leaves the values as they were.
 */
#include "utils/secure_storage.h"

#include <QMutexLocker>

std::optional<QString> MemorySecureStore::read(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (m_failures.reads) throw SecureStoreError(m_failures.error);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) return std::nullopt;
    return *it;
}

void MemorySecureStore::write(const QString& key, const QString& value) {
    QMutexLocker lock(&m_mutex);
    if (m_failures.writes) throw SecureStoreError(m_failures.error);
    m_values.insert(key, value);
}

void MemorySecureStore::remove(const QString& key) {
    QMutexLocker lock(&m_mutex);
    if (m_failures.removes) throw SecureStoreError(m_failures.error);
    m_values.remove(key);
}

void MemorySecureStore::setFailures(Failures failures) {
    QMutexLocker lock(&m_mutex);
    m_failures = std::move(failures);
}

// The copy is taken under the lock, so later writes do not show in it.
QHash<QString, QString> MemorySecureStore::contents() const {
    QMutexLocker lock(&m_mutex);
    return m_values;
}
