// The money ledger's full-text table against a plain LIKE reading of the same rows, through writes
// of every kind and after the table is lost or damaged.

#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/ranged_compare.h"
#include "database/schema_migration.h"
#include "support/fixtures.h"
#include "support/store_opening.h"

namespace {

const QString kVendor = QStringLiteral("V1");

class FinancialSearchTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppDatabase>(kVendor, folder.path(), [](const QString&) { return kTestPassphrase; });
    }
    Database& db() { return app->connection(); }

    void put(const char* id, const char* name, const char* ref, const char* description, qint64 dateMs,
             const QString& vendor = kVendor) {
        db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                                    "reference_no, description, debit_amount) VALUES (?, ?, ?, ?, ?, ?, 100)"),
                     {QString::fromLatin1(id), vendor, dateMs, QString::fromUtf8(name),
                      ref ? SqlValue(QString::fromLatin1(ref)) : SqlValue(), QString::fromUtf8(description)});
    }

    // More rows than a walk takes before going back to the full-text table, written in an order of
    // their own (row i at position i * 7 mod 5001), two to an instant, with the derived stores set
    // aside and made once after, as a restore into an empty file leaves them.
    // A search of the shuffled history, over all of it or over a range with a minimum amount.
    static TransactionSearch shuffledSearch(const char* query, bool filtered, bool ascending) {
        TransactionSearch s;
        s.vendorId = kVendor;
        s.query = QString::fromUtf8(query);
        s.ascending = ascending;
        if (filtered) {
            s.minAmount = 500;
            s.fromMs = 100000 + 300 * 1000;
            s.untilMs = 100000 + 2200 * 1000 + 1;
        }
        return s;
    }
    void putShuffledHistory() {
        for (const QString& trigger : financial_search_text::triggerNames())
            db().executeScript(QStringLiteral("DROP TRIGGER \"") + trigger + QStringLiteral("\";"));
        db().execute(
            QStringLiteral(
                "INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, reference_no, "
                "description, debit_amount, is_deleted) SELECT 'H' || i, CASE WHEN i % 97 = 0 THEN 'V2' ELSE ? END, "
                "100000 + (i / 2) * 1000, CASE i % 6 WHEN 0 THEN 'Ravi Rao' WHEN 1 THEN 'Kiran Nair' WHEN 2 THEN "
                "'Asha K' WHEN 3 THEN 'R K Traders' WHEN 4 THEN 'Meena Nair' ELSE 'Réna Stores' END, 'K7Q/' || i, CASE "
                "WHEN i % 700 = 0 THEN 'Zq refund' ELSE 'Sale' END, CASE WHEN i % 4 < 2 THEN 800 ELSE 100 END, i % 89 "
                "= "
                "0 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) SELECT (p * 7) "
                "% "
                "5001 AS i FROM (SELECT i AS p FROM n) ORDER BY p)"),
            {kVendor});
        reopened(db());
        ASSERT_NE(db().queryScalar(QStringLiteral("SELECT transaction_id FROM financial_transactions ORDER BY id DESC "
                                                  "LIMIT 1"))
                      .toText(),
                  QStringLiteral("H5000"))
            << "the rows' ids must not follow their dates";
        ASSERT_TRUE(financial_search_text::agreesWithLedger(db()));
    }

    // The search through the ledger's words, newest first.
    QStringList found(const QString& query) {
        TransactionSearch s;
        s.vendorId = kVendor;
        s.query = query;
        QStringList ids;
        for (const FinancialTransactionRow& r : app->financialDao().searchTransactions(s, 1000)) ids << r.transactionId;
        return ids;
    }

    // The same question as a plain reading of the ledger's rows: the query (folded) held anywhere
    // in a text.
    QStringList liked(const QString& query) {
        const QString q = query.trimmed().toLower();
        QStringList ids;
        for (const ResultRow& r : db().query(QStringLiteral("SELECT transaction_id FROM financial_transactions WHERE "
                                                            "vendor_id = ? AND is_deleted = 0 AND (instr(lower("
                                                            "entity_name), ?) OR instr(lower(reference_no), ?) OR "
                                                            "instr(lower(description), ?)) ORDER BY date DESC, id DESC"),
                                             {kVendor, q, q, q}))
            ids << r.at(0).toText();
        return ids;
    }

    void expectSearchesAgree(const char* when) {
        SCOPED_TRACE(when);
        EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));
        for (const char* q : {"ramesh", "RAM", "k7q/12", "/1234", "12345", "sale", "cash sale", "upi", "asha t",
                              "traders", "pay", "zzz"}) {
            SCOPED_TRACE(q);
            EXPECT_EQ(found(QString::fromLatin1(q)), liked(QString::fromLatin1(q)));
        }
    }

    void fixture() {
        put("T1", "Ramesh Kumar", "K7Q/1234", "Cash sale", 1000);
        put("T2", "Walk-in Customer", "K7Q/12345", "UPI sale", 2000);
        put("T3", "Asha Traders", nullptr, "Payment received", 3000);
        put("T4", "Ramakrishna Stores", "PUR-0042", "Purchase", 4000);
        put("T5", "Walk-in Customer", "K7Q/99123", "Cash sale", 5000);
        put("T6", "Ramesh Kumar", "K7Q/1234", "Cash sale", 6000, QStringLiteral("V2"));
    }

    TempFolder folder;
    std::unique_ptr<AppDatabase> app;
};

