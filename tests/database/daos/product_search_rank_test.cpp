// The rank of a name in the catalogue search: a word of a name starts after a character that is no
// letter or digit of any script, so accented Latin names and names in Devanagari rank their inner
// hits as inner hits, and the in-memory index and the statement put the same products first.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "database/daos/product_search_index.h"
#include "support/fixtures.h"

namespace {

using namespace std::chrono_literals;

QByteArray asciiLowered(const char* text) {
    QByteArray lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lowered;
}

TEST(ProductSearchRankTest, AWordStartsOnlyAfterWhatIsNoLetterDigitOrMarkOfAnyScript) {
    constexpr int exact = ProductSearchIndex::kExactName, start = ProductSearchIndex::kNameStart,
                  word = ProductSearchIndex::kWordStart, inner = ProductSearchIndex::kOtherMatch;
    struct Case {
        const char* name;
        const char* needle;
        int rank;
    };
    const Case cases[] = {
        // Latin, plain and accented
        {"Dolo 650", "650", word},
        {"Multivitamin Capsule", "vita", inner},
        {"élan vital", "la", inner},     // after é, a letter
        {"élan vital", "vi", word},
        {"élan vital", "él", start},
        {"Crème brûlée", "lée", inner},  // after û
        {"Crème brûlée", "brû", word},
        {"Café-Noir", "noir", word},     // after a hyphen
        {"Ærø Salt", "rø", inner},
        {"e\xcc\x81lan", "lan", inner},  // é written as e and a combining accent: still one word
        {"Señor (Ñ) Masala", "masala", word},
        // Devanagari: vowel signs and the virama are marks inside a word, the danda ends one
        {"पैरासिटामोल टैबलेट", "सिटा", inner},  // after the vowel sign ा
        {"पैरासिटामोल टैबलेट", "रा", inner},    // after the vowel sign ै
        {"पैरासिटामोल टैबलेट", "टैब", word},
        {"पैरासिटामोल टैबलेट", "पैरा", start},
        {"डोलो-650", "लो", inner},
        {"डोलो-650", "650", word},
        {"दवा।खाना", "खाना", word},            // after the danda, a punctuation mark
        {"क्षमा", "षमा", inner},                // after the virama
        {"टैबलेट१०", "१०", inner},              // Devanagari digits after a letter
        {"दवा", "दवा", exact},
        {"दवा", "", inner},
    };
    for (const Case& c : cases) {
        const QByteArray name = asciiLowered(c.name);
        const QByteArray needle = asciiLowered(c.needle);
        EXPECT_EQ(ProductSearchIndex::nameRank(std::string_view(name.constData(), std::size_t(name.size())),
                                               std::string_view(needle.constData(), std::size_t(needle.size()))),
                  c.rank)
            << c.name << " / " << c.needle;
    }
}

class ProductSearchRankOrderTest : public ::testing::Test {
protected:
    const QString vendor = QStringLiteral("V1");
    TempFolder folder;
    AppDatabase app{vendor, folder.path(), [](const QString&) { return kTestPassphrase; }};

    void add(const QString& id, const QString& name) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = vendor;
        p.name = name;
        sql::insert(app.connection(), p);
    }
    QStringList search(const QString& text) {
        QStringList ids;
        for (const ProductRow& r : app.productDao().searchProducts(vendor, text, 50)) ids << r.productId;
        return ids;
    }
};

// The exact name, then names that start with the text, then a word that does, then the rest, each
// by name: the same from the index and, while it cannot answer, from the statement.
TEST_F(ProductSearchRankOrderTest, TheIndexAndTheStatementRankAccentedAndDevanagariNamesAlike) {
    add(QStringLiteral("elan"), QStringLiteral("élan vital"));
    add(QStringLiteral("lassi"), QStringLiteral("Lassi Mix"));
    add(QStringLiteral("rose"), QStringLiteral("Rose La Crème"));
    add(QStringLiteral("gulab"), QStringLiteral("Gulab Jal"));
    add(QStringLiteral("la"), QStringLiteral("la"));
    add(QStringLiteral("tata"), QStringLiteral("टाटा नमक"));
    add(QStringLiteral("namak"), QStringLiteral("नमक टाटा"));
    add(QStringLiteral("sita"), QStringLiteral("सिटामोल"));
    add(QStringLiteral("dhani"), QStringLiteral("धनिया।टाटा"));
    const struct {
        QString text;
        QStringList ranked;
    } searches[] = {
        {QStringLiteral("la"), {"la", "lassi", "rose", "gulab", "elan"}},
        {QStringLiteral("टा"), {"tata", "dhani", "namak", "sita"}},
    };
    ASSERT_TRUE(app.productSearchIndex().waitUntilReady(30s));
    for (const auto& s : searches) EXPECT_EQ(search(s.text), s.ranked) << "index: " << s.text.toStdString();

    Database& db = app.connection();
    db.transaction([&] {
        // What a write the index cannot follow does; held here, the connection keeps its load away.
        app.productSearchIndex().unreportedChanges(QStringLiteral("products"));
        ASSERT_FALSE(app.productSearchIndex().isReady());
        for (const auto& s : searches) EXPECT_EQ(search(s.text), s.ranked) << "statement: " << s.text.toStdString();
    });
}

// The names that begin with the text, written in any case and lying in many blocks of the name
// order among names that hold it elsewhere, come first and in name order, as the statement has them.
TEST_F(ProductSearchRankOrderTest, NamesBeginningWithTheTextInAnyCaseRankAsTheStatementRanksThem) {
    const QStringList starts = {"Dol", "DOL", "dOl", "dol", "Dolo", "Do", "D", "Zdol", "ádol", "12dol", "Cal", "cal"};
    app.connection().transaction([&] {
        for (int i = 0; i < 3000; ++i)
            add(QStringLiteral("P%1").arg(i),
                starts[i % starts.size()] + u' ' + QString::number(i * 7919 % 3000) + (i % 7 ? "" : " Dol"));
    });
    ASSERT_TRUE(app.productSearchIndex().waitUntilReady(30s));
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!app.productSearchIndex().keepsWordStarts() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(app.productSearchIndex().keepsWordStarts());
    const QStringList texts = {"dol", "DOLO", "d", "Do", "dol 1", "12", "zd", "cal 29", "dolo 2999"};
    std::vector<QStringList> byIndex;
    for (const QString& t : texts) byIndex.push_back(search(t));
    app.connection().transaction([&] {
        app.productSearchIndex().unreportedChanges(QStringLiteral("products"));
        ASSERT_FALSE(app.productSearchIndex().isReady());
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_EQ(byIndex[std::size_t(i)], search(texts[i])) << texts[i].toStdString();
    });
    EXPECT_EQ(byIndex[0].size(), 50);
}

} // namespace
