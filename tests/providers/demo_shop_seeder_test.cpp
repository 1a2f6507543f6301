// The demo shop: an empty catalogue is filled once, through the services, with stock that adds up.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "cloud_standin_server.h"
#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/financial_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/demo_shop_seeder.h"
#include "providers/inventory_services.h"
#include "services/billing/hub_reservation.h"
#include "services/ai/ai_scan_service.h"
#include "services/ai/product_matcher_service.h"
#include "services/books/accounting_service.h"
#include "services/books/journal_bridge_service.h"
#include "providers/report_services.h"
#include "services/gst/gst_places.h"
#include "services/reports/gst_service.h"
#include "providers/expense_services.h"
#include "services/expenses/expenses_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/terminology_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "support/app_context_fixture.h"
#include "utils/contact_checks.h"
#include "utils/security_utils.h"

namespace {

TEST(DemoShopSeeder, FillsAnEmptyShopOnceWithStockThatAddsUp) {
    TestAppContext ctx;
    ctx->auth().setCurrentUser(testUser());
    onWorker([&] {
        ctx->database().initialize(QStringLiteral("V1"));
        ASSERT_TRUE(DemoShopSeeder(*ctx).seedIfEmpty());
        ctx->books().journalBridge().waitForPostings();
        const auto db = ctx->database().db();
        const QDateTime now = ctx.clock->now();

        const auto products = db->productDao().getAllActiveNonDeleted(QStringLiteral("V1"));
        ASSERT_EQ(products.size(), size_t(DemoShopSeeder::kProductCount));

        // The shop's own taxonomy is there for the product form, and every product hangs in it.
        TaxonomyService& taxonomy = ctx->inventory().taxonomy();
        EXPECT_TRUE(taxonomy.isSelectedTaxonomyReady());
        QStringList categories;
        for (const Category& c : taxonomy.getLocalCategories()) categories << c.name;
        EXPECT_EQ(categories, (QStringList{"Baby Care", "Devices", "First Aid", "Medicines", "Nutrition",
                                           "Personal Care", "Supplements"}));
        for (const ProductRow& p : products) {
            ASSERT_TRUE(p.vendorCategoryId && p.vendorSubcategoryId && p.vendorProductTypeId) << p.name.toStdString();
            const auto type = db->vendorTaxonomyDao().getProductTypeById(*p.vendorProductTypeId);
            ASSERT_TRUE(type);
            EXPECT_EQ(type->subcategoryId, *p.vendorSubcategoryId);
            EXPECT_EQ(db->vendorTaxonomyDao().getSubcategoryById(*p.vendorSubcategoryId)->categoryId,
                      *p.vendorCategoryId);
            EXPECT_EQ(db->vendorTaxonomyDao().getCategoryById(*p.vendorCategoryId)->name, p.category);
        }
        const auto batches = db->productDao().getAllActiveBatches(QStringLiteral("V1"));
        ASSERT_EQ(batches.size(), products.size());
        int expiredYesterday = 0, within20Days = 0;
        for (const ProductBatchRow& b : batches) {
            ASSERT_TRUE(b.expiryDate);
            const qint64 days = now.daysTo(*b.expiryDate);
            if (days == -1) ++expiredYesterday;
            if (days >= 0 && days <= 20) ++within20Days;
        }
        EXPECT_EQ(expiredYesterday, 1);
        EXPECT_EQ(within20Days, 1);
        EXPECT_EQ(ctx->inventory().products().getReorderSuggestions().size(), 1u);

        EXPECT_TRUE(db->supplierDao().getSupplierById(QStringLiteral("V1"), QStringLiteral("SUPP000")));

        // A handful of expenses of the last two months, of several categories and modes, each posted.
        const auto expenses = ctx->expenses().service().getExpensesBetween(now.addDays(-61), now);
        ASSERT_GE(expenses.size(), 5u);
        QSet<QString> kinds, modes;
        for (const Expense& e : expenses) {
            kinds.insert(e.expenseCategory);
            modes.insert(e.paymentMode);
            EXPECT_TRUE(e.journalEntryId) << e.expenseId.toStdString();
        }
        EXPECT_GE(kinds.size(), 4);
        EXPECT_GE(modes.size(), 3);

        // Both suppliers are owed what was received from them.
        QSet<QString> suppliers;
        for (const ProductBatchRow& b : batches) suppliers.insert(b.supplierId);
        suppliers.remove(QStringLiteral("SUPP000"));
        ASSERT_EQ(suppliers.size(), 2);
        for (const QString& s : suppliers)
            EXPECT_GT(db->supplierDao().getSupplierById(QStringLiteral("V1"), s)->outstandingBalance, 0);

        // Three completed bills whose lines carry refill durations and return terms and took their stock once: two
        // paid in full, and the nursing home's on credit.
        const auto bills = db->invoiceDao().getAllInvoices(QStringLiteral("V1"), 10);
        ASSERT_EQ(bills.size(), 3u);
        QStringList numbers;
        for (const InvoiceRow& bill : bills) numbers << bill.invoiceNo;
        numbers.sort();
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(numbers[i].endsWith(QStringLiteral("/00000%1").arg(i + 1))) << numbers[i].toStdString();
        const QString onCredit = QStringLiteral("V1-CUST-DEMO4");
        QHash<QString, qint64> sold; // units by batch, over every bill
        for (const InvoiceRow& bill : bills) {
            EXPECT_EQ(bill.status, InvoiceStatus::completed);
            const auto lines = db->invoiceDao().getLineItemsForInvoice(QStringLiteral("V1"), bill.invoiceId);
            ASSERT_EQ(lines.size(), bill.customerId == onCredit ? 4u : 2u);
            double total = 0;
            for (const InvoiceLineItemRow& line : lines) {
                total += line.amount + line.cgst + line.sgst + line.igst;
                EXPECT_GT(line.durationDays, 0);
                // Taken back within its product's window, in full.
                EXPECT_EQ(line.returnPeriodDays, 7);
                EXPECT_EQ(line.refundPercentage, 100.0);
                sold[*line.batchId] += qint64(line.orderedQuantity);
                EXPECT_EQ(db->financialDao()
                              .getLedgerEntry(QStringLiteral("V1"), *line.batchId, bill.invoiceId)
                              ->appliedDelta,
                          -qint64(line.orderedQuantity));
            }
            // Bills are rounded to whole rupees.
            EXPECT_NEAR(bill.totalAmount, total, 0.5);
            EXPECT_DOUBLE_EQ(bill.totalAmount, std::round(bill.totalAmount));
            if (bill.customerId == onCredit) {
                EXPECT_DOUBLE_EQ(bill.totalAmount, 8000);
                EXPECT_DOUBLE_EQ(bill.paidAmount, 0);
                EXPECT_EQ(bill.paymentStatus, PaymentStatus::unpaid);
                EXPECT_EQ(bill.paymentMode, QStringLiteral("Credit"));
                EXPECT_EQ(bill.status, InvoiceStatus::completed);
            } else {
                EXPECT_EQ(bill.paymentStatus, PaymentStatus::paid);
                EXPECT_EQ(bill.paymentMode, QStringLiteral("Cash"));
            }
        }
        for (auto it = sold.constBegin(); it != sold.constEnd(); ++it) {
            const ProductBatchRow batch = *db->productDao().getBatchById(QStringLiteral("V1"), it.key());
            EXPECT_EQ(batch.quantityAvailable, batch.quantityReceived - it.value());
            EXPECT_EQ(batch.quantitySold, it.value());
        }

        // Four customers: a regular without a phone, a business with a GSTIN and no state, one in
        // Kerala, and the nursing home owing ₹8,000 of its ₹10,000 limit.
        const auto customers = db->customerDao().getAllCustomers(QStringLiteral("V1"), 50);
        ASSERT_EQ(customers.size(), size_t(DemoShopSeeder::kCustomerCount));
        int withoutPhone = 0, gstinWithoutState = 0, inKerala = 0;
        for (const CustomerRow& c : customers) {
            withoutPhone += !c.phone;
            gstinWithoutState += c.gstNumber && !c.state;
            inKerala += c.state == QStringLiteral("Kerala");
            if (c.gstNumber) {
                EXPECT_FALSE(ContactChecks::gst(*c.gstNumber)) << c.gstNumber->toStdString();
            }
            if (c.phone) {
                EXPECT_FALSE(ContactChecks::phone(*c.phone)) << c.phone->toStdString();
            }
        }
        EXPECT_EQ(withoutPhone, 1);
        EXPECT_EQ(gstinWithoutState, 1);
        EXPECT_EQ(inKerala, 1);
        const auto nursingHome = db->customerDao().getCustomerById(QStringLiteral("V1"), onCredit);
        ASSERT_TRUE(nursingHome);
        EXPECT_DOUBLE_EQ(nursingHome->creditLimit, 10000);
        EXPECT_DOUBLE_EQ(nursingHome->outstandingBalance, 8000);
        // Its bill keeps its phone, so its refill reminders can call it.
        const auto nursingBill = db->invoiceDao().getLastInvoiceForCustomer(QStringLiteral("V1"), onCredit);
        ASSERT_TRUE(nursingBill);
        EXPECT_EQ(nursingBill->customerPhone, nursingHome->phone);
        ASSERT_TRUE(nursingHome->phone);
        EXPECT_FALSE(db->invoiceDao().getRefillableLineItems(QStringLiteral("V1")).empty());

        for (const ProductRow& p : products) {
            qint64 sum = 0;
            for (const ProductBatchRow& b : batches)
                if (b.productId == p.productId) sum += b.quantityAvailable;
            EXPECT_EQ(p.totalStock, sum) << p.name.toStdString();
        }

        // The books and the return agree: registered parties, medicines at 5 %, and an owner's
        // capital that keeps the till and the bank above nothing after the seeded payments.
        for (const CustomerRow& c : customers)
            if (c.gstNumber) {
                EXPECT_TRUE(GstPlaces::isValidGstin(*c.gstNumber)) << c.gstNumber->toStdString();
            }
        for (const QString& s : suppliers)
            EXPECT_TRUE(GstPlaces::isValidGstin(
                db->supplierDao().getSupplierById(QStringLiteral("V1"), s)->gstNumber.value_or(QString())))
                << s.toStdString();
        // Every medicine at 5 %, but the one bought before 22 September 2025 and still at the 12 %
        // that went then, so the counter's note and the re-rating by HSN code have a product to show.
        int atAnOldRate = 0;
        for (const ProductRow& p : products) {
            if (!GstRateRules::inForce(p.gstRate, now.date())) {
                ++atAnOldRate;
                EXPECT_DOUBLE_EQ(p.gstRate, 12) << p.name.toStdString();
                EXPECT_EQ(p.category, QStringLiteral("Medicines"));
                continue;
            }
            if (p.category == QLatin1String("Medicines")) {
                EXPECT_DOUBLE_EQ(p.gstRate, 5) << p.name.toStdString();
            }
            EXPECT_FALSE(p.composition.isEmpty()) << p.name.toStdString();
            EXPECT_FALSE(p.strength.isEmpty()) << p.name.toStdString();
        }
        EXPECT_EQ(atAnOldRate, 1);
        AccountingService& books = ctx->books().accounting();
        // From before the stock bought at the old rate, as the months of the return below.
        const auto totals = books.getLedgerTotals(now.addDays(-150), now.addDays(1));
        const auto balance = [&](const char* code) {
            const auto account = books.getAccountByCode(QString::fromLatin1(code));
            EXPECT_TRUE(account) << code;
            if (!account) return 0.0;
            const auto it = totals.find(account->accountId);
            return it == totals.end() ? 0.0 : it->second.first - it->second.second;
        };
        EXPECT_GT(balance("1001"), 0) << "cash in hand";
        EXPECT_GT(balance("1002"), 0) << "bank";
        EXPECT_LT(balance("3001"), 0) << "the owner's capital is a credit";
        EXPECT_EQ(books.getAccountByCode(QStringLiteral("3001"))->accountName, QStringLiteral("Owner's Capital"));

        // Read side by side as an accountant does: the sales the books hold are the return's taxable
        // value, and the GST the books owe and claim is the return's output tax and input credit.
        double taxable = 0, outputTax = 0, inputCredit = 0;
        for (QDate m = now.date().addDays(-120); m <= now.date().addMonths(1); m = m.addMonths(1)) {
            const GstReportData month = ctx->reports().gst().generateMonthlyReport(m.month(), m.year());
            taxable += month.totalTaxableValue;
            outputTax += month.outputCgst + month.outputSgst + month.outputIgst;
            inputCredit += month.itcCgst + month.itcSgst + month.itcIgst;
        }
        const auto sidesOf = [&](const char* code) {
            const auto account = books.getAccountByCode(QString::fromLatin1(code));
            const auto it = account ? totals.find(account->accountId) : totals.end();
            return it == totals.end() ? std::pair<double, double>{0, 0} : it->second;
        };
        EXPECT_GT(taxable, 0);
        EXPECT_NEAR(sidesOf("4001").second - sidesOf("4001").first, taxable, 0.005) << "sales against taxable value";
        EXPECT_NEAR(sidesOf("2105").second, outputTax, 0.005) << "output tax";
        EXPECT_NEAR(sidesOf("2105").first, inputCredit, 0.005) << "input credit";

        // The stock came in 40 days ago: its purchases and their credit are that month's.
        const QDate received = now.date().addDays(-40);
        const GstReportData receiptMonth =
            ctx->reports().gst().generateMonthlyReport(received.month(), received.year());
        EXPECT_DOUBLE_EQ(receiptMonth.purchaseTaxableValue, 31464);
        // Bandages, the thermometer and the diapers are at 5 % since 22 September 2025 (3,562 at 12 %).
        EXPECT_NEAR(receiptMonth.itcCgst + receiptMonth.itcSgst + receiptMonth.itcIgst, 3018.80, 0.005);
        const QDate first(received.year(), received.month(), 1);
        const auto receiptTotals =
            books.getLedgerTotals(first.startOfDay(), first.addMonths(1).startOfDay().addMSecs(-1));
        const auto creditAccount = books.getAccountByCode(QStringLiteral("2105"));
        ASSERT_TRUE(creditAccount);
        EXPECT_NEAR(receiptTotals.at(creditAccount->accountId).first, 3018.80, 0.005) << "the books claim it then too";

        // A shop that has a catalogue is left alone.
        EXPECT_FALSE(DemoShopSeeder(*ctx).seedIfEmpty());
        EXPECT_EQ(db->productDao().getProductCount(QStringLiteral("V1")), DemoShopSeeder::kProductCount);
    });
}

// The demo shop is a pharmacy in every sense the program asks: its wording, medicines sold by the
// strip with their pack sizes, and the sample prescription's tablets drafted as whole strips.
TEST(DemoShopSeeder, IsAPharmacyWhosePrescriptionScanDraftsWholeStrips) {
    TestAppContext ctx;
    ctx->auth().setCurrentUser(testUser());
    onWorker([&] {
        ctx->database().initialize(QStringLiteral("V1"));
        ASSERT_TRUE(DemoShopSeeder(*ctx).seedIfEmpty());
        EXPECT_EQ(ctx->terminology().currentDomain(), DomainType::healthcare);
        const auto db = ctx->database().db();
        int tabletStrips = 0;
        for (const ProductRow& p : db->productDao().getAllActiveNonDeleted(QStringLiteral("V1"))) {
            if (p.unit != QStringLiteral("strip")) continue;
            EXPECT_GT(p.packSize, 1) << p.name.toStdString();
            tabletStrips += p.packSizeUnit == QStringLiteral("tablet");
        }
        EXPECT_GE(tabletStrips, 6);

        const QJsonObject part{{QStringLiteral("text"),
                                CloudStandinServer::aiSampleReading(CloudStandinServer::AiScanKind::SaleList)}};
        const QJsonObject content{{QStringLiteral("parts"), QJsonArray{part}}};
        const QJsonObject reply{
            {QStringLiteral("candidates"), QJsonArray{QJsonObject{{QStringLiteral("content"), content}}}}};
        const std::vector<AiScannedItem> read = AiScanService::parseGeminiResponse(reply);
        ASSERT_EQ(read.size(), 3u);
        const auto matched = ProductMatcherService::matchAll(read, QStringLiteral("V1"), db->productDao());
        struct Expected {
            const char* product;
            int strips;
        };
        // 10 tablets of a strip of 10: one strip; 5 tablets: a strip still, rounded up.
        const Expected expected[] = {{"Paracetamol 500 mg Tablet", 1}, {"Cetirizine 10 mg Tablet", 1}};
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(expected[i].product);
            ASSERT_TRUE(matched[i].product && matched[i].batch);
            EXPECT_EQ(matched[i].product->name, QString::fromUtf8(expected[i].product));
            EXPECT_EQ(matched[i].quantity, expected[i].strips);
            EXPECT_EQ(matched[i].quantityCheck, QString());
        }
        EXPECT_FALSE(matched[2].product) << "the demo shop keeps no azithromycin";
    });
}

