/*
 * Checks how customer, supplier and bank account ids are built and what new party, shop, return
 * and challan records start with. The id tests pass in the stored count, the random source or the
 * time, so the expected parts can be worked out beforehand. The default tests build records at one
 * fixed moment and look at which fields are empty, which have no value and which carry that
 * moment. The last test covers how a challan's status text is read.
 */
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

#include "models/bank_account.h"
#include "models/challan.h"
#include "models/party.h"
#include "models/returns.h"
#include "models/vendor.h"

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

} // namespace

TEST(PartyRecords, IdsCountStoredPartiesAndEndInThreeRandomDigits) {
    struct Case {
        QString tag;
        QString key;
        qint64 stored;
        QString expectedStart;
    };
    // The number is the stored count plus one, padded to four digits: 11 gives 0012 and 9999 gives
    // 10000, which grows and is not cut. An empty terminal key is written as UNK, so the id keeps
    // its number of parts.
    const std::vector<Case> cases{
        {"-CUST-", "AB3", 11, "V1-CUST-AB3-0012-"},   {"-CUST-", "", 11, "V1-CUST-UNK-0012-"},
        {"-CUST-", "AB3", 0, "V1-CUST-AB3-0001-"},    {"-SUP-", "AB3", 9999, "V1-SUP-AB3-10000-"},
        {"-SUP-", "K9Z", 12345, "V1-SUP-K9Z-12346-"},
    };
    // A fixed seed gives the same draws on each run, so the range check below cannot fail by
    // chance on one run and pass on the next.
    QRandomGenerator random(7);
    for (const Case& c : cases) {
        const QString id = c.tag == "-CUST-" ? Customer::makeId("V1", c.key, c.stored, random)
                                             : Supplier::makeId("V1", c.key, c.stored, random);
        ASSERT_TRUE(id.startsWith(c.expectedStart)) << id.toStdString();
        // Only what follows the expected start is matched, and the first digit may not be 0, so
        // the ending is three digits wide without padding.
        EXPECT_TRUE(QRegularExpression("^[1-9]\\d\\d$").match(id.mid(c.expectedStart.size())).hasMatch())
            << id.toStdString();
    }

    // The random part covers 100 to 999 and nothing else.
    std::set<int> drawn;
    // 20000 draws over 900 values come to about 22 for each, enough to reach both ends. The set is
    // sorted, so its first and last elements are the smallest and largest draw.
    for (int i = 0; i < 20000; ++i) drawn.insert(Customer::makeId("V1", "AB3", 0, random).section(u'-', -1).toInt());
    EXPECT_EQ(*drawn.begin(), 100);
    EXPECT_EQ(*drawn.rbegin(), 999);
}

TEST(PartyRecords, CreateGivesAnActiveUnsyncedPartyWithNothingOutstanding) {
    // Only the phone and the state are given in the contact; the email checked below shows that
    // the rest stays without a value.
    const Customer c = Customer::create({.customerId = "C1",
                                         .name = "Asha",
                                         .vendorId = "V1",
                                         .createdBy = "U7",
                                         .contact = {.phone = QString("9800000000"), .state = QString("Kerala")}},
                                        kNow);
    EXPECT_EQ(c.id, 0);
    EXPECT_EQ(c.creditLimit, 0);
    EXPECT_EQ(c.outstandingBalance, 0);
    EXPECT_TRUE(c.isActive);
    EXPECT_FALSE(c.isSynced);
    EXPECT_FALSE(c.isDeleted);
    // Nobody has changed the record yet, so the creator also counts as the last modifier.
    EXPECT_EQ(c.lastModifiedBy, "U7");
    EXPECT_EQ(c.phone, QString("9800000000"));
    EXPECT_EQ(c.state, QString("Kerala"));
    EXPECT_FALSE(c.email.has_value());
    EXPECT_FALSE(c.lastSyncedAt.has_value());
    EXPECT_EQ(c.createdAt, kNow);
    EXPECT_EQ(c.lastModifiedAt, kNow);

    const Supplier s =
        Supplier::create({.supplierId = "S1", .name = "Wholesale", .vendorId = "V1", .createdBy = "U7"}, kNow);
    // Pointers let one loop check all the optional contact fields; a new optional field has to be
    // added to this list to be covered.
    for (const auto* field : {&s.phone, &s.email, &s.gstNumber, &s.address, &s.city, &s.district, &s.state, &s.pincode})
        EXPECT_FALSE(field->has_value());
    EXPECT_EQ(s.lastModifiedBy, "U7");
    EXPECT_EQ(s.outstandingBalance, 0);
}

