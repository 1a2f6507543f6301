// Latency of the catalogue search at the billing counter: ProductDao::searchProducts over catalogues
// of 100,000 and 300,000 products (pharmacy and general-store items, with barcodes and batches)
// against the same statement run through a raw prepared sqlite3 statement on the same file, in the
// same run. Reported apart, each with its ratio to the statement:
//   - the first search straight after the database opens (the index is still loading its packed
//     copy then), and the counter's absolute figures against their goals;
//   - the first search after 5,000 products changed;
//   - steady searches, by kind of term: typed terms (most stop at a page of 50 hits), whole
//     barcodes (one hit, every product looked at) and terms that match nothing; the statement,
//     which reads every product, runs once a term against the searches' every round;
//   - how long the index takes to load, and the memory it holds.
// Each catalogue is filled once (minutes at 300,000) into the benchmarks' cache folder,
// ${XDG_CACHE_HOME:-~/.cache}/quarno-bench/catalogue-c<format>-s<schema>-<products>, as fill() and
// a close leave it (no packed copy yet), and copied for each run into the program's temporary
// folder, where the run writes: its opening without the packed copy, the copy that opening writes,
// the openings that read it and the changed products all happen on the copy, as on a catalogue
// filled in the same run. A catalogue of another format or schema version is removed.
//
//   bench_product_search [rounds] [products,products,...]

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "large_shop.h"
#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "utils/local_time_zone.h"

namespace {

const QString kVendor = QStringLiteral("VEND-BENCH");
const QString kPassphrase = QStringLiteral("8c1f0e2d3b4a59687786a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0");
constexpr int kLimit = 50;

// The statement the DAO sends, written out by hand.
std::string searchSql() {
    std::string sql = "SELECT " + ProductRow::schema().selectList().toStdString() +
                      " FROM \"products\" WHERE \"vendor_id\" = ? AND \"is_active\" = 1 AND \"is_deleted\" = 0 AND (";
    bool first = true;
    for (const char* c : ProductDao::kSearchedColumns) {
        if (!first) sql += " OR ";
        first = false;
        sql += std::string("\"") + c + "\" LIKE ?";
    }
    return sql + ") ORDER BY \"name\" ASC LIMIT ? OFFSET ?";
}

struct Catalogue {
    std::vector<QString> barcodes;
};

// The product's barcode, from its number alone; every 97th is kept for the searches.
QString barcodeOf(int i) {
    return QStringLiteral("890%1").arg(qint64(1000000000LL + qint64(i) * 7919 % 8999999999LL), 10, 10,
                                       QLatin1Char('0'));
}

Catalogue barcodesOf(int count) {
    Catalogue catalogue;
    for (int i = 0; i < count; i += 97) catalogue.barcodes.push_back(barcodeOf(i));
    return catalogue;
}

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
            const QString barcode = barcodeOf(i);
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
    for (std::size_t i = 0; i < ProductDao::kSearchedColumns.size(); ++i)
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

// The baseline: its own keyed connection to the same file, with the statement prepared.
struct RawConnection {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;

