// The long lists read page after page, each page begun after the last row of the one before: every
// row a list's filters keep comes once and in the list's order, however the page edges fall among
// rows that tie in the ordering column.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/customer_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/payroll_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/supplier_dao.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");
const QString kOther = QStringLiteral("V2");
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
constexpr qint64 kMinute = 60000;

// "k007": ids that sort as they are numbered.
QString id(const char* prefix, int i) {
    // The lists settle ties by id as text. Unpadded, "k10" would sort before "k9" and the expected
    // lists could not be built by counting. Three digits hold up to 999; the highest number used
    // here is 229.
    return QString::fromLatin1(prefix) + QString::number(i).rightJustified(3, u'0');
}

// A row as a list shows it: its id, and the key the page after it begins from.
struct Listed {
    QString id;
    // Holds the value of the ordering column and a tiebreak. Where the tiebreak is the row's text
    // id, the cases build the key in place. Where it is the numeric row id, or the date may be
    // missing, they call the DAO's own helper.
    PageKey key;
};

// Turns rows of different types into one shape, so a single loop can page through all the lists.
// Callers name Row explicitly, because a lambda gives the compiler nothing to deduce the
// std::function argument from.
template <class Row>
std::vector<Listed> listed(const std::vector<Row>& rows, const std::function<Listed(const Row&)>& of) {
    std::vector<Listed> out;
    for (const Row& r : rows) out.push_back(of(r));
    return out;
}

class PageKeyListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No clock is passed in. The order of the lists rests on dates and names that the tests
        // put into the rows themselves.
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(PageKeyListsTest, EveryRowComesOnceInOrderAcrossTiesAtThePageEdges) {
    // `fill` runs once per case, then `read` walks the list anew for each limit. The cases run in
    // the order written and share one database, so a later one may use the rows of an earlier one.
    struct Case {
        const char* list;
        std::function<void()> fill;
        // A page of at most `limit` rows after `after` (the lists of a fixed page size ignore it).
        std::function<std::vector<Listed>(const std::optional<PageKey>& after, int limit)> read;
        // For a list with a fixed page size this must be that exact size. The loop takes a page
        // shorter than the limit as the last one, so a larger number would end the walk after the
        // first page.
        std::vector<int> limits;
        QStringList expected;
    };
    // In the newest-first lists below, ties run by id downwards as well, so the expected order is
    // the exact reverse of the order of writing.
    const auto reversed = [](QStringList l) {
        std::reverse(l.begin(), l.end());
        return l;
    };
    // `to` is not included: numbered("S", 0, 10) gives S000 to S009.
    const auto numbered = [](const char* prefix, int from, int to) {
        QStringList l;
        for (int i = from; i < to; ++i) l << id(prefix, i);
        return l;
    };
    const std::vector<Case> cases{
        {"sales returns, newest first: three to a date",
         [&] {
             // Integer division puts 0 to 2 on the first date, 3 to 5 on the second, 6 to 8 on the
             // third and 9 alone on the last. Pages of two are then S009 S008, S007 S006 and so
             // on, so the first edge splits the third date.
             for (int i = 0; i < 10; ++i) {
                 SalesReturnsCompanion c;
                 c.returnId = id("S", i);
                 c.vendorId = kVendor;
                 c.returnDate = kBase.addMSecs(i / 3 * kMinute);
                 app->returnsDao().upsertSalesReturn(c);
             }
             // The deleted return and the other vendor's share the date of S000 to S002. If a
             // filter were missing they would turn up among those tied rows.
             SalesReturnsCompanion gone;
             gone.returnId = QStringLiteral("S-deleted");
             gone.vendorId = kVendor;
             gone.returnDate = kBase;
             gone.isDeleted = true;
             app->returnsDao().upsertSalesReturn(gone);
             gone.returnId = QStringLiteral("S-other");
             gone.vendorId = kOther;
             gone.isDeleted = false;
             app->returnsDao().upsertSalesReturn(gone);
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<SalesReturnRow>(app->returnsDao().getAllSalesReturns(kVendor, limit, after),
                                           [](const SalesReturnRow& r) {
                                               return Listed{r.returnId, {{r.returnDate, r.returnId}}};
                                           });
         },
         {1, 2, 4},
         reversed(numbered("S", 0, 10))},
        {"purchase returns, newest first: all of one date",
         [&] {
             // With a single date the id carries the whole order. A key made of the date alone
             // would either skip the rest of the tied rows or return the first page again.
             for (int i = 0; i < 7; ++i) {
                 PurchaseReturnsCompanion c;
                 c.returnId = id("P", i);
                 c.vendorId = kVendor;
                 c.returnDate = kBase;
                 app->returnsDao().upsertPurchaseReturn(c);
             }
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<PurchaseReturnRow>(app->returnsDao().getAllPurchaseReturns(kVendor, limit, after),
                                              [](const PurchaseReturnRow& r) {
                                                  return Listed{r.returnId, {{r.returnDate, r.returnId}}};
                                              });
         },
         {1, 3},
         reversed(numbered("P", 0, 7))},
        {"expenses, newest first, a hundred to a page: four to a date",
         [&] {
             // Pages hold 100, 100 and 5 expenses. The first ends with E105 and the second starts
             // with E104, both on date 26 (105 / 4 and 104 / 4). The second ends with E005 and the
             // third starts with E004, both on date 1. Both edges therefore fall inside a tie.
             for (int i = 0; i < 205; ++i) {
                 ExpensesCompanion c;
                 c.expenseId = id("E", i);
                 c.vendorId = kVendor;
                 c.expenseDate = kBase.addMSecs(i / 4 * kMinute);
                 c.amount = 10.0;
                 app->expensesDao().upsertExpense(c);
             }
             ExpensesCompanion gone;
             gone.expenseId = QStringLiteral("E-deleted");
             gone.vendorId = kVendor;
             gone.expenseDate = kBase;
             gone.isDeleted = true;
             app->expensesDao().upsertExpense(gone);
         },
         [&](const std::optional<PageKey>& after, int) {
             return listed<ExpenseRow>(app->expensesDao().getAllExpenses(kVendor, after), [](const ExpenseRow& r) {
                 return Listed{r.expenseId, {{r.expenseDate, r.expenseId}}};
             });
         },
         {ExpensesDao::kPageSize},
         reversed(numbered("E", 0, 205))},
        {"damage records, newest first: four to a minute",
         [&] {
             // Pages of three split D010 from D009, which share minute 2. The time of the last
             // change is the same for all of them, so it cannot stand in for the time of
             // recording.
             for (int i = 0; i < 13; ++i) {
                 DamageRecordsCompanion c;
                 c.damageId = id("D", i);
                 c.productId = QStringLiteral("P1");
                 c.vendorId = kVendor;
                 c.quantity = qint64(1);
                 c.recordedAt = kBase.addMSecs(i / 4 * kMinute);
                 c.lastModifiedAt = kBase;
                 app->miscDao().upsertDamageRecord(c);
             }
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<DamageRecordRow>(app->miscDao().getDamageRecords(kVendor, limit, after),
                                            [](const DamageRecordRow& r) {
                                                return Listed{r.damageId, {{r.recordedAt, r.damageId}}};
                                            });
         },
         {1, 3, 5},
         reversed(numbered("D", 0, 13))},
        {"expired batches, the first to expire first, fifty to a page: four to a day, the undated last",
         [&] {
             const auto batch = [&](const QString& batchId, std::optional<QDateTime> expiry, const char* status,
                                    qint64 quantity, bool deleted = false, const QString& vendor = kVendor) {
                 // Inserted directly, so each row has exactly the status, quantity and date the
                 // case asks for.
                 ProductBatchesCompanion b;
                 b.batchId = batchId;
                 b.productId = QStringLiteral("P1");
                 b.vendorId = vendor;
                 b.expiryDate = expiry;
                 b.status = QString::fromLatin1(status);
                 b.quantityAvailable = quantity;
                 b.isDeleted = deleted;
                 b.lastModifiedAt = kBase;
                 sql::insert(db(), b);
             };
             // These expire on days 0 to 24. They are still marked active and count as expired
             // because their date has passed. The first page ends with B049 and the second begins
             // with B050, both on day 12. The second then holds B050 to B096 and U000 to U002, so
             // the third starts with U003, inside the undated rows.
             for (int i = 0; i < 97; ++i) batch(id("B", i), kBase.addDays(i / 4), "active", 5);
             // Marked expired without a date: they tie on the missing date across the third page's start.
             for (int i = 0; i < 7; ++i) batch(id("U", i), std::nullopt, "expired", 5);
             // Each of these four misses one condition: stock left, not deleted, the right vendor,
             // a date already passed. The first three are dated kBase and would appear near the
             // head of the list.
             batch(QStringLiteral("B-empty"), kBase, "active", 0);
             batch(QStringLiteral("B-deleted"), kBase, "active", 5, true);
             batch(QStringLiteral("B-other"), kBase, "active", 5, false, kOther);
             batch(QStringLiteral("B-fresh"), kBase.addDays(400), "active", 5);
         },
         [&](const std::optional<PageKey>& after, int) {
             // Day 300 lies after the last dated batch on day 24 and before B-fresh on day 400.
             const qint64 now = kBase.addDays(300).toMSecsSinceEpoch();
             return listed<ProductBatchRow>(
                 app->productDao().getExpiredBatches(kVendor, now, after), [](const ProductBatchRow& r) {
                     // SQLite sorts NULL before other values, but this list puts undated batches
                     // last. The key must carry a missing date in a way that fits that order, so
                     // it comes from the DAO and is not assembled here.
                     return Listed{r.batchId, ProductDao::expiredPageAfter(r.expiryDate, r.batchId)};
                 });
         },
         {ProductDao::kExpiredPageSize},
         numbered("B", 0, 97) + numbered("U", 0, 7)},
        {"the catalogue by name: five of one name",
         [&] {
             const auto product = [&](const QString& productId, const QString& name, bool active = true,
                                      bool deleted = false, const QString& vendor = kVendor) {
                 ProductsCompanion p;
                 p.productId = productId;
                 p.vendorId = vendor;
                 p.name = name;
                 p.isActive = active;
                 p.isDeleted = deleted;
                 p.lastModifiedAt = kBase;
                 sql::insert(db(), p);
             };
             product(QStringLiteral("C1"), QStringLiteral("Zinc"));
             // Written from M004 down to M000, and Zinc before Aspirin, so neither the order of
             // writing nor the row id can pass for the order by name and product id. Pages of two
             // give A1 M000, M001 M002, M003 M004, C1.
             for (int i = 0; i < 5; ++i) product(id("M", 4 - i), QStringLiteral("Mask"));
             product(QStringLiteral("A1"), QStringLiteral("Aspirin"));
             // These three are also named Mask, so a missing filter would place them next to the
             // tied rows. Each differs in one respect; the deleted one, for instance, is still
             // active.
             product(QStringLiteral("X-inactive"), QStringLiteral("Mask"), false);
             product(QStringLiteral("X-deleted"), QStringLiteral("Mask"), true, true);
             product(QStringLiteral("X-other"), QStringLiteral("Mask"), true, false, kOther);
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<ProductRow>(app->productDao().getAllProducts(kVendor, limit, after),
                                       [](const ProductRow& r) {
                                           return Listed{r.productId, {{r.name, r.productId}}};
                                       });
         },
         {1, 2, 3},
         QStringList{QStringLiteral("A1")} + numbered("M", 0, 5) + QStringList{QStringLiteral("C1")}},
        {"customers by name, all and owing: four of one name",
         [&] {
             for (int i = 0; i < 9; ++i) {
                 CustomersCompanion c;
                 c.customerId = id("K", i);
                 c.vendorId = kVendor;
                 // K004 to K008 are Asha and come first, then K000 to K003 as Ravi. Equal names
                 // are ordered by row id, which rises with the customer id because they are
                 // written in turn.
                 c.name = i < 4 ? QStringLiteral("Ravi") : QStringLiteral("Asha");
                 // Even numbers owe money. This list ignores the balance; the next case depends on
                 // it.
                 c.outstandingBalance = i % 2 == 0 ? 10.0 : 0.0;
                 app->customerDao().upsertCustomer(c);
             }
             CustomersCompanion gone;
             gone.customerId = QStringLiteral("K-deleted");
             gone.vendorId = kVendor;
             gone.name = QStringLiteral("Ravi");
             gone.outstandingBalance = 10.0;
             gone.isDeleted = true;
             app->customerDao().upsertCustomer(gone);
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<CustomerRow>(app->customerDao().getAllCustomers(kVendor, limit, after),
                                        [](const CustomerRow& r) {
                                            return Listed{r.customerId, CustomerDao::pageAfter(r.name, r.id)};
                                        });
         },
         {1, 2, 3},
         numbered("K", 4, 9) + numbered("K", 0, 4)},
        {"customers who owe (of those above), by name",
         [] {},
         [&](const std::optional<PageKey>& after, int) {
             // Fills nothing and reads the customers of the case before, so it has to stay behind
             // it. K004, K006 and K008 owe as Asha, K000 and K002 as Ravi, while K-deleted owes
             // too but is left out. Five rows fit into one page of fifty, so this case checks the
             // filter and the order and not a page edge.
             return listed<CustomerRow>(app->customerDao().getOutstandingCustomers(kVendor, after),
                                        [](const CustomerRow& r) {
                                            return Listed{r.customerId, CustomerDao::pageAfter(r.name, r.id)};
                                        });
         },
         {50},
         QStringList{id("K", 4), id("K", 6), id("K", 8), id("K", 0), id("K", 2)}},
        {"suppliers found by a text, by name: three of one name",
         [&] {
             // The search text occurs in the phone number and not in the names. U006 has another
             // number and drops out, which leaves three suppliers of each name. Pages of two are
             // U000 U002, U004 U001, U003 U005 and an empty one, so the first edge splits the
             // Kumar rows.
             for (int i = 0; i < 7; ++i) {
                 SuppliersCompanion c;
                 c.supplierId = id("U", i);
                 c.vendorId = kVendor;
                 c.name = i % 2 == 0 ? QStringLiteral("Kumar Agencies") : QStringLiteral("Mehta Traders");
                 c.phone = std::optional<QString>(i == 6 ? QStringLiteral("1111") : QStringLiteral("98450"));
                 app->supplierDao().upsertSupplier(c);
             }
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<SupplierRow>(
                 app->supplierDao().searchSuppliers(kVendor, QStringLiteral("9845"), limit, after),
                 [](const SupplierRow& r) {
                     return Listed{r.supplierId, SupplierDao::pageAfter(r.name, r.id)};
                 });
         },
         {1, 2},
         QStringList{id("U", 0), id("U", 2), id("U", 4), id("U", 1), id("U", 3), id("U", 5)}},
        {"payroll runs, newest first, a hundred to a page: three to a date",
         [&] {
             // Pages hold 100, 100 and 30 runs. The first ends with R130 and the second starts
             // with R129, both on date 43, as 130 / 3 and 129 / 3 round down to the same number.
             for (int i = 0; i < 230; ++i) {
                 PayrollRunsCompanion c;
                 c.runId = id("R", i);
                 c.vendorId = kVendor;
                 c.runDate = kBase.addMSecs(i / 3 * kMinute);
                 app->payrollDao().upsertPayrollRun(c);
             }
         },
         [&](const std::optional<PageKey>& after, int) {
             return listed<PayrollRunRow>(app->payrollDao().getPayrollRuns(kVendor, after), [](const PayrollRunRow& r) {
                 return Listed{r.runId, {{r.runDate, r.runId}}};
             });
         },
         {100},
         reversed(numbered("R", 0, 230))},
    };
    for (const Case& c : cases) {
        db().transaction([&] { c.fill(); });
        for (const int limit : c.limits) {
            SCOPED_TRACE(std::string(c.list) + ", pages of " + std::to_string(limit));
            QStringList paged;
            std::optional<PageKey> after;
            // At a limit of 1, n rows take n full pages and one empty one, so n + 1 reads are
            // always enough. The bound stops a key that does not move forward from looping without
            // end; the repeated rows then fail the comparison.
            for (int guard = 0; guard <= c.expected.size(); ++guard) {
                const std::vector<Listed> page = c.read(after, limit);
                for (const Listed& row : page) paged << row.id;
                // Must come before the key is taken: a list whose length is a multiple of the
                // limit ends with an empty page, which has no last row.
                if (int(page.size()) < limit) break;
                after = page.back().key;
            }
            EXPECT_EQ(paged, c.expected);
        }
    }
}

