// Items asked for and not stocked: repeated requests count up one open row (stamped by the
// database's clock), closing a row is final, and the open list is ordered by demand.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/product_suggestion_dao.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("VEND-1");
const QString kOther = QStringLiteral("VEND-2");
// Every expected time is this instant plus an offset, so the checks compare exact times and do not
// depend on when the tests run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

// GoogleTest builds the fixture anew for each test, so every test starts with its own folder,
// clock and database. Vendors are passed call by call, which lets one database hold the rows of
// several.
class ProductSuggestionDaoTest : public ::testing::Test {
protected:
    // Open and closed rows of all vendors, by id. The tests count on this order: back() is taken
    // as the row made last and the indexes follow the order of insertion.
    std::vector<ProductSuggestionRow> all() {
        return sql::select<ProductSuggestionRow>(app.connection(), QStringLiteral("ORDER BY \"id\""));
    }
    // Writes the count and time past the dao, to set up states that would otherwise take many
    // requests. lastSeenMs is the raw column value, not an offset from kNow as in request().
    void setTimes(qint64 id, qint64 count, qint64 lastSeenMs) {
        app.connection().execute(
            QStringLiteral(
                "UPDATE \"product_suggestions\" SET \"request_count\" = ?, \"last_seen_at\" = ? WHERE \"id\" = ?"),
            {count, lastSeenMs, id});
    }

    // The clock is set to kNow plus atMs, not moved on by it, so each call names its own instant
    // whatever ran before. The default vendor is "V1", not kVendor: read the results back under
    // "V1".
    void request(const char* name, qint64 atMs, const char* vendor = "V1") {
        clock.set(kNow.addMSecs(atMs));
        dao.upsertSuggestion(QString::fromUtf8(name), 1.0, QStringLiteral("pcs"), QString::fromUtf8(vendor));
    }

    // The order of these members matters. The database is built from the folder's path and its
    // callback reads the clock, so both must come before it; being destroyed in reverse order,
    // they also outlive it.
    TempFolder folder;
    FixedClock clock{kNow};
    // The requests are stamped by the clock the database is given.
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    // A reference obtained from app, so it has to be declared after it.
    ProductSuggestionDao& dao = app.productSuggestionDao();
};

TEST_F(ProductSuggestionDaoTest, ARepeatedRequestCountsUpTheOpenRowAndKeepsTheFirstRequest) {
    dao.upsertSuggestion(QStringLiteral("Dolo 650"), 2.0, QStringLiteral("strip"), kVendor);
    auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].normalizedName, QStringLiteral("dolo 650"));
    EXPECT_EQ(rows[0].requestCount, 1);
    EXPECT_EQ(rows[0].createdAt, rows[0].lastSeenAt);
    EXPECT_EQ(rows[0].createdAt, kNow);
    // Moves the stored last-seen time far from kNow, so that the time checked after the second
    // request can only be that request's own stamp.
    setTimes(rows[0].id, 1, 1000);

    clock.advanceMs(5000);
    // Case, outer blanks, quantity and unit all differ, yet the name still comes down to "dolo
    // 650". The row counts up to 2 and keeps the first spelling, 2.0 and "strip".
    dao.upsertSuggestion(QStringLiteral("  DOLO 650 "), 5.0, QStringLiteral("box"), kVendor);
    rows = all();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].requestCount, 2);
    EXPECT_EQ(rows[0].suggestedName, QStringLiteral("Dolo 650"));
    EXPECT_EQ(rows[0].suggestedQty, 2.0);
    EXPECT_EQ(rows[0].suggestedUnit, QStringLiteral("strip"));
    EXPECT_EQ(rows[0].lastSeenAt, kNow.addMSecs(5000));
    EXPECT_EQ(rows[0].createdAt, kNow);

    // Inner blanks make another name; another vendor has its own rows.
    dao.upsertSuggestion(QStringLiteral("Dolo  650"), 1.0, QStringLiteral("strip"), kVendor);
    dao.upsertSuggestion(QStringLiteral("Dolo 650"), 1.0, QStringLiteral("strip"), kOther);
    EXPECT_EQ(all().size(), 3u);
    EXPECT_EQ(dao.countActiveSuggestions(kVendor), 2);
    EXPECT_EQ(dao.countActiveSuggestions(kOther), 1);
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("NOBODY")), 0);
}

