// The record forms of the change set: every form's keys (count, first and last) with both spellings
// of each form giving the same bytes, and the values the readers rely on.

#include <functional>

#include "database/mappers/product_mapper.h"
#include "database/mappers/salary_structure_mapper.h"
#include "database/mappers/taxonomy_mapper.h"
#include "database/mappers/user_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "support/change_set_fixture.h"

namespace {

using namespace change_sets;
using E = ChangeSetEncoders;

// 1711949400000 ms is 2024-04-01T05:30:00Z, or 11:00 the same day in India. Every record that
// takes a time is built from this fixed instant, so results don't depend on when the tests run.
// fromMSecsSinceEpoch gives a local-time value, so a test that expects a literal time string has
// to fix the zone first.
const QDateTime kT = QDateTime::fromMSecsSinceEpoch(1711949400000LL);

// Gives the callback a fresh JsonWriter and takes the bytes once it returns, so nothing carries
// over from one record to the next. The callback runs before bytesOf returns, which is why callers
// can capture locals by reference.
QByteArray bytesOf(const std::function<void(JsonWriter&)>& write) {
    JsonWriter w;
    write(w);
    return w.take();
}

// One row of the table: the same record as a tree and as written bytes, plus the keys it must
// have. The counts and end keys are literals, so adding, dropping or moving a first or last key in
// an encoder means editing its row here.
struct Form {
    const char* name;
    OrderedJson tree;
    QByteArray bytes; // the builder's spelling; empty for the forms that only travel inside another
    // Counts top-level keys only. A nested list is one key however many lines it holds: an invoice
    // has 60 keys, and the 43 of its line are counted in a row of their own.
    int keys;
    const char* first;
    const char* last;
};

// Builds each record once and passes that same object to both the tree function and the writer, so
// a difference between tree and bytes can only come from the encoders. Fields keep their
// constructed defaults, which is enough here because the table pins keys, not values.
std::vector<Form> forms() {
    const Product product(kT);
    const ProductBatch batch(kT);
    const DamageRecord damage(kT);
    const Category category;
    const SubCategory subCategory;
    const ProductType productType;
    const AttributeDefinition attribute;
    const VendorCategoryRow vendorCategory;
    const VendorSubcategoryRow vendorSubcategory;
    const VendorProductTypeRow vendorProductType;
    const Invoice invoice(kT);
    // One line rather than none, so that comparing the invoice's bytes also covers the nested
    // line, whose own row has no bytes. The same element supplies the tree for that row.
    const std::vector<InvoiceLineItem> invoiceLines{InvoiceLineItem(kT)};
    const Payment payment(kT);
    const InvoiceStatusHistory change(kT);
    const Customer customer(kT);
    const Supplier supplier(kT);
    const SalesReturn salesReturn(kT);
    const PurchaseReturn purchaseReturn(kT);
    const ProcurementChallan challan(kT);
    const FinancialTransaction transaction(kT);
    const JournalEntry entry(kT);
    // Holds one line for the same reason as the invoice: the journal line is compared byte for
    // byte only inside its entry.
    const std::vector<JournalEntryLine> entryLines{JournalEntryLine(kT)};
    const Expense expense(kT);
    const Account account(kT);
    const Vendor vendor(kT);
    const BankAccount bankAccount(kT);
    const User user(kT);
    const Staff staff(kT);
    const AttendanceRecord attendance(kT);
    const StaffLeave leave(kT);
    const StaffLeaveBalance balance(kT);
    const SalaryStructure structure(kT);
    const PayrollRun run(kT);
    const PaySlip slip(kT);
    const SalaryAdvance advance(kT);
    const ChatMessage message(kT);
    // The parent's id is an argument of its own, not read from the row, for vendor subcategories
    // and vendor product types. Both spellings must be given the same value or their bytes would
    // differ.
    const std::optional<QString> parent = QStringLiteral("P-1");

    // Rows with {} for bytes are the five line forms. Sales returns, purchase returns and challans
    // are written with an empty line list and must match a tree that has no items key, so their
    // last key here is isDeleted. Invoices and journal entries have the list in their tree as
    // well, and end in items or lines.
    return {
        {"products", E::productToJson(product), bytesOf([&](JsonWriter& w) { E::write(w, product); }), 52, "productId",
         "createdBy"},
        {"batches", E::batchToJson(batch), bytesOf([&](JsonWriter& w) { E::write(w, batch); }), 31, "batchId",
         "deletedBy"},
        {"damages", E::damageToJson(damage), bytesOf([&](JsonWriter& w) { E::write(w, damage); }), 12, "damageId",
         "isDeleted"},
        {"categories", E::categoryToJson(category), bytesOf([&](JsonWriter& w) { E::write(w, category); }), 6,
         "remoteId", "isDeleted"},
        {"subCategories", E::subCategoryToJson(subCategory), bytesOf([&](JsonWriter& w) { E::write(w, subCategory); }),
         7, "remoteId", "isDeleted"},
        {"productTypes", E::productTypeToJson(productType), bytesOf([&](JsonWriter& w) { E::write(w, productType); }),
         7, "remoteId", "isDeleted"},
        {"attributes", E::attributeToJson(attribute), bytesOf([&](JsonWriter& w) { E::write(w, attribute); }), 10,
         "remoteId", "lastModifiedAt"},
        {"vendorCategories", E::vendorCategoryToJson(vendorCategory),
         bytesOf([&](JsonWriter& w) { E::write(w, vendorCategory); }), 10, "remoteId", "isDeleted"},
        {"vendorSubcategories", E::vendorSubcategoryToJson(vendorSubcategory, parent),
         bytesOf([&](JsonWriter& w) { E::write(w, vendorSubcategory, parent); }), 11, "remoteId", "isDeleted"},
        {"vendorProductTypes", E::vendorProductTypeToJson(vendorProductType, parent),
         bytesOf([&](JsonWriter& w) { E::write(w, vendorProductType, parent); }), 11, "remoteId", "isDeleted"},
        {"invoices", E::invoiceWithItemsToJson(invoice, invoiceLines),
         bytesOf([&](JsonWriter& w) { E::write(w, invoice, invoiceLines); }), 60, "invoiceId", "items"},
        {"invoice line", E::invoiceLineItemToJson(invoiceLines[0]), {}, 43, "lineItemId", "isSynced"},
        {"payments", E::paymentToJson(payment), bytesOf([&](JsonWriter& w) { E::write(w, payment); }), 10, "paymentId",
         "isDeleted"},
        {"statusHistory", E::statusHistoryToJson(change), bytesOf([&](JsonWriter& w) { E::write(w, change); }), 11,
         "invoiceId", "isDeleted"},
        {"customers", E::customerToJson(customer), bytesOf([&](JsonWriter& w) { E::write(w, customer); }), 22,
         "customerId", "deletedBy"},
        {"suppliers", E::supplierToJson(supplier), bytesOf([&](JsonWriter& w) { E::write(w, supplier); }), 22,
         "supplierId", "deletedBy"},
        {"salesReturns", E::salesReturnToJson(salesReturn),
         bytesOf([&](JsonWriter& w) { E::write(w, salesReturn, {}); }), 21, "returnId", "isDeleted"},
        {"sales return line",
         E::salesReturnLineItemToJson(SalesReturnLineItem(kT)),
         {},
         18,
         "returnId",
         "lastModifiedBy"},
        {"purchaseReturns", E::purchaseReturnToJson(purchaseReturn),
         bytesOf([&](JsonWriter& w) { E::write(w, purchaseReturn, {}); }), 20, "returnId", "isDeleted"},
        {"purchase return line",
         E::purchaseReturnLineItemToJson(PurchaseReturnLineItem(kT)),
         {},
         18,
         "returnId",
         "lastModifiedBy"},
        {"challans", E::challanToJson(challan), bytesOf([&](JsonWriter& w) { E::write(w, challan, {}); }), 10,
         "challanId", "isDeleted"},
        {"challan item", E::challanItemToJson(ChallanItem(kT)), {}, 9, "challanId", "vendorId"},
        {"transactions", E::txnToJson(transaction), bytesOf([&](JsonWriter& w) { E::write(w, transaction); }), 23,
         "transactionId", "deletedBy"},
        {"journalEntries", E::journalEntryWithLinesToJson(entry, entryLines),
         bytesOf([&](JsonWriter& w) { E::write(w, entry, entryLines); }), 14, "entryId", "lines"},
        {"journal line", E::journalEntryLineToJson(entryLines[0]), {}, 10, "lineId", "createdAt"},
        {"expenses", E::expenseToJson(expense), bytesOf([&](JsonWriter& w) { E::write(w, expense); }), 19, "expenseId",
         "isDeleted"},
        {"accounts", E::accountToJson(account), bytesOf([&](JsonWriter& w) { E::write(w, account); }), 16, "accountId",
         "isDeleted"},
        {"vendors", E::vendorToJson(vendor), bytesOf([&](JsonWriter& w) { E::write(w, vendor); }), 20, "vendorId",
         "lastModifiedAt"},
        {"bankAccounts", E::bankAccountToJson(bankAccount), bytesOf([&](JsonWriter& w) { E::write(w, bankAccount); }),
         15, "accountId", "isDeleted"},
        {"users", E::userToJson(user), bytesOf([&](JsonWriter& w) { E::write(w, user); }), 27, "userId",
         "lastModifiedAt"},
        {"staff", E::staffToJson(staff), bytesOf([&](JsonWriter& w) { E::write(w, staff); }), 35, "staffId",
         "priorPay"},
        {"attendance", E::attendanceToJson(attendance), bytesOf([&](JsonWriter& w) { E::write(w, attendance); }), 12,
         "recordId", "isDeleted"},
        {"staffLeaves", E::staffLeaveToJson(leave), bytesOf([&](JsonWriter& w) { E::write(w, leave); }), 18, "leaveId",
         "isDeleted"},
        {"staffLeaveBalances", E::leaveBalanceToJson(balance), bytesOf([&](JsonWriter& w) { E::write(w, balance); }),
         17, "balanceId", "isDeleted"},
        {"salaryStructures", E::salaryStructureToJson(structure),
         bytesOf([&](JsonWriter& w) { E::write(w, structure); }), 41, "structureId", "isDeleted"},
        {"payrollRuns", E::payrollRunToJson(run), bytesOf([&](JsonWriter& w) { E::write(w, run); }), 26, "runId",
         "isDeleted"},
        {"paySlips", E::paySlipToJson(slip), bytesOf([&](JsonWriter& w) { E::write(w, slip); }), 61, "slipId",
         "statutoryTablesVersion"},
        {"salaryAdvances", E::salaryAdvanceToJson(advance), bytesOf([&](JsonWriter& w) { E::write(w, advance); }), 22,
         "advanceId", "isDeleted"},
        {"chatMessages", E::chatMessageToJson(message), bytesOf([&](JsonWriter& w) { E::write(w, message); }), 16,
         "messageId", "createdAt"},
    };
}

TEST(ChangeSetForms, EveryFormHasItsKeysAndOneSpelling) {
    const std::vector<Form> all = forms();
    // Stops a row from being dropped unnoticed, since the loop below checks only what the table
    // holds. A new form needs a new row and a higher number here.
    ASSERT_EQ(all.size(), 39u);
    for (const Form& f : all) {
        SCOPED_TRACE(f.name);
        const QStringList keys = keysOf(f.tree);
        EXPECT_EQ(keys.size(), f.keys);
        // The set collapses repeats, so a key written twice makes it smaller than the list: 52
        // keys with one repeated would leave 51. The count check alone would miss a repeat that
        // took the place of a missing key.
        EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size()) << "a key written twice";
        // Must come before first() and last(), which may not be called on an empty list. Being an
        // ASSERT, it ends the whole test, so later forms are not checked after such a failure.
        ASSERT_FALSE(keys.isEmpty());
        EXPECT_EQ(keys.first(), QLatin1String(f.first));
        EXPECT_EQ(keys.last(), QLatin1String(f.last));
        // Line forms have no bytes of their own and are skipped here. For the rest, comparing raw
        // bytes also covers key order, number format and null handling, which comparing key counts
        // would not.
        if (!f.bytes.isEmpty()) {
            EXPECT_EQ(f.bytes, f.tree.toJson());
        }
    }
}

