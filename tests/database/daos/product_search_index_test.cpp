// The in-memory catalogue search must answer exactly what the statement over the products table
// answers, in the same ranked order, after every kind of write — including writes another thread makes, transactions that
// roll back after a search has read their rows, and writes the engine's row-change hook does not
// name one by one.

#include <gtest/gtest.h>

#include <QtEndian>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <random>
#include <thread>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;

const QString kVendor = QStringLiteral("V1");
constexpr auto kLoadWait = 30s;

QString asciiLowered(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - u'A' + u'a');
    return text;
}

// The rank of a name, written here independently of the index: the name itself, then names that
// start with the text, then a word of the name that does (after a character that is no letter,
// digit or mark of any script, nor a joiner), then the rest; an empty text ranks nothing.
int referenceRank(const SqlValue& name, const QString& query) {
    if (query.isEmpty() || name.isNull()) return 3;
    const QString n = asciiLowered(name.toText());
    const QString q = asciiLowered(query);
    if (n == q) return 0;
    if (n.startsWith(q)) return 1;
    for (qsizetype at = n.indexOf(q, 1); at > 0; at = n.indexOf(q, at + 1)) {
        char32_t before = n[at - 1].unicode();
        if (QChar::isLowSurrogate(before) && at >= 2 && n[at - 2].isHighSurrogate())
            before = QChar::surrogateToUcs4(n[at - 2], n[at - 1]);
        if (!QChar::isLetterOrNumber(before) && !QChar::isMark(before) && before != 0x200C && before != 0x200D)
            return 2;
    }
    return 3;
}

// What the statement alone answers, as row ids, written here independently of the DAO: the
// matching rows in the engine's name order, then by rank.
std::vector<qint64> sqlRowIds(Database& db, const QString& query, int limit, int offset) {
    QString any;
    for (const char* c :
         {"name", "generic_name", "short_name", "sku", "barcode", "category", "sub_category", "product_type", "brand",
          "hsn_code", "manufacturer", "composition", "strength", "search_terms"})
        any += (any.isEmpty() ? QString() : QStringLiteral(" OR ")) + u'"' + QLatin1String(c) +
               QStringLiteral("\" LIKE ?");
    SqlParams params{kVendor};
    for (int i = 0; i < 14; ++i) params.emplace_back(u'%' + query + u'%');
    std::vector<std::pair<int, qint64>> ranked;
    for (const ResultRow& r : db.query(
             QStringLiteral("SELECT id, name FROM products WHERE vendor_id = ? AND is_active = 1 AND is_deleted = 0 "
                            "AND (") +
                 any + QStringLiteral(") ORDER BY name, id"),
             params))
        ranked.emplace_back(referenceRank(r.at(1), query), r.at(0).integer());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // As in SQL: a negative offset skips nothing, a negative limit takes everything.
    std::vector<qint64> ids;
    for (std::size_t i = std::size_t(std::max(offset, 0)); i < ranked.size(); ++i) {
        if (limit >= 0 && qint64(ids.size()) >= limit) break;
        ids.push_back(ranked[i].second);
    }
    return ids;
}

void setDataOf(Database& d, const QByteArray& data) {
    d.execute(QStringLiteral("UPDATE product_search_copy SET data = ?"), {SqlValue::blob(data)});
}

