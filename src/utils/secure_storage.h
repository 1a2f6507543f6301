#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <optional>

#include "utils/app_exception.h"

// The store could not answer (no keyring, access refused, write rejected). Absence of a key is not
// an error: read() returns none for it.
class SecureStoreError : public AppException {
public:
    using AppException::AppException;
};

// The operating system's credential store, reduced to what the system needs: text values under
// text keys. Implementations block until the store has answered.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // None when the key holds nothing; throws SecureStoreError when the store cannot be read.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Throws SecureStoreError when the value was not stored.
    virtual void write(const QString& key, const QString& value) = 0;
    // Removing a key that holds nothing succeeds; throws SecureStoreError when the store refuses.
    virtual void remove(const QString& key) = 0;
};

// A store in memory, for tests and for contexts that must not touch the user's keyring. It can be
// told to fail so that the callers' handling of an unavailable store can be exercised.
class MemorySecureStore : public SecureStore {
public:
    struct Failures {
        bool reads = false;
        bool writes = false;
        bool removes = false;
        QString error = QStringLiteral("secure store unavailable");
    };

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    void setFailures(Failures failures);
    QHash<QString, QString> contents() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_values;
    Failures m_failures;
};