    explicit RawConnection(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const std::string key = "PRAGMA key = '" + kPassphrase.toStdString() + "';";
        sqlite3_exec(db, key.c_str(), nullptr, nullptr, nullptr);
        // The key is derived at the first read: done here, as the application does it at opening.
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
        const std::string sql = searchSql();
        if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    }
    ~RawConnection() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    std::size_t run(const QString& term) const {
        return runRaw(stmt, kVendor.toStdString(), ('%' + term + '%').toStdString());
    }
};

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = std::size_t(p * double(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

struct Figures {
    std::vector<double> dao, raw;
    std::vector<std::pair<QString, double>> byTerm; // each search of the DAO, with its term
    void add(const Figures& o) {
        dao.insert(dao.end(), o.dao.begin(), o.dao.end());
        raw.insert(raw.end(), o.raw.begin(), o.raw.end());
        byTerm.insert(byTerm.end(), o.byTerm.begin(), o.byTerm.end());
    }
};

void checkSame(const QString& term, std::size_t daoRows, std::size_t rawRows) {
    if (daoRows != rawRows) {
        std::fprintf(stderr, "row counts differ for \"%s\": %zu vs %zu\n", qPrintable(term), daoRows, rawRows);
        std::exit(1);
    }
}

Figures measure(ProductDao& dao, const RawConnection& raw, const std::vector<QString>& terms, int rounds) {
    Figures f;
    for (int r = 0; r < rounds; ++r) {
        // The raw statement reads every product (seconds a search at 300,000), so it runs in the
        // first round only, which also checks every term's rows; the counter's searches run in all.
        const bool withRaw = r == 0;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            const QString& term = terms[t];
            // Alternate which runs first, so neither always meets the other's warm cache.
            const bool daoFirst = (r + int(t)) % 2 == 0;
            std::size_t daoRows = 0, rawRows = 0;
            for (int leg = 0; leg < 2; ++leg) {
                if (!withRaw && (leg == 0) != daoFirst) continue;
                const auto start = Clock::now();
                if ((leg == 0) == daoFirst)
                    daoRows = dao.searchProducts(kVendor, term, kLimit).size();
                else
                    rawRows = raw.run(term);
                const double ms = msSince(start);
                ((leg == 0) == daoFirst ? f.dao : f.raw).push_back(ms);
                if ((leg == 0) == daoFirst) f.byTerm.emplace_back(term, ms);
            }
            if (withRaw) checkSame(term, daoRows, rawRows);
        }
    }
    return f;
}

// An absolute figure against its goal on this machine.
void goal(const char* what, double ms, double mostMs) {
    std::printf("  %-44s %9.3f ms   goal < %5.0f ms   %s\n", what, ms, mostMs,
                ms < mostMs ? "within" : "OVER THE GOAL");
}

void report(const char* title, const Figures& f) {
    const double daoMedian = percentile(f.dao, 0.5), rawMedian = percentile(f.raw, 0.5);
    const double daoP99 = percentile(f.dao, 0.99), rawP99 = percentile(f.raw, 0.99);
    std::printf("%s (%zu searches, %zu statements)\n", title, f.dao.size(), f.raw.size());
    std::printf("  ProductDao::searchProducts  median %9.3f ms   p99 %9.3f ms\n", daoMedian, daoP99);
    std::printf("  raw sqlite3 statement       median %9.3f ms   p99 %9.3f ms\n", rawMedian, rawP99);
    std::printf("  ratio (dao / raw)           median %9.3f      p99 %9.3f\n", daoMedian / rawMedian, daoP99 / rawP99);
    // What makes the tail: the terms whose slowest search is slowest.
    std::vector<std::pair<QString, double>> slowest;
    for (const auto& [term, ms] : f.byTerm) {
        const auto it = std::find_if(slowest.begin(), slowest.end(), [&](const auto& s) { return s.first == term; });
        if (it == slowest.end())
            slowest.emplace_back(term, ms);
        else
            it->second = std::max(it->second, ms);
    }
    std::sort(slowest.begin(), slowest.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (slowest.size() > 1) {
        std::printf("  slowest terms (DAO, their slowest search):");
        for (std::size_t i = 0; i < std::min<std::size_t>(4, slowest.size()); ++i)
            std::printf(" \"%s\" %.2f ms;", qPrintable(slowest[i].first), slowest[i].second);
        std::printf("\n");
    }
}

std::unique_ptr<AppDatabase> openDatabase(const QString& folder) {
    return std::make_unique<AppDatabase>(kVendor, folder, [](const QString&) { return kPassphrase; });
}

// Raised whenever fill() writes something else, so that cached catalogues of the old shape are
// filled again.
constexpr int kCatalogueFormat = 1;

// The catalogue of `products` as fill() leaves it, closed straight after: in the benchmarks' cache
// folder beside the generated shops, filled there once per format and schema version (under a
// temporary name, then renamed, so a run that stops half-way leaves nothing that looks done), and
// copied for each run into `folder`, where the run writes. Says how long the fill took when it ran
// now, else 0.
double copyCatalogue(int products, const QString& folder) {
    const QString root = large_shop::cacheRoot();
    QDir().mkpath(root);
    const QString prefix =
        QStringLiteral("catalogue-c%1-s%2-").arg(kCatalogueFormat).arg(AppDatabase::schemaVersion);
    // Catalogues of another format or schema version are of no further use, nor the half-filled ones
    // of programs that are gone; another program's catalogue in the making is left alone.
    for (const QString& name :
         QDir(root).entryList({QStringLiteral("catalogue-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qsizetype mark = name.indexOf(QStringLiteral(".building-"));
        const bool building = mark >= 0;
        const bool builderGone = building && ::kill(pid_t(name.mid(mark + 10).toLongLong()), 0) != 0;
        if (builderGone || (!building && !name.startsWith(prefix))) QDir(root + u'/' + name).removeRecursively();
    }
    const QString cached = root + u'/' + prefix + QString::number(products);
    const QString file = AppDatabase::fileNameFor(kVendor);
    double fillSeconds = 0;
    if (!QFileInfo::exists(cached + u'/' + file)) {
        const QString building = cached + QStringLiteral(".building-") + QString::number(qint64(::getpid()));
        QDir(building).removeRecursively();
        QDir().mkpath(building);
        {
            auto database = openDatabase(building);
            const auto fillStart = Clock::now();
            const Catalogue filled = fill(*database, products);
            fillSeconds = msSince(fillStart) / 1000;
            if (!std::ranges::equal(filled.barcodes, barcodesOf(products).barcodes)) {
                std::fprintf(stderr, "the catalogue's barcodes are not the ones its numbers give\n");
                std::exit(1);
            }
        }
        if (!QDir().rename(building, cached)) {
            // Another program filled the same catalogue meanwhile: its copy is as good.
            QDir(building).removeRecursively();
            if (!QFileInfo::exists(cached + u'/' + file)) {
                std::fprintf(stderr, "cannot move the filled catalogue into %s\n", qPrintable(cached));
                std::exit(1);
            }
        }
    }
    // Every file the closed handle left (the database and whatever lies beside it), as it left them:
    // with their times to the nanosecond, as the mark of the clean close holds the file's, so that
    // the copy opens as the closed file would (without reading every page first).
    QDirIterator it(cached, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + u'/' + QDir(cached).relativeFilePath(from);
        QDir().mkpath(QFileInfo(to).path());
        struct stat facts {};
        bool copied = QFile::copy(from, to) && ::stat(QFile::encodeName(from).constData(), &facts) == 0;
        const struct timespec times[2] = {facts.st_atim, facts.st_mtim};
        copied = copied && ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
        if (!copied) {
            std::fprintf(stderr, "cannot copy %s into %s\n", qPrintable(from), qPrintable(to));
            std::exit(1);
        }
    }
    return fillSeconds;
}

void runCatalogue(int products, int rounds) {
    std::printf("\n==== %d products ====\n", products);
    QTemporaryDir dir;
    const Catalogue catalogue = barcodesOf(products);
    {
        const auto copyStart = Clock::now();
        const double fillSeconds = copyCatalogue(products, dir.path());
        if (fillSeconds > 0)
            std::printf("catalogue: %d products with batches, filled in %.1f s into the cache, copied in %.1f s\n",
                        products, fillSeconds, msSince(copyStart) / 1000 - fillSeconds);
        else
            std::printf("catalogue: %d products with batches, copied from the cache in %.1f s\n", products,
                        msSince(copyStart) / 1000);
    }
    {
        // A shop's file keeps the index's packed copy from its last load; a catalogue written in one
        // go and closed at once has none yet, and its next opening loads from the products. That
        // opening is timed here, and its copy waited for, so the openings below meet the file as a
        // shop's day meets it.
        auto database = openDatabase(dir.path());
        const auto start = Clock::now();
        database->connection();
        database->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
        const double loadMs = msSince(start);
        while (database->connection()
                   .queryScalar(QStringLiteral("SELECT count(*) FROM \"product_search_copy\""))
                   .integer() == 0 &&
               msSince(start) < 300000)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::printf("an opening without the packed copy: index loaded from the products in %.1f ms, copy written "
                    "%.1f ms after opening began\n",
                    loadMs, msSince(start));
    }
    const QString path = AppDatabase(kVendor, dir.path(), {}).filePath();

    // The first search straight after opening: a new handle, then at once one search. The statement
    // gets the same: a new connection, then its first run. Five openings, five terms.
    Figures first;
    std::vector<double> openMs, loadMs;
    const std::vector<QString> firstTerms = {"dolo 6", "ghee", catalogue.barcodes[catalogue.barcodes.size() / 3],
                                             "amox", "zzq"};
    std::unique_ptr<AppDatabase> database;
    for (std::size_t i = 0; i < firstTerms.size(); ++i) {
        const QString& term = firstTerms[i];
        database.reset();
        std::size_t rawRows = 0, daoRows = 0;
        const auto timeRaw = [&] {
            RawConnection raw(path);
            const auto start = Clock::now();
            rawRows = raw.run(term);
            first.raw.push_back(msSince(start));
        };
        if (i % 2 == 1) timeRaw();
        database = openDatabase(dir.path());
        const auto opening = Clock::now();
        database->connection();
        openMs.push_back(msSince(opening));
        const auto start = Clock::now();
        daoRows = database->productDao().searchProducts(kVendor, term, kLimit).size();
        first.dao.push_back(msSince(start));
        first.byTerm.emplace_back(term, first.dao.back());
        database->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
        loadMs.push_back(msSince(opening));
        if (i % 2 == 0) timeRaw();
        checkSame(term, daoRows, rawRows);
    }
    // The load alone, with nothing else asking for the connection.
    database.reset();
    database = openDatabase(dir.path());
    database->connection();
    const auto loading = Clock::now();
    database->productSearchIndex().waitUntilReady(std::chrono::minutes(5));
    const double loadAlone = msSince(loading);

    report("first search straight after opening", first);
    std::printf("  opening (key, probe, schema check) median %.1f ms; index loaded %.1f ms after opening began\n",
                percentile(openMs, 0.5), percentile(loadMs, 0.5));
    std::printf("  the index's load alone, after opening: %.1f ms\n", loadAlone);

    ProductDao& dao = database->productDao();
    ProductSearchIndex& index = database->productSearchIndex();
    // The names' word starts are listed after the load: the memory is what the index holds then.
    for (const auto listing = Clock::now(); !index.keepsWordStarts() && msSince(listing) < 60000;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::size_t bytes = index.memoryBytes();
    std::printf("index memory: %.1f MiB (%.0f bytes per product)\n", double(bytes) / (1 << 20),
                double(bytes) / products);

    // Steady searches, by kind of term.
    const std::vector<QString> typed = {// prefixes as typed at the counter
                                        "dol", "Dolo 6", "para", "amox", "panto", "azi", "atta", "ghee", "tea", "Kisan",
                                        // partial names and codes
                                        "650", "syrup", "500mg", "capsule", "dal", "rice 1", "oil", "strip of 15",
                                        "forte", "8901234"};
    const std::vector<QString> barcodes = {catalogue.barcodes[3], catalogue.barcodes[catalogue.barcodes.size() / 2],
                                           catalogue.barcodes.back()};
    const std::vector<QString> nothing = {"insulin glargine", "zzq", "paracetamol 1000mg drops"};
    {
        RawConnection raw(path);
        // Statements prepared and pages in the OS cache: each term searched once, and the statement,
        // which reads every product whatever the term, run once.
        for (const QString& term : typed) dao.searchProducts(kVendor, term, kLimit);
        raw.run(typed.front());
        const Figures t = measure(dao, raw, typed, rounds);
        const Figures b = measure(dao, raw, barcodes, rounds * 3);
        const Figures n = measure(dao, raw, nothing, rounds * 3);
        report("steady: typed terms (pages of 50)", t);
        report("steady: whole barcodes (one hit)", b);
        report("steady: terms matching nothing", n);
        Figures all = t;
        all.add(b);
        all.add(n);
        report("steady: all terms", all);
        // The counter's own figures, whatever the statement takes: the goals hold at 300,000.
        std::printf("the counter's figures at %d products (goals for 300,000 products)\n", products);
        goal("first search after opening, median", percentile(first.dao, 0.5), 100);
        goal("first search after opening, p99", percentile(first.dao, 0.99), 100);
        goal("typed search, median", percentile(t.dao, 0.5), 5);
        goal("typed search, p99", percentile(t.dao, 0.99), 5);
        goal("whole barcode, median", percentile(b.dao, 0.5), 5);
        goal("whole barcode, p99", percentile(b.dao, 0.99), 5);
        goal("no match, median", percentile(n.dao, 0.5), 5);
        goal("no match, p99", percentile(n.dao, 0.99), 5);
    }

    // The first search after 5,000 products changed (a sync pull, a price list): five times.
    Figures changed;
    std::mt19937 rng(5000);
    Database& db = database->connection();
    for (int trial = 0; trial < 5; ++trial) {
        std::vector<SqlValue> ids;
        for (int i = 0; i < 5000; ++i) ids.emplace_back(qint64(1 + rng() % unsigned(products)));
        db.transaction([&] {
            for (std::size_t at = 0; at < ids.size(); at += sql::kInListChunk) {
                const std::size_t end = std::min(ids.size(), at + sql::kInListChunk);
                db.execute(QStringLiteral("UPDATE \"products\" SET \"search_terms\" = \"search_terms\" || ' r%1', "
                                          "\"total_stock\" = \"total_stock\" + 1 WHERE \"id\" IN (")
                                   .arg(trial) +
                               sql::placeholders(end - at) + u')',
                           SqlParams(ids.begin() + qsizetype(at), ids.begin() + qsizetype(end)),
                           QStringLiteral("products"));
            }
        });
        const QString term = trial == 1 ? QStringLiteral("amox") : QStringLiteral("dol");
        RawConnection raw(path);
        std::size_t daoRows = 0, rawRows = 0;
        const auto timeRaw = [&] {
            const auto start = Clock::now();
            rawRows = raw.run(term);
            changed.raw.push_back(msSince(start));
        };
        if (trial % 2 == 1) timeRaw();
        const auto start = Clock::now();
        daoRows = dao.searchProducts(kVendor, term, kLimit).size();
        changed.dao.push_back(msSince(start));
        if (trial % 2 == 0) timeRaw();
        checkSame(term, daoRows, rawRows);
        index.waitUntilReady(std::chrono::minutes(5));
    }
    report("first search after 5,000 changed products", changed);
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<int> sizes = {100000, 300000};
    if (argc > 2) {
        sizes.clear();
        for (const QString& n : QString::fromLocal8Bit(argv[2]).split(u',')) sizes.push_back(std::max(1000, n.toInt()));
    }
    for (int products : sizes) runCatalogue(products, rounds);
    return 0;
}