template <class T>
void putLittleEndian(QByteArray& to, T value) {
    const T le = qToLittleEndian(value);
    to.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// The copy of the file's products as an older version wrote it ("QPS1"): the vendors, then a head
// per product in name order (row id, vendor, name length, texts' length, flags), then each
// product's texts whole and lowered (the name, every other column after a \x01), and the name's
// case bits.
QByteArray oldLayoutCopy(Database& d) {
    QString others;
    for (const char* c : ProductDao::kSearchedColumns)
        if (std::strcmp(c, "name") != 0)
            others += QStringLiteral(" || char(1) || coalesce(\"%1\", '')").arg(QLatin1String(c));
    QList<QByteArray> vendors;
    QByteArray heads, texts;
    quint64 count = 0;
    for (const ResultRow& row :
         d.query(QStringLiteral("SELECT id, vendor_id, is_active = 1 AND is_deleted = 0, name, ''") + others +
                 QStringLiteral(" FROM products ORDER BY name, id"))) {
        const QByteArray vendor = row.at(1).toText().toUtf8();
        if (!vendors.contains(vendor)) vendors.append(vendor);
        const QByteArray name = row.at(3).isNull() ? QByteArray() : row.at(3).toText().toUtf8();
        const QByteArray rest = row.at(4).toText().toUtf8();
        putLittleEndian(heads, row.at(0).integer());
        putLittleEndian(heads, quint32(vendors.indexOf(vendor)));
        putLittleEndian(heads, quint32(name.size()));
        putLittleEndian(heads, quint32(name.size() + rest.size()));
        putLittleEndian(heads, quint8((row.at(2).integer() ? 1 : 0) | 2 | (row.at(3).isNull() ? 4 : 0)));
        texts += (name + rest).toLower();
        QByteArray bits((name.size() + 7) / 8, '\0');
        for (qsizetype i = 0; i < name.size(); ++i)
            if (name[i] >= 'A' && name[i] <= 'Z') bits[i / 8] = char(bits[i / 8] | (1 << (i % 8)));
        texts += bits;
        ++count;
    }
    QByteArray out("QPS1");
    putLittleEndian(out, quint32(vendors.size()));
    for (const QByteArray& v : vendors) {
        putLittleEndian(out, quint32(v.size()));
        out += v;
    }
    putLittleEndian(out, count);
    out += heads;
    putLittleEndian(out, quint64(texts.size()));
    return out + texts;
}

class ProductSearchIndexTest : public ::testing::Test {
protected:
    Database& db() { return app->connection(); }
    ProductSearchIndex& index() { return app->productSearchIndex(); }

    // A new, empty shop file in place of the last one.
    void fresh() {
        app.reset();
        folder = std::make_unique<TempFolder>();
        app = std::make_unique<AppDatabase>(kVendor, folder->path(), [](const QString&) { return kTestPassphrase; });
    }

    void add(const QString& id, const QString& name, const QString& brand = QString(),
             const QString& vendor = kVendor) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = vendor;
        p.name = name;
        if (!brand.isEmpty()) p.brand = brand;
        sql::insert(m_writeTo ? *m_writeTo : db(), p);
    }

    void set(const QString& id, const QString& column, const SqlValue& value) {
        db().execute(QStringLiteral("UPDATE \"products\" SET \"%1\" = ? WHERE \"product_id\" = ?").arg(column),
                     {value, id}, QStringLiteral("products"));
    }

    QStringList bySql(const QString& query, int limit = 50, int offset = 0) {
        QStringList ids;
        for (qint64 rowId : sqlRowIds(db(), query, limit, offset))
            ids << db().queryScalar(QStringLiteral("SELECT product_id FROM products WHERE id = ?"), {rowId}).toText();
        return ids;
    }

    QStringList byDao(const QString& query, int limit = 50, int offset = 0) {
        QStringList ids;
        for (const ProductRow& r : app->productDao().searchProducts(kVendor, query, limit, offset)) ids << r.productId;
        return ids;
    }

    // An answer the index gives must be the statement's, loaded or not; once loaded it must give one.
    void expectIndexAnswer(const QString& query, int limit, int offset, bool mustAnswer) {
        const auto ids = index().search(kVendor, query, limit, offset);
        if (mustAnswer) {
            EXPECT_TRUE(ids.has_value()) << "the index should answer " << query.toStdString();
        }
        if (ids) {
            EXPECT_EQ(*ids, sqlRowIds(db(), query, limit, offset)) << query.toStdString();
        }
    }

    void expectSameAnswers(const char* when) {
        SCOPED_TRACE(when);
        // Straight after the write, before any load it set off has finished: never a stale answer.
        expectIndexAnswer(QStringLiteral("dolo"), 50, 0, false);
        expectIndexAnswer(QStringLiteral("o"), -1, 0, false);
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        for (const QString& q :
             {QString(), QStringLiteral("dolo"), QStringLiteral("DOLO"), QStringLiteral("650"), QStringLiteral("syrup"),
              QStringLiteral("cipla"), QStringLiteral("a"), QStringLiteral("zzz"), QStringLiteral("cough")}) {
            EXPECT_EQ(byDao(q), bySql(q)) << q.toStdString();
            expectIndexAnswer(q, 50, 0, true);
        }
        EXPECT_EQ(byDao(QStringLiteral("%")), bySql(QStringLiteral("%")));
        EXPECT_EQ(byDao(QStringLiteral("o"), 2, 1), bySql(QStringLiteral("o"), 2, 1));
        // As in SQL, a negative limit is no limit and a negative offset skips nothing.
        EXPECT_EQ(byDao(QStringLiteral("o"), -1, -3), bySql(QStringLiteral("o"), -1, -3));
        expectIndexAnswer(QStringLiteral("o"), -1, 0, true);
    }

    void seed() {
        add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"), QStringLiteral("Micro"));
        add(QStringLiteral("P2"), QStringLiteral("Benadryl Cough Syrup"), QStringLiteral("Cipla"));
        add(QStringLiteral("P3"), QStringLiteral("Aashirvaad Atta 5kg"));
        add(QStringLiteral("P4"), QStringLiteral("dolo drops"));
        add(QStringLiteral("X1"), QStringLiteral("Dolo 650 Tablet"), QString(), QStringLiteral("V2"));
    }

    // The packed copy the loader writes after a load, once it is in the file.
    static QString copyIn(Database& d) {
        return d.queryScalar(QStringLiteral("SELECT log_seq || ':' || hex(data) FROM product_search_copy")).toText();
    }
    QString copyNow() { return copyIn(db()); }
    // Waits until a copy other than `before` is in the file.
    void waitForCopy(const QString& before = QString()) {
        const auto until = std::chrono::steady_clock::now() + kLoadWait;
        for (QString now = copyNow(); now.isEmpty() || now == before; now = copyNow()) {
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "no packed copy was written";
            std::this_thread::sleep_for(5ms);
        }
    }

    // A new file with the seeded products, loaded, and its packed copy written. The products go in
    // while the file is closed and before its first copy: the copy of a load that ran while they were
    // written would hold only some of them, the rest in its log.
    void seededWithCopy() {
        fresh();
        // Opened once, so that the file and its tables exist.
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        writeWhileClosed([this](Database& d) {
            m_writeTo = &d;
            seed();
            m_writeTo = nullptr;
            d.execute(QStringLiteral("DELETE FROM product_search_copy"));
        });
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        waitForCopy();
    }

    // Closes the shop file, runs `write` on a connection of its own (no index watches it), opens
    // the file again.
    void writeWhileClosed(const std::function<void(Database&)>& write) {
        const QString path = app->filePath();
        app.reset();
        {
            auto other = Database::open(path, kTestPassphrase);
            write(*other);
        }
        app = std::make_unique<AppDatabase>(kVendor, folder->path(), [](const QString&) { return kTestPassphrase; });
    }

    // Where `add` writes when not to the open file's connection.
    Database* m_writeTo = nullptr;
    std::unique_ptr<TempFolder> folder = std::make_unique<TempFolder>();
    std::unique_ptr<AppDatabase> app =
        std::make_unique<AppDatabase>(kVendor, folder->path(), [](const QString&) { return kTestPassphrase; });
};

TEST_F(ProductSearchIndexTest, StaysTrueThroughEveryKindOfWrite) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"), QStringLiteral("Micro"));
    add(QStringLiteral("P2"), QStringLiteral("Benadryl Syrup"), QStringLiteral("Cipla"));
    add(QStringLiteral("P3"), QStringLiteral("Aashirvaad Atta 5kg"));
    add(QStringLiteral("X1"), QStringLiteral("Dolo 650 Tablet"), QString(), QStringLiteral("V2"));
    expectSameAnswers("once loaded");

    add(QStringLiteral("P4"), QStringLiteral("Crocin Syrup"), QStringLiteral("GSK"));
    expectSameAnswers("after an insert");
    set(QStringLiteral("P3"), QStringLiteral("name"), QStringLiteral("Zandu Balm"));
    expectSameAnswers("after a rename that moves the product in name order");
    set(QStringLiteral("P2"), QStringLiteral("is_deleted"), 1);
    set(QStringLiteral("P1"), QStringLiteral("is_active"), 0);
    expectSameAnswers("after a soft delete and a deactivation");
    set(QStringLiteral("P4"), QStringLiteral("short_name"), QStringLiteral("Cough Syrup 100ml"));
    expectSameAnswers("after filling a column that was NULL");
    set(QStringLiteral("P4"), QStringLiteral("short_name"), SqlValue());
    db().execute(QStringLiteral("DELETE FROM products WHERE product_id = 'P4'"));
    expectSameAnswers("after clearing a column and deleting a row");
}

