#include "providers/demo_shop_seeder.h"
#include "providers/demo_staff_seeder.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include "database/app_database.h"
#include "database/daos/customer_dao.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "models/enums.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/home_services.h"
#include "providers/purchasing_services.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "services/billing/invoice_service.h"
#include "services/books/accounting_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/sync/sync_service.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/inventory/stock_reconciler.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/terminology_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "utils/money.h"
#include "utils/round.h"
#include "utils/system_time.h"

namespace {

struct DemoProduct {
    const char* name;
    const char* generic;
    // What the product is made of and how much of it: the product form asks both of every product
    // in a pharmacy, so a demo product opens and saves as it stands.
    const char* composition;
    const char* strength;
    const char* category;
    const char* unit;
    double cost;
    double mrp;
    double selling;
    double gst;
    const char* hsn;
    int refillDays;
    int received;
    // What one selling unit holds, in a unit the product form offers: a strip of 10 tablets, a
    // 100 ml bottle, a box of 20 pieces; 1 piece otherwise.
    double packSize;
    const char* packSizeUnit;
};

// Medicines and daily needs of a neighbourhood chemist.
const DemoProduct kProducts[DemoShopSeeder::kProductCount] = {
    {"Paracetamol 500 mg Tablet", "Paracetamol", "Paracetamol", "500 mg", "Medicines", "strip", 18, 30, 28, 5,
     "30049099", 0, 120, 10, "tablet"},
    {"Amoxicillin 250 mg Syrup", "Amoxicillin", "Amoxicillin Trihydrate", "250 mg/5 ml", "Medicines", "bottle", 42, 68,
     65, 5, "30041010", 0, 12, 60, "ml"},
    {"Cetirizine 10 mg Tablet", "Cetirizine", "Cetirizine Hydrochloride", "10 mg", "Medicines", "strip", 12, 22, 20, 5,
     "30049099", 0, 80, 10, "tablet"},
    {"Metformin 500 mg Tablet", "Metformin", "Metformin Hydrochloride", "500 mg", "Medicines", "strip", 25, 40, 38, 5,
     "30049099", 30, 60, 15, "tablet"},
    {"Amlodipine 5 mg Tablet", "Amlodipine", "Amlodipine Besylate", "5 mg", "Medicines", "strip", 20, 34, 32, 5,
     "30049099", 30, 60, 10, "tablet"},
    {"Atorvastatin 10 mg Tablet", "Atorvastatin", "Atorvastatin Calcium", "10 mg", "Medicines", "strip", 45, 75, 72, 5,
     "30049099", 30, 40, 10, "tablet"},
    {"Pantoprazole 40 mg Tablet", "Pantoprazole", "Pantoprazole Sodium", "40 mg", "Medicines", "strip", 30, 52, 50, 5,
     "30049099", 15, 50, 15, "tablet"},
    {"Cough Syrup 100 ml", "Dextromethorphan", "Dextromethorphan Hydrobromide, Chlorpheniramine Maleate", "10 mg/5 ml",
     "Medicines", "bottle", 55, 95, 90, 5, "30049099", 0, 24, 100, "ml"},
    {"Oral Rehydration Salts", "ORS", "Sodium Chloride, Potassium Chloride, Sodium Citrate, Dextrose", "20.5 g",
     "Medicines", "sachet", 8, 21, 20, 5, "30049099", 0, 100, 1, "piece"},
    {"Vitamin C 500 mg Tablet", "Ascorbic Acid", "Ascorbic Acid", "500 mg", "Supplements", "strip", 15, 28, 26, 18,
     "21069099", 30, 70, 15, "tablet"},
    {"Calcium with Vitamin D3", "Calcium Carbonate", "Calcium Carbonate, Cholecalciferol", "500 mg + 250 IU",
     "Supplements", "strip", 60, 110, 105, 18, "21069099", 30, 10, 15, "tablet"},
    {"Multivitamin Capsule", "Multivitamin", "Vitamins A, B-complex, C, D, E with Zinc", "1 capsule", "Supplements",
     "strip", 70, 125, 120, 18, "21069099", 30, 30, 10, "capsule"},
    {"Antiseptic Liquid 250 ml", "Chloroxylenol", "Chloroxylenol", "4.8% w/v", "First Aid", "bottle", 65, 110, 105, 18,
     "38089400", 0, 20, 250, "ml"},
    {"Adhesive Bandage Strips", "", "Non-woven fabric, acrylic adhesive", "72 × 19 mm", "First Aid", "box", 35, 60, 58,
     5, "30051090", 0, 40, 20, "piece"},
    {"Cotton Roll 100 g", "", "Absorbent cotton", "100 g", "First Aid", "piece", 28, 48, 45, 5, "30059040", 0, 30, 1,
     "piece"},
    {"Digital Thermometer", "", "Thermistor sensor", "32–42.9 °C", "Devices", "piece", 120, 250, 230, 5, "90251990", 0,
     18, 1, "piece"},
    {"Hand Sanitizer 200 ml", "", "Ethyl Alcohol", "70% v/v", "Personal Care", "bottle", 45, 90, 85, 18, "38089400", 0,
     36, 200, "ml"},
    {"Baby Diaper Medium", "", "Cellulose pulp, super absorbent polymer", "7–12 kg", "Baby Care", "pack", 280, 450, 430,
     5, "96190010", 0, 15, 20, "piece"},
    {"Toothpaste 150 g", "", "Sodium Monofluorophosphate", "1000 ppm F", "Personal Care", "piece", 55, 95, 92, 18,
     "33061020", 0, 40, 1, "piece"},
    {"Glucose Powder 500 g", "Dextrose", "Dextrose Monohydrate", "500 g", "Nutrition", "box", 90, 150, 145, 18,
     "17023020", 0, 25, 1, "piece"},
    // Bought before the rates of 22 September 2025 and still carrying the 12 % that went then: the
    // counter shows its note and will not sell it until it is re-rated by its HSN code.
    {"Ayurvedic Pain Balm 25 g", "Pain Balm", "Menthol, Camphor, Eucalyptus Oil", "10% w/w", "Medicines", "piece", 40,
     75, 70, 12, "30049011", 0, 30, 1, "piece"},
};

struct DemoCustomer {
    const char* key;
    const char* name;
    const char* phone;
    const char* gstin;
    const char* city;
    const char* state;
    double creditLimit;
};

// The regular without a phone; a business with a GSTIN but no state (billing asks before it
// decides the tax); one from another state; and one buying on credit.
const DemoCustomer kCustomers[DemoShopSeeder::kCustomerCount] = {
    {"DEMO1", "Lakshmi Narayan", "", "", "Bengaluru", "", 0},
    {"DEMO2", "Arogya Diagnostics LLP", "9845067890", "29AAKFA1234C1ZW", "Bengaluru", "", 0},
    {"DEMO3", "Anil Menon", "9447012345", "", "Kochi", "Kerala", 0},
    {"DEMO4", "Sunrise Nursing Home", "8023456789", "", "Mysuru", "Karnataka", 10000},
};
constexpr int kRegular = 0;
constexpr int kOnCredit = 3;

// Which receipt shows what: an expired batch, one close to expiry, one product at its reorder level.
constexpr int kExpiredYesterday = 1;
constexpr int kExpiresInTwentyDays = 7;
constexpr int kAtReorderLevel = 10;
constexpr int kAtAnOldRate = 20;
// When the product at an old rate was bought: before its rate went.
const QDate kBoughtAtTheOldRate(2025, 9, 10);

// The owner's money the shop opened with, in the till and the bank, dated before anything else of
// the demo: enough that neither reads overdrawn after the seeded rent, wages and bills.
constexpr double kOpeningCash = 50000;
constexpr double kOpeningBank = 150000;

void seedOwnersCapital(AccountingService& accounting, const QString& vendorId, const QDateTime& now) {
    accounting.seedDefaultAccounts();
    const auto cash = accounting.getAccountByCode(QStringLiteral("1001"));
    const auto bank = accounting.getAccountByCode(QStringLiteral("1002"));
    const auto capital = accounting.getAccountByCode(QStringLiteral("3001"));
    if (!cash || !bank || !capital) return;
    const auto line = [&now](const Account& a, double debit, double credit) {
        JournalEntryLine l(now);
        l.accountId = a.accountId;
        l.accountName = a.accountName;
        l.debitAmount = debit;
        l.creditAmount = credit;
        return l;
    };
    accounting.createJournalEntry(
        now.addDays(-60),
        {line(*cash, kOpeningCash, 0), line(*bank, kOpeningBank, 0), line(*capital, 0, kOpeningCash + kOpeningBank)},
        QStringLiteral("Owner's capital brought in"), QStringLiteral("opening"),
        vendorId + QStringLiteral("-DEMO-CAPITAL"));
}

} // namespace

