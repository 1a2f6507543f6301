// A catalogue large enough that the search index reads its packed copy back, and searches its
// texts, in parts side by side: nothing is lost or found twice where one part ends and the next
// begins, and a fault in any part refuses the whole copy.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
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

} // namespace
