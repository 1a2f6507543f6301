/*
 * Checks the stock records without a database: how a batch judges its expiry, what a new batch,
 * ledger entry, alert or damage record starts with, and how ids and write-off keys are formed. The
 * current time is passed in as kNow wherever a record needs one, so the limits can be tested to
 * the millisecond. The batch's day count and the alert levels belong together, since the marker
 * for a batch without an expiry date must also fall outside the alert levels.
 */
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <gtest/gtest.h>

#include "models/product_batch.h"
#include "models/stock_ledger.h"

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

ProductBatch batchExpiring(std::optional<QDateTime> expiry) {
    ProductBatch b(kNow);
    b.expiryDate = std::move(expiry);
    return b;
}

} // namespace

// Expiry is a comparison of instants, so neither the calendar day nor the time zone of the stored
// value matters. Days are whole 24-hour spans cut towards zero: 36 hours left is 1.5 days and
// gives 1, 36 hours ago gives -1, and 23 hours either way gives 0. A count of 0 therefore does not
// tell whether the batch has expired; isExpired has to be asked, and it is still false at the
// exact instant of expiry.
TEST(ProductBatchRecord, ExpiryTestsCompareInstants) {
    constexpr qint64 hour = 3600 * 1000;
    struct Case {
        const char* what;
        std::optional<QDateTime> expiry;
        bool expired;
        int days;
    };
    const std::vector<Case> cases{
        {"no expiry date", std::nullopt, false, ProductBatch::noExpiryDays},
        {"36 hours left", kNow.addMSecs(36 * hour), false, 1},
        {"23 hours left", kNow.addMSecs(23 * hour), false, 0},
        {"expiring this instant", kNow, false, 0},
        {"a millisecond ago", kNow.addMSecs(-1), true, 0},
        {"23 hours ago", kNow.addMSecs(-23 * hour), true, 0},
        {"36 hours ago", kNow.addMSecs(-36 * hour), true, -1},
        {"10 days left, given in UTC", kNow.addDays(10).toTimeZone(QTimeZone::utc()), false, 10},
        {"an hour ago, given in another zone", kNow.addMSecs(-hour).toOffsetFromUtc(-8 * 3600), true, 0},
    };
    for (const Case& c : cases) {
        const ProductBatch b = batchExpiring(c.expiry);
        EXPECT_EQ(b.isExpired(kNow), c.expired) << c.what;
        EXPECT_EQ(b.daysToExpiry(kNow), c.days) << c.what;
    }
    // The number is written out here because the table above uses the constant itself and would
    // pass with another value.
    EXPECT_EQ(ProductBatch::noExpiryDays, 99999);
}

// Only the received quantity is given; the available quantity is copied from it, and reserved and
// sold start at zero. The creator also becomes the last modifier, and all three times come from
// the second argument.
TEST(ProductBatchRecord, CreateMakesAllReceivedUnitsAvailable) {
    const ProductBatch b = ProductBatch::create({.batchId = "B1",
                                                 .productId = "P1",
                                                 .batchNumber = "LOT-7",
                                                 .quantityReceived = 50,
                                                 .costPrice = 12.5,
                                                 .supplierState = QString("Kerala"),
                                                 .vendorId = "V1",
                                                 .createdBy = "U7",
                                                 .gstRate = 12.0,
                                                 .cgst = 37.5,
                                                 .sgst = 37.5},
                                                kNow);
    EXPECT_EQ(b.quantityReceived, 50);
    EXPECT_EQ(b.quantityAvailable, 50);
    EXPECT_EQ(b.quantityReserved, 0);
    EXPECT_EQ(b.quantitySold, 0);
    EXPECT_EQ(b.status, "active");
    EXPECT_EQ(b.lastModifiedBy, "U7");
    EXPECT_EQ(b.supplierState, QString("Kerala"));
    EXPECT_EQ(b.gstRate, 12.0);
    EXPECT_EQ(b.sgst, 37.5);
    EXPECT_EQ(b.receivedDate, kNow);
    EXPECT_EQ(b.createdAt, kNow);
    EXPECT_EQ(b.lastModifiedAt, kNow);
    EXPECT_FALSE(b.isSynced);
    EXPECT_FALSE(b.purchaseOrderId.has_value());
    EXPECT_FALSE(b.expiryDate.has_value());
}

