/*
 * Checks how a database passphrase is derived for each vendor from material held in a secure
 * store: one salt for the installation and one key per vendor. The first request for a vendor
 * creates and stores what is lacking, and later ones derive the same passphrase from it. Because a
 * changed passphrase would leave an existing database unreadable, the tests also fix one known
 * result and require an error, not new material, when the store fails.
 */
#include "utils/security_utils.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <vector>

#include "support/log_capture.h"
#include "utils/secure_storage.h"

namespace {

bool isLowerHex64(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(text).hasMatch();
}

TEST(DatabasePassphrase, StablePerVendorAndDifferentAcrossVendorsAndInstallations) {
    MemorySecureStore store;
    SecurityUtils security(store);
    const QString first = security.getDatabasePassphrase(QStringLiteral("V-0042"));
    EXPECT_TRUE(isLowerHex64(first)) << first.toStdString();

    // Same installation: the same passphrase on every opening, also from a new instance.
    EXPECT_EQ(security.getDatabasePassphrase(QStringLiteral("V-0042")), first);
    // The new instance shares nothing with the first but the store, so the equal result must come
    // from the stored material.
    EXPECT_EQ(SecurityUtils(store).getDatabasePassphrase(QStringLiteral("V-0042")), first);

    const QString other = security.getDatabasePassphrase(QStringLiteral("V-0043"));
    EXPECT_TRUE(isLowerHex64(other));
    EXPECT_NE(other, first);

    // An empty store stands for another computer: it gets its own salt and key, so the same vendor
    // has a different passphrase there.
    MemorySecureStore otherInstallation;
    EXPECT_NE(SecurityUtils(otherInstallation).getDatabasePassphrase(QStringLiteral("V-0042")), first);

    // One salt for the installation, one key per vendor, and never the passphrase itself.
    const auto kept = store.contents();
    // Two vendors were asked for: one shared salt plus two vendor keys makes three entries.
    EXPECT_EQ(kept.size(), 3);
    const QString salt = kept.value(QStringLiteral("device_security_salt_v1"));
    // Base64 turns each 3 bytes into 4 characters, so 64 bytes take 22 groups, or 88 characters.
    // Strict decoding returns nothing for malformed text, which would fail the size check below.
    EXPECT_EQ(salt.size(), 88);
    EXPECT_EQ(QByteArray::fromBase64(salt.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), 64);
    EXPECT_TRUE(isLowerHex64(kept.value(QStringLiteral("db_encryption_key_v1_V-0042"))));
    EXPECT_TRUE(isLowerHex64(kept.value(QStringLiteral("db_encryption_key_v1_V-0043"))));
    for (const QString& value : kept) EXPECT_NE(value, first);
}

TEST(DatabasePassphrase, ExistingMaterialGivesTheSamePassphraseAsBefore) {
    // Databases already keyed on an installation must keep opening: the derivation may not change.
    MemorySecureStore store;
    store.write(
        QStringLiteral("device_security_salt_v1"),
        QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODkrLw=="));
    store.write(QStringLiteral("db_encryption_key_v1_V-0042"),
                QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"));
    // A fixed result for fixed input: any change to the way the salt, key and vendor are combined
    // shows up here, even one that is still consistent with itself.
    EXPECT_EQ(SecurityUtils(store).getDatabasePassphrase(QStringLiteral("V-0042")),
              QStringLiteral("cf80a2d50ddd5424f69793aaaf69601363ec200e32e652fe2faac5bff4e933db"));
}

TEST(DatabasePassphrase, StoreFailureIsAnErrorNeverAFreshKey) {
    struct Case {
        const char* name;
        bool materialPresent;
        MemorySecureStore::Failures failures;
        bool fails;
    };
    const std::vector<Case> cases{
        {"store cannot be read", true, {true, false, false, QStringLiteral("no keyring")}, true},
        {"new vendor, store refuses the write", false, {false, true, false, QStringLiteral("write refused")}, true},
        {"known vendor needs no write", true, {false, true, false, QStringLiteral("write refused")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecureStore store;
        SecurityUtils security(store);
        QString before;
        // Asked while the store still works, this first call creates the material that the later
        // failures are tried against.
        if (c.materialPresent) before = security.getDatabasePassphrase(QStringLiteral("V-7"));
        store.setFailures(c.failures);
        LogCapture log;
        if (c.fails) {
            try {
                security.getDatabasePassphrase(QStringLiteral("V-7"));
                ADD_FAILURE() << "expected a failure";
            } catch (const AppException& e) {
                // The message names the vendor and ends with the store's own error, so the cause
                // stays visible to the caller.
                EXPECT_EQ(e.message(),
                          QStringLiteral("Failed to derive secure hardware key for vendor V-7: ") + c.failures.error);
            }
        } else {
            EXPECT_EQ(security.getDatabasePassphrase(QStringLiteral("V-7")), before);
        }
        // Whatever happened, the material reaches no log line.
        store.setFailures({});
        for (const QString& value : store.contents()) EXPECT_FALSE(log.joined().contains(value));
        // The row for a new vendor has no earlier passphrase, and every string contains the empty
        // one, so the check would fail there without this guard.
        if (!before.isEmpty()) {
            EXPECT_FALSE(log.joined().contains(before));
        }
        // A refused write must leave nothing half made, neither a salt nor a key.
        if (!c.materialPresent) {
            EXPECT_TRUE(store.contents().isEmpty());
        }
    }
}

} // namespace
