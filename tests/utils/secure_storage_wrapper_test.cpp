/*
 * Checks the wrapper that keeps secrets in a secure store and clears out copies left behind in the
 * preferences. A read asks the store first, then falls back to the leftover preference, moving it
 * into the store and deleting it once the move has worked. Store errors are logged and swallowed,
 * so callers see a missing value rather than an exception. An optional folder argument keeps apart
 * the entries of several installations that share one store.
 */
#include "utils/secure_storage_wrapper.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "support/fixtures.h"
#include "support/log_capture.h"
#include "utils/preferences.h"
#include "utils/secure_storage.h"

namespace {

const QString kKey = QStringLiteral("auth_token");
// Leftovers lie under the secret's own key with a prefix, so a change to either constant has to be
// matched in the other.
const QString kFallbackKey = QStringLiteral("fallback_auth_token");

// Members are built in the order they are declared, and the wrapper is given the store and the
// preferences, so it has to stay last.
class SecureStorageWrapperTest : public ::testing::Test {
protected:
    TempFolder folder;
    Preferences preferences{folder.path()};
    MemorySecureStore store;
    SecureStorageWrapper wrapper{store, preferences};
};

TEST_F(SecureStorageWrapperTest, ReadMovesALeftoverPreferenceIntoTheStoreOnce) {
    // Each row gives the state before a read, the result of that read, and what both places must
    // hold afterwards.
    struct Case {
        const char* name;
        std::optional<QString> inStore;
        std::optional<QString> inPreferences;
        MemorySecureStore::Failures failures;
        std::optional<QString> expectedRead;
        std::optional<QString> storeAfter;
        std::optional<QString> preferenceAfter;
    };
    const MemorySecureStore::Failures none;
    // The three flags make reads, writes and deletes fail, in that order; the text is the error
    // the store then reports.
    const MemorySecureStore::Failures unavailable{true, true, true, QStringLiteral("no keyring")};
    // Empty text in the store counts as no value, so a leftover preference still replaces it. An
    // empty leftover is not worth moving and is simply deleted.
    const std::vector<Case> cases{
        {"value in the store", QStringLiteral("tok-1"), std::nullopt, none, QStringLiteral("tok-1"),
         QStringLiteral("tok-1"), std::nullopt},
        {"empty text in the store, leftover preference", QString(), QStringLiteral("tok-old"), none,
         QStringLiteral("tok-old"), QStringLiteral("tok-old"), std::nullopt},
        {"nothing in the store, leftover preference", std::nullopt, QStringLiteral("tok-old"), none,
         QStringLiteral("tok-old"), QStringLiteral("tok-old"), std::nullopt},
        {"nothing anywhere", std::nullopt, std::nullopt, none, std::nullopt, std::nullopt, std::nullopt},
        {"empty leftover preference is dropped", std::nullopt, QString(), none, std::nullopt, std::nullopt,
         std::nullopt},
        // The store cannot take it: the leftover stays so that the next read can still move it.
        {"store unavailable keeps the leftover", std::nullopt, QStringLiteral("tok-old"), unavailable,
         QStringLiteral("tok-old"), std::nullopt, QStringLiteral("tok-old")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecureStore caseStore;
        TempFolder caseFolder;
        Preferences casePreferences(caseFolder.path());
        // Both places are filled before the failures are switched on, because a store told to
        // refuse writes could not be seeded.
        if (c.inStore) caseStore.write(kKey, *c.inStore);
        if (c.inPreferences) casePreferences.setString(kFallbackKey, *c.inPreferences);
        caseStore.setFailures(c.failures);
        SecureStorageWrapper caseWrapper(caseStore, casePreferences);

        // With the store unavailable the read still returns the leftover, so a user is not left
        // without a token only because the move failed.
        EXPECT_EQ(caseWrapper.read(kKey), c.expectedRead);

        // Failures are lifted so that the store itself can be read and its real content compared.
        caseStore.setFailures({});
        EXPECT_EQ(caseStore.read(kKey), c.storeAfter);
        EXPECT_EQ(casePreferences.getString(kFallbackKey), c.preferenceAfter);
    }
}

TEST_F(SecureStorageWrapperTest, MovedValueIsServedByTheStoreAfterwards) {
    preferences.setString(kFallbackKey, QStringLiteral("tok-old"));
    ASSERT_EQ(wrapper.read(kKey), QStringLiteral("tok-old"));

    // A later change of the stored value wins; the old preference is gone for good.
    store.write(kKey, QStringLiteral("tok-new"));
    EXPECT_EQ(wrapper.read(kKey), QStringLiteral("tok-new"));
    // A new instance over the same folder shows that the removal reached the disk and not just the
    // memory of the first one.
    EXPECT_FALSE(Preferences(folder.path()).contains(kFallbackKey));
}

TEST_F(SecureStorageWrapperTest, StoreFailuresAreLoggedWithoutTheValueAndNeverThrown) {
    store.setFailures({true, true, true, QStringLiteral("keyring locked")});
    LogCapture log;

    EXPECT_NO_THROW(wrapper.write(kKey, QStringLiteral("tok-secret")));
    std::optional<QString> read;
    EXPECT_NO_THROW(read = wrapper.read(kKey));
    // No leftover exists in this test, so a failed store read has nothing to fall back on and
    // gives none.
    EXPECT_EQ(read, std::nullopt);
    EXPECT_NO_THROW(wrapper.remove(kKey));

    EXPECT_TRUE(log.contains(QStringLiteral("SecureStorage: write failed for key=auth_token: keyring locked")));
    EXPECT_TRUE(log.contains(QStringLiteral("SecureStorage: read failed for key=auth_token: keyring locked")));
    EXPECT_TRUE(log.contains(QStringLiteral("SecureStorage: delete failed for key=auth_token: keyring locked")));
    // The error text and the key name may be logged, but the secret must not appear in any
    // captured line.
    EXPECT_FALSE(log.joined().contains(QStringLiteral("tok-secret")));
    // A failed write never parks the value in the preferences.
    EXPECT_FALSE(preferences.contains(kFallbackKey));
    EXPECT_FALSE(preferences.contains(kKey));
}

TEST_F(SecureStorageWrapperTest, DeleteRemovesTheLeftoverEvenWhenTheStoreFails) {
    for (bool storeFails : {false, true}) {
        SCOPED_TRACE(storeFails ? "store refuses the delete" : "store deletes");
        // The last round may have left the store refusing deletes, so each round starts from a
        // working store.
        store.setFailures({});
        store.write(kKey, QStringLiteral("tok-1"));
        preferences.setString(kFallbackKey, QStringLiteral("tok-old"));
        store.setFailures({false, false, storeFails, QStringLiteral("refused")});

        wrapper.remove(kKey);

        EXPECT_FALSE(preferences.contains(kFallbackKey));
        store.setFailures({});
        if (storeFails) {
            // The refused delete leaves the token where it was; only the preference is gone.
            EXPECT_EQ(store.read(kKey), QStringLiteral("tok-1"));
        } else {
            EXPECT_EQ(store.read(kKey), std::nullopt);
            // Reading through the wrapper as well proves that no leftover was overlooked, since a
            // surviving one would be moved back into the store and returned.
            EXPECT_EQ(wrapper.read(kKey), std::nullopt);
        }
    }
}

// Two data folders of one computer share its keyring: each folder's sign-in keeps its own tokens,
// and the application's own folder keeps reading the entries it stored under their plain names.
TEST(SecureStorageWrapperScopeTest, FoldersSharingOneStoreKeepTheirSecretsApart) {
    TempFolder first, second, plain;
    Preferences firstPreferences{first.path()}, secondPreferences{second.path()}, plainPreferences{plain.path()};
    MemorySecureStore store;
    store.write(kKey, QStringLiteral("tok-installed"));
    // The third argument gives the wrapper its own scope in the shared store; the wrapper built
    // without it uses the bare key.
    SecureStorageWrapper counterA{store, firstPreferences, first.path()};
    SecureStorageWrapper counterB{store, secondPreferences, second.path()};
    SecureStorageWrapper installed{store, plainPreferences};

    // The plain entry already exists, yet a scoped wrapper must not fall back to it, or one folder
    // would pick up another's sign-in.
    EXPECT_EQ(counterA.read(kKey), std::nullopt);
    counterA.write(kKey, QStringLiteral("tok-admin"));
    counterB.write(kKey, QStringLiteral("tok-cashier"));
    EXPECT_EQ(counterA.read(kKey), QStringLiteral("tok-admin"));
    EXPECT_EQ(counterB.read(kKey), QStringLiteral("tok-cashier"));
    EXPECT_EQ(installed.read(kKey), QStringLiteral("tok-installed"));

    // The delete is scoped too: it takes away only the second folder's token and leaves the other
    // two entries alone.
    counterB.remove(kKey);
    EXPECT_EQ(counterB.read(kKey), std::nullopt);
    EXPECT_EQ(counterA.read(kKey), QStringLiteral("tok-admin"));
    EXPECT_EQ(installed.read(kKey), QStringLiteral("tok-installed"));
}

} // namespace
