// The change-set builder over a keyed vendor database: which rows qualify, which categories each
// reader gets, documents with all their lines however many there are, the global taxonomy that goes
// with the shop's own, and rows that cannot be converted.

#include <QRandomGenerator>
#include <QSet>

#include "database/core/table_ops.h"
#include "services/change_sets/change_set_categories.h"
#include "support/change_set_fixture.h"
#include "support/log_capture.h"

namespace {

using namespace change_sets;

constexpr qint64 kCursor = 1711949400000LL; // 1 April 2024, 05:30 UTC
// 365 days in milliseconds, 31,536,000,000, which is more than 32 bits hold. A row set back this
// far lies well before the cursor, so only its synced flag can select it.
constexpr qint64 kYear = 365LL * 86400000LL;

// One category of the change set: the table its rows come from, the column and the record member
// that carry the row's key, and the column the selection compares with the cursor.
struct Table {
    const char* category;
    const TableSchema* schema;
    const char* keyColumn;
    const char* keyMember;
    // Holds for all but the three shop taxonomy tables at the end of the list, which name
    // updated_at instead.
    const char* timeColumn = "last_modified_at";
};

// Stands in the order in which the categories must appear in the change set, since the role test
// builds its expected list from it by position: indexes 0 to 14 are categories 1 to 15, 15 to 17
// the next three, 18 to 26 the nine after them and 27 to 29 the last three. A category inserted in
// the middle shifts those bounds.
const std::vector<Table>& tables() {
    static const std::vector<Table> all = {
        {"products", &ProductRow::schema(), "product_id", "productId"},
        {"batches", &ProductBatchRow::schema(), "batch_id", "batchId"},
        {"invoices", &InvoiceRow::schema(), "invoice_id", "invoiceId"},
        {"payments", &PaymentRow::schema(), "payment_id", "paymentId"},
        {"damages", &DamageRecordRow::schema(), "damage_id", "damageId"},
        {"attendance", &AttendanceRecordRow::schema(), "record_id", "recordId"},
        {"staff", &StaffRow::schema(), "staff_id", "staffId"},
        {"staffLeaves", &StaffLeaveRow::schema(), "leave_id", "leaveId"},
        {"salesReturns", &SalesReturnRow::schema(), "return_id", "returnId"},
        {"purchaseReturns", &PurchaseReturnRow::schema(), "return_id", "returnId"},
        {"challans", &ProcurementChallanRow::schema(), "challan_id", "challanId"},
        {"customers", &CustomerRow::schema(), "customer_id", "customerId"},
        {"suppliers", &SupplierRow::schema(), "supplier_id", "supplierId"},
        {"statusHistory", &InvoiceStatusHistoryRow::schema(), "invoice_id", "invoiceId"},
        {"chatMessages", &ChatMessageRow::schema(), "message_id", "messageId"},
        {"transactions", &FinancialTransactionRow::schema(), "transaction_id", "transactionId"},
        {"journalEntries", &JournalEntryRow::schema(), "entry_id", "entryId"},
        {"expenses", &ExpenseRow::schema(), "expense_id", "expenseId"},
        {"users", &UserRow::schema(), "user_id", "userId"},
        {"vendors", &VendorRow::schema(), "vendor_id", "vendorId"},
        {"bankAccounts", &BankAccountRow::schema(), "account_id", "accountId"},
        {"salaryStructures", &SalaryStructureRow::schema(), "structure_id", "structureId"},
        {"payrollRuns", &PayrollRunRow::schema(), "run_id", "runId"},
        {"paySlips", &PaySlipRow::schema(), "slip_id", "slipId"},
        {"staffLeaveBalances", &StaffLeaveBalanceRow::schema(), "balance_id", "balanceId"},
        {"salaryAdvances", &SalaryAdvanceRow::schema(), "advance_id", "advanceId"},
        {"accounts", &AccountRow::schema(), "account_id", "accountId"},
        {"vendorCategories", &VendorCategoryRow::schema(), "remote_id", "remoteId", "updated_at"},
        {"vendorSubcategories", &VendorSubcategoryRow::schema(), "remote_id", "remoteId", "updated_at"},
        {"vendorProductTypes", &VendorProductTypeRow::schema(), "remote_id", "remoteId", "updated_at"},
    };
    return all;
}

// A row with its vendor, key, time and synced flag, every other column at its default (columns
// without one get the key or 0).
void insertRow(Database& db, const Table& t, const QString& vendor, const QString& key, qint64 timeMs, bool synced) {
    QStringList columns{QStringLiteral("vendor_id"), QString::fromLatin1(t.timeColumn), QStringLiteral("is_synced")};
    SqlParams params{vendor, timeMs, qint64(synced ? 1 : 0)};
    // For the shop profile the key column is vendor_id, which is already listed, so the key passed
    // in adds no column and the row is known by its vendor.
    if (QLatin1String(t.keyColumn) != QLatin1String("vendor_id")) {
        columns << QString::fromLatin1(t.keyColumn);
        params.emplace_back(key);
    }
    for (const ColumnInfo& c : t.schema->columns) {
        // Columns that an insert may omit are left to the database, so the rows carry its real
        // defaults. The others get the key as text, which keeps them distinct from row to row, or
        // 0.
        if (!c.requiredOnInsert || columns.contains(c.sqlName)) continue;
        columns << c.sqlName;
        params.push_back(c.sqlType == QLatin1String("TEXT") ? SqlValue(key) : SqlValue(qint64(0)));
    }
    db.execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                   .arg(t.schema->sqlName, columns.join(QStringLiteral("\", \"")), sql::placeholders(columns.size())),
               params);
}

