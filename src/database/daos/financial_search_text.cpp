#include "database/daos/financial_search_text.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/core/result_row.h"
#include "database/daos/ranged_compare.h"
#include "database/tables/derived_tables.h"
#include "database/daos/financial_search_levels.h"

namespace financial_search_text {

namespace {

const QString kColumns = QStringLiteral("\"entity_name\", \"reference_no\", \"description\"");

const QString kCreate = derived_tables::createScript({QStringLiteral("financial_search_text")});

// The table keeps its own copy of the texts, so a row is taken out by its row id alone whatever
// the ledger holds by then; a row id met again (a replaced row) is taken out before it is put back.
QString putBack(const char* row) {
    const QString r = QString::fromLatin1(row);
    return QStringLiteral("DELETE FROM \"financial_search_text\" WHERE docid = ") + r +
           QStringLiteral(".\"id\"; INSERT INTO \"financial_search_text\" (docid, ") + kColumns +
           QStringLiteral(") VALUES (") + r + QStringLiteral(".\"id\", ") + r + QStringLiteral(".\"entity_name\", ") + r +
           QStringLiteral(".\"reference_no\", ") + r + QStringLiteral(".\"description\"); ");
}

struct Trigger {
    QString name;
    QString body;
};

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = {
        {QStringLiteral("financial_search_add"),
         QStringLiteral("AFTER INSERT ON \"financial_transactions\" BEGIN ") + putBack("new") + QStringLiteral("END")},
        {QStringLiteral("financial_search_change"),
         QStringLiteral("AFTER UPDATE OF \"id\", ") + kColumns +
             QStringLiteral(" ON \"financial_transactions\" BEGIN DELETE FROM \"financial_search_text\" WHERE docid = "
                            "old.\"id\"; ") +
             putBack("new") + QStringLiteral("END")},
        {QStringLiteral("financial_search_remove"),
         QStringLiteral("AFTER DELETE ON \"financial_transactions\" BEGIN DELETE FROM \"financial_search_text\" WHERE "
                        "docid = old.\"id\"; END")},
    };
    return list;
}

const QString kCreateWords =
    derived_tables::createScript({QStringLiteral("financial_search_tokens"), QStringLiteral("financial_search_words")});

// The three texts of row `r` as one input to the tokenizer.
QString textsOf(const char* r) {
    const QString p = QString::fromLatin1(r);
    return QStringLiteral("coalesce(") + p + QStringLiteral(".\"entity_name\", '') || ' ' || coalesce(") + p +
           QStringLiteral(".\"reference_no\", '') || ' ' || coalesce(") + p + QStringLiteral(".\"description\", '')");
}

// FROM and WHERE giving the heads of the words of row `r` long enough to have one, as `k`.
QString headsOf(const char* r) {
    return QStringLiteral(" FROM \"financial_search_tokens\" k WHERE k.input = ") + textsOf(r) +
           QStringLiteral(" AND length(k.token) >= ") + QString::number(kHeadLength);
}

QString head() { return QStringLiteral("substr(k.token, 1, ") + QString::number(kHeadLength) + u')'; }

// A row without a date has no place in the walk by date (no range holds it either); a row id met
// again after a replaced row keeps the old row's entries until the repairs, and the search checks
// each candidate's date and words on the row itself, so such an entry is never a result.
QString addWords(const char* r) {
    const QString p = QString::fromLatin1(r);
    return QStringLiteral("INSERT OR IGNORE INTO \"financial_search_words\" (\"head\", \"date\", \"id\") SELECT ") +
           head() + QStringLiteral(", ") + p + QStringLiteral(".\"date\", ") + p + QStringLiteral(".\"id\"") + headsOf(r) +
           QStringLiteral("; ");
}

QString removeWords(const char* r) {
    const QString p = QString::fromLatin1(r);
    return QStringLiteral("DELETE FROM \"financial_search_words\" WHERE \"head\" IN (SELECT ") + head() + headsOf(r) +
           QStringLiteral(") AND \"date\" = ") + p + QStringLiteral(".\"date\" AND \"id\" = ") + p +
           QStringLiteral(".\"id\"; ");
}

// The engine runs no delete trigger for a row replaced under its row id: the entries of the row it
// replaces are taken out before the insert, read from that row while it is still there.
QString removeReplaced() {
    return QStringLiteral("DELETE FROM \"financial_search_words\" WHERE \"head\" IN (SELECT ") + head() +
           QStringLiteral(" FROM \"financial_search_tokens\" k WHERE k.input = (SELECT ") + textsOf("t") +
           QStringLiteral(" FROM \"financial_transactions\" t WHERE t.\"id\" = new.\"id\") AND length(k.token) >= ") +
           QString::number(kHeadLength) +
           QStringLiteral(") AND \"date\" = (SELECT \"date\" FROM \"financial_transactions\" WHERE \"id\" = "
                          "new.\"id\") AND \"id\" = new.\"id\"; ");
}

const std::vector<Trigger>& wordTriggers() {
    static const std::vector<Trigger> list = {
        {QStringLiteral("financial_search_words_replace"),
         QStringLiteral("BEFORE INSERT ON \"financial_transactions\" BEGIN ") + removeReplaced() + QStringLiteral("END")},
        {QStringLiteral("financial_search_words_add"),
         QStringLiteral("AFTER INSERT ON \"financial_transactions\" BEGIN ") + addWords("new") + QStringLiteral("END")},
        {QStringLiteral("financial_search_words_change"),
         QStringLiteral("AFTER UPDATE OF \"id\", \"date\", ") + kColumns +
             QStringLiteral(" ON \"financial_transactions\" BEGIN ") + removeWords("old") + addWords("new") +
             QStringLiteral("END")},
        {QStringLiteral("financial_search_words_remove"),
         QStringLiteral("AFTER DELETE ON \"financial_transactions\" BEGIN ") + removeWords("old") + QStringLiteral("END")},
    };
    return list;
}

// Every entry the ledger's rows call for, as (head, date, id), from the ledger `t`.
QString expectedWords() {
    return QStringLiteral("SELECT ") + head() + QStringLiteral(" AS \"head\", t.\"date\" AS \"date\", t.\"id\" AS \"id\" "
                                                               "FROM \"financial_transactions\" t, \"financial_search_tokens\" k "
                                                               "WHERE k.input = ") +
           textsOf("t") + QStringLiteral(" AND length(k.token) >= ") + QString::number(kHeadLength) +
           QStringLiteral(" AND t.\"date\" IS NOT NULL");
}

bool present(Database& db, const QStringList& names) {
    return db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND "
                                         "name IN ('") +
                          names.join(QStringLiteral("', '")) + QStringLiteral("')"))
               .integer() == names.size();
}