TEST(PartyRecords, ShopProfileAndBankAccountDefaults) {
    const Vendor v(kNow);
    // These fields are plain texts that start empty, while the ones in the next check are
    // optionals that start without a value.
    for (const QString* text : {&v.vendorId, &v.businessName, &v.gstNumber, &v.address, &v.location, &v.landmark,
                                &v.pincode, &v.district, &v.state, &v.phone})
        EXPECT_TRUE(text->isEmpty());
    EXPECT_FALSE(v.email || v.website || v.tradeLicense || v.latitude || v.longitude);
    EXPECT_FALSE(v.managerSyncEnabled);
    // The shop profile starts with a sync time, whereas a new customer has none, so a set value
    // here does not show that a sync took place.
    EXPECT_EQ(v.lastSyncedAt, kNow);
    EXPECT_EQ(v.createdAt, kNow);
    EXPECT_EQ(v.lastModifiedAt, kNow);

    const BankAccount a = BankAccount::create(
        {.accountId = "ACC-1", .bankName = "State Bank", .accountNumber = "123", .isDefault = true, .vendorId = "V1"},
        kNow);
    EXPECT_TRUE(a.isDefault);
    EXPECT_TRUE(a.isActive);
    EXPECT_TRUE(a.branchName.isEmpty() && a.accountType.isEmpty() && a.upiId.isEmpty());
    EXPECT_FALSE(a.isSynced || a.isDeleted);
    EXPECT_EQ(a.createdAt, kNow);
}

TEST(PartyRecords, BankAccountIdsAreUniqueMilliseconds) {
    const QString first = BankAccount::makeId(kNow);
    // The same moment is passed twice on purpose: the second id has to move on to a later
    // millisecond, or two accounts made at once would share an id.
    const QString second = BankAccount::makeId(kNow);
    const QRegularExpression form("^ACC-(\\d+)$");
    const auto a = form.match(first);
    const auto b = form.match(second);
    ASSERT_TRUE(a.hasMatch() && b.hasMatch()) << first.toStdString();
    // At least, not exactly: as ids never repeat, the number may lie past the moment that was
    // passed in.
    EXPECT_GE(a.captured(1).toLongLong(), kNow.toMSecsSinceEpoch());
    EXPECT_GT(b.captured(1).toLongLong(), a.captured(1).toLongLong());
}

TEST(DocumentRecords, ReturnAndChallanDefaults) {
    const SalesReturn sale(kNow);
    EXPECT_EQ(sale.status, "completed");
    EXPECT_TRUE(sale.originalInvoiceId.isEmpty() && sale.originalInvoiceNo.isEmpty());
    EXPECT_FALSE(sale.reason.has_value());
    EXPECT_EQ(sale.subtotal + sale.cgst + sale.sgst + sale.igst + sale.totalAmount, 0);
    EXPECT_EQ(sale.returnDate, kNow);
    EXPECT_EQ(sale.createdAt, kNow);
    EXPECT_EQ(sale.lastModifiedAt, kNow);

    const PurchaseReturn purchase(kNow);
    // A purchase return may have no original invoice number at all, while a sales return holds an
    // empty text there.
    EXPECT_FALSE(purchase.originalInvoiceNo.has_value());
    EXPECT_FALSE(purchase.reason.has_value());
    EXPECT_EQ(purchase.status, "completed");

    SalesReturnLineItem line(kNow);
    EXPECT_EQ(line.gstRate, 0);
    // Returned quantities may be fractions, so the field must not cut 2.5 down to 2.
    line.quantity = 2.5;
    EXPECT_EQ(line.quantity, 2.5);
    EXPECT_EQ(PurchaseReturnLineItem(kNow).costRate, 0);

    const ProcurementChallan challan(kNow);
    EXPECT_EQ(challan.status, "draft");
    EXPECT_EQ(challan.totalEstimatedValue, 0);
    EXPECT_FALSE(challan.notes.has_value());
    EXPECT_EQ(challan.generatedAt, kNow);
}

TEST(DocumentRecords, ChallanCountsAsReceivedInAnyLetterCase) {
    struct Case {
        QString status;
        bool received;
    };
    ProcurementChallan challan(kNow);
    // Only letter case is overlooked. "received " with a trailing space does not count as
    // received, so a status has to be stored without stray spaces.
    for (const Case& c : std::vector<Case>{{"received", true},
                                           {"RECEIVED", true},
                                           {"Received", true},
                                           {"draft", false},
                                           {"", false},
                                           {"received ", false}}) {
        challan.status = c.status;
        EXPECT_EQ(challan.isReceived(), c.received) << c.status.toStdString();
    }
}
