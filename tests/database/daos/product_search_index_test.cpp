// The in-memory catalogue search must answer exactly what the statement over the products table
// answers, after every kind of write — including writes another thread makes and transactions that
// roll back after a search has read their rows.

#include <gtest/gtest.h>

#include <thread>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");

class ProductSearchIndexTest : public ::testing::Test {
protected:
    Database& db() { return app.connection(); }

    void add(const QString& id, const QString& name, const QString& brand = QString(),
             const QString& vendor = kVendor) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = vendor;
        p.name = name;
        if (!brand.isEmpty()) p.brand = brand;
        sql::insert(db(), p);
    }

    void set(const QString& id, const QString& column, const SqlValue& value) {
        db().execute(QStringLiteral("UPDATE \"products\" SET \"%1\" = ? WHERE \"product_id\" = ?").arg(column),
                     {value, id}, QStringLiteral("products"));
    }

    // What the statement alone answers.
    QStringList bySql(const QString& query, int limit = 50, int offset = 0) {
        QString any;
        for (const char* c :
             {"name", "generic_name", "short_name", "sku", "barcode", "category", "sub_category", "product_type",
              "brand", "hsn_code", "manufacturer", "composition", "strength", "search_terms"})
            any += (any.isEmpty() ? QString() : QStringLiteral(" OR ")) + u'"' + QLatin1String(c) +
                   QStringLiteral("\" LIKE ?");
        SqlParams params{kVendor};
        for (int i = 0; i < 14; ++i) params.emplace_back(u'%' + query + u'%');
        params.emplace_back(limit);
        params.emplace_back(offset);
        QStringList ids;
        for (const ResultRow& r : db().query(QStringLiteral("SELECT product_id FROM products WHERE vendor_id = ? AND "
                                                            "is_active = 1 AND is_deleted = 0 AND (") +
                                                 any + QStringLiteral(") ORDER BY name, id LIMIT ? OFFSET ?"),
                                             params))
            ids << r.at(0).toText();
        return ids;
    }

    QStringList byDao(const QString& query, int limit = 50, int offset = 0) {
        QStringList ids;
        for (const ProductRow& r : app.productDao().searchProducts(kVendor, query, limit, offset)) ids << r.productId;
        return ids;
    }

    void expectSameAnswers(const char* when) {
        SCOPED_TRACE(when);
        for (const QString& q : {QString(), QStringLiteral("dolo"), QStringLiteral("DOLO"), QStringLiteral("650"),
                                 QStringLiteral("syrup"), QStringLiteral("cipla"), QStringLiteral("a"),
                                 QStringLiteral("zzz"), QStringLiteral("%"), QStringLiteral("cough")})
            EXPECT_EQ(byDao(q), bySql(q)) << q.toStdString();
        EXPECT_EQ(byDao(QStringLiteral("o"), 2, 1), bySql(QStringLiteral("o"), 2, 1));
    }

    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
};

TEST_F(ProductSearchIndexTest, StaysTrueThroughEveryKindOfWrite) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"), QStringLiteral("Micro"));
    add(QStringLiteral("P2"), QStringLiteral("Benadryl Syrup"), QStringLiteral("Cipla"));
    add(QStringLiteral("P3"), QStringLiteral("Aashirvaad Atta 5kg"));
    add(QStringLiteral("X1"), QStringLiteral("Dolo 650 Tablet"), QString(), QStringLiteral("V2"));
    expectSameAnswers("first search loads the index");

    add(QStringLiteral("P4"), QStringLiteral("Crocin Syrup"), QStringLiteral("GSK"));
    expectSameAnswers("after an insert");
    set(QStringLiteral("P3"), QStringLiteral("name"), QStringLiteral("Zandu Balm"));
    expectSameAnswers("after a rename that moves the product in name order");
    set(QStringLiteral("P2"), QStringLiteral("is_deleted"), 1);
    set(QStringLiteral("P1"), QStringLiteral("is_active"), 0);
    expectSameAnswers("after a soft delete and a deactivation");
    set(QStringLiteral("P4"), QStringLiteral("short_name"), QStringLiteral("Cough Syrup 100ml"));
    expectSameAnswers("after filling a column that was NULL");
    set(QStringLiteral("P4"), QStringLiteral("short_name"), SqlValue());
    db().execute(QStringLiteral("DELETE FROM products WHERE product_id = 'P4'"));
    expectSameAnswers("after clearing a column and deleting a row");
}

TEST_F(ProductSearchIndexTest, RowsReadInsideARolledBackTransactionAreReadAgain) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    expectSameAnswers("before");
    EXPECT_THROW(db().transaction([&] {
        add(QStringLiteral("P2"), QStringLiteral("Dolo Syrup"));
        set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Renamed"));
        EXPECT_EQ(byDao(QStringLiteral("dolo")), (QStringList{"P2"})) << "the open transaction's own writes are seen";
        throw AppException(QStringLiteral("undo"));
    }),
                 AppException);
    expectSameAnswers("after the rollback");
    EXPECT_EQ(byDao(QStringLiteral("dolo")), (QStringList{"P1"}));

    db().transaction([&] {
        db().transaction([&] {
            set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Inner"));
            EXPECT_EQ(byDao(QStringLiteral("inner")), (QStringList{"P1"}));
        });
        EXPECT_THROW(db().transaction([&] {
            set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Undone"));
            EXPECT_EQ(byDao(QStringLiteral("undone")), (QStringList{"P1"}));
            throw AppException(QStringLiteral("undo savepoint"));
        }),
                     AppException);
        EXPECT_EQ(byDao(QStringLiteral("undone")), QStringList()) << "a rolled-back savepoint is not kept";
        EXPECT_EQ(byDao(QStringLiteral("inner")), (QStringList{"P1"}));
    });
    expectSameAnswers("after the nested transaction");
}

TEST_F(ProductSearchIndexTest, WritesOfAnotherThreadAreSeen) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    expectSameAnswers("before");
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) add(QStringLiteral("T%1").arg(i), QStringLiteral("Dolo Thread %1").arg(i));
    });
    writer.join();
    expectSameAnswers("after another thread's writes");
    EXPECT_EQ(byDao(QStringLiteral("thread"), 100).size(), 50);
}

TEST_F(ProductSearchIndexTest, WildcardTextsAreLeftToTheEngine) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    EXPECT_FALSE(app.productSearchIndex().search(kVendor, QStringLiteral("50%"), 10, 0).has_value());
    EXPECT_FALSE(app.productSearchIndex().search(kVendor, QStringLiteral("D_lo"), 10, 0).has_value());
    EXPECT_EQ(byDao(QStringLiteral("D_lo")), (QStringList{"P1"})) << "the engine still answers, as LIKE would";
}

} // namespace