// The line list is added after the document's own keys: a sales return has 21 keys without lines
// and 22 with them, the last being items. The bytes are parsed back because the tree function for
// a return takes no lines.
TEST(ChangeSetForms, DocumentsCarryTheirLinesLast) {
    SalesReturn ret(kT);
    ret.returnId = QStringLiteral("RET-1");
    SalesReturnLineItem a(kT), b(kT);
    a.returnId = b.returnId = ret.returnId;
    a.productId = QStringLiteral("PRD-A");
    b.productId = QStringLiteral("PRD-B");
    const OrderedJson withLines = OrderedReader::parse(bytesOf([&](JsonWriter& w) { E::write(w, ret, {a, b}); }));
    EXPECT_EQ(keysOf(withLines).size(), 22);
    EXPECT_EQ(keysOf(withLines).last(), QStringLiteral("items"));
    // Needs to be an ASSERT because the next line reads element 1.
    ASSERT_EQ(withLines.find("items")->size(), 2);
    // PRD-B was passed second and must be read second, so the lines keep the order they were given
    // in.
    EXPECT_EQ(*withLines.find("items")->items().at(1).find("productId"), OrderedJson("PRD-B"));
    // The tree form has no items key at all, rather than an empty array; find returns nullptr for
    // a missing key.
    EXPECT_EQ(E::salesReturnToJson(ret).find("items"), nullptr);

    ChallanItem item(kT);
    item.orderQuantity = 12;
    const OrderedJson challan =
        OrderedReader::parse(bytesOf([&](JsonWriter& w) { E::write(w, ProcurementChallan(kT), {item}); }));
    EXPECT_EQ(keysOf(challan).last(), QStringLiteral("items"));
    // The qint64 makes the expected value an integer, so the quantity has to be read back as one.
    EXPECT_EQ(*challan.find("items")->items().at(0).find("orderQuantity"), OrderedJson(qint64(12)));

    JournalEntry entry(kT);
    std::vector<JournalEntryLine> lines;
    // The lines go in as 2, 0, 1 and each id is made from its sort order, so the expected L0, L1,
    // L2 can only result from sorting on sortOrder. Keeping the input order would give L2, L0, L1.
    for (qint64 sortOrder : {2, 0, 1}) {
        JournalEntryLine line(kT);
        line.lineId = QStringLiteral("L%1").arg(sortOrder);
        line.sortOrder = sortOrder;
        lines.push_back(line);
    }
    QStringList order;
    // The tree is kept in a named variable because the loop below walks items reached through a
    // pointer into it; a temporary could be gone before the first pass.
    const OrderedJson form = E::journalEntryWithLinesToJson(entry, lines);
    for (const OrderedJson& line : form.find("lines")->items()) order << line.find("lineId")->toString();
    EXPECT_EQ(order, (QStringList{"L0", "L1", "L2"}));
    // An entry without lines still writes lines as an empty array, unlike a return, which leaves
    // its items key out.
    EXPECT_EQ(E::journalEntryWithLinesToJson(entry, {}).find("lines")->kind(), OrderedJson::Kind::Array);
}