TEST_F(ProductSuggestionDaoTest, ClosingIsFinalAndANewRequestOpensAFreshRow) {
    // Pointers to members let both ways of closing a row go through the same steps: the call that
    // closes it and the flag it must set.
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
        // The two requests above share one row, so the last row is the one to close.
        const qint64 id = all().back().id;
        EXPECT_EQ((dao.*c.close)(id), 1) << c.name;
        // The result is the number of rows closed; an id well past the last row gives 0 and not an
        // error.
        EXPECT_EQ((dao.*c.close)(id + 1000), 0) << c.name;

        dao.upsertSuggestion(name, 1.0, QStringLiteral("pc"), kVendor);
        const auto rows = all();
        // Rows of the earlier case are still in the table, so the closed row is found from the
        // end: second to last, just before the fresh one.
        const ProductSuggestionRow& closed = rows[rows.size() - 2];
        EXPECT_EQ(closed.id, id);
        EXPECT_TRUE(closed.*c.flag) << c.name;
        EXPECT_EQ(closed.requestCount, 2) << c.name;
        EXPECT_EQ(rows.back().requestCount, 1) << c.name;
        EXPECT_FALSE(rows.back().*c.flag) << c.name;
    }
    // Each case leaves its fresh row open, so two cases leave two.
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
    // The highest count of all: were closed rows listed, this one would come first.
    setTimes(rows[4].id, 9, 9000);
    dao.markDismissed(rows[4].id);

    QStringList names;
    for (const auto& r : dao.getActiveSuggestions(kVendor)) names << r.suggestedName;
    // c leads with 4 requests; a and b tie at 3, and b was seen later (5000 against 2000); d was
    // seen last of the four but has one request, so recency decides only between equal counts.
    EXPECT_EQ(names, (QStringList{"c", "b", "a", "d"}));
}

TEST_F(ProductSuggestionDaoTest, RepeatedRequestsOfOneNameCountOnTheFirstRequestsRow) {
    dao.upsertSuggestion(QStringLiteral("  Cough Syrup "), 2.5, QStringLiteral("bottle"), QStringLiteral("V1"));
    clock.set(kNow.addSecs(60));
    dao.upsertSuggestion(QStringLiteral("cough syrup"), 9.0, QStringLiteral("pcs"), QStringLiteral("V1"));
    clock.set(kNow.addSecs(120));
    dao.upsertSuggestion(QStringLiteral("COUGH SYRUP"), 1.0, QStringLiteral("pcs"), QStringLiteral("V1"));
    const auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    // Comparing the whole row also catches a change in a column that no single check names. The
    // values stand in the row's field order; the name keeps its blanks while the normalized one is
    // trimmed and lowered.
    const ProductSuggestionRow expected{rows[0].id,
                                        QStringLiteral("V1"),
                                        QStringLiteral("  Cough Syrup "),
                                        QStringLiteral("cough syrup"),
                                        2.5,
                                        QStringLiteral("bottle"),
                                        3,
                                        kNow,
                                        kNow.addSecs(120),
                                        false,
                                        false};
    EXPECT_EQ(rows[0], expected) << rows[0].toString().toStdString();

    // Another shop, and nobody signed in, count apart.
    request("Cough Syrup", 0, "V2");
    request("Cough Syrup", 0, "");
    request("cough syrup", 1, "");
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("V1")), 1);
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("V2")), 1);
    const auto anonymous = dao.getActiveSuggestions(QString());
    ASSERT_EQ(anonymous.size(), 1u);
    EXPECT_EQ(anonymous[0].requestCount, 2);
}

TEST_F(ProductSuggestionDaoTest, AClosedSuggestionKeepsItsCountAndTheNextRequestStartsAfresh) {
    struct Case {
        const char* what;
        qint64 (ProductSuggestionDao::*close)(qint64);
        // Both flags are checked in both cases, so a closing that set the other flag as well would
        // fail.
        bool dismissed, added;
    };
    const std::vector<Case> cases{
        {"dismissed", &ProductSuggestionDao::markDismissed, true, false},
        {"added to the catalogue", &ProductSuggestionDao::markAddedToInventory, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the table between cases, so that the closed row is at index 0 and the new one at
        // index 1 in each pass.
        app.connection().execute(QStringLiteral("DELETE FROM \"product_suggestions\""));
        request("Ghee", 0);
        request("Ghee", 1);
        const qint64 closedId = all().at(0).id;
        (dao.*c.close)(closedId);
        EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("V1")), 0);
        request("ghee", 2);

        const auto rows = all();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].id, closedId);
        EXPECT_EQ(rows[0].requestCount, 2);
        // Still the second request's time: neither the closing nor the request at 2 ms stamped the
        // closed row again.
        EXPECT_EQ(rows[0].lastSeenAt, kNow.addMSecs(1));
        EXPECT_EQ(rows[0].isDismissed, c.dismissed);
        EXPECT_EQ(rows[0].isAddedToInventory, c.added);
        EXPECT_EQ(rows[1].requestCount, 1);
        EXPECT_EQ(dao.getActiveSuggestions(QStringLiteral("V1")), std::vector<ProductSuggestionRow>{rows[1]});
    }
}