// A category missing from the change set gives the empty set. Being a set, the result leaves order
// and repetition out of the comparison. Each record must have its key member, for the pointer is
// used unchecked.
QSet<QString> recordKeys(const OrderedJson& changes, const Table& t) {
    QSet<QString> keys;
    if (const OrderedJson* records = changes.find(QString::fromLatin1(t.category)))
        for (const OrderedJson& record : records->items())
            keys.insert(record.find(QString::fromLatin1(t.keyMember))->toString());
    return keys;
}

// Takes the names from the change set's own list and not from its JSON, so that a test can hold
// the two against each other.
QStringList categoriesOf(const ChangeSet& changes) {
    QStringList keys;
    for (const ChangeSet::Category& c : changes.categories) keys << c.key;
    return keys;
}

// ---- Selection ----

TEST_F(ChangeSetTest, SelectsWhatChangedAfterTheCursorOrWasNeverAcknowledged) {
    for (const Table& t : tables()) {
        if (QLatin1String(t.category) == QLatin1String("vendors")) continue; // one profile per vendor
        const QString c = QString::fromLatin1(t.category);
        // Four rows per table: one acknowledged and exactly at the cursor, one a millisecond after
        // it, one a year old but unacknowledged, one of another shop. The first must stay behind
        // because the comparison is strictly after, the last because of its vendor.
        insertRow(conn(), t, kVendor, c + QStringLiteral("-at"), kCursor, true);
        insertRow(conn(), t, kVendor, c + QStringLiteral("-after"), kCursor + 1, true);
        insertRow(conn(), t, kVendor, c + QStringLiteral("-old"), kCursor - kYear, false);
        insertRow(conn(), t, kOtherVendor, c + QStringLiteral("-other"), kCursor + 1, false);
    }
    const OrderedJson out = changes(kCursor);
    for (const Table& t : tables()) {
        if (QLatin1String(t.category) == QLatin1String("vendors")) continue;
        SCOPED_TRACE(t.category);
        const QString c = QString::fromLatin1(t.category);
        // Chat messages travel again only when they change again, acknowledged or not.
        const QSet<QString> expected = c == QLatin1String("chatMessages")
                                           ? QSet<QString>{c + QStringLiteral("-after")}
                                           : QSet<QString>{c + QStringLiteral("-after"), c + QStringLiteral("-old")};
        EXPECT_EQ(recordKeys(out, t), expected);
    }
}

TEST_F(ChangeSetTest, NothingChangedIsTheEmptyObject) {
    // Each row sits exactly on the cursor and is acknowledged, so neither condition selects it.
    for (const Table& t : tables()) insertRow(conn(), t, kVendor, QStringLiteral("k"), kCursor, true);
    const ChangeSet out = build(kCursor);
    EXPECT_EQ(out.json, QByteArray("{}"));
    EXPECT_TRUE(out.isEmpty());
    // The same rows, one millisecond later, all travel.
    EXPECT_EQ(build(kCursor - 1).categories.size(), tables().size());
}