// Texts many products share (a category, a maker, a generic name) are held once for all of them:
// a search still finds each product by them and by its own texts alike, a change to one product's
// shared texts leaves the others', and a column text that holds the columns' separator is found
// either side of it, through a load from the products and through the packed copy.
TEST_F(ProductSearchIndexTest, SharedAndOwnTextsAreFoundAlikeThroughTheCopy) {
    const char* const kSeed =
        "INSERT INTO products (product_id, vendor_id, name, generic_name, category, manufacturer, sku, barcode) VALUES "
        "('S1', 'V1', 'Crocin 500', 'Paracetamol', 'Medicines', 'Haleon', 'SKU-1', '8901'), "
        "('S2', 'V1', 'Dolo 650', 'Paracetamol', 'Medicines', 'Micro Labs', 'SKU-2', '8902'), "
        "('S3', 'V1', 'Calpol', 'Paracetamol', 'Medicines', 'Haleon', 'SKU-3', '8903'), "
        "('S4', 'V2', 'Calpol', 'Paracetamol', 'Medicines', 'Haleon', 'SKU-4', '8904')";
    struct Case {
        const char* name;
        const char* sql;
        std::vector<const char*> queries;
    };
    const std::vector<Case> cases = {
        {"as written", "", {"paracetamol", "haleon", "medicines", "micro", "sku-2", "890", "calpol", "lab"}},
        {"one product's shared texts changed",
         "UPDATE products SET manufacturer = 'Cipla', category = 'Syrups' WHERE product_id = 'S1'",
         {"haleon", "cipla", "syrups", "medicines"}},
        {"every product of a maker gone", "DELETE FROM products WHERE manufacturer = 'Haleon'", {"haleon", "parac"}},
        {"the separator inside a shared and an own column",
         "UPDATE products SET generic_name = 'Para' || char(1) || 'Ceta', sku = 'SK' || char(1) || 'U9', "
         "search_terms = 'fever' || char(1) || 'pain' WHERE product_id = 'S2'",
         {"para", "ceta", "sk", "u9", "fever", "pain", "paracetamol"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        db().executeScript(QString::fromLatin1(kSeed));
        if (*c.sql) db().executeScript(QString::fromUtf8(c.sql));
        for (const char* q : c.queries) expectIndexAnswer(QString::fromLatin1(q), 50, 0, true);
        // The copy written from what is held now, read back at the next opening.
        db().execute(QStringLiteral("DELETE FROM product_search_copy"));
        writeWhileClosed([](Database&) {});
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        waitForCopy();
        writeWhileClosed([](Database&) {});
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        EXPECT_TRUE(index().loadedFromCopy());
        for (const char* q : c.queries) {
            EXPECT_EQ(byDao(QString::fromLatin1(q)), bySql(QString::fromLatin1(q))) << q;
            expectIndexAnswer(QString::fromLatin1(q), 50, 0, true);
        }
    }
}

// The names' word starts answer a page without reading every product, and where they cannot fill
// it the other matches follow in name order: the same pages as the statement's after each write,
// a name that leaves a word or comes to one, a delete, and a merge of another counter's rows.
TEST_F(ProductSearchIndexTest, TheNamesWordStartsStayTrueThroughEveryKindOfWrite) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"), QStringLiteral("Micro"));
    add(QStringLiteral("P2"), QStringLiteral("dolo drops"));
    add(QStringLiteral("P3"), QStringLiteral("Paracetamol (Dolo) 500"), QStringLiteral("Dolomite"));
    add(QStringLiteral("P4"), QStringLiteral("Crocin 650"), QStringLiteral("Dolo"));
    add(QStringLiteral("P5"), QStringLiteral("Dolo"));
    add(QStringLiteral("P6"), QStringLiteral("Kadolo Syrup"));
    add(QStringLiteral("X1"), QStringLiteral("Dolo 650 Tablet"), QString(), QStringLiteral("V2"));
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    ASSERT_TRUE(index().keepsWordStarts());
    struct Page {
        const char* text;
        int limit, offset;
    };
    // Pages the names fill, pages that need the other matches after them, a text of one byte.
    const std::vector<Page> pages = {{"dolo", 2, 0}, {"dolo", 3, 2}, {"dolo", 50, 0}, {"DOLO 6", 1, 0},
                                     {"650", 1, 1},  {"d", 3, 0},    {"o", 4, 1},     {"syrup", 50, 0},
                                     {"micro", 5, 0}, {"lo", 2, 3}};
    const auto expectPages = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Page& p : pages) {
            SCOPED_TRACE(p.text);
            expectIndexAnswer(QString::fromUtf8(p.text), p.limit, p.offset, true);
            EXPECT_EQ(byDao(QString::fromUtf8(p.text), p.limit, p.offset),
                      bySql(QString::fromUtf8(p.text), p.limit, p.offset));
        }
    };
    expectPages("once loaded");
    add(QStringLiteral("P7"), QStringLiteral("Dolo-Cold 650"));
    expectPages("after an insert");
    set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Zandu Balm"));
    set(QStringLiteral("P6"), QStringLiteral("name"), QStringLiteral("Syrup Ka Dolo"));
    expectPages("after a name that leaves its words and one that comes to them");
    set(QStringLiteral("P2"), QStringLiteral("is_deleted"), 1);
    db().execute(QStringLiteral("DELETE FROM products WHERE product_id = 'P5'"));
    expectPages("after a soft and a hard delete");
    std::vector<ProductsCompanion> merged(2);
    merged[0].productId = QStringLiteral("P3");
    merged[0].vendorId = kVendor;
    merged[0].name = QStringLiteral("Dolo 500 Tablet");
    merged[1].productId = QStringLiteral("P8");
    merged[1].vendorId = kVendor;
    merged[1].name = QStringLiteral("dolo");
    app->productDao().upsertProducts(merged);
    expectPages("after a merge of another counter's rows");
    EXPECT_TRUE(index().keepsWordStarts());
}

// A catalogue large enough that a search walks the names' word starts and the texts a stretch of
// slots at a time, and stops once its page is full: what it leaves unread must hold nothing that
// belongs on the page. Products written since the slots were laid out in name order (their slots
// come after all the others), a product moved from the front of the order to its end, and one
// removed from the front are where a walk that stops early goes wrong.
TEST_F(ProductSearchIndexTest, ASearchThatStopsEarlyGivesTheStatementsPage) {
    constexpr int kProducts = 30000; // past the catalogue whose word starts are listed before it answers
    db().transaction([&] {
        for (int i = 0; i < kProducts; ++i) {
            ProductsCompanion p;
            p.productId = QStringLiteral("P%1").arg(i);
            p.vendorId = kVendor;
            p.name = QStringLiteral("Item %1 Strip of %2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 3 == 0 ? 15 : 10);
            // A text only the other columns hold, spread over the catalogue and at its end alone.
            if (i % 997 == 500) p.searchTerms = QStringLiteral("qzv");
            if (i >= kProducts - 40) p.searchTerms = QStringLiteral("late tok%1").arg(i);
            // Kinds' texts, many of them: one maker held by few products, the last of them late.
            p.manufacturer = i % 4001 == 3 || i == kProducts - 2 ? QStringLiteral("Kqw Pharma")
                                                                 : QStringLiteral("Maker %1").arg(i % 7000);
            sql::insert(db(), p);
        }
    });
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    const auto until = std::chrono::steady_clock::now() + kLoadWait;
    while (!index().keepsWordStarts() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(index().keepsWordStarts());
    struct Page {
        const char* text;
        int limit, offset;
    };
    const std::vector<Page> pages = {{"strip of 15", 5, 0}, {"strip of 15", 4, 3}, {"of 1", 6, 0},
                                     {"st", 5, 0},          {"qzv", 3, 0},         {"qzv", 50, 0},
                                     {"tok", 5, 2},         {"item 0001", 4, 0},   {"15", 5, 0},
                                     {"kqw", 3, 0},         {"kqw", 50, 2},        {"maker 6999", 5, 0}};
    const auto expectPages = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const Page& p : pages) {
            SCOPED_TRACE(p.text);
            expectIndexAnswer(QString::fromUtf8(p.text), p.limit, p.offset, true);
        }
    };
    expectPages("as loaded");
    ProductsCompanion first;
    first.productId = QStringLiteral("N1");
    first.vendorId = kVendor;
    first.name = QStringLiteral("Aaa Strip of 15");
    first.searchTerms = QStringLiteral("qzv tok");
    sql::insert(db(), first);
    add(QStringLiteral("N2"), QStringLiteral("Zz Strip of 15"));
    set(QStringLiteral("N2"), QStringLiteral("manufacturer"), QStringLiteral("Kqw Pharma"));
    add(QStringLiteral("N3"), QStringLiteral("Aab"));
    set(QStringLiteral("N3"), QStringLiteral("manufacturer"), QStringLiteral("New Kqw Labs"));
    set(QStringLiteral("P3"), QStringLiteral("name"), QStringLiteral("Zzz Strip of 15 moved"));
    set(QStringLiteral("P6"), QStringLiteral("is_deleted"), 1);
    set(QStringLiteral("P500"), QStringLiteral("is_active"), 0);
    expectPages("after products written since the load");
    EXPECT_TRUE(index().keepsWordStarts());
}

