// A catalogue large enough that the search index reads its packed copy back, and searches its
// texts, in parts side by side: nothing is lost or found twice where one part ends and the next
// begins, and a fault in any part refuses the whole copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;
using Shelf = ProductSearchIndex::Shelf;

Shelf::Product product(qint64 rowId, const QByteArray& name, const QByteArray& terms, const QByteArray& brand = {}) {
    Shelf::Product p;
    p.rowId = rowId;
    p.vendorId = "V1";
    p.live = true;
    p.anyText = true;
    p.name = name;
    for (const char* c : ProductDao::kSearchedColumns) {
        if (std::strcmp(c, "name") == 0) continue;
        p.others += '\x01';
        if (std::strcmp(c, "search_terms") == 0) p.others += terms;
        if (std::strcmp(c, "brand") == 0) p.others += brand;
    }
    return p;
}

TEST(ProductSearchLargeShelfTest, ALargeCopyReadsBackWholeAndOneFaultAnywhereRefusesIt) {
    Shelf loaded;
    constexpr int kProducts = 45000; // more than one part
    for (int i = 0; i < kProducts; ++i)
        loaded.append(product(i + 1, "Item " + QByteArray::number(i * 7919 % kProducts), "terms"));
    loaded.sortAppended();
    const QByteArray packed = loaded.pack();

    Shelf read;
    ASSERT_TRUE(read.unpack(packed));
    EXPECT_EQ(read.size(), std::size_t(kProducts));
    EXPECT_EQ(read.pack(), packed);

    // An upper-case letter in a name's lowered text: the first product, one in the middle, the last.
    for (const char* name : {"item 0", "item 22500", "item 9999"}) {
        QByteArray bad = packed;
        const qsizetype at = bad.indexOf(QByteArray(name) + '\x01');
        ASSERT_GE(at, 0) << name;
        bad[at] = 'I';
        Shelf refused;
        EXPECT_FALSE(refused.unpack(bad)) << name;
        EXPECT_EQ(refused.size(), 0u);
    }
}

// A catalogue whose products nearly all have kinds of their own has as many shared texts, read back
// on several threads: all of them, and one text there twice, early or late, refuses the copy.
TEST(ProductSearchLargeShelfTest, ACopyOfManyKindsReadsBackWholeAndATextTwiceRefusesIt) {
    Shelf loaded;
    constexpr int kProducts = 45000;
    for (int i = 0; i < kProducts; ++i)
        loaded.append(product(i + 1, "Item " + QByteArray::number(i), "terms", "Brand " + QByteArray::number(i)));
    loaded.sortAppended();
    const QByteArray packed = loaded.pack();
    Shelf read;
    ASSERT_TRUE(read.unpack(packed));
    EXPECT_EQ(read.pack(), packed);

    for (const char* from : {"brand 10001\x01", "brand 44999\x01"}) {
        QByteArray twice = packed;
        const qsizetype at = twice.indexOf(from);
        ASSERT_GE(at, 0) << from;
        twice[at + 10] = char(twice[at + 10] - 1); // the text of the brand before it
        Shelf refused;
        EXPECT_FALSE(refused.unpack(twice)) << from;
        EXPECT_EQ(refused.size(), 0u);
    }
}

