// The long lists read page after page, each page begun after the last row of the one before: every
// row a list's filters keep comes once and in the list's order, however the page edges fall among
// rows that tie in the ordering column.

#include <gtest/gtest.h>

#include <functional>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("V1");
const QString kOther = QStringLiteral("V2");
const QDateTime kBase = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
constexpr qint64 kMinute = 60000;

// "k007": ids that sort as they are numbered.
QString id(const char* prefix, int i) { return QString::fromLatin1(prefix) + QString::number(i).rightJustified(3, u'0'); }

// A row as a list shows it: its id, and the key the page after it begins from.
struct Listed {
    QString id;
    PageKey key;
};

template <class Row>
std::vector<Listed> listed(const std::vector<Row>& rows, const std::function<Listed(const Row&)>& of) {
    std::vector<Listed> out;
    for (const Row& r : rows) out.push_back(of(r));
    return out;
}

class PageKeyListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(PageKeyListsTest, EveryRowComesOnceInOrderAcrossTiesAtThePageEdges) {
    struct Case {
        const char* list;
        std::function<void()> fill;
        // A page of at most `limit` rows after `after` (the lists of a fixed page size ignore it).
        std::function<std::vector<Listed>(const std::optional<PageKey>& after, int limit)> read;
        std::vector<int> limits;
        QStringList expected;
    };
    const auto reversed = [](QStringList l) {
        std::reverse(l.begin(), l.end());
        return l;
    };
    const auto numbered = [](const char* prefix, int from, int to) {
        QStringList l;
        for (int i = from; i < to; ++i) l << id(prefix, i);
        return l;
    };
    const std::vector<Case> cases{
        {"sales returns, newest first: three to a date",
         [&] {
             for (int i = 0; i < 10; ++i) {
                 SalesReturnsCompanion c;
                 c.returnId = id("S", i);
                 c.vendorId = kVendor;
                 c.returnDate = kBase.addMSecs(i / 3 * kMinute);
                 app->returnsDao().upsertSalesReturn(c);
             }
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
        {"expenses, newest first, a hundred to a page: three to a date",
         [&] {
             for (int i = 0; i < 205; ++i) {
                 ExpensesCompanion c;
                 c.expenseId = id("E", i);
                 c.vendorId = kVendor;
                 c.expenseDate = kBase.addMSecs(i / 3 * kMinute);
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
             for (int i = 0; i < 103; ++i) batch(id("B", i), kBase.addDays(i / 4), "active", 5);
             // Marked expired without a date: they tie on the missing date across the third page's start.
             for (int i = 0; i < 7; ++i) batch(id("U", i), std::nullopt, "expired", 5);
             batch(QStringLiteral("B-empty"), kBase, "active", 0);
             batch(QStringLiteral("B-deleted"), kBase, "active", 5, true);
             batch(QStringLiteral("B-other"), kBase, "active", 5, false, kOther);
             batch(QStringLiteral("B-fresh"), kBase.addDays(400), "active", 5);
         },
         [&](const std::optional<PageKey>& after, int) {
             const qint64 now = kBase.addDays(300).toMSecsSinceEpoch();
             return listed<ProductBatchRow>(app->productDao().getExpiredBatches(kVendor, now, after),
                                            [](const ProductBatchRow& r) {
                                                return Listed{r.batchId,
                                                              ProductDao::expiredPageAfter(r.expiryDate, r.batchId)};
                                            });
         },
         {ProductDao::kExpiredPageSize},
         numbered("B", 0, 103) + numbered("U", 0, 7)},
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
             for (int i = 0; i < 5; ++i) product(id("M", 4 - i), QStringLiteral("Mask"));
             product(QStringLiteral("A1"), QStringLiteral("Aspirin"));
             product(QStringLiteral("X-inactive"), QStringLiteral("Mask"), false);
             product(QStringLiteral("X-deleted"), QStringLiteral("Mask"), true, true);
             product(QStringLiteral("X-other"), QStringLiteral("Mask"), true, false, kOther);
         },
         [&](const std::optional<PageKey>& after, int limit) {
             return listed<ProductRow>(app->productDao().getAllProducts(kVendor, limit, after), [](const ProductRow& r) {
                 return Listed{r.productId, {{r.name, r.productId}}};
             });
         },
         {1, 2, 3},
         QStringList{QStringLiteral("A1")} + numbered("M", 0, 5) + QStringList{QStringLiteral("C1")}},
    };
    for (const Case& c : cases) {
        db().transaction([&] { c.fill(); });
        for (const int limit : c.limits) {
            SCOPED_TRACE(std::string(c.list) + ", pages of " + std::to_string(limit));
            QStringList paged;
            std::optional<PageKey> after;
            for (int guard = 0; guard <= c.expected.size(); ++guard) {
                const std::vector<Listed> page = c.read(after, limit);
                for (const Listed& row : page) paged << row.id;
                if (int(page.size()) < limit) break;
                after = page.back().key;
            }
            EXPECT_EQ(paged, c.expected);
        }
    }
}

} // namespace