// The row-change hook says nothing of a DELETE without WHERE, names only the new id of a row whose
// id changes, and is silent about the row a REPLACE throws out.
TEST_F(ProductSearchIndexTest, WritesTheHookDoesNotNameMakeItLoadAgain) {
    struct Case {
        const char* name;
        std::function<void(Database&)> write;
    };
    const auto run = [](const char* sql) { return [sql](Database& d) { d.execute(QString::fromUtf8(sql)); }; };
    const std::vector<Case> cases = {
        {"a DELETE without WHERE", run("DELETE FROM products")},
        {"a DELETE without WHERE naming its table",
         [](Database& d) { d.execute(QStringLiteral("DELETE FROM products"), {}, QStringLiteral("products")); }},
        {"a script's DELETE without WHERE",
         [](Database& d) { d.executeScript(QStringLiteral("DELETE FROM products;")); }},
        {"a DELETE without WHERE, then new rows on the old ids",
         [](Database& d) {
             d.execute(QStringLiteral("DELETE FROM products"));
             d.execute(
                 QStringLiteral("INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Zinc')"));
         }},
        {"a changed row id", run("UPDATE products SET id = 1000 WHERE product_id = 'P1'")},
        {"a changed row id by the name rowid", run("UPDATE products SET rowid = rowid + 50")},
        {"a changed row id, then that row deleted",
         [](Database& d) {
             d.execute(QStringLiteral("UPDATE products SET id = 2000 WHERE product_id = 'P4'"));
             d.execute(QStringLiteral("DELETE FROM products WHERE id = 2000"));
         }},
        {"INSERT OR REPLACE over a product id",
         run("INSERT OR REPLACE INTO products (product_id, vendor_id, name) VALUES ('P1', 'V1', 'Zandu Balm')")},
        {"REPLACE INTO, then the new row deleted",
         [](Database& d) {
             d.execute(
                 QStringLiteral("REPLACE INTO products (product_id, vendor_id, name) VALUES ('P4', 'V1', 'Eno')"));
             d.execute(QStringLiteral("DELETE FROM products WHERE product_id = 'P4'"));
         }},
        {"UPDATE OR REPLACE of a row id onto another row's",
         run("UPDATE OR REPLACE products SET id = (SELECT id FROM products WHERE product_id = 'P2') "
             "WHERE product_id = 'P1'")},
        {"a DELETE without WHERE inside a transaction",
         [](Database& d) {
             d.transaction([&] {
                 d.execute(QStringLiteral("DELETE FROM products"));
                 d.execute(QStringLiteral(
                     "INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Dolo SR')"));
             });
         }},
        {"a DELETE without WHERE inside a transaction that rolls back",
         [](Database& d) {
             EXPECT_THROW(d.transaction([&] {
                 d.execute(QStringLiteral("DELETE FROM products"));
                 throw AppException(QStringLiteral("undo"));
             }),
                          AppException);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        seed();
        expectSameAnswers("before");
        c.write(db());
        expectSameAnswers("after");
    }
}

TEST_F(ProductSearchIndexTest, RowsReadInsideARolledBackTransactionAreReadAgain) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    expectSameAnswers("before");
    EXPECT_THROW(db().transaction([&] {
        add(QStringLiteral("P2"), QStringLiteral("Dolo Syrup"));
        set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Renamed"));
        EXPECT_EQ(byDao(QStringLiteral("dolo")), (QStringList{"P2"})) << "the open transaction's own writes are seen";
        throw AppException(QStringLiteral("undo"));
    }),
                 AppException);
    expectSameAnswers("after the rollback");
    EXPECT_EQ(byDao(QStringLiteral("dolo")), (QStringList{"P1"}));

    db().transaction([&] {
        db().transaction([&] {
            set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Inner"));
            EXPECT_EQ(byDao(QStringLiteral("inner")), (QStringList{"P1"}));
        });
        EXPECT_THROW(db().transaction([&] {
            set(QStringLiteral("P1"), QStringLiteral("name"), QStringLiteral("Undone"));
            EXPECT_EQ(byDao(QStringLiteral("undone")), (QStringList{"P1"}));
            throw AppException(QStringLiteral("undo savepoint"));
        }),
                     AppException);
        EXPECT_EQ(byDao(QStringLiteral("undone")), QStringList()) << "a rolled-back savepoint is not kept";
        EXPECT_EQ(byDao(QStringLiteral("inner")), (QStringList{"P1"}));
    });
    expectSameAnswers("after the nested transaction");
}

TEST_F(ProductSearchIndexTest, WritesOfAnotherThreadAreSeen) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    expectSameAnswers("before");
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i) add(QStringLiteral("T%1").arg(i), QStringLiteral("Dolo Thread %1").arg(i));
    });
    writer.join();
    expectSameAnswers("after another thread's writes");
    EXPECT_EQ(byDao(QStringLiteral("thread"), 100).size(), 50);
}

TEST_F(ProductSearchIndexTest, WildcardTextsAreLeftToTheEngine) {
    add(QStringLiteral("P1"), QStringLiteral("Dolo 650 Tablet"));
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    EXPECT_FALSE(index().search(kVendor, QStringLiteral("50%"), 10, 0).has_value());
    EXPECT_FALSE(index().search(kVendor, QStringLiteral("D_lo"), 10, 0).has_value());
    EXPECT_EQ(byDao(QStringLiteral("D_lo")), (QStringList{"P1"})) << "the engine still answers, as LIKE would";
}

