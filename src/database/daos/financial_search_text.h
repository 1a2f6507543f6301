#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Database;

// The money ledger's words (financial_search_text): a full-text table over each transaction's party
// name, reference number and description, under the transaction's row id, so a search by a word
// reads the rows holding it instead of every row of the history. It is a derived store: local to the
// terminal, never synced, exported or compared, kept by the ledger's own triggers in the statement
// that writes a row (whichever writer it is), made and filled when missing at the opening and filled
// again by the repairs when it no longer matches the ledger.
namespace financial_search_text {

inline const QString kTable = QStringLiteral("financial_search_text");

// The full-text query that finds every row in which each word of `query` begins a word of the name,
// the reference or the description (letter case ignored): each word asked as a prefix, quoted so no
// text typed is read as an operator. None when the query has no word, or one the engine's word
// splitting might cut otherwise than here (a letter outside ASCII): the caller then reads the rows
// themselves.
std::optional<QString> matchQuery(const QString& query);

// The table and its triggers, made when missing; a file that lacked either is filled from its
// ledger, as writes may have passed without them. Run at every opening.
void ensureStore(Database& db);
// Fills the table afresh from the ledger; the table must exist.
void fill(Database& db);
// Whether the table holds exactly the ledger's rows and texts, read afresh.
bool agreesWithLedger(Database& db);
// Fills the table again when it does not agree with the ledger (a savepoint inside the caller's).
void rebuild(Database& db);
const QStringList& triggerNames();

} // namespace financial_search_text
