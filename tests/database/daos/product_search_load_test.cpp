// The search index's load from the products beside the writer, the shelves that load fills side by
// side, and the packed copy a close writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;
using Shelf = ProductSearchIndex::Shelf;

const QString kVendor = QStringLiteral("V1");
constexpr auto kLoadWait = 30s;

std::unique_ptr<AppDatabase> openIn(const TempFolder& folder) {
    return std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
}

QStringList searched(AppDatabase& app, const QString& query, int limit = 50) {
    QStringList ids;
    for (const ProductRow& r : app.productDao().searchProducts(kVendor, query, limit)) ids << r.productId;
    return ids;
}

// A catalogue large enough that its load takes a while: names out of row order, equal names,
// another vendor's products, inactive and deleted ones, brands and barcodes.
void fillCatalogue(Database& db, int products) {
    std::mt19937 random(7);
    const QStringList words{"Dolo", "Amox", "Cetirizine", "Atta", "Ghee", "Syrup", "Tablet", "dolo", "Zinc"};
    db.transaction([&] {
        for (int i = 0; i < products; ++i) {
            const QString name = words[int(random() % words.size())] + u' ' + words[int(random() % words.size())] +
                                 QStringLiteral(" %1").arg(random() % 500);
            db.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name, brand, barcode, is_active, "
                                      "is_deleted) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("P%1").arg(i), i % 50 == 0 ? QStringLiteral("V2") : kVendor,
                        name, QStringLiteral("Brand %1").arg(i % 40),
                        QStringLiteral("8901%1").arg(i, 6, 10, QChar(u'0')), qint64(i % 97 == 0 ? 0 : 1),
                        qint64(i % 89 == 0 ? 1 : 0)});
        }
    });
}

const QStringList kQueries{QString(), QStringLiteral("dolo"), QStringLiteral("DOLO 4"), QStringLiteral("brand 3"),
                           QStringLiteral("890100123"), QStringLiteral("ta"), QStringLiteral("zzz")};

// Takes the packed copy out of the closed file, as a file the index has never loaded has none.
void dropCopy(const TempFolder& folder) {
    auto file = Database::open(openIn(folder)->filePath(), kTestPassphrase);
    file->execute(QStringLiteral("DELETE FROM product_search_copy"));
}

std::unique_ptr<TempFolder> catalogueWithoutCopy(int products) {
    auto folder = std::make_unique<TempFolder>();
    {
        auto app = openIn(*folder);
        fillCatalogue(app->connection(), products);
    }
    dropCopy(*folder);
    return folder;
}

// Searches asked while the index loads from the products wait for it and answer what the loaded
// index answers; a write during the load is in the answers after it.
TEST(ProductSearchLoadTest, SearchesDuringTheLoadAnswerAsTheLoadedIndex) {
    const auto folder = catalogueWithoutCopy(20000);
    std::vector<QStringList> during;
    {
        auto app = openIn(*folder);
        app->connection(); // the load starts with the opening
        for (const QString& q : kQueries) during.push_back(searched(*app, q));
        EXPECT_FALSE(app->productSearchIndex().loadedFromCopy());
        ASSERT_TRUE(app->productSearchIndex().waitUntilReady(kLoadWait));
        for (qsizetype i = 0; i < kQueries.size(); ++i)
            EXPECT_EQ(during[std::size_t(i)], searched(*app, kQueries[i])) << kQueries[i].toStdString();
    }
    // A write while the readers read: the answers after the load hold it, as the statement's do.
    dropCopy(*folder);
    auto app = openIn(*folder);
    Database& db = app->connection(); // a load from the products again
    db.execute(QStringLiteral("UPDATE products SET name = 'Dolo Aaa First' WHERE product_id = 'P19999'"));
    db.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Dolo')"));
    const QStringList first = searched(*app, QStringLiteral("dolo"), 3);
    ASSERT_TRUE(app->productSearchIndex().waitUntilReady(kLoadWait));
    EXPECT_EQ(first, (QStringList{QStringLiteral("N1"), QStringLiteral("P19999"), first.value(2)}));
    EXPECT_EQ(first, searched(*app, QStringLiteral("dolo"), 3));
}

// The loader writes the copy after a load; products changed afterwards leave it behind, and the
// close writes it again, so the next opening reads it with nothing left in its log.
TEST(ProductSearchLoadTest, ACloseWithTheCopyBehindWritesItAndTheNextOpeningReadsIt) {
    TempFolder folder;
    auto app = openIn(folder);
    fillCatalogue(app->connection(), 3000);
    app->close();
    Database* db = &app->connection();
    ASSERT_TRUE(app->productSearchIndex().waitUntilReady(kLoadWait));
    const auto copy = [&] {
        return db->queryScalar(QStringLiteral("SELECT coalesce(max(log_seq), -1) FROM product_search_copy")).integer();
    };
    for (auto until = std::chrono::steady_clock::now() + kLoadWait; copy() < 0;) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "no packed copy was written";
        std::this_thread::sleep_for(5ms);
    }
    const qint64 before = copy();
    // More than an opening would let lie behind, fewer than make the index load again.
    db->transaction([&] {
        for (int i = 0; i < 1500; ++i)
            db->execute(QStringLiteral("UPDATE products SET name = ? WHERE product_id = ?"),
                        {QStringLiteral("Renamed %1").arg(i), QStringLiteral("P%1").arg(i)});
    });
    const QStringList renamed = searched(*app, QStringLiteral("renamed 14"));
    app->close();
    {
        auto file = Database::open(app->filePath(), kTestPassphrase);
        EXPECT_GT(file->queryScalar(QStringLiteral("SELECT max(log_seq) FROM product_search_copy")).integer(), before);
        EXPECT_EQ(file->queryScalar(QStringLiteral("SELECT count(*) FROM product_search_log")).integer(), 0);
    }
    app = openIn(folder);
    ASSERT_TRUE(app->productSearchIndex().waitUntilReady(kLoadWait));
    EXPECT_TRUE(app->productSearchIndex().loadedFromCopy());
    EXPECT_EQ(searched(*app, QStringLiteral("renamed 14")), renamed);
    EXPECT_EQ(renamed.value(0), QStringLiteral("P14")); // the name itself first
}