// Searches the raw bytes instead of a parsed tree, because the spelling itself matters here: the
// key order inside each policy, 30.0 against 30, and null for a value that isn't set.
TEST(ChangeSetForms, AProductWithoutAttributesStillWritesItsThreePolicies) {
    Product p(kT);
    p.mrp = 30;
    p.reorderPolicy = ReorderPolicy{5, 20};
    p.discountPolicy = DiscountPolicy{10, 2.5};
    p.warrantyPolicy = WarrantyPolicy{6, std::nullopt};
    const QByteArray bytes = bytesOf([&](JsonWriter& w) { E::write(w, p); });
    // The closing comma makes the match cover the whole value: an empty list is written as [],
    // neither null nor left out.
    EXPECT_TRUE(bytes.contains(R"("customAttributes":[],)"));
    EXPECT_TRUE(bytes.contains(R"("reorderPolicy":{"triggerQuantity":5,"reorderQuantity":20})"));
    EXPECT_TRUE(bytes.contains(R"("discountPolicy":{"minQuantity":10,"discountPercentage":2.5})"));
    EXPECT_TRUE(bytes.contains(R"("warrantyPolicy":{"warrantyPeriodMonths":6,"warrantyConditions":null})"));
    // Reals keep their fraction, integers have none.
    EXPECT_TRUE(bytes.contains(R"("mrp":30.0,)"));
    EXPECT_TRUE(bytes.contains(R"("totalStock":0,)"));

    // An attribute without a label still writes the label key, with null, so each entry has the
    // same three keys.
    p.customAttributes = {ProductAttribute{QStringLiteral("colour"), QStringLiteral("white"), std::nullopt}};
    EXPECT_TRUE(bytesOf([&](JsonWriter& w) {
                    E::write(w, p);
                }).contains(R"("customAttributes":[{"key":"colour","value":"white","label":null}],)"));
}