// Billing holds a transaction; a search in it must not make it wait for a whole load.
TEST_F(ProductSearchIndexTest, ASearchInsideATransactionNeverLoadsTheIndex) {
    db().transaction([&] {
        for (int i = 0; i < 300; ++i) add(QStringLiteral("P%1").arg(i), QStringLiteral("Dolo %1").arg(i));
    });
    std::unique_ptr<ProductSearchIndex> own;
    db().transaction([&] {
        // Made while the connection is held here: its loader cannot read before this ends.
        own = std::make_unique<ProductSearchIndex>(db());
        EXPECT_FALSE(own->search(kVendor, QStringLiteral("dolo"), 10, 0).has_value());
        EXPECT_FALSE(own->waitUntilReady(10ms));
        EXPECT_FALSE(own->isReady());
        EXPECT_EQ(byDao(QStringLiteral("dolo 1"), 20), bySql(QStringLiteral("dolo 1"), 20));
    });
    ASSERT_TRUE(own->waitUntilReady(kLoadWait)) << "it loads once the transaction is over";
    const auto ids = own->search(kVendor, QStringLiteral("dolo 1"), 20, 0);
    ASSERT_TRUE(ids.has_value());
    EXPECT_EQ(*ids, sqlRowIds(db(), QStringLiteral("dolo 1"), 20, 0));
}

// Past a few thousand changed rows (and an eighth of the catalogue) the index loads again in the
// background instead of reading each one; below that it reads them at once.
TEST_F(ProductSearchIndexTest, ManyChangedRowsAreLoadedAgainAndFewAreReadAtOnce) {
    db().transaction([&] {
        for (int i = 0; i < 4000; ++i) add(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i));
    });
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    db().execute(QStringLiteral("UPDATE products SET name = 'Dolo ' || name WHERE id % 2 = 0"), {},
                 QStringLiteral("products"));
    expectIndexAnswer(QStringLiteral("dolo item 1"), 30, 0, false);
    EXPECT_EQ(byDao(QStringLiteral("dolo item 1"), 30), bySql(QStringLiteral("dolo item 1"), 30));
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    expectIndexAnswer(QStringLiteral("dolo item 1"), 30, 0, true);

    db().execute(QStringLiteral("UPDATE products SET brand = 'Cipla' WHERE id <= 100"), {}, QStringLiteral("products"));
    expectIndexAnswer(QStringLiteral("cipla"), -1, 0, true);
}

// The order kept in memory must stay the engine's byte order through many single-row changes:
// names differing only in case, non-ASCII names, empty and equal names, and rows moving far.
TEST_F(ProductSearchIndexTest, OrderStaysTheEnginesThroughManySingleRowChanges) {
    std::mt19937 rng(15);
    const QStringList stems = {"apple", "Apple", "APPLE",    "aPPle",    "Äpfel",
                               "apfel", "",      "Zeta",     "zeta",     "_x",
                               "dolo",  "Dolo",  "DOLO 650", "dolo 650", "\u0926\u0935\u093e",
                               "b"};
    auto name = [&] { return stems[int(rng() % unsigned(stems.size()))] + QString::number(rng() % 7); };
    db().transaction([&] {
        for (int i = 0; i < 1500; ++i) add(QStringLiteral("P%1").arg(i), name());
    });
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    int next = 1500;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        db().transaction([&] {
            for (int op = 0; op < 300; ++op) {
                const QString id = QStringLiteral("P%1").arg(rng() % unsigned(next));
                switch (rng() % 4) {
                case 0: add(QStringLiteral("P%1").arg(next++), name()); break;
                case 1: set(id, QStringLiteral("name"), name()); break;
                case 2: db().execute(QStringLiteral("DELETE FROM products WHERE product_id = ?"), {id}); break;
                default: set(id, QStringLiteral("is_active"), qint64(rng() % 2)); break;
                }
            }
        });
        for (const QString& q : {QString(), QStringLiteral("a"), QStringLiteral("APPLE"), QStringLiteral("3")})
            expectIndexAnswer(q, -1, 0, true);
    }
}