QStringList namesOf(const std::vector<Trigger>& list) {
    QStringList out;
    for (const Trigger& t : list) out << t.name;
    return out;
}

void makeTriggers(Database& db, const std::vector<Trigger>& list) {
    for (const Trigger& t : list)
        db.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"") + t.name + QStringLiteral("\" ") + t.body + u';');
}

void fillText(Database& db) {
    db.executeScript(QStringLiteral("DELETE FROM \"financial_search_text\";\nINSERT INTO \"financial_search_text\" "
                                    "(docid, ") +
                     kColumns + QStringLiteral(") SELECT \"id\", ") + kColumns +
                     QStringLiteral(" FROM \"financial_transactions\";"));
}

// Put in in key order, so the table grows at its end instead of splitting pages all over it.
void fillWords(Database& db) {
    db.executeScript(QStringLiteral("DELETE FROM \"financial_search_words\";\nINSERT OR IGNORE INTO "
                                    "\"financial_search_words\" (\"head\", \"date\", \"id\") ") +
                     expectedWords() + QStringLiteral(" ORDER BY 1, 2, 3;"));
}

bool textAgrees(Database& db) {
    // Every ledger row under its own row id with the same three texts, and no row besides.
    const qint64 ledger = db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_transactions\"")).integer();
    const qint64 words = db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_search_text\"")).integer();
    if (ledger != words) return false;
    const qint64 differing =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_transactions\" t LEFT JOIN "
                                      "\"financial_search_text\" s ON s.docid = t.\"id\" WHERE s.docid IS NULL OR "
                                      "s.\"entity_name\" IS NOT t.\"entity_name\" OR s.\"reference_no\" IS NOT "
                                      "t.\"reference_no\" OR s.\"description\" IS NOT t.\"description\""))
            .integer();
    return differing == 0;
}