TEST_F(ChangeSetTest, ASoftDeletedCustomerTravelsDeleted) {
    CustomersCompanion c;
    c.customerId = QStringLiteral("CUST-1");
    c.vendorId = kVendor;
    c.isDeleted = true;
    c.deletedAt = std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(kCursor + 5));
    c.deletedBy = std::optional<QString>(QStringLiteral("USR-9"));
    c.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(kCursor + 5);
    sql::insert(conn(), c);
    // Copied, not bound by reference: the document returned by changes() is a temporary that is
    // gone after this statement.
    const OrderedJson customer = changes(kCursor).find("customers")->items().at(0);
    EXPECT_EQ(*customer.find("isDeleted"), OrderedJson(true));
    // The cursor is 05:30:00 UTC, so 5 ms later reads 05:30:00.005, in UTC whatever the machine's
    // time zone.
    EXPECT_EQ(customer.find("deletedAt")->toString(), QStringLiteral("2024-04-01T05:30:00.005Z"));
    EXPECT_EQ(customer.find("deletedBy")->toString(), QStringLiteral("USR-9"));
}

TEST_F(ChangeSetTest, FailsBeforeAnyQueryWithoutAnOpenDatabase) {
    databaseOpen = false;
    try {
        build();
        FAIL() << "built a change set without a database";
    } catch (const AppException& e) {
        // The failure must carry the database service's own message; an empty change set would
        // look like a shop with nothing to send.
        EXPECT_EQ(e.message(), DatabaseService::kNotInitialized);
    }
}

// ---- Who gets which categories ----

struct Gate {
    const char* name;
    bool restricted;
    QString role;
    QString vendor;
    int lastCategory; // categories 1 to 15 always; 16 to 18 and 19 to 27 by the gates; 28 to 30 always
};

TEST_F(ChangeSetTest, RoleGatedCategoriesGoOnlyToTheReadersAllowedThem) {
    // The rows under the empty vendor id are what the case with nobody signed in finds. Without
    // them its categories would be absent for lack of rows, and the gate would not be tested.
    for (const QString& vendor : {kVendor, kOtherVendor, QString()})
        for (const Table& t : tables()) insertRow(conn(), t, vendor, vendor + u'-' + t.category, kCursor + 1, false);

    // Restriction outweighs the role: a restricted administrator gets fewer categories than an
    // unrestricted cashier. Roles are matched without regard to case, as "Manager" and "ADMIN"
    // show.
    const std::vector<Gate> gates = {
        {"restricted administrator", true, QStringLiteral("admin"), kVendor, 15},
        {"restricted manager", true, QStringLiteral("manager"), kVendor, 15},
        {"unrestricted cashier", false, QStringLiteral("cashier"), kVendor, 18},
        {"unrestricted delivery person", false, QStringLiteral("delivery_person"), kVendor, 18},
        {"unrestricted manager in capitals", false, QStringLiteral("Manager"), kVendor, 27},
        {"unrestricted administrator", false, QStringLiteral("ADMIN"), kVendor, 27},
        {"nobody signed in", false, QString(), QString(), 18},
    };
    for (const Gate& gate : gates) {
        SCOPED_TRACE(gate.name);
        session = {gate.vendor, gate.role};
        const ChangeSet built = build(kCursor, gate.restricted);
        const OrderedJson out = OrderedReader::parse(built.json);
        QStringList expected;
        // i counts from 0, so i < 18 stands for categories 1 to 18 and i >= 27 for 28 to 30. A
        // cashier is thus due 18 + 3 = 21 categories, a restricted reader 15 + 3 = 18 and an
        // unrestricted administrator all 30.
        for (int i = 0; i < int(tables().size()); ++i)
            if (i < gate.lastCategory || i >= 27) expected << QString::fromLatin1(tables()[std::size_t(i)].category);
        EXPECT_EQ(categoriesOf(built), expected);
        EXPECT_EQ(keysOf(out), expected);
        // Only the session's vendor's rows, one per category (the shop profile's key is the vendor).
        for (const Table& t : tables()) {
            if (!out.find(QString::fromLatin1(t.category))) continue;
            // The rows were keyed by vendor and category, so one that leaked in from another
            // vendor would show by its prefix.
            const QString key = QLatin1String(t.keyColumn) == QLatin1String("vendor_id")
                                    ? gate.vendor
                                    : gate.vendor + u'-' + QString::fromLatin1(t.category);
            EXPECT_EQ(recordKeys(out, t), QSet<QString>{key}) << t.category;
        }
    }
}