// Megabytes of shared texts (a kind of its own for every product) are checked and copied in parts
// side by side: they read back whole, and one upper-case byte in the first part, a middle one or the
// last refuses the copy, read whole or as it comes in.
TEST(ProductSearchLargeShelfTest, MegabytesOfSharedTextsReadBackInPartsAndOneFaultAnywhereRefusesThem) {
    Shelf loaded;
    constexpr int kProducts = 30000;
    const QByteArray padding(200, 'k');
    for (int i = 0; i < kProducts; ++i)
        loaded.append(product(i + 1, "Item " + QByteArray::number(i), "terms", "Brand " + QByteArray::number(i) + padding));
    loaded.sortAppended();
    const QByteArray packed = loaded.pack();
    const auto readBoth = [](const QByteArray& bytes) {
        Shelf whole, coming;
        const bool readWhole = whole.unpack(bytes);
        const bool readComing =
            coming.unpackForSearch(bytes, [&](quint64 end) { return std::min<quint64>(end, quint64(bytes.size())); });
        EXPECT_EQ(readWhole, readComing);
        if (readWhole) {
            EXPECT_EQ(whole.pack(), bytes);
        }
        if (!readComing) {
            EXPECT_EQ(coming.size(), 0u);
        }
        return readWhole && readComing;
    };
    ASSERT_TRUE(readBoth(packed));
    for (const char* brand : {"brand 0kk", "brand 15000kk", "brand 29999kk", "brand 9999kk"}) {
        QByteArray bad = packed;
        const qsizetype at = bad.indexOf(brand);
        ASSERT_GE(at, 0) << brand;
        bad[at + qsizetype(std::strlen(brand)) - 1] = 'K';
        EXPECT_FALSE(readBoth(bad)) << brand;
    }
}

// Reads `packed` back into `read` as its bytes come in a few kilobytes at a time on another thread,
// the first `stop` of them only; bytes not in yet are zeros, as a piece not yet inflated is to
// whoever reads it too soon. Whether the copy was read whole.
bool readAsItComes(Shelf& read, const QByteArray& packed, qsizetype stop) {
    QByteArray coming(packed.size(), '\0');
    std::mutex mutex;
    std::condition_variable wake;
    qsizetype in = 0;
    bool over = false;
    std::thread comes([&] {
        for (qsizetype at = 0; at < stop;) {
            const qsizetype from = at;
            at = std::min(stop, at + 4096);
            std::memcpy(coming.data() + from, packed.constData() + from, std::size_t(at - from));
            {
                std::lock_guard lock(mutex);
                in = at;
            }
            wake.notify_all();
        }
        {
            std::lock_guard lock(mutex);
            over = true;
        }
        wake.notify_all();
    });
    const bool whole = read.unpackForSearch(coming, [&](quint64 end) {
        std::unique_lock lock(mutex);
        wake.wait(lock, [&] { return quint64(in) >= end || over; });
        return quint64(in);
    });
    comes.join();
    return whole;
}

// An opening reads the copy back while its pieces are still inflated: read a few kilobytes at a
// time as they come in on another thread, it reads back as it does whole, and bytes that stop
// coming anywhere refuse it.
TEST(ProductSearchLargeShelfTest, ACopyReadAsItComesInReadsBackAsItDoesWhole) {
    Shelf loaded;
    constexpr int kProducts = 45000; // more than one part
    for (int i = 0; i < kProducts; ++i)
        loaded.append(product(i + 1, "Item " + QByteArray::number(i * 7919 % kProducts), "terms " + QByteArray::number(i),
                              "Brand " + QByteArray::number(i % 5000)));
    loaded.sortAppended();
    const QByteArray packed = loaded.pack();
    const qsizetype size = packed.size();
    for (const qsizetype stop : {size, size - 1, size * 9 / 10, size / 2, size / 10, qsizetype(20)}) {
        Shelf read;
        const bool whole = readAsItComes(read, packed, stop);
        if (stop == size) {
            EXPECT_TRUE(whole);
            EXPECT_EQ(read.size(), std::size_t(kProducts));
            EXPECT_EQ(read.pack(), packed);
            EXPECT_TRUE(read.checkSharedTexts());
        } else {
            EXPECT_FALSE(whole) << "stopped at " << stop;
            EXPECT_EQ(read.size(), 0u) << "stopped at " << stop;
        }
    }
}