bool wordsAgree(Database& db) {
    // Each entry the rows call for is held, and each entry held is one they call for.
    const qint64 missing =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM (") + expectedWords() +
                       QStringLiteral(") e WHERE NOT EXISTS (SELECT 1 FROM \"financial_search_words\" w WHERE w.\"head\" = "
                                      "e.\"head\" AND w.\"date\" = e.\"date\" AND w.\"id\" = e.\"id\")"))
            .integer();
    if (missing != 0) return false;
    const qint64 extra =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_search_words\" w WHERE NOT EXISTS (SELECT 1 FROM "
                                      "\"financial_transactions\" t, \"financial_search_tokens\" k WHERE t.\"id\" = "
                                      "w.\"id\" AND t.\"date\" = w.\"date\" AND k.input = ") +
                       textsOf("t") + QStringLiteral(" AND ") + head() + QStringLiteral(" = w.\"head\" AND length(k.token) >= ") +
                       QString::number(kHeadLength) + u')')
            .integer();
    return extra == 0;
}

// The tokenizer's notion of a word's letter: letters, digits and private-use characters.
bool isTokenChar(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return QChar::isLetterOrNumber(c) || QChar::category(c) == QChar::Other_PrivateUse;
}

bool isAsciiWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

bool wordsWhole(Database& db) {
    return present(db, namesOf(wordTriggers()) + QStringList{kWordsTable, QStringLiteral("financial_search_tokens")});
}

void makeWords(Database& db) {
    db.executeScript(kCreateWords);
    makeTriggers(db, wordTriggers());
}

} // namespace

const QStringList& triggerNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const Trigger& t : triggers()) out << t.name;
        for (const Trigger& t : wordTriggers()) out << t.name;
        return out;
    }();
    return names;
}

std::optional<QString> matchQuery(const QString& query) {
    QStringList words;
    QString word;
    for (const QChar c : query) {
        if (isAsciiWordChar(c)) {
            word += c.toLower();
            continue;
        }
        // Outside ASCII the engine's notion of a word's letters may differ from ours.
        if (c.unicode() > 0x7F) return std::nullopt;
        if (!word.isEmpty()) words << QStringLiteral("\"") + word + QStringLiteral("*\"");
        word.clear();
    }
    if (!word.isEmpty()) words << QStringLiteral("\"") + word + QStringLiteral("*\"");
    if (words.isEmpty()) return std::nullopt;
    return words.join(u' ');
}

std::optional<QStringList> queryWords(const QString& query) {
    const std::optional<QString> match = matchQuery(query);
    if (!match) return std::nullopt;
    QStringList words = match->split(u' ');
    for (QString& w : words) w = w.mid(1, w.size() - 3); // the quotes and the star off
    return words;
}

namespace {

// Whether `word` (folded ASCII) begins a word of the text whose `size` letters, folded, `at` gives.
template <class At>
bool beginsAWord(const QString& word, std::size_t size, At at) {
    for (std::size_t i = 0; i + std::size_t(word.size()) <= size; ++i) {
        if (i > 0 && isTokenChar(at(i - 1))) continue;
        bool same = true;
        for (qsizetype j = 0; same && j < word.size(); ++j)
            same = at(i + std::size_t(j)) == char32_t(word[j].unicode());
        if (same) return true;
    }
    return false;
}

} // namespace

bool wordsBeginWords(const QStringList& words, const QStringList& texts) {
    // A text of ASCII only (most are) is read where it is, its letters folded as they are compared;
    // any other is folded into a copy first, as a folded letter outside ASCII may fall inside it.
    std::vector<QStringView> plain;
    std::vector<std::u32string> folded;
    for (const QString& text : texts) {
        if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            plain.emplace_back(text);
            continue;
        }
        std::u32string f;
        for (const uint c : text.toUcs4()) f.push_back(QChar::toLower(char32_t(c)));
        folded.push_back(std::move(f));
    }
    const auto begins = [&](const QString& word) {
        for (const QStringView t : plain)
            if (beginsAWord(word, std::size_t(t.size()), [t](std::size_t i) {
                    const char32_t c = t[qsizetype(i)].unicode();
                    return c >= U'A' && c <= U'Z' ? char32_t(c + 32) : c;
                }))
                return true;
        for (const std::u32string& f : folded)
            if (beginsAWord(word, f.size(), [&f](std::size_t i) { return f[i]; })) return true;
        return false;
    };
    return std::all_of(words.begin(), words.end(), begins);
}