// ---- Documents and their lines ----

TEST_F(ChangeSetTest, EveryDocumentCarriesAllItsLinesWhateverTheirNumber) {
    constexpr int kInvoices = 1500;
    constexpr int kEntries = 1200;
    // One transaction for 9,301 rows: 1,500 invoices with 3,000 lines, the foreign line, and 1,200
    // entries with 3,600 lines. Committing each insert by itself would be much slower.
    conn().transaction([&] {
        for (int i = 0; i < kInvoices; ++i) {
            InvoicesCompanion inv;
            inv.invoiceId = QStringLiteral("INV-%1").arg(i);
            inv.vendorId = kVendor;
            sql::insert(conn(), inv);
            for (int l = 0; l < 2; ++l) {
                InvoiceLineItemsCompanion line;
                line.lineItemId = QStringLiteral("LI-%1-%2").arg(i).arg(l);
                line.invoiceId = inv.invoiceId.value();
                line.vendorId = kVendor;
                sql::insert(conn(), line);
            }
        }
        // Another shop's line under a known invoice id stays out.
        InvoiceLineItemsCompanion foreign;
        foreign.lineItemId = QStringLiteral("LI-FOREIGN");
        foreign.invoiceId = QStringLiteral("INV-7");
        foreign.vendorId = kOtherVendor;
        sql::insert(conn(), foreign);
        for (int e = 0; e < kEntries; ++e) {
            JournalEntriesCompanion entry;
            entry.entryId = QStringLiteral("JE-%1").arg(e);
            entry.vendorId = kVendor;
            sql::insert(conn(), entry);
            // Stored out of their order.
            for (qint64 sortOrder : {2, 0, 1}) {
                JournalEntryLinesCompanion line;
                line.lineId = QStringLiteral("JE-%1-L%2").arg(e).arg(sortOrder);
                line.entryId = entry.entryId.value();
                line.vendorId = kVendor;
                line.sortOrder = sortOrder;
                sql::insert(conn(), line);
            }
        }
    });

    const OrderedJson out = changes();
    const auto& invoices = out.find("invoices")->items();
    ASSERT_EQ(invoices.size(), std::size_t(kInvoices));
    for (const OrderedJson& inv : invoices) {
        const QString id = inv.find("invoiceId")->toString();
        // A set, because the order of invoice lines is not part of what is checked here; a missing
        // or an extra line still makes the sets differ.
        QSet<QString> lines;
        for (const OrderedJson& line : inv.find("items")->items()) {
            EXPECT_EQ(line.find("invoiceId")->toString(), id);
            lines.insert(line.find("lineItemId")->toString());
        }
        // Drops "INV-", so INV-42 must hold LI-42-0 and LI-42-1. Under INV-7 the foreign line
        // would appear as a third.
        const QString n = id.mid(4);
        ASSERT_EQ(lines, (QSet<QString>{QStringLiteral("LI-%1-0").arg(n), QStringLiteral("LI-%1-1").arg(n)}))
            << id.toStdString();
    }
    const auto& entries = out.find("journalEntries")->items();
    ASSERT_EQ(entries.size(), std::size_t(kEntries));
    for (const OrderedJson& entry : entries) {
        const QString id = entry.find("entryId")->toString();
        // A list, so the order counts: lines stored as 2, 0, 1 must come out by sort order as L0,
        // L1, L2.
        QStringList lineIds;
        for (const OrderedJson& line : entry.find("lines")->items()) lineIds << line.find("lineId")->toString();
        ASSERT_EQ(lineIds,
                  (QStringList{id + QStringLiteral("-L0"), id + QStringLiteral("-L1"), id + QStringLiteral("-L2")}));
    }
}