// One field, costPrice, fills two keys, so a reader may use either name and get 12.5. A change to
// how the cost is written has to reach both.
TEST(ChangeSetForms, ABatchCostTravelsUnderBothNames) {
    ProductBatch b(kT);
    b.costPrice = 12.5;
    const OrderedJson form = E::batchToJson(b);
    EXPECT_EQ(*form.find("costPrice"), OrderedJson(12.5));
    EXPECT_EQ(*form.find("purchasePrice"), OrderedJson(12.5));
    // An expiry that was never set is written as null, with the key still present.
    EXPECT_TRUE(form.find("expiryDate")->isNull());

    Supplier s(kT);
    s.gstNumber = QStringLiteral("29ABCDE1234F1Z5");
    // The model's gstNumber travels under the key gstin, and as null when it is unset, as the next
    // check shows.
    EXPECT_EQ(*E::supplierToJson(s).find("gstin"), OrderedJson("29ABCDE1234F1Z5"));
    EXPECT_TRUE(E::supplierToJson(Supplier(kT)).find("gstin")->isNull());
}

TEST(ChangeSetForms, TimesTravelInUtcButTheGlobalTaxonomysInLocalTime) {
    // Has to be declared before the local times below and live until the end of the test, because
    // Qt::LocalTime values are resolved against the zone in force. The expected strings assume
    // UTC+5:30.
    const IndiaTime india;
    const QDateTime elevenInIndia(QDate(2024, 4, 1), QTime(11, 0), Qt::LocalTime);
    ProductBatch b(kT);
    b.receivedDate = elevenInIndia;
    Category c;
    c.lastModifiedAt = elevenInIndia;
    // 11:00 less 5:30 is 05:30 in UTC, marked with a Z. The category check below uses the same
    // instant but keeps 11:00 and has no zone suffix, so a reader can't tell the zone from the
    // text alone.
    EXPECT_EQ(*E::batchToJson(b).find("receivedDate"), OrderedJson("2024-04-01T05:30:00.000Z"));
    EXPECT_EQ(*E::categoryToJson(c).find("lastModifiedAt"), OrderedJson("2024-04-01T11:00:00.000"));
    EXPECT_TRUE(E::categoryToJson(Category()).find("lastModifiedAt")->isNull());
    // A calendar date at local midnight is that instant in UTC: the evening before.
    b.expiryDate = QDateTime(QDate(2025, 3, 31), QTime(0, 0), Qt::LocalTime);
    EXPECT_EQ(*E::batchToJson(b).find("expiryDate"), OrderedJson("2025-03-30T18:30:00.000Z"));
}