background_fill::Store textFill() {
    background_fill::Store s;
    s.name = kTable;
    s.sourceTable = QStringLiteral("financial_transactions");
    s.whole = [](Database& db) { return present(db, namesOf(triggers()) + QStringList{kTable}); };
    s.makeEmpty = [](Database& db) {
        // Made again rather than emptied: a table kept without its triggers holds rows long gone.
        db.executeScript(QStringLiteral("DROP TABLE IF EXISTS \"financial_search_text\";\n") + kCreate);
        makeTriggers(db, triggers());
    };
    // The triggers put in each row written since the table was made, as that row is now; a step
    // puts in the rows of its range the table does not hold yet (each a look-up by its row id).
    s.fillRows = [](Database& db, qint64 first, qint64 last) {
        db.execute(QStringLiteral("INSERT INTO \"financial_search_text\" (docid, ") + kColumns +
                       QStringLiteral(") SELECT t.\"id\", t.\"entity_name\", t.\"reference_no\", t.\"description\" "
                                      "FROM \"financial_transactions\" t WHERE t.\"id\" BETWEEN ? AND ? AND NOT EXISTS "
                                      "(SELECT 1 FROM \"financial_search_text\" s WHERE s.docid = t.\"id\")"),
                   {first, last});
    };
    // The steps leave their words in many small segments, which the steps' and then the bills'
    // commits would fold, ever more at a time: kept in order a short write at a time instead.
    s.tidy = [](Database& db, bool allIn) { return financial_search_levels::tidyStep(db, allIn); };
    s.fillAtOnce = [](Database& db) {
        db.transaction([&] {
            fillText(db);
            financial_search_levels::settle(db);
            background_fill::markFilled(db, kTable);
        });
    };
    return s;
}

background_fill::Store wordsFill() {
    background_fill::Store s;
    s.name = kWordsTable;
    s.sourceTable = QStringLiteral("financial_transactions");
    s.whole = wordsWhole;
    s.makeEmpty = [](Database& db) {
        // Emptied by being made again: a table kept without its triggers holds entries of rows
        // long gone, which no range of rows would find.
        db.executeScript(QStringLiteral("DROP TABLE IF EXISTS \"financial_search_words\";"));
        makeWords(db);
    };
    // The table started empty and its triggers put in each row written since as that row is now,
    // so the entries asked for that are already there are the same ones.
    s.fillRows = [](Database& db, qint64 first, qint64 last) {
        db.execute(QStringLiteral("INSERT OR IGNORE INTO \"financial_search_words\" (\"head\", \"date\", \"id\") ") +
                       expectedWords() + QStringLiteral(" AND t.\"id\" BETWEEN ? AND ?"),
                   {first, last});
    };
    s.fillAtOnce = [](Database& db) {
        db.transaction([&] {
            fillWords(db);
            background_fill::markFilled(db, kWordsTable);
        });
    };
    return s;
}

void fill(Database& db) {
    db.transaction([&] {
        fillText(db);
        fillWords(db);
        background_fill::markFilled(db, kTable);
        background_fill::markFilled(db, kWordsTable);
    });
}

bool agreesWithLedger(Database& db) { return textAgrees(db) && wordsAgree(db); }

void rebuild(Database& db) {
    db.transaction([&] { refill(db, !textAgrees(db), !wordsAgree(db)); });
}