TEST_F(FinancialSearchTextTest, TheWordsFollowInsertsUpdatesAndDeletes) {
    fixture();
    expectSearchesAgree("after the inserts");
    ASSERT_EQ(found(QStringLiteral("ram")), (QStringList{QStringLiteral("T4"), QStringLiteral("T1")}))
        << "the reference must not be empty for the cases below to mean anything";

    db().execute(QStringLiteral("UPDATE financial_transactions SET entity_name = 'Asha Traders', description = "
                                "'Payment made' WHERE transaction_id = 'T1'"));
    db().execute(QStringLiteral("UPDATE financial_transactions SET reference_no = NULL WHERE transaction_id = 'T2'"));
    db().execute(QStringLiteral("UPDATE financial_transactions SET reference_no = 'K7Q/12346' WHERE transaction_id = "
                                "'T3'"));
    expectSearchesAgree("after the texts changed");
    EXPECT_EQ(found(QStringLiteral("ramesh")), QStringList()) << "the old name is gone from the words";

    db().execute(QStringLiteral("UPDATE financial_transactions SET is_deleted = 1 WHERE transaction_id = 'T4'"));
    db().execute(QStringLiteral("DELETE FROM financial_transactions WHERE transaction_id = 'T5'"));
    // A row replaced under its key takes the old row's place with new texts.
    db().execute(QStringLiteral("INSERT OR REPLACE INTO financial_transactions (id, transaction_id, vendor_id, date, "
                                "entity_name, description) SELECT id, 'T3', ?, 3000, 'Ramesh Kumar', 'Refund given' "
                                "FROM financial_transactions WHERE transaction_id = 'T3'"),
                 {kVendor});
    put("T7", "Ramesh Kumar", "K7Q/12399", "UPI sale", 7000);
    expectSearchesAgree("after deletions, a replaced row and a new one");
    EXPECT_EQ(found(QStringLiteral("k7q/123")), (QStringList{QStringLiteral("T7"), QStringLiteral("T1")}));
}

TEST_F(FinancialSearchTextTest, ALostOrDamagedTableIsFilledAgainFromTheLedger) {
    fixture();
    struct Case {
        const char* what;
        const char* damage;
    };
    const std::vector<Case> cases = {
        {"a word row lost", "DELETE FROM financial_search_text WHERE docid = (SELECT id FROM financial_transactions "
                            "WHERE transaction_id = 'T1')"},
        {"a text gone stale", "UPDATE financial_search_text SET entity_name = 'Nobody' WHERE docid = (SELECT id FROM "
                              "financial_transactions WHERE transaction_id = 'T2')"},
        {"a row for no transaction", "INSERT INTO financial_search_text (docid, entity_name) VALUES (999, 'Ramesh')"},
        {"the whole table lost", "DROP TABLE financial_search_text"},
        {"a word's entry by date lost", "DELETE FROM financial_search_words WHERE head = 'ram' AND id = (SELECT id FROM "
                                        "financial_transactions WHERE transaction_id = 'T1')"},
        {"an entry by date at a stale date", "UPDATE financial_search_words SET date = date + 1 WHERE id = (SELECT id "
                                             "FROM financial_transactions WHERE transaction_id = 'T3')"},
        {"an entry by date for no transaction", "INSERT INTO financial_search_words VALUES ('ram', 9500, 999)"},
        {"the words by date lost", "DROP TABLE financial_search_words"},
        {"the words by date's triggers lost", "DROP TRIGGER financial_search_words_add"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().executeScript(QString::fromLatin1(c.damage));
        const bool dropped =
            !SchemaMigration::tableExists(db(), financial_search_text::kTable) ||
            !SchemaMigration::tableExists(db(), financial_search_text::kWordsTable) ||
            db().queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                            "'financial_search_words_add'"))
                    .integer() == 0;
        if (dropped) {
            reopened(db());
        } else {
            EXPECT_FALSE(financial_search_text::agreesWithLedger(db()));
            financial_search_text::rebuild(db());
        }
        expectSearchesAgree(c.what);
        // Made again, the triggers keep it: a new row is found at once.
        put("TN", "Ramesh Kumar", "K7Q/55555", "Cash sale", 9000);
        EXPECT_EQ(found(QStringLiteral("k7q/5555")), QStringList{QStringLiteral("TN")});
        db().execute(QStringLiteral("DELETE FROM financial_transactions WHERE transaction_id = 'TN'"));
    }
}