TEST_F(ChangeSetTest, LinesTravelOnlyWithTheirChangedDocument) {
    // Acknowledged and with its time left at the default, so the invoice itself does not qualify;
    // the test relies on that default not lying after the cursor.
    InvoicesCompanion quiet;
    quiet.invoiceId = QStringLiteral("INV-QUIET");
    quiet.vendorId = kVendor;
    quiet.isSynced = true;
    sql::insert(conn(), quiet);
    InvoiceLineItemsCompanion changedLine;
    changedLine.lineItemId = QStringLiteral("LI-1");
    changedLine.invoiceId = quiet.invoiceId.value();
    changedLine.vendorId = kVendor;
    // Later than the cursor, yet the line can neither bring its invoice along nor travel alone.
    changedLine.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(kCursor + 10);
    sql::insert(conn(), changedLine);
    InvoicesCompanion bare;
    bare.invoiceId = QStringLiteral("INV-BARE");
    bare.vendorId = kVendor;
    sql::insert(conn(), bare);
    SalesReturnsCompanion ret;
    ret.returnId = QStringLiteral("RET-BARE");
    ret.vendorId = kVendor;
    sql::insert(conn(), ret);

    const OrderedJson out = changes(kCursor);
    ASSERT_EQ(out.find("invoices")->size(), 1);
    const OrderedJson& invoice = out.find("invoices")->items().at(0);
    EXPECT_EQ(invoice.find("invoiceId")->toString(), QStringLiteral("INV-BARE"));
    EXPECT_EQ(invoice.find("items")->kind(), OrderedJson::Kind::Array);
    EXPECT_EQ(invoice.find("items")->size(), 0);
    // The two documents differ when they have no lines: an invoice carries an empty items array, a
    // sales return has no items member at all. A reader can tell these apart, so neither form may
    // be swapped for the other.
    EXPECT_EQ(out.find("salesReturns")->items().at(0).find("items"), nullptr);
}

// ---- The global taxonomy that goes with the shop's own ----

TEST_F(ChangeSetTest, TheShopsSelectedGlobalTaxonomyGoesWithItsOwn) {
    // All five are dated a year before the cursor, so the synced flag alone decides which of them
    // is a change. Acknowledged ones still count as selections: VS-2 adds its share of product
    // types below although it does not travel itself.
    const auto vendorSub = [&](const QString& remoteId, const std::optional<QString>& globalId, bool synced) {
        VendorSubcategoriesCompanion s;
        s.vendorId = kVendor;
        s.categoryId = qint64(0);
        s.remoteId = std::optional<QString>(remoteId);
        s.name = remoteId;
        s.globalSubcategoryId = globalId;
        s.isSynced = synced;
        s.updatedAt = QDateTime::fromMSecsSinceEpoch(kCursor - kYear);
        sql::insert(conn(), s);
    };
    vendorSub(QStringLiteral("VS-1"), QStringLiteral("7"), false); // the one change
    vendorSub(QStringLiteral("VS-2"), QStringLiteral("7"), true);
    vendorSub(QStringLiteral("VS-3"), QStringLiteral("seven"), true);
    vendorSub(QStringLiteral("VS-4"), std::nullopt, true);
    vendorSub(QStringLiteral("VS-5"), QStringLiteral("8"), true); // no such global sub-category

    CategoriesCompanion category;
    category.vendorId = kVendor;
    category.remoteId = qint64(3);
    category.name = QStringLiteral("Medicines");
    sql::insert(conn(), category);
    // Sub-category 9 exists, but no sub-category of the shop chose it, so it must stay out.
    for (qint64 id : {7, 9}) {
        SubCategoriesCompanion sub;
        sub.vendorId = kVendor;
        sub.remoteId = id;
        sub.categoryId = qint64(3);
        sub.name = QStringLiteral("Sub %1").arg(id);
        sql::insert(conn(), sub);
    }
    // Stored with Tablet (21) first, while by name Syrup (22) comes before it, so the order
    // expected below cannot be the stored one by chance.
    for (const auto& [id, name] :
         std::vector<std::pair<qint64, QString>>{{21, QStringLiteral("Tablet")}, {22, QStringLiteral("Syrup")}}) {
        ProductTypesCompanion type;
        type.vendorId = kVendor;
        type.remoteId = id;
        type.subCategoryId = qint64(7);
        type.name = name;
        sql::insert(conn(), type);
        AttributeDefinitionsCompanion attribute;
        attribute.vendorId = kVendor;
        // Ten times the type's id, so that 210 and 220 show which type an attribute belongs to.
        attribute.remoteId = id * 10;
        attribute.productTypeId = id;
        attribute.attrKey = QStringLiteral("strength");
        sql::insert(conn(), attribute);
    }

    const ChangeSet built = build(kCursor);
    // VS-1 alone makes the first category; the four global ones follow it, sub-categories ahead of
    // the categories they belong to.
    EXPECT_EQ(categoriesOf(built),
              (QStringList{"vendorSubcategories", "subCategories", "categories", "productTypes", "attributes"}));
    const OrderedJson out = OrderedReader::parse(built.json);
    const auto remoteIds = [&](const char* key) {
        QList<qint64> ids;
        for (const OrderedJson& r : out.find(QString::fromLatin1(key))->items()) ids << r.find("remoteId")->toInteger();
        return ids;
    };
    // Chosen by both VS-1 and VS-2, yet listed once. The text "seven", the null and the missing 8
    // add nothing and do not stop the build.
    EXPECT_EQ(remoteIds("subCategories"), QList<qint64>{7});
    EXPECT_EQ(remoteIds("categories"), QList<qint64>{3});
    // By name under each selection, once for each of the two shop sub-categories that chose it.
    EXPECT_EQ(remoteIds("productTypes"), (QList<qint64>{22, 21, 22, 21}));
    EXPECT_EQ(remoteIds("attributes"), (QList<qint64>{220, 210, 220, 210}));
}

