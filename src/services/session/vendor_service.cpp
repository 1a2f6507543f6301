/*
 * Reads and saves the signed-in user's shop profile and its bank accounts. Both saves require the
 * active administrator, stamp the caller's object, and write it locally as unsynced before the
 * cloud is tried, so the change survives a cloud failure. They then part ways: an account goes
 * through the sync gateway and its errors are only logged, while the profile is sent with this
 * service's own client and its error reaches the caller. Either way the peers are nudged before
 * the method returns or throws that cloud error.
 */
#include "services/session/vendor_service.h"

#include <QDebug>

#include "database/daos/vendor_dao.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "services/session/auth_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/session/database_service.h"
#include "utils/error_text.h"
#include "utils/system_time.h"

namespace {

OrderedJson textOrNull(const std::optional<QString>& v) { return v ? OrderedJson(*v) : OrderedJson(); }
// A value of 0.0 that is set is sent as a number, so a coordinate of zero stays distinct from an
// unknown one.
OrderedJson realOrNull(const std::optional<double>& v) { return v ? OrderedJson(*v) : OrderedJson(); }

} // namespace

// The cloud client is built once, from the settings and session tokens of the AuthService. The
// service keeps references to auth, database and systemTime, which must outlive it.
VendorService::VendorService(AuthService& auth, DatabaseService& database, SecurityUtils& security,
                             SystemTime& systemTime)
    : m_auth(auth), m_database(database), m_systemTime(systemTime),
      m_client(CloudClients::shopProfile(auth.cloudSettings(), security, auth.sessionTokens())) {}

// Defined here because the header only forward-declares CloudHttpClient, and the unique_ptr needs
// the complete type to delete it.
VendorService::~VendorService() = default;

std::optional<Vendor> VendorService::getCurrentVendor() {
    const QString vendorId = m_auth.currentVendorId();
    if (vendorId.isEmpty()) return std::nullopt;
    const auto row = m_database.db()->vendorDao().getVendorById(vendorId);
    if (!row) return std::nullopt;
    return VendorRowMapper::toModel(*row);
}

// Unlike getCurrentVendor, this opens the database and queries it even when the current vendor id
// is empty.
std::vector<BankAccount> VendorService::getBankAccounts() {
    const auto db = m_database.db();
    VendorDao& dao = db->vendorDao();
    std::vector<BankAccount> accounts;
    for (const auto& row : dao.getBankAccounts(m_auth.currentVendorId()))
        accounts.push_back(BankAccountRowMapper::toModel(row));
    return accounts;
}

// Before a sync gateway exists this only writes the log line, so callers need not check for one.
void VendorService::nudgePeers() {
    qDebug() << "VendorService: [LAN] Nudging peers";
    if (SyncGateway* sync = m_auth.syncGateway()) sync->broadcastPeerSyncRequest();
}

void VendorService::addBankAccount(BankAccount& account) {
    qDebug() << "VendorService: ─── [BANK ACCOUNT] ADD START ───";
    // The accounts are part of the business profile, which only the administrator edits.
    if (!m_auth.isActiveAdministrator()) {
        qDebug() << "VendorService: [BANK ACCOUNT] ✗ Refused: not the shop administrator";
        throw AppException(kProfileDenied);
    }
    // Replaces whatever shop the caller had set, so the account is stored under the signed-in one.
    account.vendorId = m_auth.currentVendorId();
    account.lastModifiedAt = m_systemTime.now();
    // Cleared before the save, so that the stored row counts as unsynced if the push below fails
    // or there is no gateway.
    account.isSynced = false;
    m_database.db()->vendorDao().upsertBankAccount(BankAccountMapper::toCompanion(account));
    qDebug().noquote() << "VendorService: [BANK ACCOUNT] [LOCAL DB] ✓ Stored " + account.accountId;
    if (SyncGateway* sync = m_auth.syncGateway()) {
        // The account is already stored, so a failed push is logged and the method still ends
        // normally.
        try {
            sync->syncBankAccountToCloud(account.accountId);
        } catch (const std::exception& e) {
            qDebug().noquote()
                << "VendorService: [BANK ACCOUNT] [CLOUD SYNC_DB] ✗ Sync failed (will retry automatically): " +
                       errorText(e);
        }
    } else {
        qDebug() << "VendorService: [BANK ACCOUNT] [CLOUD SYNC_DB] No sync engine yet; the account waits for the next "
                    "backup";
    }
    nudgePeers();
    qDebug() << "VendorService: ─── [BANK ACCOUNT] ADD END ───";
}

