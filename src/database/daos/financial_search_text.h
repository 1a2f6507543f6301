#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "database/daos/background_fill.h"

class AppDatabase;
class Database;

// The money ledger's words (financial_search_text): a full-text table over each transaction's party
// name, reference number and description, under the transaction's row id, so a search by a word
// reads the rows holding it instead of every row of the history. It is a derived store: local to the
// terminal, never synced, exported or compared, kept by the ledger's own triggers in the statement
// that writes a row (whichever writer it is), made when missing at the opening and filled after the
// first screen, and filled again by the repairs when it no longer matches the ledger.
//
// Beside it the same words by date (financial_search_words): for each row, the first kHeadLength
// letters of every word of at least that length, under the row's date and row id, ordered so, so a
// page of a search by date walks the words' rows newest first from wherever the range ends and
// stops when the page is full, whatever order the rows were written in. It is made, kept, filled
// and checked with the full-text table, and split by the same tokenizer.
namespace financial_search_text {

inline const QString kTable = QStringLiteral("financial_search_text");
inline const QString kWordsTable = QStringLiteral("financial_search_words");
constexpr int kHeadLength = 3;

// The full-text query that finds every row in which each word of `query` begins a word of the name,
// the reference or the description (letter case ignored): each word asked as a prefix, quoted so no
// text typed is read as an operator. None when the query has no word, or one the engine's word
// splitting might cut otherwise than here (a letter outside ASCII): the caller then reads the rows
// themselves.
std::optional<QString> matchQuery(const QString& query);
// The words of `query` as matchQuery asks for them, folded, each unquoted; none in the same cases.
std::optional<QStringList> queryWords(const QString& query);
// Whether each of `words` (folded ASCII, as queryWords gives them) begins a word of one of `texts`,
// words split and letters folded as the full-text table's tokenizer does.
bool wordsBeginWords(const QStringList& words, const QStringList& texts);

// The full-text table as the background fills it: made empty with its triggers at the opening when
// either is missing (a file from an earlier build, or one whose triggers were set aside, which may
// hold rows long gone), then filled a range of the ledger's row ids at a time, its segments kept in
// order by short steps of their own (financial_search_levels).
background_fill::Store textFill();
// The words by date as the background fills them: made empty at the opening when missing, then
// filled a range of the ledger's row ids at a time. Until filled, searches by date read the
// full-text table.
background_fill::Store wordsFill();
// Fills the table and the words by date afresh from the ledger; both must exist.
void fill(Database& db);
// Whether the table and the words by date hold exactly the ledger's rows and texts, read afresh.
bool agreesWithLedger(Database& db);
// Fills the table again when it does not agree with the ledger (a savepoint inside the caller's).
void rebuild(Database& db);
// The two halves of that comparison apart, for a repair that compares on a reader and writes on the
// writer, each read a short range at a time on the calling thread's connection of `db` (no
// transaction open); the fill of the halves found off (`text`, `words`) in one write.
bool textAgreesWithLedger(AppDatabase& db);
bool wordsAgreeWithLedger(AppDatabase& db);
void refill(Database& db, bool text, bool words);
const QStringList& triggerNames();

} // namespace financial_search_text
