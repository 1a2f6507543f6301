// Latency of the catalogue search at the billing counter: ProductDao::searchProducts over 100,000
// products (pharmacy and general-store items, with barcodes and batches) against the same statement
// run through a raw prepared sqlite3 statement on the same file, in the same run. Prints the median
// and 99th percentile of each and their ratio.
//
//   bench_product_search [rounds] [products]

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <string>
#include <vector>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kLimit = 50;

// The statement the DAO sends, written out by hand.
std::string searchSql() {
    std::string sql = "SELECT " + ProductRow::schema().selectList().toStdString() +
                      " FROM \"products\" WHERE \"vendor_id\" = ? AND \"is_active\" = 1 AND \"is_deleted\" = 0 AND (";
    const char* columns[] = {"name",         "generic_name", "short_name",   "sku",         "barcode",
                             "category",     "sub_category", "product_type", "brand",       "hsn_code",
                             "manufacturer", "composition",  "strength",     "search_terms"};
    bool first = true;
    for (const char* c : columns) {
        if (!first) sql += " OR ";
        first = false;
        sql += std::string("\"") + c + "\" LIKE ?";
    }
    return sql + ") ORDER BY \"name\" ASC LIMIT ? OFFSET ?";
}

struct Catalogue {
    std::vector<QString> barcodes;
};

