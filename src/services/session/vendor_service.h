#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "models/bank_account.h"
#include "models/vendor.h"
#include "utils/ordered_json.h"

class AuthService;
class CloudHttpClient;
class DatabaseService;
class SecurityUtils;
class SystemTime;

// The signed-in user's shop and its bank accounts. Reads always go to the database; saves go to
// the database first, then the cloud, then the peers. Blocking; never on the GUI thread.
class VendorService {
public:
    static inline const QString kProfileDenied =
        QStringLiteral("Access Denied: Only the Shop Administrator can modify the business profile.");

    VendorService(AuthService& auth, DatabaseService& database, SecurityUtils& security, SystemTime& systemTime);
    ~VendorService();

    // None when nobody is signed in (the database is then not touched) or no profile is stored.
    std::optional<Vendor> getCurrentVendor();
    // The shop's active accounts, in stored order.
    std::vector<BankAccount> getBankAccounts();
    // Saves a new or changed account of the signed-in user's shop (`account` is stamped in place),
    // then pushes it and nudges the peers. Only the shop administrator may; cloud failures are left
    // to the sync engine.
    void addBankAccount(BankAccount& account);
    // Saves the shop record (stamped in place) and sends it to the cloud; the cloud's failure is
    // thrown after the local save and the peer nudge. A record of another shop is ignored; only the
    // shop administrator may save.
    void updateVendor(Vendor& vendor);

    // The body of the cloud update.
    static OrderedJson vendorToJson(const Vendor& vendor);

private:
    void nudgePeers();

    AuthService& m_auth;
    DatabaseService& m_database;
    SystemTime& m_systemTime;
    std::unique_ptr<CloudHttpClient> m_client;
};
