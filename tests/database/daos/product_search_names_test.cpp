// The first searches while the catalogue's index loads, answered from the live products' name index:
// wherever the names that are the text or begin with it fill the page, the same products in the same
// order as the loaded index gives; nothing (the index is waited for) where they do not, or where only
// the engine's statement can answer.

#include <gtest/gtest.h>

#include <chrono>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;

class ProductSearchNamesTest : public ::testing::Test {
protected:
    TempFolder folder;
    AppDatabase app{QStringLiteral("V1"), folder.path(), [](const QString&) { return kTestPassphrase; }};
    int next = 0;

    void add(const QString& name, const QString& brand = {}, bool active = true, bool deleted = false,
             const QString& vendor = QStringLiteral("V1")) {
        ProductsCompanion p;
        p.productId = QStringLiteral("P%1").arg(++next);
        p.vendorId = vendor;
        p.name = name;
        p.brand = brand;
        p.isActive = active;
        p.isDeleted = deleted;
        sql::insert(app.connection(), p);
    }
};

TEST_F(ProductSearchNamesTest, AnswersAsTheLoadedIndexDoesWhereTheNamesThatBeginWithTheTextFillThePage) {
    app.connection().transaction([&] {
        for (const char* name : {"Amox", "amox", "AMOX", "Amox", "Amoxicillin 250", "amoxicillin 500", "AMOXICILLIN 125",
                                 "aMoXy", "Amox Plus", "amox-clav", "Amoxé", "Co-Amoxiclav", "Xamox", "élan amox",
                                 "12 dol", "12dol", "120 Dolo", "1 2 dol"})
            add(QString::fromUtf8(name));
        // Upper case sorts first: the names that begin with the text fill the range's first rows,
        // and the name that is the text itself lies past them.
        for (const char* name : {"paracetaMOL 1", "paracetaMOL 2", "paracetaMOL 3", "paracetamol", "PARACETAMOL 650",
                                 "Paracetamol"})
            add(QString::fromUtf8(name));
        add(QStringLiteral("Zinc"), QStringLiteral("Amox Labs")); // only its brand holds the text
        add(QStringLiteral("Amox Old"), {}, false);
        add(QStringLiteral("Amox Gone"), {}, true, true);
        add(QStringLiteral("Amox Elsewhere"), {}, true, false, QStringLiteral("V2"));
    });
    ProductSearchIndex& index = app.productSearchIndex();
    ASSERT_TRUE(index.waitUntilReady(30s));
    const struct Case {
        const char* text;
        int limit, offset;
        bool answered;
        const char* vendor = "V1";
    } cases[] = {
        {"amox", 3, 0, true},
        {"amox", 4, 5, true},
        {"AmOx", 4, 0, true},
        {"amox", 11, 0, true},  // every name that is or begins with it
        {"amox", 12, 0, false}, // then inner words and the brand's match
        {"amox", 1, 11, false},
        {"amoxicillin", 3, 0, true},
        {"amoxicillin 5", 1, 0, true},
        {"amoxicillin", 4, 0, false},
        {"paracetamol", 2, 0, true},
        {"paracetamol", 3, 2, true},
        {"paracetamol 6", 1, 0, true},
        {"12", 3, 0, true},
        {"12 d", 1, 0, true},
        {"co", 1, 0, true},
        {"x", 1, 0, true},
        {"amox", 1, 0, true, "V2"},
        {"amox", 2, 0, false, "V2"},
        {"élan", 1, 0, false},  // no letter the ranges can be written with
        {"am%", 1, 0, false},   // the engine's own wildcards
        {"am_x", 1, 0, false},
        {"amox", -1, 0, false}, // every match
        {"amox", 0, 0, false},
        {"", 1, 0, false},
        {"zz", 1, 0, false},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString vendor = QString::fromUtf8(c.vendor);
        SCOPED_TRACE(std::string(c.text) + " limit " + std::to_string(c.limit) + " offset " + std::to_string(c.offset) +
                     " " + c.vendor);
        const std::optional<std::vector<qint64>> quick = index.searchByNameStarts(app.connection(), vendor, text, c.limit, c.offset);
        EXPECT_EQ(quick.has_value(), c.answered);
        const std::optional<std::vector<qint64>> loaded = index.search(vendor, text, c.limit, c.offset);
        if (!quick || !loaded) continue;
        EXPECT_EQ(*quick, *loaded);
        EXPECT_EQ(qsizetype(quick->size()), c.limit);
    }
}

} // namespace