// An opening reads the packed copy the last one wrote and the products logged since, also when
// another connection wrote them; whatever the write, the answers are the statement's.
TEST_F(ProductSearchIndexTest, AnOpeningLoadsThePackedCopyAndTheProductsWrittenSince) {
    struct Case {
        const char* name;
        const char* sql;
    };
    const std::vector<Case> cases = {
        {"nothing written", ""},
        {"an insert", "INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Dolo Forte')"},
        {"a rename that moves the product in name order", "UPDATE products SET name = 'Zandu Dolo' WHERE id = 1"},
        {"a searched column filled", "UPDATE products SET short_name = 'cough' WHERE product_id = 'P3'"},
        {"only stock and price changed", "UPDATE products SET total_stock = 5, mrp = 12.5"},
        {"a soft delete and a deactivation",
         "UPDATE products SET is_deleted = 1 WHERE product_id = 'P1'; "
         "UPDATE products SET is_active = 0 WHERE product_id = 'P4'"},
        {"a delete", "DELETE FROM products WHERE product_id = 'P4'"},
        {"a DELETE without WHERE", "DELETE FROM products"},
        {"a DELETE without WHERE, then new rows on the old ids",
         "DELETE FROM products; INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Zinc')"},
        {"a changed row id", "UPDATE products SET id = 1000 WHERE product_id = 'P1'"},
        {"a changed row id by the name rowid", "UPDATE products SET rowid = rowid + 50"},
        {"INSERT OR REPLACE over a product id",
         "INSERT OR REPLACE INTO products (product_id, vendor_id, name) VALUES ('P1', 'V1', 'Zandu Balm')"},
        {"INSERT OR REPLACE over a row id",
         "INSERT OR REPLACE INTO products (id, product_id, vendor_id, name) VALUES (2, 'N2', 'V1', 'Dolo New')"},
        {"UPDATE OR REPLACE of a product id onto another's",
         "UPDATE OR REPLACE products SET product_id = 'P2' WHERE product_id = 'P1'"},
        {"UPDATE OR REPLACE of a row id onto another's",
         "UPDATE OR REPLACE products SET id = (SELECT id FROM products WHERE product_id = 'P2') "
         "WHERE product_id = 'P1'"},
        {"another vendor's product moved to this one", "UPDATE products SET vendor_id = 'V1' WHERE product_id = 'X1'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(seededWithCopy());
        writeWhileClosed([&](Database& d) { d.executeScript(QString::fromUtf8(c.sql)); });
        // The first search waits for the copy instead of asking the engine.
        EXPECT_EQ(byDao(QStringLiteral("o")), bySql(QStringLiteral("o")));
        EXPECT_TRUE(index().isReady());
        EXPECT_TRUE(index().loadedFromCopy());
        expectSameAnswers("loaded from the copy");
    }
}

// A copy that cannot be read whole, is out of the engine's order or lies too far behind the log is
// not used: the index loads from the products table and writes a new one.
TEST_F(ProductSearchIndexTest, ACopyThatCannotBeUsedIsLoadedAgainFromTheProducts) {
    struct Case {
        const char* name;
        std::function<void(Database&)> spoil;
        bool checkPath = true;
    };
    const auto setData = [](const QByteArray& data) { return [data](Database& d) { setDataOf(d, data); }; };
    const auto stored = [](Database& d) {
        return d.queryScalar(QStringLiteral("SELECT data FROM product_search_copy")).bytes();
    };
    const auto unpacked = [&](Database& d) { return ProductSearchIndex::expandCopy(stored(d)); };
    const std::vector<Case> cases = {
        {"not compressed", setData("not a copy")},
        {"another kind of bytes", setData(ProductSearchIndex::compressCopy("QPSX and more"))},
        {"cut short",
         [&](Database& d) {
             const QByteArray whole = unpacked(d);
             setData(ProductSearchIndex::compressCopy(whole.left(whole.size() - 3)))(d);
         }},
        {"a compressed piece cut short", [&](Database& d) { setData(stored(d).chopped(1))(d); }},
        {"a compressed byte changed",
         [&](Database& d) {
             QByteArray bytes = stored(d);
             bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
             setData(bytes)(d);
         }},
        {"out of order",
         [&](Database& d) {
             // The first name's first letter made a "z": it sorts after the second now. Names are
             // held lowered, with their case apart.
             QByteArray whole = unpacked(d);
             const qsizetype at = whole.indexOf("aashirvaad atta");
             ASSERT_GE(at, 0) << "Aashirvaad comes first";
             whole[at] = 'z';
             setData(ProductSearchIndex::compressCopy(whole))(d);
         }},
        {"in the layout of an older version", [](Database& d) { setDataOf(d, qCompress(oldLayoutCopy(d))); }},
        {"products written while the log's triggers were set aside",
         [](Database& d) {
             d.executeScript(QStringLiteral(
                 "DROP TRIGGER products_search_insert; DROP TRIGGER products_search_update; "
                 "INSERT INTO products (product_id, vendor_id, name) VALUES ('N1', 'V1', 'Dolo Forte'); "
                 "UPDATE products SET name = 'Zandu Cough' WHERE product_id = 'P4';"));
         }},
        {"too far behind",
         [](Database& d) {
             // More products written than a search would read again one by one.
             d.transaction([&] {
                 for (int i = 0; i < 2100; ++i)
                     d.execute(QStringLiteral("INSERT INTO products (product_id, vendor_id, name) VALUES (?, 'V1', ?)"),
                               {QStringLiteral("T%1").arg(i), QStringLiteral("Tulsi %1").arg(i)});
                 d.execute(QStringLiteral("DELETE FROM products WHERE product_id LIKE 'T%'"));
                 d.execute(QStringLiteral("UPDATE products SET name = 'Dolo Renamed' WHERE product_id = 'P1'"));
             });
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(seededWithCopy());
        // Read before the file opens again: its load may write the new copy before any read here.
        QString spoilt;
        writeWhileClosed([&](Database& d) {
            c.spoil(d);
            spoilt = copyIn(d);
        });
        expectSameAnswers("loaded from the products");
        if (c.checkPath) {
            EXPECT_FALSE(index().loadedFromCopy());
        }
        waitForCopy(spoilt);
        writeWhileClosed([](Database&) {});
        ASSERT_TRUE(index().waitUntilReady(kLoadWait));
        EXPECT_TRUE(index().loadedFromCopy()) << "the copy is written again";
        expectSameAnswers("loaded from the new copy");
    }
}

// A copy that holds a kind's text twice is not one pack() wrote. Its shared texts are checked only
// after it is in, so that the first search need not wait for them; found then, the products are
// read instead and the copy is written again.
TEST_F(ProductSearchIndexTest, ACopyWithAKindsTextTwiceIsLoadedAgainFromTheProducts) {
    ASSERT_NO_FATAL_FAILURE(seededWithCopy());
    QString spoilt;
    writeWhileClosed([&](Database& d) {
        QByteArray whole = ProductSearchIndex::expandCopy(
            d.queryScalar(QStringLiteral("SELECT data FROM product_search_copy")).bytes());
        const qsizetype at = whole.indexOf("cipla");
        ASSERT_GE(at, 0) << "the brand is a kind's text";
        whole.replace(at, 5, "micro");
        setDataOf(d, ProductSearchIndex::compressCopy(whole));
        spoilt = copyIn(d);
    });
    waitForCopy(spoilt);
    EXPECT_FALSE(index().loadedFromCopy());
    expectSameAnswers("loaded from the products");
    writeWhileClosed([](Database&) {});
    ASSERT_TRUE(index().waitUntilReady(kLoadWait));
    EXPECT_TRUE(index().loadedFromCopy()) << "the copy is written again";
    expectSameAnswers("loaded from the new copy");
}

// Closing while the loader is half-way through a big catalogue must end, not wait for ever.
TEST_F(ProductSearchIndexTest, ClosingWhileTheIndexLoadsFinishes) {
    db().transaction([&] {
        for (int i = 0; i < 20000; ++i) add(QStringLiteral("P%1").arg(i), QStringLiteral("Item %1").arg(i));
    });
    auto shared = std::shared_ptr<AppDatabase>(app.release());
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread([shared, done] {
        for (int i = 0; i < 5; ++i) {
            shared->close();
            shared->connection(); // opens again and starts another load
            std::this_thread::sleep_for(std::chrono::milliseconds(i));
        }
        shared->close();
        done->set_value();
    }).detach();
    // On a hang the thread and the handle are left behind, so the test fails instead of the run.
    ASSERT_EQ(finished.wait_for(60s), std::future_status::ready);
}

// ---- The packed shelf ----

using Shelf = ProductSearchIndex::Shelf;

// A product as a load reads it: every searched column after the name follows a \x01, in the
// columns' order; a column not given is NULL, and so is a name given as nullptr.
Shelf::Product product(qint64 rowId, const char* vendor, const char* name,
                       const std::map<std::string, QByteArray>& columns = {}, bool live = true) {
    Shelf::Product p;
    p.rowId = rowId;
    p.vendorId = vendor;
    p.live = live;
    p.nameNull = name == nullptr;
    p.name = name ? QByteArray(name) : QByteArray();
    p.anyText = name != nullptr || !columns.empty();
    for (const char* c : ProductDao::kSearchedColumns) {
        if (std::strcmp(c, "name") == 0) continue;
        p.others += '\x01';
        if (const auto it = columns.find(c); it != columns.end()) p.others += it->second;
    }
    return p;
}

// What the packed form must keep: two vendors, names in mixed case and equal names (then in row
// order), a NULL name, bytes past ASCII, column texts that hold the separator, row ids far off and
// below zero, shared texts that one letter tells apart.
std::vector<Shelf::Product> shelfProducts() {
    return {
        product(1, "V1", "Dolo 650 Tablet", {{"brand", "Micro"}, {"generic_name", "Paracetamol"}, {"sku", "SKU-1"}}),
        product(2, "V1", "7Up Bottle", {{"short_name", "zz-short"}, {"brand", "Ciplb"}}),
        product(3, "V1", "Same", {{"brand", "Cipla"}}),
        product(4, "V1", "Same", {{"brand", "Cipla"}}),
        product(0, "V1", nullptr, {{"sku", "NO-NAME"}}),
        product(6, "V1", "\xc3\x84pfel", {{"search_terms", "fruit\x01red"}}),
        product(7, "V2", "Dolo 650 Tablet", {{"brand", "Micro"}, {"generic_name", "Paracetamol"}}),
        product(8, "V1", "apple", {}, false),
        product(5'000'000'000LL, "V1", "Zandu Balm",
                {{"manufacturer", "Zandu"}, {"generic_name", "Camphor\x01Menthol"}}),
        product(-3, "V2", "Benadryl", {{"category", "Syrups"}}),
    };
}

Shelf loadedShelf(const std::vector<Shelf::Product>& products) {
    Shelf shelf;
    for (const Shelf::Product& p : products) shelf.append(p);
    shelf.sortAppended();
    return shelf;
}

// A shelf changed one write at a time packs as one loaded whole with the same products, and reads
// back as that shelf, its look-ups made again: it finds its vendors, and takes further writes as
// the shelf it was packed from does.
TEST(ProductSearchShelfTest, APackedShelfReadsBackAsTheShelfItWasPackedFrom) {
    std::vector<Shelf::Product> products = shelfProducts();
    for (int i = 0; i < 1500; ++i) // more than a block of the order
        products.push_back(
            product(100 + i, "V1", QByteArray("Item " + QByteArray::number(i * 7919 % 1500)).constData(),
                    {{"brand", "Brand " + QByteArray::number(i % 13)}, {"barcode", QByteArray::number(890000 + i)}}));
    const Shelf loaded = loadedShelf(products);

    // Each product first written otherwise (its old text and an old shared text left behind), some
    // products written and removed, all in another order.
    Shelf written;
    std::vector<Shelf::Product> shuffled = products;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        Shelf::Product old = shuffled[i];
        old.name = "Was " + old.name;
        old.others += "gone " + QByteArray::number(qint64(i));
        written.put(old);
        written.put(shuffled[i]);
        if (i % 5 == 0) {
            written.put(product(100000 + qint64(i), "V2", "Removed", {{"brand", "Gone"}}));
            written.remove(100000 + qint64(i));
        }
    }
    const QByteArray packed = loaded.pack();
    EXPECT_EQ(written.pack(), packed);

    Shelf read;
    ASSERT_TRUE(read.unpack(packed));
    EXPECT_EQ(read.size(), loaded.size());
    EXPECT_EQ(read.pack(), packed);
    EXPECT_LE(read.memoryBytes(), loaded.memoryBytes());
    for (const char* vendor : {"V1", "V2", "V3"})
        EXPECT_EQ(read.vendorIndex(vendor), loaded.vendorIndex(vendor)) << vendor;

    Shelf again = loadedShelf(products);
    for (Shelf* s : {&read, &again}) {
        s->remove(3);
        s->remove(5'000'000'000LL);
        s->remove(-3);
        s->put(product(1, "V1", "Dolo 650 Tablet", {{"brand", "Cipla"}, {"generic_name", "Paracetamol"}}));
        s->put(product(9000, "V2", "Aspirin", {{"brand", "Brand 4"}}));
    }
    EXPECT_EQ(read.pack(), again.pack()) << "the read shelf's row, vendor and shared-text look-ups";
    EXPECT_EQ(read.size(), products.size() - 2);
}

// Where the arrays of a packed shelf lie, read from its head.
struct PackedLayout {
    quint64 count = 0, sharedCount = 0;
    qsizetype textBytesAt = 0, rowLow = 0, vendorFlags = 0, shared = 0, text = 0, sharedText = 0;
    explicit PackedLayout(const QByteArray& b) {
        const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); };
        const auto u64 = [&](qsizetype at) { return qFromLittleEndian<quint64>(b.constData() + at); };
        qsizetype at = 8;
        for (quint32 v = 0, n = u32(4); v < n; ++v) at += 4 + qsizetype(u32(at));
        count = u64(at);
        sharedCount = u64(at + 8);
        textBytesAt = at + 16;
        const auto textBytes = qsizetype(u64(textBytesAt));
        rowLow = at + 32;
        vendorFlags = rowLow + 8 * qsizetype(count);
        shared = vendorFlags + 4 * qsizetype(count);
        text = shared + 4 * qsizetype(count + sharedCount);
        sharedText = text + textBytes;
    }
};

void setU32(QByteArray& b, qsizetype at, quint32 value) { qToLittleEndian(value, b.data() + at); }
quint32 u32At(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

// A packed shelf is read only as the whole that pack() wrote: cut or lengthened, with any length,
// offset or index that lies, out of order or with texts no load makes, it is refused, and the
// shelf it was read into is left empty.
TEST(ProductSearchShelfTest, APackedShelfThatIsNotWholeAndTrueIsRefused) {
    const QByteArray packed = loadedShelf(shelfProducts()).pack();
    const PackedLayout layout(packed);
    const auto refused = [](const QByteArray& bytes) {
        Shelf shelf = loadedShelf({product(1, "V1", "Held before")});
        return !shelf.unpack(bytes) && shelf.size() == 0 && shelf.vendorIndex("V1") < 0 &&
               shelf.pack() == Shelf().pack();
    };
    ASSERT_FALSE(refused(packed));

    for (qsizetype n = 0; n < packed.size(); ++n) EXPECT_TRUE(refused(packed.left(n))) << "cut to " << n;
    EXPECT_TRUE(refused(packed + '\0'));
    // Any one byte changed: refused, or read as just what it says. There is one way to pack each
    // shelf, so a byte read past, around or twice would pack otherwise.
    for (qsizetype at = 0; at < packed.size(); ++at) {
        for (char flip : {'\x01', '\x20', '\x80'}) {
            QByteArray changed = packed;
            changed[at] = char(changed[at] ^ flip);
            Shelf shelf;
            if (shelf.unpack(changed)) {
                EXPECT_EQ(shelf.pack(), changed) << "byte " << at << " ^ " << int(flip);
            } else {
                EXPECT_EQ(shelf.size(), 0u);
            }
        }
    }

    const auto entryOf = [&](qint64 rowId) {
        for (quint64 i = 0; i < layout.count; ++i)
            if (u32At(packed, layout.rowLow + 4 * qsizetype(i)) == quint32(rowId)) return qsizetype(i);
        return qsizetype(-1);
    };
    const auto find = [&](const QByteArray& text, qsizetype from) {
        const qsizetype at = packed.indexOf(text, from);
        EXPECT_GE(at, 0) << text.toStdString();
        return at;
    };
    const qsizetype sevenUp = find("7up bottle", layout.text);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a vendor past the vendors",
         [&](QByteArray& b) { setU32(b, layout.vendorFlags, (2u << 8) | (u32At(b, layout.vendorFlags) & 0xFF)); }},
        {"flags no product has",
         [&](QByteArray& b) { setU32(b, layout.vendorFlags, u32At(b, layout.vendorFlags) | 8); }},
        {"a NULL name that has a name",
         [&](QByteArray& b) {
             const qsizetype at = layout.vendorFlags + 4 * entryOf(2);
             setU32(b, at, u32At(b, at) | 4);
         }},
        {"a row id twice", [&](QByteArray& b) { setU32(b, layout.rowLow + 4 * entryOf(2), 0); }},
        {"equal names out of row order",
         [&](QByteArray& b) {
             setU32(b, layout.rowLow + 4 * entryOf(3), 4);
             setU32(b, layout.rowLow + 4 * entryOf(4), 3);
         }},
        {"a shared text past the shared texts",
         [&](QByteArray& b) {
             setU32(b, layout.shared + 4 * qsizetype(layout.count - 1), quint32(layout.sharedCount));
         }},
        {"a shared text used before the ones before it", [&](QByteArray& b) { setU32(b, layout.shared, 1); }},
        {"one shared text twice", [&](QByteArray& b) { b[find("ciplb", layout.sharedText) + 4] = 'a'; }},
        {"shared texts not after a separator",
         [&](QByteArray& b) { b[find("\x01paracetamol", layout.sharedText)] = 'x'; }},
        {"own texts not after a separator", [&](QByteArray& b) { b[find("\x01zz-short", layout.text)] = 'x'; }},
        {"an upper-case letter in the lowered texts", [&](QByteArray& b) { b[sevenUp + 5] = 'O'; }},
        {"texts no record holds",
         [&](QByteArray& b) {
             b.insert(layout.sharedText, 'x');
             qToLittleEndian(qFromLittleEndian<quint64>(b.constData() + layout.textBytesAt) + 1,
                             b.data() + layout.textBytesAt);
         }},
        {"a case bit on a digit",
         [&](QByteArray& b) {
             // The record's two lengths come before the name, its case bits after its own texts.
             const qsizetype bits = sevenUp + b[sevenUp - 2] + b[sevenUp - 1];
             b[bits] = char(b[bits] | 1);
         }},
    };
    for (const Case& c : cases) {
        QByteArray spoilt = packed;
        c.spoil(spoilt);
        ASSERT_NE(spoilt, packed) << c.name;
        EXPECT_TRUE(refused(spoilt)) << c.name;
    }
}

