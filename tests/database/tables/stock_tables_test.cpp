// The stock ledger, damage records and expiry alerts tables: their stored shape and defaults, the
// ledger's unique key, the stable damage key, and the expiry check's days and levels.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/catalogue_tables.h"
#include "database/tables/stock_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"
#include "utils/stable_hash.h"

using namespace table_shape::by_sql_name;

namespace {

// A fixed instant in place of the clock, so the expiry cases give the same days on every run.
const QDateTime kNow = at(1765800000000LL);
// 86,400,000 milliseconds. The 64-bit type matters for the larger cases: 180 days is
// 15,552,000,000, beyond a 32-bit integer.
const qint64 kDay = 24LL * 3600 * 1000;

class StockTables : public KeyedDatabaseTest {
protected:
    // The base set-up has to run first, since the create statements need the db it provides. With
    // the tables in place, each test can insert straight away. The ledger statement says IF NOT
    // EXISTS, so running it again on the same database leaves the table as it is.
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(StockLedgerRow::schema().createStatement());
        db->executeScript(DamageRecordRow::schema().createStatement());
        db->executeScript(ExpiryAlertRow::schema().createStatement());
    }
    qint64 rows(const char* table) { return rowCount(*db, QString::fromUtf8(table)); }
    // Ordered by row id so that whole vectors can be compared; without ORDER BY, SQL promises no
    // order.
    std::vector<ExpiryAlertRow> alerts() { return sql::select<ExpiryAlertRow>(*db, QStringLiteral("ORDER BY \"id\"")); }
};

// Lists the columns in declaration order, followed by the unique column sets. The ledger alone has
// such a set, the pair of batch_id and transaction_id; the empty braces for the other two tables
// state that they have none.
TEST_F(StockTables, FreshTablesHaveTheirColumnsAndIndexes) {
    expectShape(*db, {StockLedgerRow::schema(),
                      {rowId(), text("batch_id"), text("transaction_id"), text("vendor_id"), date("applied_at"),
                       date("last_modified_at"), integer("applied_delta"), real("applied_amount")},
                      {{QStringLiteral("batch_id"), QStringLiteral("transaction_id")}}});
    expectShape(*db, {DamageRecordRow::schema(),
                      {rowId(),
                       text("damage_id"),
                       text("product_id"),
                       text("product_name"),
                       text("batch_id"),
                       text("vendor_id"),
                       text("batch_number"),
                       integer("quantity"),
                       text("reason"),
                       real("loss_amount"),
                       text("recorded_by"),
                       date("recorded_at"),
                       flag("is_synced"),
                       date("last_modified_at"),
                       date("created_at"),
                       text("created_by"),
                       text("last_modified_by"),
                       flag("is_deleted"),
                       optDate("deleted_at"),
                       optText("deleted_by")},
                      {}});
    expectShape(*db, {ExpiryAlertRow::schema(),
                      {rowId(), text("product_id"), text("batch_id"), text("vendor_id"), text("batch_number"),
                       date("expiry_date"), integer("days_to_expiry"), integer("quantity_available"),
                       text("alert_level", "'info'"), flag("is_acknowledged"), optDate("acknowledged_at"),
                       optText("acknowledged_by"), date("created_at"), text("created_by", "'system'"),
                       flag("is_synced"), date("last_modified_at"), flag("is_deleted")},
                      {}});
    // No column is required: each one is the row id, has a default or accepts NULL. This is what
    // lets the test of empty inserts store a row from a blank companion.
    EXPECT_TRUE(missingOnInsert<StockLedgersTable>().isEmpty());
    EXPECT_TRUE(missingOnInsert<DamageRecordsTable>().isEmpty());
    EXPECT_TRUE(missingOnInsert<ExpiryAlertsTable>().isEmpty());
}

// Compares the full text, so a change in column order, a default or spacing fails here. The UNIQUE
// clause stands last because SQLite takes table constraints only after the column definitions.
TEST_F(StockTables, LedgerCreateStatementEndsWithItsUniqueKey) {
    EXPECT_EQ(StockLedgerRow::schema().createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"stock_ledgers\" ("
                             "\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"batch_id\" TEXT NOT NULL DEFAULT '', "
                             "\"transaction_id\" TEXT NOT NULL DEFAULT '', "
                             "\"vendor_id\" TEXT NOT NULL DEFAULT '', "
                             "\"applied_at\" INTEGER NOT NULL DEFAULT 0, "
                             "\"last_modified_at\" INTEGER NOT NULL DEFAULT 0, "
                             "\"applied_delta\" INTEGER NOT NULL DEFAULT 0, "
                             "\"applied_amount\" REAL NOT NULL DEFAULT 0.0, "
                             "UNIQUE (\"batch_id\", \"transaction_id\"));"));
}

// The expected id is the one the insert returns, and the other lines set the defaults that differ
// from a fresh row. One blank ledger row is the limit: a second would repeat the pair of two empty
// strings, which the unique key refuses because they are not NULL.
TEST_F(StockTables, EmptyInsertsStoreRowsOfDefaults) {
    StockLedgerRow ledger;
    ledger.id = sql::insert(*db, StockLedgersCompanion());
    ledger.appliedAt = ledger.lastModifiedAt = epoch();
    EXPECT_EQ(sql::select<StockLedgerRow>(*db), std::vector<StockLedgerRow>{ledger});

    DamageRecordRow damage;
    damage.id = sql::insert(*db, DamageRecordsCompanion());
    damage.recordedAt = damage.lastModifiedAt = damage.createdAt = epoch();
    EXPECT_EQ(sql::select<DamageRecordRow>(*db), std::vector<DamageRecordRow>{damage});

    ExpiryAlertRow alert;
    alert.id = sql::insert(*db, ExpiryAlertsCompanion());
    alert.alertLevel = QStringLiteral("info");
    alert.createdBy = QStringLiteral("system");
    alert.expiryDate = alert.createdAt = alert.lastModifiedAt = epoch();
    EXPECT_EQ(alerts(), std::vector<ExpiryAlertRow>{alert});
}