void DemoShopSeeder::seedAtEachSignIn(AppContext& context) {
    static std::atomic<bool> running{false};
    // The shop's other logins (the demo cashier's among them) reach this counter with its first
    // sync after the sign-in, after the seeding above: each sync that ends gives them their staff
    // records too, as a login made on the users screen gets one. Never while the sign-in's own
    // seeding runs, so no login is given two records.
    SyncService* sync = &context.session().sync();
    QObject::connect(sync, &SyncService::changed, sync, [&context, sync] {
        if (sync->isSyncing() || !context.auth().currentUser() || running.exchange(true)) return;
        QThreadPool::globalInstance()->start([&context] {
            try {
                if (const int staff = DemoStaffSeeder(context).seed())
                    qDebug() << "DemoShopSeeder: demo staff added after sync:" << staff;
            } catch (const std::exception& e) {
                qDebug() << "DemoShopSeeder: seeding the staff after sync failed:" << e.what();
            }
            running = false;
        });
    });
    context.auth().subscribe([&context](const std::optional<User>& user) {
        if (!user) return;
        // The administrators' start-up of this sign-in (journal backfill, daily expiry check) waits
        // for the demo documents, so the expired demo batch is written off at this very sign-in.
        auto finished = std::make_shared<std::promise<void>>();
        const std::shared_future<void> seeded = finished->get_future().share();
        context.home().setStartupPrerequisite([seeded] { seeded.wait_for(std::chrono::seconds(60)); });
        QThreadPool::globalInstance()->start([&context, finished] {
            if (!running.exchange(true)) {
                try {
                    if (const int staff = DemoStaffSeeder(context).seed())
                        qDebug() << "DemoShopSeeder: demo staff added:" << staff;
                } catch (const std::exception& e) {
                    qDebug() << "DemoShopSeeder: seeding the staff failed:" << e.what();
                }
                try {
                    QElapsedTimer took;
                    took.start();
                    if (DemoShopSeeder(context).seedIfEmpty())
                        qDebug().noquote()
                            << QStringLiteral("DemoShopSeeder: the demo catalogue, batches and bills are in place "
                                              "(%1 ms)")
                                   .arg(took.elapsed());
                } catch (const std::exception& e) {
                    qDebug() << "DemoShopSeeder: seeding failed:" << e.what();
                }
                running = false;
            }
            finished->set_value();
        });
    });
}