// Brand + strength + form for medicines (brand names made up from syllables), brand + item + pack
// for groceries.
Catalogue fill(AppDatabase& app, int count) {
    const QStringList heads = {"Dolo",  "Calpa", "Zero",  "Panto", "Azi",  "Monte", "Telmi", "Amlo",  "Glyco", "Atorin",
                               "Rosu",  "Neuro", "Beco",  "Cetri", "Levo", "Omez",  "Rabi",  "Metro", "Cipro", "Oflo",
                               "Amoxi", "Clavo", "Diclo", "Ibu",   "Nimu", "Ondo",  "Domi",  "Losa",  "Vita",  "Calci"};
    const QStringList tails = {"", "-D", "pan", "tas", "kind", "cip", "zol", "mox", "fen", "lin", " Plus", " Forte"};
    const QStringList molecules = {
        "Paracetamol",     "Ibuprofen",         "Diclofenac",    "Amoxicillin",    "Azithromycin",  "Pantoprazole",
        "Omeprazole",      "Rabeprazole",       "Cetirizine",    "Levocetirizine", "Montelukast",   "Telmisartan",
        "Amlodipine",      "Metformin",         "Glimepiride",   "Atorvastatin",   "Rosuvastatin",  "Aspirin",
        "Cholecalciferol", "Calcium Carbonate", "Ciprofloxacin", "Ofloxacin",      "Metronidazole", "Domperidone",
        "Ondansetron",     "Losartan"};
    const QStringList strengths = {"5mg",   "10mg",  "20mg", "40mg",    "250mg",
                                   "500mg", "650mg", "1g",   "60000IU", "125mg/5ml"};
    const QStringList forms = {"Tablet", "Capsule", "Syrup", "Suspension", "Injection", "Drops", "Cream", "Gel"};
    const QStringList packs = {"Strip of 10", "Strip of 15", "Bottle 60ml", "Bottle 100ml", "Tube 30g", "Vial 2ml"};
    const QStringList makers = {"Sunvale Pharma",   "Medilife Labs",  "Zenora Healthcare",
                                "Aarogya Remedies", "Shivam Biotech", "Nirmal Formulations"};
    const QStringList groceryBrands = {"Kisan Gold",  "Desi Farm", "Shudh Bhog", "Annapoorna",
                                       "Sona Valley", "Ratna",     "Suruchi",    "Gaon Fresh"};
    const QStringList groceryItems = {"Chakki Atta",
                                      "Basmati Rice",
                                      "Sona Masoori Rice",
                                      "Toor Dal",
                                      "Moong Dal",
                                      "Chana Dal",
                                      "Sugar",
                                      "Iodised Salt",
                                      "Mustard Oil",
                                      "Sunflower Oil",
                                      "Cow Ghee",
                                      "Assam Tea",
                                      "Filter Coffee",
                                      "Glucose Biscuits",
                                      "Aloo Bhujia",
                                      "Bath Soap",
                                      "Herbal Shampoo",
                                      "Toothpaste",
                                      "Detergent Powder",
                                      "Turmeric Powder",
                                      "Red Chilli Powder",
                                      "Poha",
                                      "Besan",
                                      "Jaggery"};
    const QStringList groceryPacks = {"500g", "1kg", "5kg", "10kg", "200g", "1L", "500ml", "100g", "Pack of 4"};

    std::mt19937 rng(20260115);
    auto pick = [&rng](const QStringList& list) { return list[int(rng() % unsigned(list.size()))]; };
    Catalogue catalogue;
    Database& db = app.connection();
    const QDateTime now = QDateTime::currentDateTime();
    db.transaction([&] {
        for (int i = 0; i < count; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("PRD-%1").arg(i, 6, 10, QLatin1Char('0'));
            p.vendorId = kVendor;
            const QString barcode = QStringLiteral("890%1").arg(qint64(1000000000LL + qint64(i) * 7919 % 8999999999LL),
                                                                10, 10, QLatin1Char('0'));
            p.barcode = barcode;
            p.sku = QStringLiteral("SKU-%1").arg(i, 6, 10, QLatin1Char('0'));
            if (rng() % 10 < 6) {
                const QString brand = pick(heads) + pick(tails);
                const QString molecule = pick(molecules);
                const QString strength = pick(strengths);
                const QString form = pick(forms);
                p.name = brand + u' ' + strength + u' ' + form + QStringLiteral(" (") + pick(packs) + u')';
                p.genericName = molecule;
                p.brand = brand;
                p.manufacturer = pick(makers);
                p.composition = molecule + u' ' + strength;
                p.strength = strength;
                p.hsnCode = QStringLiteral("3004");
                p.category = QStringLiteral("Medicines");
                p.subCategory = form;
                p.productType = QStringLiteral("Allopathy");
                p.searchTerms = (molecule + u' ' + brand).toLower();
                p.scheduleType = QStringLiteral("H");
            } else {
                const QString brand = pick(groceryBrands);
                const QString item = pick(groceryItems);
                p.name = brand + u' ' + item + u' ' + pick(groceryPacks);
                p.brand = brand;
                p.manufacturer = brand + QStringLiteral(" Foods");
                p.hsnCode = QStringLiteral("1101");
                p.category = QStringLiteral("Grocery");
                p.subCategory = item.section(u' ', -1);
                p.searchTerms = item.toLower();
            }
            p.mrp = 10.0 + double(rng() % 90000) / 100.0;
            p.sellingPrice = p.mrp.value() * 0.9;
            p.totalStock = qint64(rng() % 200);
            p.lastModifiedAt = now;
            sql::insert(db, p);
            if (i % 97 == 0) catalogue.barcodes.push_back(barcode);

            for (int b = 0, n = 1 + int(rng() % 2); b < n; ++b) {
                ProductBatchesCompanion batch;
                batch.batchId = QStringLiteral("BAT-%1-%2").arg(i).arg(b);
                batch.productId = p.productId.value();
                batch.vendorId = kVendor;
                batch.batchNumber = QStringLiteral("B%1").arg(rng() % 100000, 5, 10, QLatin1Char('0'));
                batch.expiryDate = std::optional<QDateTime>(now.addDays(30 + int(rng() % 700)));
                batch.receivedDate = now.addDays(-int(rng() % 300));
                batch.quantityReceived = qint64(100);
                batch.quantityAvailable = qint64(rng() % 100);
                batch.costPrice = p.mrp.value() * 0.7;
                batch.lastModifiedAt = now;
                sql::insert(db, batch);
            }
        }
    });
    return catalogue;
}

// Reads every column of every row, as a caller of the statement would.
std::size_t runRaw(sqlite3_stmt* stmt, const std::string& vendor, const std::string& pattern) {
    sqlite3_reset(stmt);
    int index = 1;
    sqlite3_bind_text(stmt, index++, vendor.c_str(), int(vendor.size()), SQLITE_TRANSIENT);
    for (int i = 0; i < 14; ++i)
        sqlite3_bind_text(stmt, index++, pattern.c_str(), int(pattern.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, index++, kLimit);
    sqlite3_bind_int(stmt, index++, 0);
    std::size_t rows = 0;
    std::string sink;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER: sink.push_back(char(sqlite3_column_int64(stmt, c))); break;
            case SQLITE_FLOAT: sink.push_back(char(sqlite3_column_double(stmt, c))); break;
            case SQLITE_TEXT:
                sink.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                            std::size_t(sqlite3_column_bytes(stmt, c)));
                break;
            default: break;
            }
        }
        ++rows;
    }
    return rows;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct Figures {
    std::vector<double> dao, raw;
};