// The repairs compare the table and the words with the ledger a short range at a time: each damage
// is found whichever range holds it, and rows written between two ranges are none.
TEST_F(FinancialSearchTextTest, TheRepairsRangedComparisonFindsEachDamageAndNoneInRowsWrittenBetweenRanges) {
    fixture();
    for (int i = 0; i < 12; ++i)
        put(QByteArray("R" + QByteArray::number(i)).constData(), i % 2 ? "Meena Nair" : "Kiran Rao", "K7Q/77",
            "UPI sale", 7000 + i);
    {
        int between = 0;
        const ranged_compare::RangesOnThisThread ranges(2, [&] {
            if (++between > 4) return;
            put(QByteArray("B" + QByteArray::number(between)).constData(), "Asha Traders", "K7Q/9", "Cash sale",
                9000 + between);
        });
        EXPECT_TRUE(financial_search_text::textAgreesWithLedger(*app));
        EXPECT_TRUE(financial_search_text::wordsAgreeWithLedger(*app));
        EXPECT_GT(between, 4) << "the ledger was compared in few ranges";
    }
    struct Case {
        const char* what;
        const char* damage;
        bool ofText; // else of the words by date
    };
    const std::vector<Case> cases = {
        {"a middle row's text lost",
         "DELETE FROM financial_search_text WHERE docid = (SELECT id FROM "
         "financial_transactions WHERE transaction_id = 'R6')",
         true},
        {"a middle row's text gone stale",
         "UPDATE financial_search_text SET description = 'Refund' WHERE docid = "
         "(SELECT id FROM financial_transactions WHERE transaction_id = 'R7')",
         true},
        {"a text for no transaction past the last",
         "INSERT INTO financial_search_text (docid, entity_name) VALUES "
         "(999, 'Ramesh')",
         true},
        {"a text for no transaction before the first",
         "INSERT INTO financial_search_text (docid, entity_name) VALUES "
         "(-5, 'Ramesh')",
         true},
        {"a middle row's entry by date lost",
         "DELETE FROM financial_search_words WHERE head = 'mee' AND id = (SELECT "
         "id FROM financial_transactions WHERE transaction_id = 'R5')",
         false},
        {"a middle entry at a stale date",
         "UPDATE financial_search_words SET date = date + 1 WHERE id = (SELECT id "
         "FROM financial_transactions WHERE transaction_id = 'R8')",
         false},
        {"an entry for no transaction among the others", "INSERT INTO financial_search_words VALUES ('kir', 7003, 999)",
         false},
        {"an entry under the last key there can be", "INSERT INTO financial_search_words VALUES ('zzz', 1, 1)", false},
    };
    struct Undone {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ranged_compare::RangesOnThisThread ranges(2);
        try {
            db().transaction([&] {
                EXPECT_GT(db().execute(QString::fromLatin1(c.damage)).changes, 0);
                EXPECT_EQ(financial_search_text::textAgreesWithLedger(*app), !c.ofText);
                EXPECT_EQ(financial_search_text::wordsAgreeWithLedger(*app), c.ofText);
                throw Undone{};
            });
        } catch (const Undone&) {
        }
        EXPECT_TRUE(financial_search_text::textAgreesWithLedger(*app));
        EXPECT_TRUE(financial_search_text::wordsAgreeWithLedger(*app));
    }
}