// The row ids are read apart from the records, as soon as their bytes are in: row ids past 32 bits
// or below zero read back as they were, and a row id there twice refuses the copy, read as it comes in
// as when read whole.
TEST(ProductSearchLargeShelfTest, RowIdsReadAsTheyComeInAreTheCopysOwn) {
    constexpr int kProducts = 45000;
    struct Case {
        const char* name;
        std::function<qint64(int)> rowId;
        bool whole;
    };
    const std::vector<Case> cases = {
        {"dense", [](int i) { return qint64(i) + 1; }, true},
        // Half of them 2^33 past the other half: only the high halves tell them apart.
        {"past 32 bits", [](int i) { return (i % 2 ? qint64(1) << 33 : 0) + i / 2 + 1; }, true},
        {"below zero", [](int i) { return i % 3 == 0 ? -qint64(i) - 1 : qint64(i) + 1; }, true},
        {"a row id twice", [](int i) { return i == kProducts - 1 ? qint64(1) : qint64(i) + 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf loaded;
        for (int i = 0; i < kProducts; ++i)
            loaded.append(product(c.rowId(i), "Item " + QByteArray::number(i * 7919 % kProducts), "terms"));
        loaded.sortAppended();
        const QByteArray packed = loaded.pack();
        Shelf read;
        const bool whole = readAsItComes(read, packed, packed.size());
        Shelf readWhole;
        EXPECT_EQ(readWhole.unpack(packed), c.whole);
        ASSERT_EQ(whole, c.whole);
        if (!c.whole) {
            EXPECT_EQ(read.size(), 0u);
            continue;
        }
        EXPECT_EQ(read.pack(), packed);
        // Each row found by its own id, once: the look-up made from the row ids as they came in.
        for (const int i : {0, 1, 2, kProducts / 2, kProducts - 2, kProducts - 1}) {
            const std::size_t before = read.size();
            read.remove(c.rowId(i));
            EXPECT_EQ(read.size(), before - 1) << i;
            read.remove(c.rowId(i));
            EXPECT_EQ(read.size(), before - 1) << i << " removed twice";
        }
    }
}

// Over some 17 MB of texts the search runs in parts; each product that holds the text is found once,
// wherever its record lies, in name order.
TEST(ProductSearchLargeIndexTest, ASearchInPartsFindsEveryProductThatHoldsTheText) {
    TempFolder folder;
    AppDatabase app(QStringLiteral("V1"), folder.path(), [](const QString&) { return kTestPassphrase; });
    constexpr int kProducts = 40000;
    const QString padding(400, u'x');
    app.connection().transaction([&] {
        for (int i = 0; i < kProducts; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("P%1").arg(i);
            p.vendorId = QStringLiteral("V1");
            p.name = QStringLiteral("Item %1").arg(i);
            p.searchTerms = padding + QStringLiteral(" tok%1.").arg(i % 1000);
            sql::insert(app.connection(), p);
        }
    });
    ASSERT_TRUE(app.productSearchIndex().waitUntilReady(60s));
    for (const int token : {0, 123, 999}) {
        QStringList expected;
        for (int i = token; i < kProducts; i += 1000) expected << QStringLiteral("Item %1").arg(i);
        std::sort(expected.begin(), expected.end(),
                  [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        const QString text = QStringLiteral("tok%1.").arg(token);
        const auto ids = app.productSearchIndex().search(QStringLiteral("V1"), text, -1, 0);
        ASSERT_TRUE(ids.has_value());
        QStringList names;
        for (const ProductRow& r : app.productDao().searchProducts(QStringLiteral("V1"), text, -1)) names << r.name;
        EXPECT_EQ(ids->size(), std::size_t(expected.size())) << text.toStdString();
        EXPECT_EQ(names, expected) << text.toStdString();
    }

    // A catalogue this large has its names' word starts listed after the load, a slice at a time,
    // while it answers: once they are, a page of a word comes from them, in name order, and follows
    // a rename made since.
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (!app.productSearchIndex().keepsWordStarts() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(app.productSearchIndex().keepsWordStarts());
    const auto page = [&](const QString& text) {
        QStringList names;
        for (const ProductRow& r : app.productDao().searchProducts(QStringLiteral("V1"), text, 4)) names << r.name;
        return names;
    };
    // Words at the front of the name order and at its end, in the first slice and the last.
    EXPECT_EQ(page(QStringLiteral("12")), (QStringList{"Item 12", "Item 120", "Item 1200", "Item 12000"}));
    EXPECT_EQ(page(QStringLiteral("99")), (QStringList{"Item 99", "Item 990", "Item 9900", "Item 9901"}));
    app.connection().execute(QStringLiteral("UPDATE products SET name = 'Other' WHERE name = 'Item 120'"), {},
                             QStringLiteral("products"));
    EXPECT_EQ(page(QStringLiteral("12")), (QStringList{"Item 12", "Item 1200", "Item 12000", "Item 12001"}));
}

// A catalogue whose copy is kept in several rows of the file is read back from them, and only from
// all of them, in order, of one copy: a row missing, two rows swapped, a row of another copy or a
// row too many and the index loads from the products instead, answers as the statement does and
// writes the copy again.
TEST(ProductSearchLargeIndexTest, ACopyInRowsIsUsedOnlyWholeAndInOrder) {
    TempFolder folder;
    const auto open = [&] {
        return std::make_unique<AppDatabase>(QStringLiteral("V1"), folder.path(),
                                             [](const QString&) { return kTestPassphrase; });
    };
    auto app = open();
    constexpr int kProducts = 12000;
    app->connection().transaction([&] {
        for (int i = 0; i < kProducts; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("P%1").arg(i);
            p.vendorId = QStringLiteral("V1");
            p.name = QStringLiteral("Item %1").arg(i * 7919 % kProducts);
            p.barcode = QStringLiteral("890%1").arg(i * 104729 % 1000003, 10, 10, QLatin1Char('0'));
            sql::insert(app->connection(), p);
        }
    });
    // Opened again once they are in: the load of the opening before them found no products.
    app.reset();
    app = open();
    const auto rows = [&] {
        return app->connection().queryScalar(QStringLiteral("SELECT count(*) FROM product_search_copy")).integer();
    };
    const auto copyWritten = [&] {
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (rows() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
        return rows();
    };
    ASSERT_TRUE(app->productSearchIndex().waitUntilReady(60s));
    ASSERT_GT(copyWritten(), 2) << "a copy this large is kept in several rows";
    // The rows as they stand, and whether they are of one copy.
    const auto copyOf = [](AppDatabase& a) {
        return a.connection()
            .queryScalar(QStringLiteral("SELECT count(DISTINCT log_seq) || ' ' || group_concat(id || ':' || "
                                        "length(data) || ':' || hex(substr(data, 1, 64)), ',') FROM "
                                        "(SELECT * FROM product_search_copy ORDER BY id)"))
            .toText();
    };
    const QString whole = copyOf(*app);
    const auto names = [&](const QString& text) {
        QStringList found;
        for (const ProductRow& r : app->productDao().searchProducts(QStringLiteral("V1"), text, 20)) found << r.name;
        return found;
    };
    const QStringList texts = {QStringLiteral("item 11"), QStringLiteral("8900000"), QStringLiteral("99")};
    std::vector<QStringList> expected;
    for (const QString& t : texts) expected.push_back(names(t));
    ASSERT_EQ(expected[0].size(), 20);

    struct Case {
        const char* name;
        const char* sql;
    };
    const std::vector<Case> cases = {
        {"whole", ""},
        {"a row missing", "DELETE FROM product_search_copy WHERE id = 2"},
        {"the last row missing", "DELETE FROM product_search_copy WHERE id = (SELECT max(id) FROM product_search_copy)"},
        {"two rows swapped",
         "UPDATE product_search_copy SET id = -id WHERE id IN (2, 3); "
         "UPDATE product_search_copy SET id = 5 - -id WHERE id < 0"},
        {"a row of another copy", "UPDATE product_search_copy SET log_seq = log_seq - 1 WHERE id = 3"},
        {"a row before the head's",
         "INSERT INTO product_search_copy (id, log_seq, products, data) SELECT 0, log_seq, products, data FROM "
         "product_search_copy WHERE id = 2"},
        {"a row too many",
         "INSERT INTO product_search_copy (id, log_seq, products, data) SELECT (SELECT max(id) + 1 FROM "
         "product_search_copy), log_seq, products, data FROM product_search_copy WHERE id = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        {
            auto other = Database::open(folder.path() + u'/' + AppDatabase::fileNameFor(QStringLiteral("V1")),
                                        kTestPassphrase);
            other->executeScript(QString::fromLatin1(c.sql));
        }
        app = open();
        ASSERT_TRUE(app->productSearchIndex().waitUntilReady(60s));
        EXPECT_EQ(app->productSearchIndex().loadedFromCopy(), std::strlen(c.sql) == 0);
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_EQ(names(texts[i]), expected[std::size_t(i)]) << texts[i].toStdString();
        // The copy written again is the one spoilt, whole: the next opening reads it.
        if (std::strlen(c.sql) != 0) {
            const auto until = std::chrono::steady_clock::now() + 60s;
            while (copyOf(*app) != whole && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
            ASSERT_EQ(copyOf(*app), whole);
            app.reset();
            app = open();
            ASSERT_TRUE(app->productSearchIndex().waitUntilReady(60s));
            EXPECT_TRUE(app->productSearchIndex().loadedFromCopy()) << "the copy is written again";
        }
    }
}

// Straight after an opening, callers wait for the copy's load; the loader then leaves them the
// connection before its own work on the loaded index (its lists of the names' word starts). Searches
// from several threads at once all answer as the index answers later, and a caller that waited but
// never searches holds the loader back only briefly: the lists are made all the same.
TEST(ProductSearchLargeIndexTest, CallersWaitingForTheCopyAreAnsweredAndNoneHoldsTheLoaderBack) {
    TempFolder folder;
    const auto open = [&] {
        return std::make_unique<AppDatabase>(QStringLiteral("V1"), folder.path(),
                                             [](const QString&) { return kTestPassphrase; });
    };
    auto app = open();
    constexpr int kProducts = 25000; // more than the index lists before it answers
    app->connection().transaction([&] {
        for (int i = 0; i < kProducts; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("P%1").arg(i);
            p.vendorId = QStringLiteral("V1");
            p.name = QStringLiteral("Item %1").arg(i * 7919 % kProducts);
            sql::insert(app->connection(), p);
        }
    });
    app.reset();
    app = open();
    ASSERT_TRUE(app->productSearchIndex().waitUntilReady(60s));
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (app->connection().queryScalar(QStringLiteral("SELECT count(*) FROM product_search_copy")).integer() == 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    const auto names = [](AppDatabase& a, const QString& text) {
        QStringList found;
        for (const ProductRow& r : a.productDao().searchProducts(QStringLiteral("V1"), text, 20)) found << r.name;
        return found;
    };
    const QStringList texts = {QStringLiteral("item 12"), QStringLiteral("99"), QStringLiteral("zzq")};
    std::vector<QStringList> expected;
    for (const QString& t : texts) expected.push_back(names(*app, t));
    ASSERT_EQ(expected[0].size(), 20);
    ASSERT_TRUE(expected[2].isEmpty());

    // Several callers at once, each searching as soon as the copy is in.
    app.reset();
    app = open();
    app->connection();
    std::vector<QStringList> found(std::size_t(texts.size()));
    std::vector<std::thread> callers;
    for (qsizetype i = 0; i < texts.size(); ++i)
        callers.emplace_back([&, i] { found[std::size_t(i)] = names(*app, texts[i]); });
    for (std::thread& t : callers) t.join();
    EXPECT_TRUE(app->productSearchIndex().loadedFromCopy());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(found[std::size_t(i)], expected[std::size_t(i)]) << texts[i].toStdString();

    // A caller that waits and then does not search.
    app.reset();
    app = open();
    app->connection();
    ASSERT_TRUE(app->productSearchIndex().waitForQuickLoad(60s));
    const auto listing = std::chrono::steady_clock::now() + 60s;
    while (!app->productSearchIndex().keepsWordStarts() && std::chrono::steady_clock::now() < listing)
        std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(app->productSearchIndex().keepsWordStarts());
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(names(*app, texts[i]), expected[std::size_t(i)]) << texts[i].toStdString();
}

} // namespace
