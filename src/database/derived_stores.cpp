/*
 * Builds one fixed list describing the derived stores and drives their making, filling and setting
 * aside from it. An entry joins a store's tables and trigger names to the functions that make or
 * fill it; an empty function means the store has no such stage. all() builds the list on first use
 * and the other functions walk it, so its order is also the order of making and filling.
 * makeMissing() belongs to the opening, and the fills from backgroundFills() come after it.
 */
#include "database/derived_stores.h"

#include "database/core/database.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/financial_search_text.h"
#include "database/daos/journal_totals_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/daos/kept_gst_months_dao.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_search_index.h"
#include "utils/app_exception.h"

namespace derived_stores {

namespace {

// Keeps the names `pick` accepts, in their given order. Its second argument sets it apart from the
// public named(), which looks up a store.
QStringList named(const QStringList& all, bool (*pick)(const QString&)) {
    QStringList out;
    for (const QString& name : all)
        if (pick(name)) out << name;
    return out;
}

// Together with ofLedgerWords this splits one trigger list in two: a name starting with
// financial_search_words goes to the words store, any other to the texts store, so no trigger
// lands in both or in neither.
bool ofLedgerText(const QString& trigger) { return !trigger.startsWith(QLatin1String("financial_search_words")); }
bool ofLedgerWords(const QString& trigger) { return trigger.startsWith(QLatin1String("financial_search_words")); }

// Table names are read while the list is built; trigger names and fills sit behind functions and
// are asked for at each use.
std::vector<DerivedStore> declare() {
    std::vector<DerivedStore> out;
    // The empty `fills` leaves the background nothing to do here, and the closing false keeps
    // these triggers out of setAsideTriggers(). Entries that stop earlier take the default, true.
    out.push_back({QStringLiteral("catalogue search"),
                   {QStringLiteral("product_search_log"), QStringLiteral("product_search_copy")},
                   [] { return ProductSearchIndex::triggerNames(); },
                   ProductSearchIndex::createStore,
                   {},
                   false});
    // The GST figures of past months with the counters their documents' writes move.
    out.push_back({QStringLiteral("GST months"),
                   KeptGstMonthsDao::tableNames(),
                   [] { return KeptGstMonthsDao::triggerNames(); },
                   KeptGstMonthsDao::ensureStore,
                   {}});
    // The stores a file from an earlier build lacks, which the screens do without until they are
    // filled, the back office's opening figures first: until theirs are filled the dashboard, the
    // dues and the balances read the tables themselves.
    out.push_back({QStringLiteral("kept totals"),
                   KeptTotalsDao::tableNames(),
                   [] { return KeptTotalsDao::triggerNames(); },
                   {},
                   KeptTotalsDao::backgroundFills});
    out.push_back({QStringLiteral("journal running totals"),
                   {QStringLiteral("journal_running_totals")},
                   [] { return JournalTotalsDao::triggerNames(); },
                   {},
                   [] { return std::vector<background_fill::Store>{JournalTotalsDao::backgroundFill()}; }});
    out.push_back({QStringLiteral("ledger words by date"),
                   {QStringLiteral("financial_search_tokens"), financial_search_text::kWordsTable},
                   [] { return named(financial_search_text::triggerNames(), ofLedgerWords); },
                   {},
                   [] { return std::vector<background_fill::Store>{financial_search_text::wordsFill()}; }});
    out.push_back({QStringLiteral("cashbook kinds"),
                   {QStringLiteral("cashbook_entry_kinds"), QStringLiteral("cashbook_days")},
                   [] { return CashbookKindsDao::triggerNames(); },
                   {},
                   [] { return std::vector<background_fill::Store>{CashbookKindsDao::backgroundFill()}; }});
    // With its months, which the background keeps once the days are filled.
    out.push_back({QStringLiteral("journal type days"),
                   {QStringLiteral("journal_type_days"), QStringLiteral("journal_type_days_fill"),
                    QStringLiteral("journal_type_months")},
                   [] { return JournalTypeDaysDao::triggerNames(); },
                   {},
                   [] { return std::vector<background_fill::Store>{JournalTypeDaysDao::backgroundFill()}; }});
    // The money ledger's full-text table, last: no screen reads it (the repairs compare it).
    out.push_back({QStringLiteral("ledger texts"),
                   {QStringLiteral("financial_search_text")},
                   [] { return named(financial_search_text::triggerNames(), ofLedgerText); },
                   {},
                   [] { return std::vector<background_fill::Store>{financial_search_text::textFill()}; }});
    return out;
}

} // namespace

// Built once, on the first call, and kept until the program ends, so references to its entries
// stay valid.
const std::vector<DerivedStore>& all() {
    static const std::vector<DerivedStore> stores = declare();
    return stores;
}

const DerivedStore& named(const QString& name) {
    for (const DerivedStore& s : all())
        if (s.name == name) return s;
    throw AppException(QStringLiteral("derived_stores: no derived store ") + name);
}

// Stores without a maker are skipped, since calling an empty std::function throws.
void makeMissing(Database& db) {
    db.transaction([&] {
        for (const DerivedStore& s : all())
            if (s.make) s.make(db);
        background_fill::prepare(db);
    });
}

// Each fills() call returns a vector of its own that lives through the inner loop, so its elements
// can be moved out without changing the shared list.
std::vector<background_fill::Store> backgroundFills() {
    std::vector<background_fill::Store> out;
    for (const DerivedStore& s : all())
        if (s.fills)
            for (background_fill::Store& f : s.fills()) out.push_back(std::move(f));
    return out;
}

QStringList setAsideTriggers() {
    QStringList out;
    for (const DerivedStore& s : all())
        if (s.setAsideInRestore) out << s.triggers();
    return out;
}

// IF EXISTS lets this run on a file that lacks some of the triggers, or run twice. The name is
// written into the statement because SQLite binds values, not identifiers.
void dropSetAsideTriggers(Database& db) {
    db.transaction([&] {
        for (const QString& trigger : setAsideTriggers())
            db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS \"") + trigger + QStringLiteral("\";"));
    });
}

} // namespace derived_stores