// A missing middle part becomes UNK, but a missing user is left empty, which is why the pattern
// allows an empty group and the id shows two hyphens in a row. Both full ids are made for the same
// instant, so the trailing number has to move on by itself to keep them apart.
TEST(ProductBatchRecord, IdEndsInUserAndAUniqueMillisecond) {
    const QRegularExpression form(QStringLiteral("^V1-BATCH-(AB3|UNK)-(U7|)-(\\d+)$"));
    const QString first = ProductBatch::makeId("V1", "AB3", "U7", kNow);
    const QString second = ProductBatch::makeId("V1", "AB3", "U7", kNow);
    const QString nobody = ProductBatch::makeId("V1", QString(), QString(), kNow);
    const auto a = form.match(first);
    const auto b = form.match(second);
    const auto c = form.match(nobody);
    ASSERT_TRUE(a.hasMatch() && b.hasMatch() && c.hasMatch()) << nobody.toStdString();
    EXPECT_NE(first, second); // two receipts in the same millisecond
    EXPECT_GT(b.captured(3).toLongLong(), a.captured(3).toLongLong());
    EXPECT_TRUE(nobody.startsWith("V1-BATCH-UNK--"));
}

// An entry carries two times: the document's goes to lastModifiedAt and the moment of applying
// goes to appliedAt. The two days between them make a mix-up visible.
TEST(StockRecords, LedgerEntryAndAlertDefaults) {
    const QDateTime documentTime = kNow.addDays(-2);
    const StockLedger plain = StockLedger::entry("B1", documentTime, "RCV_INV-1", "V1", kNow);
    EXPECT_EQ(plain.appliedDelta, 0);
    EXPECT_EQ(plain.appliedAmount, 0);
    EXPECT_EQ(plain.appliedAt, kNow);
    EXPECT_EQ(plain.lastModifiedAt, documentTime);
    EXPECT_EQ(plain.transactionId, "RCV_INV-1");
    // The delta is signed and the amount is not: selling two units is stored as -2 and 2.
    const StockLedger sale = StockLedger::entry("B1", documentTime, "INV-1", "V1", kNow, -2, 2);
    EXPECT_EQ(sale.appliedDelta, -2);
    EXPECT_EQ(sale.appliedAmount, 2);

    const ExpiryAlert alert(kNow);
    EXPECT_EQ(alert.alertLevel, "info");
    EXPECT_EQ(alert.createdBy, "system");
    EXPECT_EQ(alert.daysToExpiry, 0);
    EXPECT_EQ(alert.quantityAvailable, 0);
    EXPECT_EQ(alert.expiryDate, kNow);
    EXPECT_EQ(alert.createdAt, kNow);
    EXPECT_EQ(alert.lastModifiedAt, kNow);
    EXPECT_FALSE(alert.isAcknowledged);

    const DamageRecord damage(kNow);
    EXPECT_EQ(damage.recordedAt, kNow);
    EXPECT_FALSE(damage.deletedAt.has_value());
}

// Below 30 days, expired batches included, the level is critical; 30 to 89 is warning, 90 to 179
// is info, and from 180 there is no alert. The rows sit on both sides of each limit. The marker
// for no expiry date, 99999, lies above them all, so such a batch raises no alert.
TEST(StockRecords, AlertLevelByDaysLeft) {
    struct Case {
        int days;
        std::optional<QString> level;
    };
    const std::vector<Case> cases{
        {-40, QString("critical")}, {0, QString("critical")}, {29, QString("critical")},
        {30, QString("warning")},   {89, QString("warning")}, {90, QString("info")},
        {179, QString("info")},     {180, std::nullopt},      {ProductBatch::noExpiryDays, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ExpiryAlert::levelForDays(c.days), c.level) << c.days << " days";
}

// A damage entered by hand gets a new random UUID on each call, written without braces. An expiry
// write-off derives its key from the batch id, so writing off the same batch again leads to the
// same key.
TEST(StockRecords, WriteOffKeys) {
    const QUuid entered(DamageRecord::enteredId());
    // Text that is not a UUID parses to a null one, so this check shows that the string was
    // readable at all.
    EXPECT_FALSE(entered.isNull());
    EXPECT_EQ(entered.version(), QUuid::Random);
    EXPECT_FALSE(DamageRecord::enteredId().startsWith('{'));
    EXPECT_NE(DamageRecord::enteredId(), DamageRecord::enteredId());
    EXPECT_EQ(DamageRecord::expiryWriteOffId("V1-BATCH-AB3-U7-5"), "EXP_V1-BATCH-AB3-U7-5");
}