// A word held by thousands of rows is looked for by walking the range newest first instead: the
// same rows in the same order either way.
TEST_F(FinancialSearchTextTest, ACommonWordFindsWhatARareOneWouldInTheSameOrder) {
    fixture();
    db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                                "description, debit_amount) SELECT 'C' || i, ?, 10000 + (i % 977) * 10, CASE WHEN i % "
                                "10 = 0 THEN 'Wholesale Mart' ELSE 'Walk-in Customer' END, 'Counter sale ' || i, 5 FROM "
                                "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 7000) "
                                "SELECT i FROM n)"),
                 {kVendor});
    for (const char* q : {"sale", "walk-in", "counter sale 69", "wholesale"}) {
        SCOPED_TRACE(q);
        const QStringList expected = liked(QString::fromLatin1(q)).mid(0, 1000);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(found(QString::fromLatin1(q)), expected);
    }
}

// A row's texts are checked for the words the way the engine splits and folds them, whether a text
// is of ASCII only (read in place) or not (folded first): a letter outside ASCII is a word's letter,
// and one may fold into ASCII.
TEST(FinancialSearchWords, BeginWordsAsTheEnginesWordsDo) {
    struct Case {
        QStringList words;
        QStringList texts;
        bool begins;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("ra")}, {QStringLiteral("Ravi Rao")}, true},
        {{QStringLiteral("ra")}, {QStringLiteral("RAVI")}, true},
        {{QStringLiteral("ra")}, {QStringLiteral("Meera")}, false},
        {{QStringLiteral("12")}, {QStringLiteral("K7Q/123")}, true},
        {{QStringLiteral("ra"), QStringLiteral("k")},
         {QStringLiteral("Ravi"), QString(), QStringLiteral("K7Q/1")},
         true},
        {{QStringLiteral("s"), QStringLiteral("x")}, {QStringLiteral("Sales Invoice")}, false},
        {{QStringLiteral("ra")}, {QStringLiteral("\u00e9ra")}, false},
        {{QStringLiteral("ra")}, {QStringLiteral("\u00e9 Ra")}, true},
        {{QStringLiteral("ra")}, {QString::fromUcs4(U"x\U0001D400ra")}, false},
        {{QStringLiteral("k")}, {QStringLiteral("\u212Aumar")}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(financial_search_text::wordsBeginWords(c.words, c.texts), c.begins)
            << qPrintable(c.words.join(u' ')) << " in " << qPrintable(c.texts.join(u'|'));
}

TEST_F(FinancialSearchTextTest, QueriesAreTextsHeldAnywhereAndNeverTheEnginesOperators) {
    fixture();
    struct Case {
        const char* query;
        QStringList ids;
    };
    const std::vector<Case> cases = {
        {"mesh", {QStringLiteral("T1")}},                     // inside a word
        {"234", {QStringLiteral("T2"), QStringLiteral("T1")}}, // inside a number
        {"/12", {QStringLiteral("T2"), QStringLiteral("T1")}}, // the separator typed is kept in the text check
        {"cash OR upi", {}},                                // read as words, never as an operator
        {"\"ramesh", {}},                                   // a quote typed breaks no query
        {"ram*", {}},                                       // the star is a character of the text, held nowhere
        {"-", {QStringLiteral("T5"), QStringLiteral("T4"), QStringLiteral("T2")}}, // no word at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(found(QString::fromLatin1(c.query)), c.ids);
    }
    EXPECT_EQ(financial_search_text::matchQuery(QStringLiteral("K7Q/12 ram")), QStringLiteral("\"k7q*\" \"12*\" \"ram*\""));
    EXPECT_EQ(financial_search_text::matchQuery(QStringLiteral("ramé")), std::nullopt);
}