// Goes through the row mappers, so it covers the whole way from stored text to written form.
// Attribute options keep "nothing stored" (null) apart from "an empty list stored" (an empty
// array).
TEST(ChangeSetForms, StoredListsTravelAsArraysOrAsTheirText) {
    AttributeDefinitionRow noOptions;
    AttributeDefinitionRow emptyOptions;
    emptyOptions.optionsJson = QStringLiteral("[]");
    EXPECT_TRUE(E::attributeToJson(AttributeDefinitionRowMapper::toModel(noOptions)).find("options")->isNull());
    // Copies the value out, since find points into a tree that is destroyed at the end of this
    // statement.
    const OrderedJson empty = *E::attributeToJson(AttributeDefinitionRowMapper::toModel(emptyOptions)).find("options");
    EXPECT_EQ(empty.kind(), OrderedJson::Kind::Array);
    EXPECT_EQ(empty.size(), 0);

    // Permissions have no null form: missing text, text that doesn't parse and valid JSON that is
    // an object rather than an array all come out as an empty array.
    for (const QString& stored : {QString(), QStringLiteral("not json"), QStringLiteral("{\"a\":1}")}) {
        UserRow row;
        row.permissionsJson = stored;
        const OrderedJson permissions = *E::userToJson(UserRowMapper::toModel(row)).find("permissions");
        EXPECT_EQ(permissions.kind(), OrderedJson::Kind::Array) << stored.toStdString();
        EXPECT_EQ(permissions.size(), 0) << stored.toStdString();
    }

    SalaryStructureRow structure;
    structure.customAllowancesJson = QStringLiteral("[]");
    // Here the stored text travels unparsed: the expected value is a string of the two characters
    // [], not an empty array.
    EXPECT_EQ(*E::salaryStructureToJson(SalaryStructureRowMapper::toModel(structure)).find("customAllowancesJson"),
              OrderedJson("[]"));

    ChatMessage m(kT);
    m.mentionedUserIds = {QStringLiteral("U1"), QStringLiteral("U2")};
    const OrderedJson chat = E::chatMessageToJson(m);
    EXPECT_EQ(chat.find("mentionedUserIds")->size(), 2);
    EXPECT_TRUE(chat.find("attachmentJson")->isNull());
    // A message's time is written under two keys, which must hold the same value.
    EXPECT_EQ(*chat.find("createdAt"), *chat.find("timestamp"));
}

