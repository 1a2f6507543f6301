/*
 * Checks how enumerations are turned into the indexes and names used for storage and read back.
 * One template walks all listed values of a type through both forms, a table pins chosen indexes
 * and texts, and the last test reads names from a JSON object. Reading an index reports failure
 * with an empty optional, while reading a name falls back to a value fixed for each type.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "models/enums.h"

namespace {

// Text that does not parse gives an empty object, so a slip in a test's JSON would look like
// missing keys and not like an error.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(QByteArray(json)).object(); }

// Requires the list of values to be in index order without gaps, since position i must have index
// i, and then reads each value back by index and by name.
template <class E>
void expectEveryValueRoundTrips() {
    const auto values = storedEnumValues<E>();
    // An assertion and not an expectation, so a list of the wrong length ends the check before the
    // loop.
    ASSERT_EQ(int(values.size()), storedEnumCount<E>());
    for (int i = 0; i < int(values.size()); ++i) {
        const E v = values[std::size_t(i)];
        EXPECT_EQ(storedEnumIndex(v), i);
        EXPECT_EQ(storedEnumFromIndex<E>(storedEnumIndex(v)), v);
        EXPECT_EQ(storedEnumFromNameOr<E>(storedEnumName(v)), v) << storedEnumName(v).toStdString();
    }
}

} // namespace

TEST(StoredEnumerations, EveryValueRoundTripsThroughIndexAndName) {
    expectEveryValueRoundTrips<InvoiceType>();
    expectEveryValueRoundTrips<InvoiceStatus>();
    expectEveryValueRoundTrips<PaymentStatus>();
    expectEveryValueRoundTrips<FinancialTransactionType>();
    expectEveryValueRoundTrips<EntityType>();
}

// The indexes are written as plain numbers because stored data depends on them. Putting a new
// enumerator in the middle would shift the later ones; the round trip above would still pass, but
// this table would fail. The text form is the type name, a dot and the enumerator's name.
TEST(StoredEnumerations, StoredIndexesAndTextForms) {
    struct Case {
        int index;
        int expectedIndex;
        QString text;
        QString expectedText;
    };
    const std::vector<Case> cases{
        {storedEnumIndex(InvoiceStatus::completed), 9, storedEnumQualifiedName(InvoiceStatus::completed),
         "InvoiceStatus.completed"},
        {storedEnumIndex(InvoiceStatus::partiallyReturned), 12,
         storedEnumQualifiedName(InvoiceStatus::partiallyReturned), "InvoiceStatus.partiallyReturned"},
        {storedEnumIndex(PaymentStatus::partiallyRefunded), 4,
         storedEnumQualifiedName(PaymentStatus::partiallyRefunded), "PaymentStatus.partiallyRefunded"},
        {storedEnumIndex(FinancialTransactionType::adjustment), 8,
         storedEnumQualifiedName(FinancialTransactionType::adjustment), "FinancialTransactionType.adjustment"},
        {storedEnumIndex(EntityType::internal), 2, storedEnumQualifiedName(EntityType::internal),
         "EntityType.internal"},
        {storedEnumIndex(InvoiceType::pickup), 2, storedEnumQualifiedName(InvoiceType::pickup), "InvoiceType.pickup"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.index, c.expectedIndex) << c.expectedText.toStdString();
        EXPECT_EQ(c.text, c.expectedText);
    }
    // 13 is one past partiallyReturned at 12, and -1 lies below the first index. Both give no
    // value and no fallback.
    EXPECT_FALSE(storedEnumFromIndex<InvoiceStatus>(13).has_value());
    EXPECT_FALSE(storedEnumFromIndex<InvoiceStatus>(-1).has_value());
}

// A name must match exactly. Another letter case, a null, a missing key, a number or an unknown
// word gives the type's own fallback: draft, unpaid, adjustment, internal or retail.
TEST(StoredEnumerations, ChangeSetNamesFallBackWhenNothingMatches) {
    const QJsonObject entry = object(R"({"status": "Completed", "toStatus": "completed", "type": "refund",
        "entityType": "vendor", "invoiceType": 1, "fromStatus": null,
        "exactType": "refundReceived", "exactEntity": "supplier", "kind": "homeDelivery"})");

    EXPECT_EQ(storedEnumFromJson<InvoiceStatus>(entry, "status"), InvoiceStatus::draft); // letter case differs
    EXPECT_EQ(storedEnumFromJson<InvoiceStatus>(entry, "toStatus"), InvoiceStatus::completed);
    EXPECT_EQ(storedEnumFromJson<InvoiceStatus>(entry, "fromStatus"), InvoiceStatus::draft);     // null
    EXPECT_EQ(storedEnumFromJson<PaymentStatus>(entry, "paymentStatus"), PaymentStatus::unpaid); // missing
    // "refund" is only the beginning of refundReceived, and a partial name does not count as a
    // match.
    EXPECT_EQ(storedEnumFromJson<FinancialTransactionType>(entry, "type"), FinancialTransactionType::adjustment);
    EXPECT_EQ(storedEnumFromJson<FinancialTransactionType>(entry, "exactType"),
              FinancialTransactionType::refundReceived);
    EXPECT_EQ(storedEnumFromJson<EntityType>(entry, "entityType"), EntityType::internal);
    EXPECT_EQ(storedEnumFromJson<EntityType>(entry, "exactEntity"), EntityType::supplier);
    EXPECT_EQ(storedEnumFromJson<InvoiceType>(entry, "invoiceType"), InvoiceType::retail); // an index is not a name
    EXPECT_EQ(storedEnumFromJson<InvoiceType>(entry, "kind"), InvoiceType::homeDelivery);
    // The leading space is not trimmed, so this is not read as paid.
    EXPECT_EQ(storedEnumFromNameOr<PaymentStatus>(" paid"), PaymentStatus::unpaid);
    EXPECT_EQ(storedEnumFromNameOr<PaymentStatus>(""), PaymentStatus::unpaid);
}