// A text is found whatever stands before it, a separator or a letter of any script: a page, read by
// date and each row checked on itself, finds what the whole reading finds.
TEST_F(FinancialSearchTextTest, APageFindsTheTextWhateverStandsAroundIt) {
    const std::vector<const char*> names = {
        "Ramesh",      "éramesh",      "Éramesh",        "—ramesh",  "राम ramesh", "रामramesh", "x·ramesh",
        "ram_esh",     "ramé shop",    "RAMESH-KUMAR",   "a.ramesh", "١ramesh",    "(ramesh)",  "ra mesh",
        "Kramesh",     "ramesh\tkumar", "ramesh kumar",  "Ramesh",   "\xe2\x84\xaaumar ramesh"};
    for (std::size_t i = 0; i < names.size(); ++i)
        put(QByteArray("U" + QByteArray::number(qint64(i))).constData(), names[i], nullptr, "Sale", 1000 + qint64(i));
    for (const char* query : {"ramesh", "ram", "ramesh kumar", "kumar", "esh", "shop"}) {
        SCOPED_TRACE(query);
        TransactionSearch s;
        s.vendorId = kVendor;
        s.query = QString::fromLatin1(query);
        QStringList whole;
        app->financialDao().eachFoundTransaction(s,
                                                 [&whole](FinancialTransactionRow&& r) { whole << r.transactionId; });
        QStringList paged;
        for (const FinancialTransactionRow& r : app->financialDao().searchTransactions(s, 100))
            paged << r.transactionId;
        EXPECT_EQ(paged, whole);
    }
    // All but "ram_esh", "ramé shop" and "ra mesh" hold it.
    EXPECT_EQ(found(QStringLiteral("ramesh")).size(), 16);
}

// A page of a search by date is read from the words newest row id first; rows whose ids do not
// follow their dates (synced later, entered for a past day, redated) must still land where their
// dates put them. Every page of the filtered search, one after another, equals the whole reading.
TEST_F(FinancialSearchTextTest, PagesByDateEqualTheWholeReadWhateverOrderTheRowsCameIn) {
    // Row i is dated i seconds in; two rows in three hold the name, every second row is large.
    const auto dated = [](qint64 i) { return 100000 + i * 1000; };
    struct Late {
        const char* id;
        qint64 dateMs;
    };
    struct Case {
        const char* what;
        std::vector<Late> late;       // written after the history, so their ids are the newest
        const char* redate = nullptr; // a statement run after them
        // The history's rows written in an order of their own (row i at position i * 7 mod 1201),
        // as a restore or a merge writes another counter's rows.
        bool shuffled = false;
        // Written as a restore into an empty file writes: the derived stores' triggers set aside,
        // the stores made once after.
        bool restored = false;
    };
    const std::vector<Case> cases = {
        {"rows in date order", {}},
        {"a synced row among the first page's rows", {{"L1", dated(1090) + 500}}},
        {"a synced row among the third page's rows", {{"L1", dated(300) + 500}}},
        {"synced rows at the very instants of rows held", {{"L1", dated(798)}, {"L2", dated(804)}, {"L3", dated(810)}}},
        {"synced rows at the range's ends", {{"L1", dated(100)}, {"L2", dated(1100) - 1}, {"L3", dated(1100)}}},
        {"an old row redated past the range",
         {},
         "UPDATE financial_transactions SET date = 1200000 WHERE transaction_id = 'H1000'"},
        {"an old row redated into the first page",
         {},
         "UPDATE financial_transactions SET date = 1199500 WHERE transaction_id = 'H12'"},
        {"the history written out of date order", {{"L1", dated(1050) + 500}}, nullptr, true},
        {"the history restored out of date order", {}, nullptr, true, true},
        {"the history restored in date order", {}, nullptr, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder caseFolder;
        app = std::make_unique<AppDatabase>(kVendor, caseFolder.path(), [](const QString&) { return kTestPassphrase; });
        if (c.restored)
            for (const QString& trigger : financial_search_text::triggerNames())
                db().executeScript(QStringLiteral("DROP TRIGGER \"") + trigger + QStringLiteral("\";"));
        db().execute(
            QStringLiteral(
                "INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, description, "
                "debit_amount, is_deleted) SELECT 'H' || i, CASE WHEN i % 97 = 0 THEN 'V2' ELSE ? END, "
                "100000 + i * 1000, CASE i % 3 WHEN 0 THEN 'Ravi Shah' WHEN 1 THEN 'Meena Nair' ELSE "
                "'Meena Nairobi' END, CASE WHEN i % 50 = 0 THEN 'Xmeena nair' ELSE 'Sale' END, CASE WHEN i % 2 "
                "= 0 THEN 800 ELSE 100 END, i % 89 = 0 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                "i + 1 FROM n WHERE i < 1200) SELECT CASE WHEN ? THEN (p * 7) % 1201 ELSE p END AS i FROM (SELECT i "
                "AS p FROM n) ORDER BY p)"),
            {kVendor, qint64(c.shuffled)});
        if (c.restored) reopened(db());
        if (c.shuffled) {
            ASSERT_NE(db().queryScalar(QStringLiteral("SELECT transaction_id FROM financial_transactions ORDER BY id "
                                                      "DESC LIMIT 1"))
                          .toText(),
                      QStringLiteral("H1200"))
                << "the rows' ids must not follow their dates";
        }
        for (const Late& l : c.late)
            db().execute(QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, "
                                        "entity_name, description, debit_amount) VALUES (?, ?, ?, 'Meena Nair', "
                                        "'Synced', 900)"),
                         {QString::fromLatin1(l.id), kVendor, l.dateMs});
        if (c.redate) db().execute(QString::fromLatin1(c.redate));

        EXPECT_TRUE(financial_search_text::agreesWithLedger(db()));
        // Two words, one word past its head, and a word too short for a head beside a longer one.
        for (const char* query : {"Meena NAIR", "nairobi", "meena n"}) {
            SCOPED_TRACE(query);
            TransactionSearch s;
            s.vendorId = kVendor;
            s.query = QString::fromLatin1(query);
            s.minAmount = 500;
            s.fromMs = dated(100);
            s.untilMs = dated(1100);
            QStringList whole;
            app->financialDao().eachFoundTransaction(
                s, [&whole](FinancialTransactionRow&& r) { whole << r.transactionId; });
            ASSERT_GT(whole.size(), 150) << "the pages below must reach far into the range";
            if (s.query == QStringLiteral("Meena NAIR")) {
                for (const Late& l : c.late)
                    EXPECT_EQ(whole.contains(QString::fromLatin1(l.id)), l.dateMs < *s.untilMs) << l.id;
            }
            for (const int pageSize : {50, 37}) {
                SCOPED_TRACE(pageSize);
                QStringList paged;
                for (std::optional<PageKey> after;;) {
                    const auto page = app->financialDao().searchTransactions(s, pageSize, after);
                    for (const FinancialTransactionRow& r : page) paged << r.transactionId;
                    if (int(page.size()) < pageSize) break;
                    after = FinancialDao::pageAfter(s, page.back());
                }
                EXPECT_EQ(paged, whole);
            }
        }
    }
}

