// Once the names' word starts are listed, a search reads only the groups of products whose own
// texts may hold its text: a product's barcode, code and terms must be found after every kind of
// write that moves, changes or drops them, and a text nothing holds must find nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;

const QString kVendor = QStringLiteral("V1");
// Several groups of products, the last one only partly filled, so that products written after the
// load land both inside a group already listed and past it.
constexpr int kProducts = 300;

QString barcodeOf(int i) { return QStringLiteral("89%1").arg(1000003LL * (i + 7) % 9999999967LL, 11, 10, QLatin1Char('0')); }

class ProductSearchPiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.connection().transaction([&] {
            for (int i = 0; i < kProducts; ++i) {
                ProductsCompanion p;
                p.productId = QStringLiteral("P%1").arg(i);
                p.vendorId = kVendor;
                p.name = QStringLiteral("Item %1").arg(i);
                p.barcode = barcodeOf(i);
                p.sku = QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0'));
                p.searchTerms = QStringLiteral("term%1x").arg(i);
                sql::insert(app.connection(), p);
            }
        });
        ASSERT_TRUE(app.productSearchIndex().waitUntilReady(30s));
        ASSERT_TRUE(app.productSearchIndex().keepsWordStarts());
    }

    void execute(const QString& sql, const SqlParams& params = {}) {
        app.connection().execute(sql, params, QStringLiteral("products"));
    }

    // The product ids whose texts hold `text`, as the index answers them (all of the cases' texts
    // are in no name, so they come in name order).
    QStringList found(const QString& text) {
        const auto ids = app.productSearchIndex().search(kVendor, text, -1, 0);
        EXPECT_TRUE(ids.has_value()) << text.toStdString();
        QStringList products;
        for (qint64 id : ids.value_or(std::vector<qint64>{}))
            products << app.connection()
                            .queryScalar(QStringLiteral("SELECT product_id FROM products WHERE id = ?"), {id})
                            .toText();
        return products;
    }

    struct Case {
        QString text;
        QStringList products;
    };
    void expectFound(const char* when, const std::vector<Case>& cases) {
        SCOPED_TRACE(when);
        for (const Case& c : cases) EXPECT_EQ(found(c.text), c.products) << c.text.toStdString();
    }

    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
};

TEST_F(ProductSearchPiecesTest, OwnTextsAreFoundThroughEveryKindOfWrite) {
    expectFound("once loaded", {{barcodeOf(0), {"P0"}},
                                {barcodeOf(150), {"P150"}},
                                {barcodeOf(299), {"P299"}},
                                {QStringLiteral("sku-00064"), {"P64"}},
                                {QStringLiteral("SKU-00127"), {"P127"}},
                                {QStringLiteral("term63x"), {"P63"}},
                                {QStringLiteral("insulin glargine"), {}},
                                {QStringLiteral("zzq"), {}}});

    // Inside the last group, and past every group listed at the load.
    for (int i = kProducts; i < kProducts + 70; ++i) {
        ProductsCompanion p;
        p.productId = QStringLiteral("N%1").arg(i);
        p.vendorId = kVendor;
        p.name = QStringLiteral("New %1").arg(i);
        p.barcode = barcodeOf(i);
        p.searchTerms = QStringLiteral("glargine %1").arg(i);
        sql::insert(app.connection(), p);
    }
    expectFound("after inserts", {{barcodeOf(kProducts), {QStringLiteral("N%1").arg(kProducts)}},
                                  {barcodeOf(kProducts + 69), {QStringLiteral("N%1").arg(kProducts + 69)}},
                                  {QStringLiteral("glargine 301"), {"N301"}},
                                  {QStringLiteral("insulin glargine"), {}}});

    execute(QStringLiteral("UPDATE products SET barcode = ? WHERE product_id = 'P5'"), {barcodeOf(1000)});
    execute(QStringLiteral("UPDATE products SET name = 'Aaa first', search_terms = 'insulin glargine' "
                           "WHERE product_id = 'P200'"));
    expectFound("after a barcode change and a rename", {{barcodeOf(5), {}},
                                                        {barcodeOf(1000), {"P5"}},
                                                        {barcodeOf(200), {"P200"}},
                                                        {QStringLiteral("term200x"), {}},
                                                        {QStringLiteral("insulin glargine"), {"P200"}}});

    execute(QStringLiteral("DELETE FROM products WHERE product_id = 'P150'"));
    execute(QStringLiteral("UPDATE products SET is_deleted = 1 WHERE product_id = 'P64'"));
    expectFound("after a hard and a soft delete", {{barcodeOf(150), {}}, {QStringLiteral("sku-00064"), {}}});

    std::vector<ProductsCompanion> merged(2);
    merged[0].productId = QStringLiteral("P299");
    merged[0].vendorId = kVendor;
    merged[0].name = QStringLiteral("Item 299");
    merged[0].barcode = barcodeOf(2000);
    merged[1].productId = QStringLiteral("M1");
    merged[1].vendorId = kVendor;
    merged[1].name = QStringLiteral("Merged one");
    merged[1].barcode = barcodeOf(3000);
    merged[1].sku = QStringLiteral("SKU-00127");
    app.productDao().upsertProducts(merged);
    expectFound("after a merge of another counter's rows", {{barcodeOf(299), {}},
                                                             {barcodeOf(2000), {"P299"}},
                                                             {barcodeOf(3000), {"M1"}},
                                                             {QStringLiteral("sku-00127"), {"P127", "M1"}}});
    EXPECT_TRUE(app.productSearchIndex().keepsWordStarts());
}