Figures measure(ProductDao& dao, sqlite3_stmt* stmt, const std::vector<QString>& terms, int rounds) {
    using Clock = std::chrono::steady_clock;
    Figures f;
    const std::string vendor = kVendor.toStdString();
    for (int r = 0; r < rounds; ++r) {
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const QString& term = terms[t];
            const std::string pattern = ('%' + term + '%').toStdString();
            // Alternate which runs first, so neither always meets the other's warm cache.
            const bool daoFirst = (r + int(t)) % 2 == 0;
            std::size_t daoRows = 0, rawRows = 0;
            for (int leg = 0; leg < 2; ++leg) {
                const auto start = Clock::now();
                if ((leg == 0) == daoFirst)
                    daoRows = dao.searchProducts(kVendor, term, kLimit).size();
                else
                    rawRows = runRaw(stmt, vendor, pattern);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                ((leg == 0) == daoFirst ? f.dao : f.raw).push_back(ms);
            }
            if (daoRows != rawRows) {
                std::fprintf(stderr, "row counts differ for \"%s\": %zu vs %zu\n", qPrintable(term), daoRows, rawRows);
                std::exit(1);
            }
        }
    }
    return f;
}

void report(const char* title, const Figures& f) {
    const double daoMedian = percentile(f.dao, 0.5), rawMedian = percentile(f.raw, 0.5);
    const double daoP99 = percentile(f.dao, 0.99), rawP99 = percentile(f.raw, 0.99);
    std::printf("%s (%zu queries each)\n", title, f.dao.size());
    std::printf("  ProductDao::searchProducts  median %8.3f ms   p99 %8.3f ms\n", daoMedian, daoP99);
    std::printf("  raw sqlite3 statement       median %8.3f ms   p99 %8.3f ms\n", rawMedian, rawP99);
    std::printf("  ratio (dao / raw)           median %8.3f      p99 %8.3f\n", daoMedian / rawMedian, daoP99 / rawP99);
}

} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int products = argc > 2 ? std::max(1000, std::atoi(argv[2])) : 100000;

    QTemporaryDir dir;
    AppDatabase database(kVendor, dir.path(), [](const QString&) { return kPassphrase; });
    const auto fillStart = std::chrono::steady_clock::now();
    const Catalogue catalogue = fill(database, products);
    std::printf("catalogue: %d products with batches, filled in %.1f s\n", products,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count());

    std::vector<QString> terms = {// prefixes as typed at the counter
                                  "dol", "Dolo 6", "para", "amox", "panto", "azi", "atta", "ghee", "tea", "Kisan",
                                  // partial names
                                  "650", "syrup", "500mg", "capsule", "dal", "rice 1", "oil", "strip of 15", "forte",
                                  // barcodes, whole and partial
                                  catalogue.barcodes[3], catalogue.barcodes[101], catalogue.barcodes[517], "8901234",
                                  // nothing matches
                                  "insulin glargine"};

    sqlite3* raw = nullptr;
    sqlite3_open_v2(database.filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    const std::string key = "PRAGMA key = '" + kPassphrase.toStdString() + "';";
    sqlite3_exec(raw, key.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = searchSql();
    if (sqlite3_prepare_v2(raw, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(raw));
        return 1;
    }

    ProductDao& dao = database.productDao();
    measure(dao, stmt, terms, 1); // warm-up: statements prepared, file in the OS cache
    report("search, default page cache", measure(dao, stmt, terms, rounds));

    // The same with a page cache that holds the whole file on both connections: what the scan costs
    // once no page has to be decrypted again.
    database.connection().executeScript(QStringLiteral("PRAGMA cache_size = -400000;"));
    sqlite3_exec(raw, "PRAGMA cache_size = -400000;", nullptr, nullptr, nullptr);
    measure(dao, stmt, terms, 1);
    report("search, page cache holding the file", measure(dao, stmt, terms, rounds));

    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return 0;
}