// ---- Rows that cannot be converted ----

TEST_F(ChangeSetTest, ARowThatCannotBeConvertedIsLeftOutAndNamedAlone) {
    // PRD-2 holds an object where a list is expected, which makes the row unreadable; an empty
    // list and an entry with a null label both convert.
    for (const auto& [id, attributes] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("PRD-1"), QStringLiteral("[]")},
             {QStringLiteral("PRD-2"), QStringLiteral(R"({"key":"colour","value":"red"})")},
             {QStringLiteral("PRD-3"), QStringLiteral(R"([{"key":"colour","value":"red","label":null}])")}}) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = kVendor;
        p.customAttributesJson = attributes;
        sql::insert(conn(), p);
    }
    for (const QString& id : {QStringLiteral("INV-1"), QStringLiteral("INV-2"), QStringLiteral("INV-3")}) {
        InvoicesCompanion inv;
        inv.invoiceId = id;
        inv.vendorId = kVendor;
        sql::insert(conn(), inv);
        InvoiceLineItemsCompanion line;
        line.lineItemId = id + QStringLiteral("-L");
        line.invoiceId = id;
        line.vendorId = kVendor;
        sql::insert(conn(), line);
    }
    // A status this version does not know, and a line whose quantity is no number.
    conn().execute(QStringLiteral("UPDATE \"invoices\" SET \"status\" = 99 WHERE \"invoice_id\" = 'INV-1'"));
    // The broken line belongs to INV-3 and takes its whole invoice out, since an invoice sent with
    // a line missing would pass for a complete one.
    conn().execute(QStringLiteral(
        "UPDATE \"invoice_line_items\" SET \"ordered_quantity\" = 'two' WHERE \"invoice_id\" = 'INV-3'"));
    CustomersCompanion customer;
    customer.customerId = QStringLiteral("CUST-1");
    customer.vendorId = kVendor;
    sql::insert(conn(), customer);

    LogCapture log;
    const ChangeSet built = build();
    const OrderedJson out = OrderedReader::parse(built.json);
    QStringList products;
    for (const OrderedJson& p : out.find("products")->items()) products << p.find("productId")->toString();
    EXPECT_EQ(products, (QStringList{"PRD-1", "PRD-3"}));
    QStringList invoices;
    for (const OrderedJson& i : out.find("invoices")->items()) invoices << i.find("invoiceId")->toString();
    EXPECT_EQ(invoices, QStringList{"INV-2"});
    EXPECT_EQ(out.find("customers")->size(), 1);
    // Two products, one invoice and one customer; the lines are not counted as records.
    EXPECT_EQ(built.recordCount(), 4);

    QStringList leftOut;
    for (const QString& line : log.lines())
        if (line.contains(QStringLiteral("Left out"))) leftOut << line;
    // One log line for each row left out, in the order of the categories and of the rows within
    // them.
    ASSERT_EQ(leftOut.size(), 3) << log.joined().toStdString();
    EXPECT_TRUE(leftOut[0].contains(QStringLiteral("products record PRD-2"))) << leftOut[0].toStdString();
    EXPECT_TRUE(leftOut[1].contains(QStringLiteral("invoices record INV-1"))) << leftOut[1].toStdString();
    EXPECT_TRUE(leftOut[2].contains(QStringLiteral("invoices record INV-3"))) << leftOut[2].toStdString();
    // What the row holds is never written out.
    EXPECT_FALSE(log.joined().contains(QStringLiteral("colour")));
}