// A copy large enough to be compressed in pieces comes back whole, or not at all when any piece,
// the table of pieces or the bytes around them are cut, changed or added to.
TEST(ProductSearchCopyTest, ACopyInPiecesExpandsToWhatWasPackedOrToNothing) {
    QByteArray packed;
    std::mt19937 rng(3);
    while (packed.size() < 1'500'000) packed += "item " + QByteArray::number(rng() % 100000) + '\x01';
    const QByteArray stored = ProductSearchIndex::compressCopy(packed);
    const quint32 pieces = qFromLittleEndian<quint32>(stored.constData() + 4);
    ASSERT_GT(pieces, 1u);
    EXPECT_EQ(ProductSearchIndex::expandCopy(stored), packed);

    const qsizetype table = 8;
    const qsizetype data = table + 8 * qsizetype(pieces);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> spoil;
    };
    const auto flip = [](qsizetype at) { return [at](QByteArray& b) { b[at] = char(b[at] ^ 0x10); }; };
    const auto add = [](qsizetype at, qint32 n) {
        return [at, n](QByteArray& b) {
            qToLittleEndian(quint32(qint32(qFromLittleEndian<quint32>(b.constData() + at)) + n), b.data() + at);
        };
    };
    const qsizetype firstEnd = data + qFromLittleEndian<quint32>(stored.constData() + table + 4);
    const std::vector<Case> cases = {
        {"cut by a byte", [](QByteArray& b) { b.chop(1); }},
        {"a byte more", [](QByteArray& b) { b += '\0'; }},
        {"no pieces", [](QByteArray& b) { qToLittleEndian(quint32(0), b.data() + 4); }},
        {"a piece said to make a byte more", add(table, 1)},
        {"a piece said to make a byte less", add(table, -1)},
        {"a piece said to be longer", add(table + 4, 1)},
        {"a piece with a byte after its end",
         [&](QByteArray& b) {
             b.insert(firstEnd, 'x');
             add(table + 4, 1)(b);
         }},
        {"the first piece's head changed", flip(data)},
        {"the first piece's check changed", flip(firstEnd - 1)},
        {"a later piece changed", flip(stored.size() / 2 + stored.size() / 3)},
    };
    for (const Case& c : cases) {
        QByteArray spoilt = stored;
        c.spoil(spoilt);
        EXPECT_TRUE(ProductSearchIndex::expandCopy(spoilt).isEmpty()) << c.name;
    }
}