// The accepted entries differ in batch or transaction: B1 with INV-1, B2 with INV-1 and B1 with
// INV-2. Repeating B1 with INV-1 fails even under V2, since the vendor is no part of the key. The
// count of 3 shows that the refused inserts left nothing behind.
TEST_F(StockTables, LedgerKeyIsTheBatchAndTransactionWhateverTheVendor) {
    auto entry = [](const char* vendor, const char* batch, const char* txn) {
        StockLedgersCompanion c;
        c.vendorId = QString::fromUtf8(vendor);
        c.batchId = QString::fromUtf8(batch);
        c.transactionId = QString::fromUtf8(txn);
        return c;
    };
    sql::insert(*db, entry("V1", "B1", "INV-1"));
    sql::insert(*db, entry("V1", "B2", "INV-1"));
    sql::insert(*db, entry("V1", "B1", "INV-2"));
    EXPECT_THROW(sql::insert(*db, entry("V1", "B1", "INV-1")), DatabaseException);
    EXPECT_THROW(sql::insert(*db, entry("V2", "B1", "INV-1")), DatabaseException);
    EXPECT_EQ(rows("stock_ledgers"), 3);

    // No unique damage id: two write-offs under one id are two rows.
    DamageRecordsCompanion damage;
    damage.damageId = QStringLiteral("D-1");
    const qint64 first = sql::insert(*db, damage);
    EXPECT_NE(sql::insert(*db, damage), first);
}

// Fixed hash values catch a change in the algorithm or in the text encoding. The Devanagari case
// matters for the latter: its three letters are nine bytes in UTF-8, so hashing UTF-16 units would
// give another result, while a plain letter tests little of that.
TEST(StableHash, IsSixtyFourBitFnv1aOverUtf8) {
    struct Case {
        QString text;
        quint64 hash;
    };
    const std::vector<Case> cases{
        {QString(), 0xcbf29ce484222325ULL},
        {QStringLiteral("a"), 0xaf63dc4c8601ec8cULL},
        {QStringLiteral("foobar"), 0x85944171f73967e8ULL},
        {QStringLiteral("\u0926\u0935\u093e"), 0x98dd07a46294b76aULL}, // three Devanagari letters
    };
    for (const Case& c : cases) EXPECT_EQ(fnv1a64(c.text), c.hash) << c.text.toStdString();
}

// The literal key catches a change in how the parts are joined or hashed, which would give the
// same write-off a new key. Its number is above 9223372036854775807, the signed 64-bit maximum, so
// it has to be printed as unsigned. One millisecond more, or batch B2 for B1, must give a
// different key.
TEST(DamageKeys, LedgerKeyIsStableAndTracksEveryPart) {
    const QDateTime recorded = at(1700000000000LL);
    const QString key = damageLedgerKey(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("B1"), recorded);
    EXPECT_EQ(key, QStringLiteral("DMG_9400147935565945178"));
    EXPECT_NE(damageLedgerKey(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("B1"), recorded.addMSecs(1)),
              key);
    EXPECT_NE(damageLedgerKey(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("B2"), recorded), key);

    struct Case {
        const char* damageId;
        const char* expected;
    };
    // A record's own damage id is used as it stands. When it is empty, which is also the column
    // default, the key falls back to the product id and the recording time in milliseconds, here
    // P1_1700000000000.
    for (const Case& c : std::vector<Case>{{"3f2c-uuid", "3f2c-uuid"}, {"", "P1_1700000000000"}}) {
        DamageRecordRow record;
        record.damageId = QString::fromUtf8(c.damageId);
        record.productId = QStringLiteral("P1");
        record.recordedAt = recorded;
        EXPECT_EQ(damageRecordSyncKey(record), QString::fromUtf8(c.expected));
    }
}

// Days are cut toward zero: one and a half days past expiry gives -1, where rounding down would
// give -2, and half a day on either side gives 0. The levels follow from the days: below 30
// critical, including expired stock, below 90 warning, below 180 info. From 180 on there is no
// level.
TEST(ExpiryAlertLevels, DaysTruncateTowardZeroAndSetTheLevel) {
    struct Case {
        qint64 untilExpiryMs;
        qint64 days;
        std::optional<QString> level;
    };
    // Each limit is tested on both sides. One millisecond short of 30 days is 29 whole days and
    // still critical, while exactly 30 days is already a warning.
    const std::vector<Case> cases{
        {-kDay - kDay / 2, -1, alert_level::kCritical},
        {-kDay / 2, 0, alert_level::kCritical},
        {kDay / 2, 0, alert_level::kCritical},
        {30 * kDay - 1, 29, alert_level::kCritical},
        {30 * kDay, 30, alert_level::kWarning},
        {90 * kDay - 1, 89, alert_level::kWarning},
        {90 * kDay, 90, alert_level::kInfo},
        {180 * kDay - 1, 179, alert_level::kInfo},
        {180 * kDay, 180, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.untilExpiryMs);
        const qint64 days = wholeDaysToExpiry(kNow, kNow.addMSecs(c.untilExpiryMs));
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(expiryAlertLevel(days), c.level);
    }
}

} // namespace