// The money ledger in each of its orders, with and without filters: ties in the date, the amount
// shown and the party's name fall across the page edges. The order is checked against a sort of
// the same rows made here: the ordering column, then the newest first, then the last written.
TEST_F(PageKeyListsTest, TheMoneyLedgerPagesInEveryOrderAcrossTies) {
    // A plain copy of what is stored, from which the test works out the expected order without the
    // DAO. The row id is known only after the insert and is filled in then.
    struct Row {
        QString id;
        qint64 date;
        double amount;
        QString name;
        qint64 rowId;
    };
    std::vector<Row> rows;
    db().transaction([&] {
        // The dates run 0, 2, 1, 0, 3, 2, 1 for i = 0 to 6 and then repeat, so up to four rows
        // share a date and the order of writing differs from the order by date. The amounts cycle
        // through 10, 20 and 30, and every fourth row is Ravi Rao.
        for (int i = 0; i < 14; ++i) {
            // Dates out of the order of writing, so the row id's tiebreak is seen; three amounts, two names.
            const Row row{id("T", i), kBase.addMSecs((i * 5 % 7) / 2 * kMinute).toMSecsSinceEpoch(),
                          double(10 * (i % 3 + 1)),
                          i % 4 == 0 ? QStringLiteral("Ravi Rao") : QStringLiteral("Asha Nair"), 0};
            FinancialTransactionsCompanion c;
            c.transactionId = row.id;
            c.vendorId = kVendor;
            c.date = QDateTime::fromMSecsSinceEpoch(row.date);
            c.debitAmount = row.amount;
            c.transactionEntityName = row.name;
            c.description = QStringLiteral("Sale");
            rows.push_back(row);
            rows.back().rowId = sql::insert(db(), c);
        }
        // Stored but not added to `rows`, so a search that returned it would not match the
        // expected list.
        FinancialTransactionsCompanion gone;
        gone.transactionId = QStringLiteral("T-deleted");
        gone.vendorId = kVendor;
        gone.date = kBase;
        gone.isDeleted = true;
        sql::insert(db(), gone);
    });
    using Order = TransactionSearch::Order;
    struct Case {
        const char* what;
        Order order;
        bool ascending;
        QString query;
        std::optional<double> minAmount;
    };
    // Empty braces stand for no text and no minimum. The minimum is inclusive, so 20 keeps the
    // rows of 20 and 30. The text is in lower case while the stored name is "Asha Nair", so the
    // search has to ignore case; it keeps ten of the fourteen rows.
    const std::vector<Case> cases{
        {"by date, newest first", Order::date, false, {}, {}},
        {"by date, oldest first", Order::date, true, {}, {}},
        {"by amount, smallest first", Order::amount, true, {}, {}},
        {"by amount, largest first, at least 20", Order::amount, false, {}, 20.0},
        {"by party", Order::entityName, true, {}, {}},
        {"by party, last first", Order::entityName, false, {}, {}},
        {"by date, holding a text (read a stretch at a time)", Order::date, false, QStringLiteral("asha"), {}},
    };
    for (const Case& c : cases) {
        TransactionSearch s;
        s.vendorId = kVendor;
        s.order = c.order;
        s.ascending = c.ascending;
        s.query = c.query;
        s.minAmount = c.minAmount;
        std::vector<Row> kept;
        for (const Row& r : rows)
            if ((c.query.isEmpty() || r.name.toLower().contains(c.query)) && (!c.minAmount || r.amount >= *c.minAmount))
                kept.push_back(r);
        // Row ids are unique, so no two rows compare as equal and std::sort, which is not stable,
        // still gives one definite order.
        std::sort(kept.begin(), kept.end(), [&](const Row& a, const Row& b) {
            if (c.order == Order::amount && a.amount != b.amount)
                return c.ascending ? a.amount < b.amount : a.amount > b.amount;
            if (c.order == Order::entityName && a.name != b.name)
                return c.ascending ? a.name < b.name : a.name > b.name;
            // `ascending` turns the date round only when the date is the ordering column. Sorted
            // by amount or party, equal rows stay newest first in both directions: the rows of 10,
            // smallest first, come as T012, T009, T006, T003, T000. By date, oldest first, the row
            // id turns round too, and the first date gives T000, T003, T007, T010.
            const bool newestFirst = c.order != Order::date || !c.ascending;
            if (a.date != b.date) return newestFirst ? a.date > b.date : a.date < b.date;
            return newestFirst ? a.rowId > b.rowId : a.rowId < b.rowId;
        });
        QStringList expected;
        for (const Row& r : kept) expected << r.id;
        // Pages of one put an edge between all neighbouring rows, so each tie is crossed by a key
        // at least once.
        for (const int limit : {1, 2, 5}) {
            SCOPED_TRACE(std::string(c.what) + ", pages of " + std::to_string(limit));
            QStringList paged;
            std::optional<PageKey> after;
            for (int guard = 0; guard <= expected.size(); ++guard) {
                // A page may be shorter than the limit only at the end of the list. This matters
                // for the text search, which passes over rows that do not match: it has to go on
                // reading until the page is full or no rows are left, or the loop would stop too
                // early.
                const auto page = app->financialDao().searchTransactions(s, limit, after);
                for (const FinancialTransactionRow& r : page) paged << r.transactionId;
                if (int(page.size()) < limit) break;
                // The key depends on the column sorted by, so the search is handed over along with
                // the row. A key is meant for the same search it was made with.
                after = FinancialDao::pageAfter(s, page.back());
            }
            EXPECT_EQ(paged, expected);
        }
    }
}

} // namespace
