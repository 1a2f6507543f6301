// The cipher's seal of each page worked out from the file's bytes alone: every page the engine wrote
// matches it under its own number, and a page changed in any part, zeroed or moved does not; another
// passphrase's key does not fit the file at all.

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include "database/core/database.h"
#include "database/core/derived_key.h"
#include "database/core/page_proof.h"
#include "support/fixtures.h"

namespace {

constexpr int kPage = PageProof::kPageBytes;

// Returns the whole content of a newly written keyed file. The connection lives in an inner block
// so that it is closed before the file is read: until then pages may sit only in the write-ahead
// log.
QByteArray madeFile(const QString& path) {
    {
        auto db = Database::open(path, kTestPassphrase);
        // 3,000 rows of 200 digits come to some 600,000 bytes, enough for the hundred pages the
        // first test asks for; deleting every seventh row also leaves pages with gaps in them.
        db->executeScript(QStringLiteral(
            "PRAGMA journal_mode = WAL; CREATE TABLE t (v TEXT); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
            "INSERT INTO t SELECT printf('%0200d', i) FROM n; DELETE FROM t WHERE rowid % 7 = 0;"));
    } // the last close folds the log into the file
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

TEST(PageProof, EveryPageTheEngineWroteMatchesAndAPageChangedAnywhereOrMovedDoesNot) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("shop.sqlite"));
    const QByteArray file = madeFile(path);
    const qint64 pages = file.size() / kPage;
    ASSERT_GT(pages, 100);
    const std::optional<PageProof> proof = PageProof::of(derived_key::of(kTestPassphrase, path), path);
    ASSERT_TRUE(proof.has_value());
    // Pages count from 1, so page n begins at (n - 1) * kPage: page 1 at byte 0, page 2 at kPage.
    for (qint64 n = 1; n <= pages; ++n)
        ASSERT_TRUE(proof->matches(n, file.constData() + (n - 1) * kPage)) << "page " << n;

    struct Case {
        const char* name;
        qint64 number;
        std::function<void(QByteArray& page)> change;
    };
    const qint64 middle = pages / 2;
    const QByteArray other = file.mid(middle * kPage, kPage); // page middle + 1
    // Changes inside a page flip one bit by XOR, so the byte can never stay as it was. The vector
    // and the seal are reached from kPage - 48, where the page's tail begins.
    const std::vector<Case> cases{
        {"a byte of the first page after its salt", 1, [](QByteArray& p) { p[20] = char(p[20] ^ 1); }},
        {"a byte of the data", middle, [](QByteArray& p) { p[300] = char(p[300] ^ 0x80); }},
        {"a byte of the starting vector", middle, [](QByteArray& p) { p[kPage - 48 + 3] = char(p[kPage - 48 + 3] ^ 1); }},
        {"the seal's last byte", middle, [](QByteArray& p) { p[kPage - 48 + 35] = char(p[kPage - 48 + 35] ^ 4); }},
        {"the page zeroed", middle, [](QByteArray& p) { p.fill('\0'); }},
        {"the next page in its place", middle, [&other](QByteArray& p) { p = other; }},
        {"the last page zeroed", pages, [](QByteArray& p) { p.fill('\0'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so no change carries over to the next one.
        QByteArray page = file.mid((c.number - 1) * kPage, kPage);
        c.change(page);
        // matches() gets a bare pointer with no length, so a page made shorter by its change would
        // be read past its end.
        ASSERT_EQ(page.size(), kPage);
        EXPECT_FALSE(proof->matches(c.number, page.constData()));
    }
    EXPECT_FALSE(proof->matches(middle + 1, file.constData() + (middle - 1) * kPage)) << "a page under another number";
}

TEST(PageProof, AKeyThatIsNotTheFilesFitsNone) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("shop.sqlite"));
    madeFile(path);
    // Derived for the same path, so the passphrase alone makes the difference. Then come an empty
    // key, and a right key with a file that was never made.
    EXPECT_FALSE(PageProof::of(derived_key::of(kTestPassphrase + u'x', path), path).has_value());
    EXPECT_FALSE(PageProof::of(QByteArray(), path).has_value());
    EXPECT_FALSE(PageProof::of(derived_key::of(kTestPassphrase, path), folder.file(QStringLiteral("none"))).has_value());
}

} // namespace