// A text of digits is found wherever it lies in a code, at its start, inside it or at its end, and
// in every product whose codes hold it: each product the codes themselves name, in name order.
// Three digits, four, a barcode's first seven, digits after letters and digits on a column's edge
// are each sifted their own way.
TEST_F(ProductSearchPiecesTest, DigitsAreFoundWhereverTheyLieInTheCodes) {
    const QString code = barcodeOf(150);
    // Names and terms hold numbers below kProducts, none with a leading zero: these digits are in codes only.
    ASSERT_TRUE(code.mid(3, 3).startsWith(u'0'));
    const QStringList texts = {code.left(6), code.mid(4, 5), code.right(4), code.right(7), code.left(7),
                               code.mid(3, 3), code.mid(5, 4), QStringLiteral("00064"), QStringLiteral("0000"),
                               QStringLiteral("8999"), QStringLiteral("kU-0015"), QStringLiteral("u-00"),
                               QStringLiteral("sku-001"), QStringLiteral("0015")};
    for (const QString& text : texts) {
        QStringList names;
        for (int i = 0; i < kProducts; ++i)
            if (barcodeOf(i).contains(text) ||
                QStringLiteral("sku-%1").arg(i, 5, 10, QLatin1Char('0')).contains(text, Qt::CaseInsensitive))
                names << QStringLiteral("Item %1").arg(i);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
        QStringList products;
        for (const QString& name : names) products << u'P' + name.mid(5);
        ASSERT_FALSE(products.isEmpty() && text != QStringLiteral("8999")) << text.toStdString();
        EXPECT_EQ(found(text), products) << text.toStdString();
    }
}

// The texts of kinds (maker, brand, composition...) are sifted by their pieces alike: each found
// as loaded, a kind's text made since the lists were (a new maker) and one no product uses any more.
TEST(ProductSearchSharedPiecesTest, SharedTextsAreFoundThroughEveryKindOfWrite) {
    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    app.connection().transaction([&] {
        for (int i = 0; i < kProducts; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("P%1").arg(i);
            p.vendorId = kVendor;
            p.name = QStringLiteral("Item %1").arg(i);
            p.manufacturer = QStringLiteral("Maker %1 Labs").arg(i);
            p.composition = i % 2 == 0 ? QStringLiteral("Paracetamol 650mg") : QStringLiteral("Ibuprofen 400mg");
            sql::insert(app.connection(), p);
        }
    });
    ProductSearchIndex& index = app.productSearchIndex();
    ASSERT_TRUE(index.waitUntilReady(30s));
    ASSERT_TRUE(index.keepsWordStarts());
    const auto found = [&](const QString& text) {
        const auto ids = index.search(kVendor, text, -1, 0);
        EXPECT_TRUE(ids.has_value()) << text.toStdString();
        return ids ? ids->size() : std::size_t(0);
    };
    const auto rowOf = [&](const QString& product) {
        return app.connection().queryScalar(QStringLiteral("SELECT id FROM products WHERE product_id = ?"), {product}).integer();
    };
    struct Case {
        const char* text;
        std::size_t count;
    };
    const auto expectCounts = [&](const char* when, const std::vector<Case>& cases) {
        SCOPED_TRACE(when);
        for (const Case& c : cases) EXPECT_EQ(found(QString::fromUtf8(c.text)), c.count) << c.text;
    };
    expectCounts("once loaded", {{"maker 0 labs", 1}, {"maker 299 labs", 1}, {"maker 150 lab", 1},
                                 {"ibuprofen 400", std::size_t(kProducts / 2)}, {"paracetamol 650mg", std::size_t(kProducts / 2)},
                                 {"650", std::size_t(kProducts / 2)}, {"maker 300 labs", 0}, {"ibuprofen 650", 0}});
    app.connection().execute(
        QStringLiteral("UPDATE products SET manufacturer = 'Zenith Remedies 2026' WHERE product_id = 'P7'"), {},
        QStringLiteral("products"));
    expectCounts("after a new maker", {{"zenith rem", 1}, {"2026", 1}, {"es 202", 1}, {"2027", 0},
                                       {"maker 7 labs", 0}, {"maker 8 labs", 1}});
    const auto ids = index.search(kVendor, QStringLiteral("zenith"), -1, 0);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, std::vector<qint64>{rowOf(QStringLiteral("P7"))});
}

} // namespace