// A close while the index loads from the products stops the load instead of waiting for it, and
// writes no copy of a load that did not end; the next opening loads and answers whole.
TEST(ProductSearchLoadTest, ACloseDuringTheLoadStopsItAndTheNextOpeningLoads) {
    const auto folder = catalogueWithoutCopy(20000);
    auto app = openIn(*folder);
    const QStringList expected = [&] {
        app->connection();
        EXPECT_TRUE(app->productSearchIndex().waitUntilReady(kLoadWait));
        return searched(*app, QStringLiteral("dolo"));
    }();
    app.reset();
    for (int round = 0; round < 4; ++round) {
        dropCopy(*folder);
        app = openIn(*folder);
        app->connection(); // a load from the products, closed at once
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 3));
        app->close();
        app.reset();
    }
    app = openIn(*folder);
    EXPECT_EQ(searched(*app, QStringLiteral("dolo")), expected);
}

// ---- Shelves filled side by side ----

Shelf::Product product(qint64 rowId, const QByteArray& vendor, const QByteArray& name, const QByteArray& brand) {
    Shelf::Product p;
    p.rowId = rowId;
    p.vendorId = vendor;
    p.live = rowId % 7 != 0;
    p.nameNull = name.isNull();
    p.name = name;
    p.anyText = true;
    for (const char* c : ProductDao::kSearchedColumns) {
        if (std::strcmp(c, "name") == 0) continue;
        p.others += '\x01';
        if (std::strcmp(c, "brand") == 0) p.others += brand;
    }
    return p;
}

// Products split among shelves, each filled in runs in name order or in none, then put one after
// another, pack as one shelf loaded whole from the same products.
TEST(ProductSearchShelfTest, ShelvesFilledSideBySidePackAsOneLoadedWhole) {
    std::mt19937 random(11);
    std::vector<Shelf::Product> all;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray name = i % 500 == 3 ? QByteArray() : "Item " + QByteArray::number(int(random() % 700));
        // The first product put on each shelf below is the second vendor's, so vendors are
        // numbered alike whatever the order.
        all.push_back(product(i + 1, i % 9 == 0 || i % 500 == 3 ? "V2" : "V1",
                              i % 3 == 0 && !name.isNull() ? name.toUpper() : name,
                              "Brand " + QByteArray::number(i % 23)));
    }
    const auto inOrder = [](const Shelf::Product& a, const Shelf::Product& b) {
        if (a.nameNull != b.nameNull) return a.nameNull;
        if (a.name != b.name) return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(),
                                                                  b.name.end(), [](char x, char y) {
                                                                      return uchar(x) < uchar(y);
                                                                  });
        return a.rowId < b.rowId;
    };
    Shelf whole;
    for (const Shelf::Product& p : all) whole.append(p);
    whole.sortAppended();
    struct Case {
        const char* name;
        std::size_t shelves, runs; // runs per shelf; 0: none in order
        // Each run appended out of order (its first product first: the vendors keep their numbers),
        // then put in order where it lies.
        bool sortedOnTheShelf = false;
    };
    for (const Case& c : {Case{"one shelf in one run", 1, 1}, Case{"four shelves of runs", 4, 5},
                          Case{"an odd number of runs", 3, 3}, Case{"runs past what is merged", 2, 300},
                          Case{"shelves in no order", 3, 0}, Case{"runs sorted on their shelves", 4, 5, true},
                          Case{"one shelf sorted whole where it lies", 1, 1, true}}) {
        SCOPED_TRACE(c.name);
        std::vector<Shelf> parts(c.shelves);
        const std::size_t per = all.size() / c.shelves;
        for (std::size_t s = 0; s < c.shelves; ++s) {
            std::vector<Shelf::Product> mine(all.begin() + qsizetype(s * per),
                                             s + 1 == c.shelves ? all.end() : all.begin() + qsizetype((s + 1) * per));
            const std::size_t runs = std::max<std::size_t>(c.runs, 1);
            for (std::size_t r = 0; r < runs && c.runs > 0; ++r) {
                const auto first = mine.begin() + qsizetype(r * mine.size() / runs);
                const auto end = mine.begin() + qsizetype((r + 1) * mine.size() / runs);
                if (!c.sortedOnTheShelf) {
                    std::sort(first, end, inOrder);
                    continue;
                }
                std::sort(first + 1, end, [&](const Shelf::Product& a, const Shelf::Product& b) { return inOrder(b, a); });
                const std::size_t from = parts[s].size();
                for (auto p = first; p != end; ++p) parts[s].append(*p);
                parts[s].sortAppendedSince(from);
            }
            if (!c.sortedOnTheShelf)
                for (const Shelf::Product& p : mine) parts[s].append(p);
        }
        Shelf joined = std::move(parts[0]);
        for (std::size_t s = 1; s < parts.size(); ++s) joined.appendShelf(parts[s]);
        joined.sortAppended();
        EXPECT_EQ(joined.size(), all.size());
        EXPECT_EQ(joined.pack(), whole.pack());
    }
}

} // namespace
