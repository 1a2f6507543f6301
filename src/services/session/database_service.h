#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "database/app_database.h"

class SecureStorageWrapper;

// Holds the one vendor database open in the process and the id of its vendor. Every service reaches
// the data through db(). Opening itself is lazy: initialize() only records the vendor.
//
// db() hands out a shared handle. A job that runs several statements keeps the handle it took for
// its whole length: a vendor switch meanwhile installs the new database at once, and the old file
// is closed when its last holder lets go, so the job finishes on the file it began on.
class DatabaseService {
public:
    static inline const QString kLastActiveVendorKey = QStringLiteral("last_active_vendor_id");
    static inline const QString kNotInitialized =
        QStringLiteral("DatabaseService: Database not initialized. Call initialize(vendorId) first.");

    using InitializedHook = std::function<void(const std::shared_ptr<AppDatabase>&)>;

    DatabaseService(SecureStorageWrapper& secureStorage, PassphraseProvider passphrase, QString folder);
    ~DatabaseService();

    // Opens the database of `vendorId`, or of the last active vendor when none is given. The same
    // vendor is never reopened; another vendor's database is let go first (closed at once unless a
    // job still holds it). Never waits for another thread's job. Calls are made one at a time.
    void initialize(std::optional<QString> vendorId = std::nullopt);

    // The open vendor database; throws AppException(kNotInitialized) when there is none.
    std::shared_ptr<AppDatabase> db() const;
    bool hasDatabase() const;
    std::optional<QString> currentVendorId() const;

    // The record counts of the open vendor database for the dashboard, in a fixed key order, for the
    // current vendor or else `signedInVendorId`. Empty when there is no vendor or no database.
    std::vector<std::pair<QString, qint64>> getDatabaseStats(const QString& signedInVendorId = QString()) const;

    // Called with each newly installed database (the sync engine moves its table watch there). A
    // hook that keeps the handle keeps the file open: it lets go of it at the next call.
    void setDatabaseInitializedHook(InitializedHook hook);

    // Where each file opened from now on (and the one open now) reports its opening and checks;
    // `opened` is told which vendor's file opened and what its page-by-page check still owes.
    using OpenedHook = std::function<void(const QString& vendorId, PagesDue due)>;
    void setFileEvents(std::shared_ptr<const ShopFileEvents> events, OpenedHook opened);
    // The previous run of the program did not end cleanly (its lock was left in the data folder):
    // each file opened in this run is checked page by page at once after its opening.
    void setPreviousRunEndedUncleanly(bool unclean);

    // Whether the open shop's file is refused as damaged: found so while open, or by its opening
    // (which this call tries when the file is not open yet).
    bool isShopFileDamaged() const;
    // Once the user has agreed to restore the shop from the cloud: closes the damaged file, keeps it
    // (and its log) beside under a dated name, never deleted, and installs a fresh handle for the
    // same shop, whose first statement makes a new, empty file for the restore. Gives the kept
    // file's path. Throws AppException when the open file is not damaged.
    QString setAsideDamagedFile();

private:
    SecureStorageWrapper& m_secureStorage;
    PassphraseProvider m_passphrase;
    QString m_folder;
    // Guards the three below; held only to read or swap them, never while a database is used.
    mutable std::mutex m_mutex;
    std::shared_ptr<AppDatabase> m_db;
    std::optional<QString> m_currentVendorId;
    InitializedHook m_hook;
    std::shared_ptr<const ShopFileEvents> m_fileEvents;
    OpenedHook m_openedHook;
    bool m_previousRunUnclean = false;

    // The events of one vendor's file (under m_mutex).
    std::shared_ptr<const ShopFileEvents> eventsFor(const QString& vendorId) const;
    // A new handle of one vendor's file, reporting where the files report (under m_mutex).
    std::shared_ptr<AppDatabase> makeHandle(const QString& vendorId) const;
};