bool DemoShopSeeder::seedIfEmpty() {
    AuthService& auth = m_context.auth();
    const QString vendorId = auth.currentVendorId();
    if (vendorId.isEmpty()) return false;
    const auto db = m_context.session().database().db();
    if (db->productDao().getProductCount(vendorId) > 0) return false;

    const QDateTime now = m_context.systemTime().now();
    const QString userId = auth.currentUserId();

    // The walk-in supplier that counter purchases fall back on, then two suppliers: one from the
    // shop's own state, one from another.
    m_context.purchasing().suppliers().ensureWalkInSupplier();
    const QString suppliers[2] = {vendorId + QStringLiteral("-SUP-DEMO1"), vendorId + QStringLiteral("-SUP-DEMO2")};
    const char* supplierNames[2] = {"Sri Ganesh Pharma Distributors", "Malabar Medical Agencies"};
    const char* supplierStates[2] = {"Karnataka", "Kerala"};
    const char* supplierGstins[2] = {"29AAGFS4821K1ZU", "32AAHFM7315P1ZZ"};
    // The whole catalogue in one commit: each service's own transaction is a savepoint of this one,
    // so the shop's file is synced once instead of once for every product, batch and account.
    QElapsedTimer took;
    took.start();
    db->connection().transaction([&] {
        for (int i = 0; i < 2; ++i) {
            SuppliersCompanion s;
            s.supplierId = suppliers[i];
            s.vendorId = vendorId;
            s.name = QString::fromUtf8(supplierNames[i]);
            s.phone = QStringLiteral("98450%1").arg(10001 + i);
            s.state = std::optional<QString>(QString::fromUtf8(supplierStates[i]));
            s.gstNumber = std::optional<QString>(QString::fromLatin1(supplierGstins[i]));
            s.createdAt = now;
            s.createdBy = userId;
            s.lastModifiedAt = now;
            s.lastModifiedBy = userId;
            db->supplierDao().upsertSupplier(s);
        }
        for (const DemoCustomer& d : kCustomers) {
            CustomersCompanion c;
            c.customerId = vendorId + QStringLiteral("-CUST-") + QString::fromLatin1(d.key);
            c.vendorId = vendorId;
            c.name = QString::fromUtf8(d.name);
            c.phone = *d.phone ? std::optional<QString>(QString::fromLatin1(d.phone)) : std::nullopt;
            c.gstNumber = *d.gstin ? std::optional<QString>(QString::fromLatin1(d.gstin)) : std::nullopt;
            c.city = *d.city ? std::optional<QString>(QString::fromUtf8(d.city)) : std::nullopt;
            c.state = *d.state ? std::optional<QString>(QString::fromUtf8(d.state)) : std::nullopt;
            c.creditLimit = d.creditLimit;
            c.createdAt = now;
            c.createdBy = userId;
            c.lastModifiedAt = now;
            c.lastModifiedBy = userId;
            db->customerDao().upsertCustomer(c);
        }
        seedCatalogue(suppliers, now);
        seedOwnersCapital(m_context.books().accounting(), vendorId, now);
        // After the products, so each is attached to its category, sub-category and type.
        seedTaxonomy(vendorId, now);
        seedExpenses(now);
    });
    // The product form waits for the shop's taxonomy; it is there now.
    m_context.inventory().taxonomy().checkLocalTaxonomy();
    // The shop is known for a pharmacy by its own categories from now on.
    m_context.terminology().updateDomain();
    qDebug().noquote()
        << QStringLiteral("DemoShopSeeder: catalogue, stock and books stored in %1 ms").arg(took.elapsed());

    const auto customerId = [&](int i) {
        return vendorId + QStringLiteral("-CUST-") + QString::fromLatin1(kCustomers[i].key);
    };
    const auto customerName = [&](int i) { return QString::fromUtf8(kCustomers[i].name); };
    const auto productId = [this](int i) { return m_productIds.value(i); };
    writeBill(customerId(kRegular), customerName(kRegular), {{productId(3), 2}, {productId(4), 2}}, 30, true);
    writeBill(InvoiceService::kWalkInCustomerId, QStringLiteral("Walk-in Customer"),
              {{productId(0), 2}, {productId(6), 2}}, 10, true);
    // The nursing home's month on credit: ₹8,000 to the rupee, nothing paid yet, within its limit.
    writeBill(customerId(kOnCredit), customerName(kOnCredit),
              {{productId(5), 25}, {productId(6), 28}, {productId(0), 90}, {productId(11), 19}}, 30, false);
    return true;
}

