// The file's key derived once for its readers: it opens the file as the passphrase does, and a key
// derived from another passphrase is refused at the first read, as that passphrase would be.

#include <gtest/gtest.h>

#include "database/core/database.h"
#include "database/core/database_error.h"
#include "database/core/derived_key.h"
#include "support/fixtures.h"

namespace {

TEST(DerivedKey, OpensTheFileAsItsPassphraseDoesAndAnotherPassphrasesIsRefused) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("shop.sqlite"));
    EXPECT_TRUE(derived_key::of(kTestPassphrase, path).isEmpty()) << "a key of a file not made yet";
    {
        auto db = Database::open(path, kTestPassphrase);
        db->executeScript(QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');"));
    }
    const QByteArray key = derived_key::of(kTestPassphrase, path);
    ASSERT_EQ(key.size(), 64);
    auto reader = Database::openUnkeyed(path, true);
    reader->applyDerivedKey(key);
    reader->probe();
    EXPECT_EQ(reader->queryScalar(QStringLiteral("SELECT v FROM t")).toText(), QStringLiteral("kept"));

    const QByteArray other = derived_key::of(kTestPassphrase + u'x', path);
    ASSERT_EQ(other.size(), 64);
    EXPECT_NE(other, key);
    auto refused = Database::openUnkeyed(path, true);
    refused->applyDerivedKey(other);
    EXPECT_THROW(refused->probe(), DatabaseException);
}

} // namespace