// Enumerations are written as the enumerator's name, so renaming an enumerator or changing its
// text changes what readers receive.
TEST(ChangeSetForms, EnumerationsTravelByName) {
    Invoice i(kT);
    i.invoiceType = InvoiceType::homeDelivery;
    i.status = InvoiceStatus::completed;
    i.paymentStatus = PaymentStatus::partiallyPaid;
    const OrderedJson invoice = E::invoiceWithItemsToJson(i, {});
    EXPECT_EQ(*invoice.find("invoiceType"), OrderedJson("homeDelivery"));
    EXPECT_EQ(*invoice.find("status"), OrderedJson("completed"));
    EXPECT_EQ(*invoice.find("paymentStatus"), OrderedJson("partiallyPaid"));
    EXPECT_TRUE(invoice.find("actualDeliveryTime")->isNull());
    // With no lines the invoice still has its items key, holding an empty list.
    EXPECT_EQ(invoice.find("items")->size(), 0);

    FinancialTransaction t(kT);
    t.type = FinancialTransactionType::paymentReceived;
    t.entityType = EntityType::customer;
    EXPECT_EQ(*E::txnToJson(t).find("type"), OrderedJson("paymentReceived"));
    EXPECT_EQ(*E::txnToJson(t).find("entityType"), OrderedJson("customer"));

    InvoiceStatusHistory h(kT);
    // The two statuses differ on purpose of the check below: had the encoder swapped them,
    // toStatus would read draft.
    h.fromStatus = InvoiceStatus::draft;
    h.toStatus = InvoiceStatus::completed;
    EXPECT_EQ(*E::statusHistoryToJson(h).find("toStatus"), OrderedJson("completed"));

    ChatMessage m(kT);
    m.type = ChatMessageType::image;
    EXPECT_EQ(*E::chatMessageToJson(m).find("type"), OrderedJson("image"));
}

} // namespace