// ---- The busiest forms, straight from their rows ----

// A stored value for a column: mostly what the writers store, sometimes what only another version,
// a damaged file or a hand edit would (a fraction in a whole-number column, a blob in a text column,
// bytes that are no UTF-8, times far from today or out of range, an unknown enumeration value).
SqlValue storedValue(const ColumnInfo& c, QRandomGenerator& rng, const QString& key) {
    // Runs from 0 to 39, so each odd form picked by it below turns up about once in 40 values. The
    // draw for null comes second and only for nullable columns. All values come from one generator
    // in sequence, so adding or moving a draw changes the values after it.
    const int odd = int(rng.bounded(40));
    if (c.nullable && rng.bounded(4) == 0) return SqlValue();
    switch (c.kind) {
    case ColumnKind::Text: {
        if (c.sqlName == QLatin1String("custom_attributes_json")) {
            static const char* lists[] = {"[]",
                                          "",
                                          R"([{"key":"k","value":"v","label":null}])",
                                          R"([{"key":"pack","value":"10 × 1","label":"Pack"},{"key":"x"}])",
                                          R"({"key":"k"})",
                                          "[1]",
                                          "not a list"};
            return SqlValue(QString::fromUtf8(lists[rng.bounded(int(std::size(lists)))]));
        }
        // The length is given because these are raw bytes; 0xFF occurs in no valid UTF-8 text.
        if (odd == 0) return SqlValue::blob(QByteArray("\x41\xff\x42", 3));
        if (odd == 1) return SqlValue(qint64(rng.bounded(1000)));
        static const char16_t* texts[] = {
            u"Dolo 650",        u"",     u"say \"hi\"\\ \n\t", u"\u20B9 \u0926\u0935\u093E", u"\U0001F600 ok",
            u"ctl\u0001\u001F", u"plain"};
        // The key goes in front so that the texts stay distinct between rows, even with the empty
        // ending.
        return SqlValue(key + QString::fromUtf16(texts[rng.bounded(int(std::size(texts)))]));
    }
    case ColumnKind::Integer:
    case ColumnKind::RowId:
        if (odd == 0) return SqlValue(2.75);
        if (odd == 1) return SqlValue(QStringLiteral("seven"));
        if (odd == 2) return SqlValue(qint64(5000000000LL)); // beyond what an int field holds
        return SqlValue(qint64(rng.bounded(2000)) - 1000);
    case ColumnKind::Boolean: return SqlValue(qint64(rng.bounded(2)));
    case ColumnKind::Real:
        if (odd == 0) return SqlValue(QStringLiteral("much"));
        if (odd == 1) return SqlValue(qint64(rng.bounded(100)));
        // From -10000.00 to 9999.99 in steps of a hundredth.
        return SqlValue(double(qint64(rng.bounded(2000000)) - 1000000) / 100.0);
    case ColumnKind::DateTime:
        if (odd == 0) return SqlValue(qint64(9000000000000000LL));
        if (odd == 1) return SqlValue(qint64(-62198755200000LL)); // before the year 1
        if (odd == 2) return SqlValue(1711949400000.5);
        // The draw is unsigned and is made signed before the subtraction, where a small draw would
        // otherwise wrap round to a huge value. Some of the times thus lie before 1970.
        return SqlValue(qint64(rng.bounded(quint64(4102444800000ULL))) - 100000000000LL);
    case ColumnKind::Enumeration: return SqlValue(qint64(odd == 0 ? 99 : rng.bounded(3)));
    case ColumnKind::SecondsDate: break;
    }
    return SqlValue(qint64(0));
}

// The pairs in fixed come first and replace the made-up values; the other columns are filled by
// storedValue() in schema order. fixed must not be empty: the text of its first value serves as
// the row's key.
void insertStored(Database& db, const TableSchema& schema, QRandomGenerator& rng,
                  const std::vector<std::pair<QString, SqlValue>>& fixed) {
    QStringList columns;
    SqlParams params;
    for (const auto& [name, value] : fixed) {
        columns << name;
        params.push_back(value);
    }
    const QString key = fixed.front().second.toText();
    for (const ColumnInfo& c : schema.columns) {
        // A row id column is left to the database, which numbers the rows itself.
        if (c.isRowId || columns.contains(c.sqlName)) continue;
        columns << c.sqlName;
        params.push_back(storedValue(c, rng, key));
    }
    db.execute(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES (%3)")
                   .arg(schema.sqlName, columns.join(QStringLiteral("\", \"")), sql::placeholders(columns.size())),
               params);
}

