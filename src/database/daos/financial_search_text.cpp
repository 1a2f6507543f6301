#include "database/daos/financial_search_text.h"

#include "database/core/database.h"

namespace financial_search_text {

namespace {

const QString kColumns = QStringLiteral("\"entity_name\", \"reference_no\", \"description\"");

// The words are split as the engine's own tokenizer splits them (letters and digits of any script
// form words, case folded); diacritics are kept so an accented letter is its own.
const QString kCreate = QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS \"financial_search_text\" USING fts4("
                                       "\"entity_name\", \"reference_no\", \"description\", "
                                       "tokenize=unicode61 \"remove_diacritics=0\");\n");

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

bool isAsciiWordChar(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

const QStringList& triggerNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const Trigger& t : triggers()) out << t.name;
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

void ensureStore(Database& db) {
    const QStringList ours = triggerNames() + QStringList{kTable};
    const qint64 present =
        db.queryScalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'trigger') AND name "
                                      "IN ('") +
                       ours.join(QStringLiteral("', '")) + QStringLiteral("')"))
            .integer();
    if (present == ours.size()) return;
    db.transaction([&] {
        db.executeScript(kCreate);
        for (const Trigger& t : triggers())
            db.executeScript(QStringLiteral("CREATE TRIGGER IF NOT EXISTS \"") + t.name + QStringLiteral("\" ") + t.body +
                             u';');
        fill(db);
    });
}

void fill(Database& db) {
    db.transaction([&] {
        db.executeScript(QStringLiteral("DELETE FROM \"financial_search_text\";\nINSERT INTO \"financial_search_text\" "
                                        "(docid, ") +
                         kColumns + QStringLiteral(") SELECT \"id\", ") + kColumns +
                         QStringLiteral(" FROM \"financial_transactions\";"));
    });
}

bool agreesWithLedger(Database& db) {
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

void rebuild(Database& db) {
    db.transaction([&] {
        if (!agreesWithLedger(db)) fill(db);
    });
}

} // namespace financial_search_text