TEST_F(ProductSuggestionDaoTest, ActiveListIsMostRequestedThenMostRecentlySeen) {
    // Inserts the row directly, with the count and time given, and returns its id so that the row
    // can be closed at once.
    const auto add = [&](const char* name, qint64 count, qint64 lastSeenMs) {
        ProductSuggestionsCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.suggestedName = c.normalizedName = QString::fromUtf8(name);
        c.requestCount = count;
        c.lastSeenAt = kNow.addMSecs(lastSeenMs);
        return sql::insert(app.connection(), c);
    };
    add("three", 3, 900);
    add("five-earlier", 5, 100);
    add("five-later", 5, 200);
    dao.markDismissed(add("dismissed", 9, 0));
    QStringList order;
    for (const auto& r : dao.getActiveSuggestions(QStringLiteral("V1"))) order << r.suggestedName;
    // Both rows with 5 requests precede "three", although it was seen latest at 900; between them
    // 200 comes before 100. The dismissed row's 9 requests do not count.
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("five-later"), QStringLiteral("five-earlier"), QStringLiteral("three")}));
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("V1")), 3);
}

// Requests alone keep one open row to a name, so the pair is inserted past the dao. With two rows
// to choose from, the request must throw and not pick one.
TEST_F(ProductSuggestionDaoTest, TwoActiveRowsOfOneNameFailTheRequestAndWriteNothing) {
    for (int i = 0; i < 2; ++i) {
        ProductSuggestionsCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.normalizedName = QStringLiteral("ghee");
        sql::insert(app.connection(), c);
    }
    const auto before = all();
    EXPECT_THROW(request("Ghee", 5), AppException);
    // Whole rows are compared, so a raised count, a new time or a third row would each show.
    EXPECT_EQ(all(), before);
}

// undoDismissed returns the id of the open row that now carries the requests, which need not be
// the id passed in, or nullopt when there is no dismissal to undo.
TEST_F(ProductSuggestionDaoTest, UndoingADismissalReopensTheRowOrFoldsItIntoTheNameAskedForSince) {
    // Reopened as it was: same row, count and last-seen time.
    request("Ghee", 0);
    request("Ghee", 10);
    const qint64 ghee = all().at(0).id;
    dao.markDismissed(ghee);
    EXPECT_EQ(dao.undoDismissed(ghee), ghee);
    auto open = dao.getActiveSuggestions(QStringLiteral("V1"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].id, ghee);
    EXPECT_EQ(open[0].requestCount, 2);
    EXPECT_EQ(open[0].lastSeenAt, kNow.addMSecs(10));

    // Asked for again while dismissed: the new open row takes the dismissed one's requests and the
    // later time, and the dismissed row stays closed, so the name has one open row.
    dao.markDismissed(ghee);
    // The trailing blank and capitals still normalize to the dismissed row's name, but a closed
    // row takes no requests, so a second row opens.
    request("GHEE ", 50);
    const qint64 fresh = all().back().id;
    ASSERT_NE(fresh, ghee);
    EXPECT_EQ(dao.undoDismissed(ghee), fresh);
    open = dao.getActiveSuggestions(QStringLiteral("V1"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].id, fresh);
    // 2 requests from the dismissed row and 1 of its own; the last-seen time is the later of 10
    // and 50 ms.
    EXPECT_EQ(open[0].requestCount, 3);
    EXPECT_EQ(open[0].lastSeenAt, kNow.addMSecs(50));
    EXPECT_TRUE(all().at(0).isDismissed);
    // A further request still counts on the one open row.
    request("ghee", 60);
    EXPECT_EQ(dao.getActiveSuggestions(QStringLiteral("V1")).at(0).requestCount, 4);

    // Nothing to take back: an open row, a row added to the catalogue, an unknown id.
    request("Amla", 70);
    const qint64 amla = all().back().id;
    EXPECT_EQ(dao.undoDismissed(amla), std::nullopt);
    dao.markAddedToInventory(amla);
    // Dismissing a row already added to the catalogue must not give undo a way to reopen it.
    dao.markDismissed(amla);
    EXPECT_EQ(dao.undoDismissed(amla), std::nullopt);
    EXPECT_EQ(dao.undoDismissed(amla + 1000), std::nullopt);
    // What remains open is the one "ghee" row; the undo calls that returned nullopt opened
    // nothing.
    EXPECT_EQ(dao.countActiveSuggestions(QStringLiteral("V1")), 1);
}

} // namespace