void DemoShopSeeder::seedCatalogue(const QString (&suppliers)[2], const QDateTime& now) {
    ProductService& products = m_context.inventory().products();
    BatchExpiryService& batches = m_context.inventory().batchExpiry();
    m_productIds.clear();
    for (int i = 0; i < kProductCount; ++i) {
        const DemoProduct& d = kProducts[i];
        ProductService::NewProduct p;
        p.name = QString::fromUtf8(d.name);
        p.sku = products.generateSKU(p.name);
        p.category = QString::fromUtf8(d.category);
        p.subCategory = QStringLiteral("General");
        p.productType = QStringLiteral("General");
        p.unit = QString::fromUtf8(d.unit);
        p.costPrice = d.cost;
        p.mrp = d.mrp;
        p.sellingPrice = d.selling;
        p.gstRate = d.gst;
        p.hsnCode = QString::fromUtf8(d.hsn);
        if (*d.generic) p.genericName = QString::fromUtf8(d.generic);
        p.composition = QString::fromUtf8(d.composition);
        p.strength = QString::fromUtf8(d.strength);
        p.packSize = d.packSize;
        p.packSizeUnit = QString::fromUtf8(d.packSizeUnit);
        p.defaultRefillDays = d.refillDays;
        p.returnPeriodDays = 7;
        p.refundPercentage = 100;
        p.reorderPolicy = ReorderPolicy{10, 30};
        const Product made = products.createProduct(p);
        m_productIds << made.productId;

        BatchExpiryService::Receipt r;
        r.productId = made.productId;
        r.batchNumber = QStringLiteral("DM%1").arg(2401 + i);
        r.expiryDate = i == kExpiredYesterday      ? now.addDays(-1)
                       : i == kExpiresInTwentyDays ? now.addDays(20)
                                                   : now.addDays(180 + 30 * i);
        r.invoiceNumber = QStringLiteral("SB-%1").arg(1001 + i / 5);
        r.quantity = i == kAtReorderLevel ? 10 : d.received;
        r.costPrice = d.cost;
        r.mrp = d.mrp;
        r.supplierId = suppliers[i % 2];
        r.receivedDate = now.addDays(-40);
        if (i == kAtAnOldRate && now.date() > kBoughtAtTheOldRate)
            r.receivedDate = QDateTime(kBoughtAtTheOldRate, QTime(11, 0));
        batches.addBatch(r);
    }
}