bool textAgreesWithLedger(AppDatabase& app) {
    // A range of the ledger's row ids at a time, each its own read: the rows of the range each
    // under its own row id with the same three texts, and no other row under an id of the range.
    Database& db = app.connection();
    const QString range = QStringLiteral(
        "SELECT (SELECT count(*) FROM \"financial_transactions\" NOT INDEXED WHERE \"id\" BETWEEN ?1 AND ?2) "
        "= (SELECT count(*) FROM \"financial_search_text\" WHERE docid BETWEEN ?1 AND ?2) AND NOT EXISTS "
        "(SELECT 1 FROM \"financial_transactions\" t NOT INDEXED LEFT JOIN \"financial_search_text\" s ON "
        "s.docid = t.\"id\" WHERE t.\"id\" BETWEEN ?1 AND ?2 AND (s.docid IS NULL OR s.\"entity_name\" IS NOT "
        "t.\"entity_name\" OR s.\"reference_no\" IS NOT t.\"reference_no\" OR s.\"description\" IS NOT "
        "t.\"description\"))");
    return ranged_compare::everyRowRange(app, QStringLiteral("financial_transactions"),
                                         [&](const ranged_compare::Rows& r) {
                                             return db.queryScalar(range, {r.first, r.last}).integer() == 1;
                                         });
}

bool wordsAgreeWithLedger(AppDatabase& app) {
    Database& db = app.connection();
    // Each entry the rows of a range of the ledger's row ids call for is held...
    const QString missing =
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM (") + expectedWords() +
        QStringLiteral(
            " AND t.\"id\" BETWEEN ?1 AND ?2) e WHERE NOT EXISTS (SELECT 1 FROM \"financial_search_words\" w "
            "WHERE w.\"head\" = e.\"head\" AND w.\"date\" = e.\"date\" AND w.\"id\" = e.\"id\"))");
    const bool noneMissing = ranged_compare::everyRowRange(
        app, QStringLiteral("financial_transactions"), [&](const ranged_compare::Rows& r) {
            return db.queryScalar(missing, {r.first, r.last}).integer() == 0;
        });
    if (!noneMissing) return false;
    // ... and each entry held, a range of the words' keys at a time, is one its row calls for.
    const QString called =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM \"financial_transactions\" t, \"financial_search_tokens\" "
                       "k WHERE t.\"id\" = w.\"id\" AND t.\"date\" = w.\"date\" AND k.input = ") +
        textsOf("t") + QStringLiteral(" AND ") + head() + QStringLiteral(" = w.\"head\" AND length(k.token) >= ") +
        QString::number(kHeadLength) + u')';
    const QString key = QStringLiteral("(w.\"head\", w.\"date\", w.\"id\")");
    // The keys from ?1..?3 on (from the first entry when there is no key yet), in their order.
    const auto keysFrom = [&](bool from) {
        return QStringLiteral("SELECT \"head\", \"date\", \"id\" FROM \"financial_search_words\" w") +
               (from ? QStringLiteral(" WHERE ") + key + QStringLiteral(" >= (?1, ?2, ?3)") : QString()) +
               QStringLiteral(" ORDER BY 1, 2, 3 LIMIT ?") + QString::number(from ? 4 : 1);
    };
    const auto extra = [&](bool from, bool to) {
        QStringList bounds;
        if (from) bounds << key + QStringLiteral(" >= (?1, ?2, ?3)");
        if (to) bounds << key + QStringLiteral(" < (?4, ?5, ?6)");
        return QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"financial_search_words\" w WHERE ") +
               (bounds.isEmpty() ? QStringLiteral("1") : bounds.join(QStringLiteral(" AND "))) +
               QStringLiteral(" AND ") + called + u')';
    };
    std::optional<SqlParams> at; // the range's first key; none: from the first entry
    return ranged_compare::everyRange(app, [&](qint64 rows) {
        const SqlParams from = at ? *at : SqlParams{SqlValue(), SqlValue(), SqlValue()};
        // The next range's first key, `rows` entries on.
        const std::optional<SqlParams> next =
            ranged_compare::rowOn(db, keysFrom(bool(at)), at ? from : SqlParams{}, rows);
        const bool last = !next;
        SqlParams params = from;
        if (!last)
            params.insert(params.end(), next->begin(), next->end());
        else if (!at)
            params.clear();
        const bool agrees = db.queryScalar(extra(bool(at), !last), params).integer() == 0;
        if (!last) at = *next;
        return ranged_compare::Step{agrees, last};
    });
}

void refill(Database& db, bool text, bool words) {
    db.transaction([&] {
        if (text) fillText(db);
        if (words) fillWords(db);
        if (text) background_fill::markFilled(db, kTable);
        background_fill::markFilled(db, kWordsTable);
    });
}

} // namespace financial_search_text