// Builds the same odd rows twice, with the fixture's builder and with one given other options, and
// holds the two JSON texts and the two logs against each other. No expected form is written down:
// the agreement of both ways is the test, so a change to how one of these records is written has
// to reach both.
TEST_F(ChangeSetTest, TheBusiestFormsStraightFromTheirRowsAreTheirRecordsForms) {
    // A fixed seed gives the same rows at each run, so a failure can be repeated.
    QRandomGenerator rng(2024);
    const std::vector<std::pair<QString, SqlValue>> mine = {{QStringLiteral("is_synced"), qint64(0)},
                                                            {QStringLiteral("vendor_id"), kVendor}};
    // Puts the key column first, where insertStored() looks for it. is_synced at 0 makes each row
    // qualify whatever time it was given.
    const auto keyed = [&](const char* column, const QString& key) {
        std::vector<std::pair<QString, SqlValue>> fixed{{QString::fromLatin1(column), key}};
        fixed.insert(fixed.end(), mine.begin(), mine.end());
        return fixed;
    };
    conn().transaction([&] {
        // More invoices than one look-up of lines takes.
        for (int i = 0; i < 600; ++i) {
            insertStored(conn(), ProductRow::schema(), rng, keyed("product_id", QStringLiteral("PRD-%1").arg(i)));
            insertStored(conn(), ProductBatchRow::schema(), rng, keyed("batch_id", QStringLiteral("BAT-%1").arg(i)));
            insertStored(conn(), CustomerRow::schema(), rng, keyed("customer_id", QStringLiteral("CUST-%1").arg(i)));
            const QString invoiceId = QStringLiteral("INV-%1").arg(i);
            insertStored(conn(), InvoiceRow::schema(), rng, keyed("invoice_id", invoiceId));
            for (int l = int(rng.bounded(4)); l > 0; --l) {
                auto fixed = keyed("line_item_id", QStringLiteral("LI-%1-%2").arg(i).arg(l));
                fixed.push_back({QStringLiteral("invoice_id"), invoiceId});
                insertStored(conn(), InvoiceLineItemRow::schema(), rng, fixed);
            }
        }
    });

    const ChangeSetBuilder throughRecords([this] { return lent(); }, [this] { return session; },
                                          ChangeSetBuilder::Options{false});
    LogCapture directLog;
    const ChangeSet direct = build();
    // Taken before the second build starts, so the list holds the first build's lines alone.
    const QStringList directLines = directLog.lines();
    LogCapture recordLog;
    const ChangeSet records = throughRecords.build(QDateTime::fromMSecsSinceEpoch(0));
    ASSERT_EQ(direct.json, records.json);
    EXPECT_EQ(directLines, recordLog.lines());
    // Both the rows that travel and the ones left out are many.
    for (const char* category : {"products", "batches", "customers", "invoices"}) {
        const auto it = std::find_if(direct.categories.begin(), direct.categories.end(),
                                     [&](const ChangeSet::Category& c) { return c.key == QLatin1String(category); });
        ASSERT_NE(it, direct.categories.end()) << category;
        // Of the 600 rows in each of these categories, between 21 and 579 must travel. Without the
        // bounds, two change sets that both left out everything would agree and prove nothing.
        EXPECT_GT(it->records, 20) << category;
        EXPECT_LT(it->records, 580) << category;
    }
}

} // namespace

namespace {

// The builder names each member by the table its rows come from: a table two categories kept, or
// none, would send records under the wrong member.
TEST(ChangeSetCategoriesTest, EachTableIsOneCategorysAndATableOfNoneIsRefused) {
    // Looks up each category's table and expects the same category back. Were two to name one
    // table, the look-up would give one key for both and one of them would differ. The keys are C
    // strings, so they are compared by content and not by address.
    for (const change_set_categories::Category& c : change_set_categories::all())
        EXPECT_STREQ(change_set_categories::ofTable(QString::fromLatin1(c.table)).key, c.key) << c.table;
    EXPECT_THROW(change_set_categories::ofTable(u"journal_running_totals"), AppException);
}

} // namespace