void DemoShopSeeder::seedTaxonomy(const QString& vendorId, const QDateTime& now) {
    const auto db = m_context.session().database().db();
    VendorTaxonomyDao& taxonomy = db->vendorTaxonomyDao();
    const auto newRemoteId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); };
    QStringList categories;
    for (const DemoProduct& d : kProducts)
        if (!categories.contains(QString::fromUtf8(d.category))) categories << QString::fromUtf8(d.category);
    const QString general = QStringLiteral("General");
    db->connection().transaction([&] {
        for (const QString& name : categories) {
            VendorCategoryRow category;
            category.vendorId = vendorId;
            category.remoteId = newRemoteId();
            category.name = name;
            category.createdAt = now;
            category.updatedAt = now;
            VendorSubcategoryRow sub;
            sub.vendorId = vendorId;
            sub.categoryId = taxonomy.insertCategory(category);
            sub.remoteId = newRemoteId();
            sub.name = general;
            sub.createdAt = now;
            sub.updatedAt = now;
            VendorProductTypeRow type;
            type.vendorId = vendorId;
            type.subcategoryId = taxonomy.insertSubcategory(sub);
            type.remoteId = newRemoteId();
            type.name = general;
            type.createdAt = now;
            type.updatedAt = now;
            taxonomy.insertProductType(type);
        }
    });
}

void DemoShopSeeder::writeBill(const QString& customerId, const QString& customerName,
                               const std::vector<std::pair<QString, double>>& lines, int durationDays, bool paid) {
    const QString vendorId = m_context.auth().currentVendorId();
    const QDateTime now = m_context.systemTime().now();
    const auto db = m_context.session().database().db();

    InvoiceService::NewInvoice bill;
    bill.customerId = customerId;
    bill.customerName = customerName;
    // As the counter does: the bill keeps the customer's phone, which the refill reminders call.
    if (const auto customer = db->customerDao().getCustomerById(vendorId, customerId);
        customer && customer->phone && !customer->phone->isEmpty())
        bill.customerPhone = customer->phone;
    bill.status = InvoiceStatus::completed;
    // The bills take only the batches stored just above, which no other counter has heard of yet:
    // the first sign-in does not wait for the shop's counters to choose their hub.
    bill.batchesOnlyHere = true;
    // As the finalize dialog does: a bill on account is a credit bill, not a cash one.
    bill.paymentMode = paid ? QStringLiteral("Cash") : QStringLiteral("Credit");
    BillTotals totals;
    for (const auto& [productId, quantity] : lines) {
        const auto product = db->productDao().getProductById(vendorId, productId);
        const auto batch = db->productDao().getNearestExpiryBatch(vendorId, productId);
        // The demo holds an expired batch on purpose; billing would rightly refuse it.
        if (!product || !batch || (batch->expiryDate && *batch->expiryDate <= now)) continue;
        InvoiceLineItem::CreateArgs a;
        a.lineItemId = QStringLiteral("DEMO-L-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        a.productId = productId;
        a.productName = product->name;
        a.hsnCode = product->hsnCode;
        a.orderedQuantity = quantity;
        a.unit = product->unit;
        a.mrp = batch->mrp > 0 ? batch->mrp : product->mrp;
        const double gst = product->gstRate;
        // Shelf prices include the tax; the line's rate is before it, unrounded as the cart keeps it,
        // so that the line comes to the shelf price times the quantity.
        a.rate = std::min(product->sellingPrice, a.mrp) * 100 / (100 + gst);
        a.gstRate = gst;
        // The product's return terms go on the line, as the cart puts them there.
        a.returnPeriodDays = int(product->returnPeriodDays);
        a.refundPercentage = product->refundPercentage;
        InvoiceLineItem item = InvoiceLineItem::create(a, now);
        item.batchId = batch->batchId;
        item.batchNumber = batch->batchNumber;
        item.expiryDate = batch->expiryDate;
        item.dosagePerDay = 1.0;
        item.durationDays = qint64(durationDays);
        totals.addLine(item.amount, item.cgst, item.sgst, item.igst, item.discount);
        bill.items.push_back(std::move(item));
    }
    if (bill.items.empty()) return;
    bill.paidAmount = paid ? totals.total().rupees() : 0;
    m_context.billing().invoices().createInvoice(bill);
}
