// Items asked for and not stocked: repeated requests count up one open row, closing a row is final,
// and the open list is ordered by demand.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/product_suggestion_dao.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("VEND-1");
const QString kOther = QStringLiteral("VEND-2");

class ProductSuggestionDaoTest : public ::testing::Test {
protected:
    std::vector<ProductSuggestionRow> all() {
        return sql::select<ProductSuggestionRow>(app.connection(), QStringLiteral("ORDER BY \"id\""));
    }
    void setTimes(qint64 id, qint64 count, qint64 lastSeenMs) {
        app.connection().execute(
            QStringLiteral(
                "UPDATE \"product_suggestions\" SET \"request_count\" = ?, \"last_seen_at\" = ? WHERE \"id\" = ?"),
            {count, lastSeenMs, id});
    }

    TempFolder folder;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; }};
    ProductSuggestionDao& dao = app.productSuggestionDao();
};

TEST_F(ProductSuggestionDaoTest, ARepeatedRequestCountsUpTheOpenRowAndKeepsTheFirstRequest) {
    const QDateTime before = QDateTime::currentDateTime();
    dao.upsertSuggestion(QStringLiteral("Dolo 650"), 2.0, QStringLiteral("strip"), kVendor);
    auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].normalizedName, QStringLiteral("dolo 650"));
    EXPECT_EQ(rows[0].requestCount, 1);
    EXPECT_EQ(rows[0].createdAt, rows[0].lastSeenAt);
    EXPECT_GE(rows[0].createdAt, before.addMSecs(-1));
    setTimes(rows[0].id, 1, 1000);

    const QDateTime beforeSecond = QDateTime::currentDateTime();
    dao.upsertSuggestion(QStringLiteral("  DOLO 650 "), 5.0, QStringLiteral("box"), kVendor);
    rows = all();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].requestCount, 2);
    EXPECT_EQ(rows[0].suggestedName, QStringLiteral("Dolo 650"));
    EXPECT_EQ(rows[0].suggestedQty, 2.0);
    EXPECT_EQ(rows[0].suggestedUnit, QStringLiteral("strip"));
    EXPECT_GE(rows[0].lastSeenAt, beforeSecond.addMSecs(-1));

    // Inner blanks make another name; another vendor has its own rows.
    dao.upsertSuggestion(QStringLiteral("Dolo  650"), 1.0, QStringLiteral("strip"), kVendor);
    dao.upsertSuggestion(QStringLiteral("Dolo 650"), 1.0, QStringLiteral("strip"), kOther);
    EXPECT_EQ(all().size(), 3u);
    EXPECT_EQ(dao.countActiveSuggestions(kVendor), 2);
    EXPECT_EQ(dao.countActiveSuggestions(kOther), 1);
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("NOBODY")), 0);
}

TEST_F(ProductSuggestionDaoTest, ClosingIsFinalAndANewRequestOpensAFreshRow) {
    struct Case {
        const char* name;
        qint64 (ProductSuggestionDao::*close)(qint64);
        bool ProductSuggestionRow::*flag;
    };
    const std::vector<Case> cases = {
        {"Crocin Advance", &ProductSuggestionDao::markDismissed, &ProductSuggestionRow::isDismissed},
        {"Amla Juice", &ProductSuggestionDao::markAddedToInventory, &ProductSuggestionRow::isAddedToInventory},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        dao.upsertSuggestion(name, 1.0, QStringLiteral("pc"), kVendor);
        dao.upsertSuggestion(name, 1.0, QStringLiteral("pc"), kVendor);
        const qint64 id = all().back().id;
        EXPECT_EQ((dao.*c.close)(id), 1) << c.name;
        EXPECT_EQ((dao.*c.close)(id + 1000), 0) << c.name;

        dao.upsertSuggestion(name, 1.0, QStringLiteral("pc"), kVendor);
        const auto rows = all();
        const ProductSuggestionRow& closed = rows[rows.size() - 2];
        EXPECT_EQ(closed.id, id);
        EXPECT_TRUE(closed.*c.flag) << c.name;
        EXPECT_EQ(closed.requestCount, 2) << c.name;
        EXPECT_EQ(rows.back().requestCount, 1) << c.name;
        EXPECT_FALSE(rows.back().*c.flag) << c.name;
    }
    EXPECT_EQ(dao.countActiveSuggestions(kVendor), 2);
}

TEST_F(ProductSuggestionDaoTest, OpenListIsByCountThenLatestRequest) {
    for (const char* name : {"a", "b", "c", "d", "closed"})
        dao.upsertSuggestion(QString::fromLatin1(name), 1.0, QStringLiteral("pc"), kVendor);
    dao.upsertSuggestion(QStringLiteral("elsewhere"), 1.0, QStringLiteral("pc"), kOther);
    const auto rows = all();
    setTimes(rows[0].id, 3, 2000); // a
    setTimes(rows[1].id, 3, 5000); // b
    setTimes(rows[2].id, 4, 1000); // c
    setTimes(rows[3].id, 1, 9000); // d
    setTimes(rows[4].id, 9, 9000);
    dao.markDismissed(rows[4].id);

    QStringList names;
    for (const auto& r : dao.getActiveSuggestions(kVendor)) names << r.suggestedName;
    EXPECT_EQ(names, (QStringList{"c", "b", "a", "d"}));
}

} // namespace
