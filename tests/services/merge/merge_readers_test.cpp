/*
 * Checks the functions that turn change-set JSON into records and the order that picks between two
 * versions of a record. The decoder tests start from a readable object, change or add a few keys,
 * and compare either the field read or the exact text of the refusal. Together they fix where
 * reading is lenient and where it is strict: an unusable amount or an unknown name takes a
 * fallback, while a flag, date, text or whole number of the wrong kind throws RecordRefused. A
 * fixed clock is passed to the decoders, so times taken at reading can be compared exactly. No
 * database is involved.
 */
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <optional>
#include <gtest/gtest.h>

#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/money_merge.h"
#include "services/merge/version_order.h"

namespace {

// This instant is 2025-12-15T12:00:00Z, a year before the dates in the sample records, so a time
// taken from the clock cannot be mistaken for one read from the record.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
const ChangeSetDecoders::Now kClock = [] { return kNow; };

// Text that does not parse gives an empty array, and at(0) then returns Undefined instead of
// failing. Inserting Undefined into an object removes the key, so a typing slip in a table of
// cases would act as a missing key.
QJsonValue json(const char* text) {
    // Wrapped in a list so that a bare value parses.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

TEST(MergeNumberReaders, ReadNumbersTextsAndFallBackOnTheRest) {
    struct Case {
        const char* value;
        double d; // with the fallback 3
        std::optional<double> dn;
    };
    // A truth value is not turned into 1 or 0, nor is null turned into 0; both take the fallback.
    // The text "nan" matters because Qt's own text-to-double conversion accepts it, and a NaN let
    // through would spoil every sum it entered.
    const Case cases[] = {
        {"12", 12.0, 12.0},          {"\"7.5\"", 7.5, 7.5},       {"\"x\"", 3.0, std::nullopt},
        {"true", 3.0, std::nullopt}, {"null", 3.0, std::nullopt}, {"\"nan\"", 3.0, std::nullopt},
        {"[1]", 3.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ChangeSetReader::d(json(c.value), 3.0), c.d);
        EXPECT_EQ(ChangeSetReader::dn(json(c.value)), c.dn);
    }
    // With no fallback passed, d answers 0 for a key that is not there.
    EXPECT_EQ(ChangeSetReader::d(QJsonValue(QJsonValue::Undefined)), 0.0);
}

// A complete invoice object, which each case changes by one key.
QJsonObject invoice() {
    // Holds the keys an invoice is refused without, plus little else. Fields such as status,
    // subtotal and syncVersion are absent, so unless a case adds them they show their defaults.
    return QJsonObject{{"invoiceId", "INV-1"},  {"invoiceNo", "B-1"},
                       {"customerId", "C1"},    {"customerName", "Asha"},
                       {"vendorId", "V1"},      {"invoiceDate", "2026-12-15T10:00:00.000Z"},
                       {"paymentMode", "Cash"}, {"lastModifiedAt", "2026-12-15T10:00:00.000Z"}};
}

TEST(ChangeSetDecoders, ReadEachKindAsItsKeyIsWritten) {
    struct Case {
        const char* name;
        const char* key;
        const char* value; // JSON text; nullptr removes the key
        std::function<void(const Invoice&)> check;
    };
    // Names must match exactly, so "HomeDelivery" falls back to retail, and the number 3 for
    // status is not taken as an index but gives draft. Amounts may come as numbers or as numeric
    // text: "125.50" reads as 125.5. 98765432109.87 has 13 significant digits, which a double
    // still carries, and 4500000000 does not fit 32 bits, so a narrower type on the way would show
    // here. A syncVersion of 26.0 counts as whole because its value is, however it is written.
    const Case cases[] = {
        {"names are case-sensitive", "invoiceType", "\"HomeDelivery\"",
         [](const Invoice& i) { EXPECT_EQ(i.invoiceType, InvoiceType::retail); }},
        {"a name is read", "paymentStatus", "\"paid\"",
         [](const Invoice& i) { EXPECT_EQ(i.paymentStatus, PaymentStatus::paid); }},
        {"indexes are not read", "status", "3", [](const Invoice& i) { EXPECT_EQ(i.status, InvoiceStatus::draft); }},
        {"a number as text", "subtotal", "\"125.50\"", [](const Invoice& i) { EXPECT_EQ(i.subtotal, 125.5); }},
        {"a text that is no number", "subtotal", "\"abc\"", [](const Invoice& i) { EXPECT_EQ(i.subtotal, 0.0); }},
        {"no number or null", "deliveryLatitude", "\"abc\"",
         [](const Invoice& i) { EXPECT_FALSE(i.deliveryLatitude.has_value()); }},
        {"a truth value is no number", "discount", "true", [](const Invoice& i) { EXPECT_EQ(i.discount, 0.0); }},
        {"a list is no number", "deliveryLongitude", "[12.5]",
         [](const Invoice& i) { EXPECT_FALSE(i.deliveryLongitude.has_value()); }},
        {"a null number takes its fallback", "roundOff", "null", [](const Invoice& i) { EXPECT_EQ(i.roundOff, 0.0); }},
        {"a large amount to the paisa", "totalAmount", "98765432109.87",
         [](const Invoice& i) { EXPECT_EQ(i.totalAmount, 98765432109.87); }},
        {"an amount written whole", "paidAmount", "4500000000",
         [](const Invoice& i) { EXPECT_EQ(i.paidAmount, 4500000000.0); }},
        {"a negative amount", "roundOff", "-0.45", [](const Invoice& i) { EXPECT_EQ(i.roundOff, -0.45); }},
        {"a text with an escape", "customerName", "\"A\\u00e9 \\\"Ravi\\\"\\n\"",
         [](const Invoice& i) { EXPECT_EQ(i.customerName, QStringLiteral("A\u00e9 \"Ravi\"\n")); }},
        {"a text beyond Latin-1", "customerName", "\"\u0930\u093e\u092e \U0001F600\"",
         [](const Invoice& i) { EXPECT_EQ(i.customerName, QStringLiteral("\u0930\u093e\u092e \U0001F600")); }},
        {"a null optional text", "customerPhone", "null",
         [](const Invoice& i) { EXPECT_FALSE(i.customerPhone.has_value()); }},
        {"a missing text takes its fallback", "userId", nullptr, [](const Invoice& i) { EXPECT_EQ(i.userId, QString()); }},
        {"a missing optional date", "deliveredAt", nullptr,
         [](const Invoice& i) { EXPECT_FALSE(i.deliveredAt.has_value()); }},
        {"a date to the millisecond", "deliveredAt", "\"2026-12-15T10:00:00.123Z\"",
         [](const Invoice& i) { EXPECT_EQ(i.deliveredAt->toMSecsSinceEpoch() % 1000, 123); }},
        {"a truth value", "isDeleted", "true", [](const Invoice& i) { EXPECT_TRUE(i.isDeleted); }},
        {"a whole number", "syncVersion", "7", [](const Invoice& i) { EXPECT_EQ(i.syncVersion, 7); }},
        {"a whole number written with a fraction part", "syncVersion", "26.0",
         [](const Invoice& i) { EXPECT_EQ(i.syncVersion, 26); }},
        {"no syncVersion", "syncVersion", nullptr, [](const Invoice& i) { EXPECT_EQ(i.syncVersion, 1); }},
        {"no createdAt takes the time of reading", "createdAt", nullptr,
         [](const Invoice& i) { EXPECT_EQ(i.createdAt, kNow); }},
        {"isSynced null", "isSynced", "null", [](const Invoice& i) { EXPECT_FALSE(i.isSynced); }},
        {"a date with an offset is that instant", "completedAt", "\"2026-12-15T15:30:00.000+05:30\"",
         [](const Invoice& i) {
             // 15:30 at +05:30 is 10:00 UTC. Dropping the offset would shift the time by five and
             // a half hours.
             EXPECT_EQ(i.completedAt->toUTC(), QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = invoice();
        // Removing does nothing for keys the base object never had, such as userId or createdAt;
        // those cases then test the plain absence of the key.
        if (c.value)
            o.insert(QString::fromLatin1(c.key), json(c.value));
        else
            o.remove(QString::fromLatin1(c.key));
        // There is no catch here, so a record refused by mistake ends the test and leaves the
        // later cases unrun; the trace names the case that failed.
        c.check(ChangeSetDecoders::jsonToInvoice(o, kClock));
    }
}

TEST(ChangeSetDecoders, RefuseAWrongKindOrAMissingRequiredKey) {
    struct Case {
        const char* key;
        const char* value; // nullptr removes the key
        const char* reason;
    };
    // Leniency stops at kinds that are not amounts: 1 is no truth value, "true" as text is not one
    // either, and "3" is no whole number although an amount may be text. Null for the required
    // customerName counts as missing, not as a wrong kind. An optional key is refused too when its
    // value has the wrong kind, as createdAt with true shows, although its absence would be
    // accepted. 9007199254740994 is 2^53 + 2, past the range in which a double holds every whole
    // number exactly.
    const Case cases[] = {
        {"isSynced", "1", "\"isSynced\" is not true or false"},
        {"syncVersion", "26.5", "\"syncVersion\" is not a whole number"},
        {"lastModifiedAt", nullptr, "\"lastModifiedAt\" is missing"},
        {"invoiceDate", "\"15/12/2026\"", "\"invoiceDate\" is not an ISO-8601 date-time"},
        {"paymentMode", nullptr, "\"paymentMode\" is missing"},
        {"customerPhone", "98765", "\"customerPhone\" is not a text"},
        {"customerName", "null", "\"customerName\" is missing"},
        {"invoiceId", "7", "\"invoiceId\" is not a text"},
        {"completedAt", "1765800000000", "\"completedAt\" is not a date text"},
        {"createdAt", "true", "\"createdAt\" is not a date text"},
        {"isDeleted", "\"true\"", "\"isDeleted\" is not true or false"},
        {"syncVersion", "\"3\"", "\"syncVersion\" is not a whole number"},
        {"syncVersion", "9007199254740994", "\"syncVersion\" is not a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QJsonObject o = invoice();
        if (c.value)
            o.insert(QString::fromLatin1(c.key), json(c.value));
        else
            o.remove(QString::fromLatin1(c.key));
        try {
            ChangeSetDecoders::jsonToInvoice(o, kClock);
            // Reached when nothing was thrown. ADD_FAILURE records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const RecordRefused& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(c.reason));
        }
    }
}

TEST(ChangeSetDecoders, LineQuantitiesRatesAndAmountsFallBackOnTheirSecondKey) {
    const QJsonObject base{
        {"lineItemId", "L1"}, {"invoiceId", "INV-1"}, {"vendorId", "V1"}, {"productId", "P1"}, {"productName", "Tea"}};
    struct Case {
        QJsonObject extra;
        double ordered, rate, amount;
    };
    // The first line has just the second keys, which are read as 2, 5 and 10. In the next, a null
    // orderedQuantity counts as absent, so quantity supplies 2, while rate and amount have neither
    // key and become 0. In the last, both keys are present and the first wins: 3, 4 and 12, not 2,
    // 5 and 10.
    const Case cases[] = {
        {{{"quantity", 2}, {"unitPrice", 5}, {"total", 10}}, 2, 5, 10},
        {{{"orderedQuantity", QJsonValue()}, {"quantity", 2}}, 2, 0, 0},
        {{{"orderedQuantity", 3}, {"quantity", 2}, {"rate", 4}, {"unitPrice", 5}, {"amount", 12}, {"total", 10}},
         3,
         4,
         12},
    };
    for (const Case& c : cases) {
        QJsonObject o = base;
        for (auto it = c.extra.begin(); it != c.extra.end(); ++it) o.insert(it.key(), it.value());
        const InvoiceLineItem l = ChangeSetDecoders::jsonToInvoiceLineItem(o, kClock);
        EXPECT_EQ(l.orderedQuantity, c.ordered);
        EXPECT_EQ(l.rate, c.rate);
        EXPECT_EQ(l.amount, c.amount);
    }
    // The defaults of a bare line, and its missing modification time taken from the clock.
    const InvoiceLineItem bare = ChangeSetDecoders::jsonToInvoiceLineItem(base, kClock);
    EXPECT_EQ(bare.packSize, 1.0);
    EXPECT_EQ(bare.dosagePerDay, 1.0);
    EXPECT_EQ(bare.itemStatus, QStringLiteral("pending"));
    EXPECT_EQ(bare.packSizeUnit, QStringLiteral("piece"));
    EXPECT_EQ(bare.lastModifiedAt, kNow);
    // A count of days must be whole, so 3.5 refuses the line instead of being rounded.
    QJsonObject fraction = base;
    fraction.insert("durationDays", 3.5);
    EXPECT_THROW(ChangeSetDecoders::jsonToInvoiceLineItem(fraction, kClock), RecordRefused);
}

TEST(ChangeSetDecoders, SalesReturnsTakeTheInvoiceNumberAndTheirDefaults) {
    const QJsonObject o{{"returnId", "R1"},
                        {"returnNo", "SR-1"},
                        {"vendorId", "V1"},
                        {"invoiceNo", "B-7"},
                        {"returnDate", "2026-12-15T10:00:00.000Z"},
                        {"customerId", "C1"},
                        {"lastModifiedAt", "2026-12-15T10:00:00.000Z"}};
    const SalesReturn r = ChangeSetDecoders::jsonToSalesReturn(o, kClock);
    // invoiceNo fills originalInvoiceNo when the return has no key of that name. A missing
    // originalInvoiceId is let through as an empty text, whereas a missing customerId below
    // refuses the return.
    EXPECT_EQ(r.originalInvoiceNo, QStringLiteral("B-7"));
    EXPECT_EQ(r.originalInvoiceId, QString());
    EXPECT_EQ(r.status, QStringLiteral("completed"));
    QJsonObject noCustomer = o;
    noCustomer.remove("customerId");
    EXPECT_THROW(ChangeSetDecoders::jsonToSalesReturn(noCustomer, kClock), RecordRefused);

    const QJsonObject change{{"invoiceId", "INV-1"},
                             {"vendorId", "V1"},
                             {"fromStatus", "shipped"},
                             {"toStatus", "completed"},
                             {"changedBy", "U1"},
                             {"changedByName", "Ravi"},
                             {"changedAt", "2026-12-15T10:00:00.000Z"},
                             {"lastModifiedAt", "2026-12-15T10:00:00.000Z"}};
    const InvoiceStatusHistory h = ChangeSetDecoders::jsonToStatusHistory(change, kClock);
    // "shipped" is not a known status name, so it reads as draft and the history entry is still
    // accepted. Code that uses fromStatus cannot tell this from a real draft.
    EXPECT_EQ(h.fromStatus, InvoiceStatus::draft);
    EXPECT_EQ(h.toStatus, InvoiceStatus::completed);
}

TEST(ChangeSetDecoders, ADocumentsItemsAreReadWholeOrRefuseIt) {
    const QJsonObject challan{{"challanId", "CH1"},     {"challanNo", "PO-1"},
                              {"supplierId", "S1"},     {"supplierName", "Kaveri Traders"},
                              {"status", "sent"},       {"vendorId", "V1"},
                              {"lastModifiedAt", "2026-12-15T10:00:00.000Z"}};
    const auto item = [](const char* product, const char* vendor) {
        return QJsonObject{{"challanId", "CH1"}, {"productId", product}, {"productName", "Tea"}, {"vendorId", vendor}};
    };
    struct Case {
        const char* name;
        // An empty optional leaves the key out, while an optional holding QJsonValue() sends an
        // explicit null. Both must give hasItems false; an empty list gives true, so "nothing said
        // about lines" stays distinct from "no lines".
        std::optional<QJsonValue> items; // none leaves the key out
        const char* refusal;             // nullptr: read
        int lines;
        bool hasItems;
    };
    // One bad element refuses the whole document, even after a good line: P1 of V1 is discarded
    // along with P2 of V2. Accepting the readable part would pass off a shortened list as the
    // complete one.
    const Case cases[] = {
        {"no items", std::nullopt, nullptr, 0, false},
        {"null items", QJsonValue(), nullptr, 0, false},
        {"an empty list", QJsonArray{}, nullptr, 0, true},
        {"two lines", QJsonArray{item("P1", "V1"), item("P2", "V1")}, nullptr, 2, true},
        {"not a list", QJsonObject{}, "\"items\" is not a list", 0, false},
        {"an element that is no object", QJsonArray{item("P1", "V1"), 7},
         "\"items\" holds an element that is not an object", 0, false},
        {"a line of another shop", QJsonArray{item("P1", "V1"), item("P2", "V2")}, "a line names another vendor", 0,
         false},
        {"a line that cannot be read", QJsonArray{QJsonObject{{"challanId", "CH1"}, {"vendorId", "V1"}}},
         "\"productId\" is missing", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = challan;
        if (c.items) o.insert("items", *c.items);
        try {
            const auto read = ChangeSetDecoders::jsonToChallanWithItems(o, kClock);
            // Getting this far in a case that expects a refusal is itself the failure.
            EXPECT_FALSE(c.refusal) << "read";
            EXPECT_EQ(read.header.challanNo, QStringLiteral("PO-1"));
            EXPECT_EQ(read.hasItems, c.hasItems);
            // An ASSERT, because the check below indexes the second line and must not run on a
            // shorter list.
            ASSERT_EQ(int(read.lines.size()), c.lines);
            if (c.lines == 2) {
                EXPECT_EQ(read.lines[1].productId, QStringLiteral("P2")) << "in the order sent";
            }
        } catch (const RecordRefused& e) {
            // A case with no expected refusal stops here and prints the decoder's own reason,
            // which tells what was wrongly rejected.
            ASSERT_TRUE(c.refusal) << e.message().toStdString();
            EXPECT_EQ(e.message(), QString::fromLatin1(c.refusal));
        }
    }
}

TEST(MoneyReader, UnknownNamesReadAsAdjustmentAndInternal) {
    const QJsonObject o{{"transactionId", "T1"},
                        {"vendorId", "V1"},
                        {"entityId", "C1"},
                        {"entityName", "Asha"},
                        {"date", "2026-12-15T10:00:00.000Z"},
                        {"type", "gift"},
                        {"entityType", "Customer"},
                        {"debitAmount", "250"},
                        {"lastModifiedAt", "2026-12-15T10:00:00.000Z"}};
    // "Customer" with a capital is not the name "customer", so the entity becomes internal, and
    // "gift" becomes an adjustment. The record is kept in both respects rather than refused. The
    // debit, sent as the text "250", is read as 250, and the absent createdAt comes from the
    // clock.
    const FinancialTransaction t = ChangeSetDecoders::jsonToTxn(o, kClock);
    EXPECT_EQ(t.type, FinancialTransactionType::adjustment);
    EXPECT_EQ(t.entityType, EntityType::internal);
    EXPECT_EQ(t.debitAmount, 250.0);
    EXPECT_EQ(t.createdAt, kNow);
}

TEST(VersionOrder, TimeThenDeletionThenTheGreaterHash) {
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000);
    const QDateTime t1 = QDateTime::fromMSecsSinceEpoch(1001);
    // The text is supplied as a function that returns the bytes. The lambda keeps just a pointer,
    // which is sound here because the arguments are string literals.
    auto v = [](QDateTime at, bool deleted, const char* text) {
        return VersionOrder::Version{at, deleted, [text] { return QByteArray(text); }};
    };
    // The expected winner is worked out from the two digests, so the last two checks depend on the
    // rule and not on a digest written into the test.
    const bool aHigher = VersionOrder::sha256Hex("a") > VersionOrder::sha256Hex("b");
    using V = VersionOrder::Verdict;
    // One millisecond is enough to decide, and time outranks deletion: the live version at 1001
    // beats the deleted one at 1000. Deletion counts once the times are equal.
    EXPECT_EQ(VersionOrder::compare(v(t1, false, "a"), v(t0, true, "b")), V::Newer);
    EXPECT_EQ(VersionOrder::compare(v(t0, false, "a"), v(t1, false, "a")), V::Older);
    EXPECT_EQ(VersionOrder::compare(v(t0, true, "a"), v(t0, false, "b")), V::Newer);
    EXPECT_EQ(VersionOrder::compare(v(t0, false, "a"), v(t0, false, "a")), V::Same);
    EXPECT_EQ(VersionOrder::compare(v(t0, false, "a"), v(t0, false, "b")), aHigher ? V::Newer : V::Older);
    // The same pair with its sides swapped must give the opposite verdict. Two terminals that each
    // hold one of the versions then settle on the same one, whichever they compare first.
    EXPECT_EQ(VersionOrder::compare(v(t0, false, "b"), v(t0, false, "a")), aHigher ? V::Older : V::Newer);
}

TEST(VersionOrder, CanonicalTextLeavesOutLocalKeysAndOrdersLines) {
    // synced changes isSynced on the document and its lines, and lastSyncedAt between a date and
    // null; first and second set the order of the lines. The record's own content is the same in
    // each form.
    auto form = [](bool synced, const char* first, const char* second) {
        OrderedJson lines = OrderedJson::array();
        for (const char* id : {first, second}) {
            OrderedJson l = OrderedJson::object();
            l.insert("lineItemId", id);
            l.insert("isSynced", synced);
            lines.append(l);
        }
        OrderedJson o = OrderedJson::object();
        o.insert("invoiceId", "INV-1");
        o.insert("isSynced", synced);
        o.insert("lastSyncedAt", synced ? OrderedJson("2026-12-15T10:00:00.000Z") : OrderedJson());
        o.insert("items", lines);
        return o;
    };
    // These two forms differ in the local keys and in line order. If either difference reached the
    // text, equal records would hash differently and be taken for rival versions.
    EXPECT_EQ(VersionOrder::canonicalText(form(true, "L1", "L2")),
              VersionOrder::canonicalText(form(false, "L2", "L1")));
    // Pins the exact bytes: the local keys are gone altogether, not written as null, lines
    // included, and no spaces appear. A change in this form changes the hashes made from it, so
    // terminals using different forms could disagree on a tie.
    EXPECT_EQ(VersionOrder::canonicalText(form(true, "L1", "L2")),
              QByteArray(R"({"invoiceId":"INV-1","items":[{"lineItemId":"L1"},{"lineItemId":"L2"}]})"));
}

} // namespace