TEST(DemoShopSeeder, SeedsNothingWithoutASignedInShop) {
    TestAppContext ctx;
    EXPECT_FALSE(DemoShopSeeder(*ctx).seedIfEmpty());
}

// A hub that is never elected in time, and refuses whatever it is asked: a counter whose shop has a
// LAN key and whose other counters have not answered yet.
class NeverElected : public HubReservation {
public:
    bool isRunning() const override { return true; }
    bool isLeader() const override { return false; }
    bool isWaitingForHub() const override { return true; }
    bool reserveStockOnHub(const StockReservation&) override {
        asked.fetch_add(1);
        return false;
    }
    void releaseStockOnHub(const StockReservation&) override {}

    std::atomic<int> asked{0};
};

// The first sign-in's figures wait for the seeding, so it neither waits for the counters to choose
// their hub (no other counter could hold the demo's new batches) nor commits row by row.
TEST(DemoShopSeeder, OnAShopWithALanKeyItStoresTheCatalogueInOneCommitAndBillsWithoutAskingAHub) {
    TestAppContext ctx;
    ctx->auth().setCurrentUser(testUser());
    NeverElected hub;
    ctx->billing().setHubReservation(&hub);
    onWorker([&] {
        ctx->security().setLanSyncSecret(QStringLiteral("shop-lan-key"));
        ctx->database().initialize(QStringLiteral("V1"));
        ASSERT_EQ(ctx->billing().hubReservation(), &hub);
        Database& connection = ctx->database().db()->connection();
        QMutex mutex;
        // The tables each commit inserted into.
        std::vector<QStringList> commits;
        const int listener = connection.addChangeListener([&](const TableChangeSet& changes) {
            QStringList tables;
            for (const TableChange& c : changes)
                if (c.has(ChangeKind::Insert)) tables << c.table;
            QMutexLocker lock(&mutex);
            commits.push_back(tables);
        });
        const bool seeded = DemoShopSeeder(*ctx).seedIfEmpty();
        ctx->books().journalBridge().waitForPostings();
        connection.removeChangeListener(listener);
        ASSERT_TRUE(seeded);
        EXPECT_EQ(hub.asked.load(), 0);
        EXPECT_EQ(ctx->database().db()->invoiceDao().getAllInvoices(QStringLiteral("V1"), 10).size(), 3u);

        QMutexLocker lock(&mutex);
        const auto writing = [&](const QString& table) {
            return std::count_if(commits.begin(), commits.end(),
                                 [&](const QStringList& tables) { return tables.contains(table); });
        };
        EXPECT_EQ(writing(QStringLiteral("products")), 1);
        EXPECT_EQ(writing(QStringLiteral("product_batches")), 1);
        EXPECT_EQ(writing(QStringLiteral("invoices")), 3);
        const auto catalogue = std::find_if(commits.begin(), commits.end(),
                                            [](const QStringList& t) { return t.contains(QStringLiteral("products")); });
        ASSERT_NE(catalogue, commits.end());
        for (const char* table :
             {"product_batches", "suppliers", "customers", "accounts", "journal_entries", "vendor_categories", "expenses"})
            EXPECT_TRUE(catalogue->contains(QString::fromLatin1(table))) << table << " in the catalogue's commit";
    });
    ctx->billing().setHubReservation(nullptr);
}

} // namespace