// A damaged table of pieces can claim gigabytes; no room is made for more than the copy's own bytes.
TEST(ProductSearchCopyTest, AHeadClaimingMoreThanTheCopyHoldsReservesNothing) {
    QByteArray packed;
    std::mt19937 rng(5);
    while (packed.size() < 1'500'000) packed += "item " + QByteArray::number(rng() % 100000) + '\x01';
    const QByteArray stored = ProductSearchIndex::compressCopy(packed);
    const quint32 pieces = qFromLittleEndian<quint32>(stored.constData() + 4);
    ASSERT_GT(pieces, 1u);
    const qsizetype head = 8 + 8 * qsizetype(pieces);
    struct Case {
        const char* name;
        quint32 raw, deflated;
    };
    // Each still within what zlib could make of the piece, so only the copy's size refuses it.
    const Case cases[] = {
        {"a piece said to be 2 GB", 0x7fff'0000u, 0x7fff'0000u},
        {"a piece said to unpack to 3 GB", 0xc000'0000u, 0x0040'0000u},
    };
    for (const Case& c : cases) {
        QByteArray spoilt = stored;
        qToLittleEndian(c.raw, spoilt.data() + 8);
        qToLittleEndian(c.deflated, spoilt.data() + 12);
        ProductSearchIndex::CopyExpander expander;
        expander.expectStored(quint64(spoilt.size()));
        EXPECT_FALSE(expander.feed(QByteArrayView(spoilt).first(head))) << c.name;
        EXPECT_TRUE(expander.inflating().isEmpty()) << c.name;
    }
    // The whole copy, told its size, still goes through.
    ProductSearchIndex::CopyExpander expander;
    expander.expectStored(quint64(stored.size()));
    ASSERT_TRUE(expander.feed(stored));
    EXPECT_EQ(expander.finish(), packed);
}

} // namespace
