#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "database/app_database.h"

class SecureStorageWrapper;

// Holds the one vendor database open in the process and the id of its vendor. Every service reaches
// the data through db(). Opening itself is lazy: initialize() only records the vendor.
class DatabaseService {
public:
    static inline const QString kLastActiveVendorKey = QStringLiteral("last_active_vendor_id");
    static inline const QString kNotInitialized =
        QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first.");

    DatabaseService(SecureStorageWrapper& secureStorage, PassphraseProvider passphrase, QString folder);
    ~DatabaseService();

    // Opens the database of `vendorId`, or of the last active vendor when none is given. The same
    // vendor is never reopened; another vendor's database is closed first.
    void initialize(std::optional<QString> vendorId = std::nullopt);

    // The open vendor database; throws AppException(kNotInitialized) when there is none.
    AppDatabase& db() const;
    bool hasDatabase() const { return m_db != nullptr; }
    const std::optional<QString>& currentVendorId() const { return m_currentVendorId; }

    // The record counts of the open vendor database for the dashboard, in a fixed key order, for the
    // current vendor or else `signedInVendorId`. Empty when there is no vendor or no database.
    std::vector<std::pair<QString, qint64>> getDatabaseStats(const QString& signedInVendorId = QString()) const;

    // Called with each newly installed database (the sync engine moves its table watch there).
    void setDatabaseInitializedHook(std::function<void(AppDatabase&)> hook) { m_hook = std::move(hook); }

private:
    SecureStorageWrapper& m_secureStorage;
    PassphraseProvider m_passphrase;
    QString m_folder;
    std::unique_ptr<AppDatabase> m_db;
    std::optional<QString> m_currentVendorId;
    std::function<void(AppDatabase&)> m_hook;
};