// A query whose every word is too short for a head walks the range's rows by date and checks each
// itself, and past a few thousand rows without a full page goes back to the full-text table: every
// page, in either order and with or without filters, must equal the whole reading, for dense words,
// words found only inside others, words held by a few old rows and queries the table reads as texts.
TEST_F(FinancialSearchTextTest, ShortWordsPageLikeTheWholeReadingInEitherOrder) {
    ASSERT_NO_FATAL_FAILURE(putShuffledHistory());

    struct Case {
        const char* query;
        const char* what;
        bool many = false; // found in more rows than the page far into the history needs
    };
    const std::vector<Case> cases = {
        {"r", "one letter, in most rows", true},
        {"RA", "two letters, also inside words that do not begin with them", true},
        {"r k", "two one-letter words", true},
        {"a k", "the whole text held once, the words held elsewhere too", true},
        {"ra k", "words held by many rows, the whole text by none"},
        {"zq", "two letters held by a few old rows"},
        {"12", "digits, held by rows spread over the history"},
        {"r k traders", "a word long enough for a head beside short ones", true},
        {"ré", "a letter outside ASCII: the texts are read"},
        {"q", "a letter held only inside words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool filtered : {false, true})
            for (const bool ascending : {false, true}) {
                SCOPED_TRACE(filtered ? "a range and a minimum amount" : "no filter");
                SCOPED_TRACE(ascending ? "oldest first" : "newest first");
                const TransactionSearch s = shuffledSearch(c.query, filtered, ascending);
                QStringList whole;
                std::vector<PageKey> keys;
                app->financialDao().eachFoundTransaction(s, [&](FinancialTransactionRow&& r) {
                    whole << r.transactionId;
                    keys.push_back(FinancialDao::pageAfter(s, r));
                });
                if (c.many && !filtered) {
                    ASSERT_GT(whole.size(), 650) << "the far page below must be full";
                }
                for (const int pageSize : {50, 37, 7}) {
                    SCOPED_TRACE(pageSize);
                    // The first pages, one after another (reading every page of a dense word would
                    // read the history once per page).
                    QStringList paged;
                    std::optional<PageKey> after;
                    for (int read = 0; read < 4; ++read) {
                        const auto page = app->financialDao().searchTransactions(s, pageSize, after);
                        for (const FinancialTransactionRow& r : page) paged << r.transactionId;
                        if (int(page.size()) < pageSize) break;
                        after = FinancialDao::pageAfter(s, page.back());
                    }
                    EXPECT_EQ(paged, whole.mid(0, 4 * pageSize));
                }
                // A page far into the history, where a dense word's walk is long: after the 600th row.
                if (keys.size() >= 600) {
                    QStringList ids;
                    for (const FinancialTransactionRow& r : app->financialDao().searchTransactions(s, 50, keys[599]))
                        ids << r.transactionId;
                    EXPECT_EQ(ids, whole.mid(600, 50));
                }
            }
    }
}

// The list reads a search of short words, or of a letter outside ASCII, a stretch of the range at a
// time: each page looks through at most its stretch of the range's rows past where the page before
// it ended, and the pages one after another give exactly the whole reading, for a stretch shorter
// than a page, one ending between the two rows of an instant, and one longer than the range; any
// other search is not read so.
// Every search by date with a text reads the range a stretch at a time, and its pages one after
// another give the whole reading, whatever the text.
TEST_F(FinancialSearchTextTest, TextsReadAStretchAtATimeGiveTheWholeReading) {
    ASSERT_NO_FATAL_FAILURE(putShuffledHistory());
    using Key = std::pair<qint64, qint64>;
    struct Case {
        const char* query;
        const char* what;
    };
    const std::vector<Case> cases = {
        {"r", "one letter, in most rows"},
        {"a k", "the whole text in a sixth of the rows"},
        {"ra k", "words held by many rows, the whole text by none"},
        {"zq", "two letters held by a few old rows"},
        {"12", "digits, held by rows spread over the history"},
        {"r k traders", "the whole of a party's name"},
        {"aders", "the inside of a word"},
        {"ré", "a letter outside ASCII, which the rows' text test alone decides"},
        {"ré k", "a letter outside ASCII beside a short word"},
        {"/", "no letter at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool filtered : {false, true})
            for (const bool ascending : {false, true}) {
                SCOPED_TRACE(filtered ? "a range and a minimum amount" : "no filter");
                SCOPED_TRACE(ascending ? "oldest first" : "newest first");
                const TransactionSearch s = shuffledSearch(c.query, filtered, ascending);
                QStringList whole;
                app->financialDao().eachFoundTransaction(
                    s, [&whole](FinancialTransactionRow&& r) { whole << r.transactionId; });
                // Every row of the range in the walk's order, whoever's and whatever it holds.
                const QString direction = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
                std::map<Key, int> place;
                for (const ResultRow& r :
                     db().query(QStringLiteral("SELECT date, id FROM financial_transactions WHERE date >= ? AND date < "
                                               "? ORDER BY date") +
                                    direction + QStringLiteral(", id") + direction,
                                {s.fromMs.value_or(0), s.untilMs.value_or(std::numeric_limits<qint64>::max())}))
                    place.emplace(Key{r.at(0).integer(), r.at(1).integer()}, int(place.size()));
                for (const auto& [scan, limit] : {std::pair{97, 50}, std::pair{500, 7}, std::pair{20000, 37}}) {
                    SCOPED_TRACE(QStringLiteral("stretch %1, page %2").arg(scan).arg(limit).toStdString());
                    QStringList paged;
                    std::optional<Key> after;
                    for (int pages = 0;; ++pages) {
                        ASSERT_LT(pages, 10000) << "the pages must move on";
                        const int start = after ? place.at(*after) + 1 : 0;
                        const auto page = app->financialDao().searchTransactionsStretch(s, limit, after, scan);
                        ASSERT_TRUE(page);
                        ASSERT_LE(int(page->rows.size()), limit);
                        for (const FinancialTransactionRow& r : page->rows) {
                            paged << r.transactionId;
                            EXPECT_LT(place.at(Key{r.date.toMSecsSinceEpoch(), r.id}), start + scan)
                                << "a page's rows lie in its stretch";
                        }
                        if (!page->next) break;
                        const int end = place.at(*page->next);
                        ASSERT_GE(end, start) << "a page ends past where it began";
                        EXPECT_LT(end, start + scan) << "a page looks through its stretch only";
                        after = page->next;
                    }
                    EXPECT_EQ(paged, whole);
                }
            }
    }
}

} // namespace