// Saves the profile up to twice: first as unsynced, then again as synced once the cloud has
// answered 200. A cloud error is thrown at the very end, so a caller that catches it still has the
// new profile in the database.
void VendorService::updateVendor(Vendor& vendor) {
    qDebug() << "VendorService: ─── [BUSINESS PROFILE] UPDATE START ───";
    // Tested before the rights, so a record of another shop is dropped quietly even for someone
    // who is not the administrator. The caller's object is not stamped in that case.
    if (vendor.vendorId != m_auth.currentVendorId()) {
        qDebug() << "VendorService: [BUSINESS PROFILE] Not the signed-in shop; nothing saved";
        return;
    }
    if (!m_auth.isActiveAdministrator()) {
        qDebug() << "VendorService: [BUSINESS PROFILE] ✗ Refused: not the shop administrator";
        throw AppException(kProfileDenied);
    }
    vendor.lastModifiedAt = m_systemTime.now();
    vendor.isSynced = false;
    // Held until the cloud's answer is stored: a vendor switch meanwhile lets this finish on its file.
    const auto db = m_database.db();
    VendorDao& dao = db->vendorDao();
    dao.upsertVendor(VendorMapper::toCompanion(vendor));
    qDebug() << "VendorService: [BUSINESS PROFILE] [LOCAL DB] ✓ Saved";

    std::exception_ptr failure;
    try {
        const HttpResponse response = m_client->send(HttpRequest::put(QStringLiteral("shop"), vendorToJson(vendor)));
        // The second write only carries the changed flag to the row; the time stamp stays the one
        // that was sent. A status other than 200 that is returned rather than thrown leaves the
        // row unsynced and raises no error.
        if (response.statusCode == 200) {
            vendor.isSynced = true;
            dao.upsertVendor(VendorMapper::toCompanion(vendor));
            qDebug() << "VendorService: [BUSINESS PROFILE] [CLOUD AUTH_DB] ✓ Updated";
        }
    } catch (const std::exception& e) {
        qDebug().noquote() << "VendorService: [BUSINESS PROFILE] [CLOUD AUTH_DB] ✗ Failed: " + errorText(e);
        // Kept for later so that the nudge still happens: the local save is done, and the peers
        // should hear of it whatever the cloud said.
        failure = std::current_exception();
    }
    nudgePeers();
    qDebug() << "VendorService: ─── [BUSINESS PROFILE] UPDATE END ───";
    if (failure) std::rethrow_exception(failure);
}

// Optional fields that are unset keep their key with an empty JSON value. With the computer at
// UTC+05:30, a change at 10:00:00.5 UTC is written as 15:30:00.500 with no offset, so the text
// alone does not tell the zone. isSynced is not part of the body.
OrderedJson VendorService::vendorToJson(const Vendor& v) {
    OrderedJson o = OrderedJson::object();
    o.insert(QStringLiteral("vendorId"), v.vendorId);
    o.insert(QStringLiteral("businessName"), v.businessName);
    o.insert(QStringLiteral("gstNumber"), v.gstNumber);
    o.insert(QStringLiteral("tradeLicense"), textOrNull(v.tradeLicense));
    o.insert(QStringLiteral("address"), v.address);
    o.insert(QStringLiteral("location"), v.location);
    o.insert(QStringLiteral("landmark"), v.landmark);
    o.insert(QStringLiteral("pincode"), v.pincode);
    o.insert(QStringLiteral("district"), v.district);
    o.insert(QStringLiteral("state"), v.state);
    o.insert(QStringLiteral("phone"), v.phone);
    o.insert(QStringLiteral("email"), textOrNull(v.email));
    o.insert(QStringLiteral("website"), textOrNull(v.website));
    o.insert(QStringLiteral("latitude"), realOrNull(v.latitude));
    o.insert(QStringLiteral("longitude"), realOrNull(v.longitude));
    // Local time, milliseconds, no zone: the times carry no microseconds.
    o.insert(QStringLiteral("lastModifiedAt"),
             v.lastModifiedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    return o;
}
