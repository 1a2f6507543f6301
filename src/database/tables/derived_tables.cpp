#include "database/tables/derived_tables.h"

#include "utils/app_exception.h"

QString DerivedTable::createStatement() const {
    if (!module.isEmpty())
        return QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" USING ") + module +
               QStringLiteral(";\n");
    QStringList parts;
    for (const auto& [column, declaration] : columns) parts << u'"' + column + QStringLiteral("\" ") + declaration;
    if (!primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (\"") + primaryKey.join(QStringLiteral("\", \"")) + QStringLiteral("\")");
    return QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + name + QStringLiteral("\" (") +
           parts.join(QStringLiteral(", ")) + u')' + (withoutRowId ? QStringLiteral(" WITHOUT ROWID") : QString()) +
           QStringLiteral(";\n");
}

namespace derived_tables {

namespace {

// Made on first use: other files' constants are made from it as they start.
std::vector<DerivedTable> declare() {
    const QString kText = QStringLiteral("TEXT NOT NULL");
    const QString kInteger = QStringLiteral("INTEGER NOT NULL");
    // A sum or a count a trigger moves from nothing.
    const QString kSum = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    const QString kBlob = QStringLiteral("BLOB NOT NULL");
    // A column that is the row id itself.
    const QString kRowKey = QStringLiteral("INTEGER PRIMARY KEY");
    return {
        // Which store the background is filling, and the range of its source's row ids left.
        {QStringLiteral("store_fill_progress"),
         {{QStringLiteral("store"), QStringLiteral("TEXT PRIMARY KEY")},
          {QStringLiteral("next_row"), kInteger},
          {QStringLiteral("last_row"), kInteger}}},

        // The kept totals: rows of each kind, the sales of each day, what the parties owe and are owed.
        {QStringLiteral("kept_row_counts"),
         {{QStringLiteral("vendor_id"), kText}, {QStringLiteral("kind"), kText}, {QStringLiteral("row_count"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("kind")}},
        {QStringLiteral("kept_sales_days"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("bills"), kSum},
          {QStringLiteral("revenue_paise"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("day")}},
        {QStringLiteral("kept_party_balances"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("side"), kText},
          {QStringLiteral("owed_paise"), kSum},
          {QStringLiteral("owing_paise"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("side")}},
        // The users' days: their bills and what they sold at what cost, and the moves of the
        // sales not yet summed into them.
        {QStringLiteral("kept_user_days"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("user_id"), kText},
          {QStringLiteral("bills"), kSum},
          {QStringLiteral("revenue_paise"), kSum},
          {QStringLiteral("sold_paise"), kSum},
          {QStringLiteral("cost_paise"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("day"), QStringLiteral("user_id")}},
        {QStringLiteral("kept_user_days_moves"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("user_id"), kText},
          {QStringLiteral("sold_paise"), kInteger},
          {QStringLiteral("cost_paise"), kInteger}},
         {QStringLiteral("vendor_id"), QStringLiteral("day"), QStringLiteral("user_id")}},

        // The cashbook: each journal entry's kind and its cash and bank sides, and their sums by day.
        {QStringLiteral("cashbook_entry_kinds"),
         {{QStringLiteral("entry_row"), kRowKey},
          {QStringLiteral("vendor_id"), kText},
          {QStringLiteral("entry_date"), kInteger},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("kind"), kInteger},
          {QStringLiteral("cash_dr_paise"), kInteger},
          {QStringLiteral("cash_cr_paise"), kInteger},
          {QStringLiteral("bank_dr_paise"), kInteger},
          {QStringLiteral("bank_cr_paise"), kInteger}}},
        {QStringLiteral("cashbook_days"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("kind"), kInteger},
          {QStringLiteral("entries"), kSum},
          {QStringLiteral("cash_dr_paise"), kSum},
          {QStringLiteral("cash_cr_paise"), kSum},
          {QStringLiteral("bank_dr_paise"), kSum},
          {QStringLiteral("bank_cr_paise"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("day"), QStringLiteral("kind")}},

        // The journal's days and months by the type of what posted them, and the days' fill mark.
        {QStringLiteral("journal_type_days"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("day"), kInteger},
          {QStringLiteral("reference_type"), kText},
          {QStringLiteral("entries"), kSum},
          {QStringLiteral("debit_paise"), kSum},
          {QStringLiteral("credit_paise"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("day"), QStringLiteral("reference_type")}},
        {QStringLiteral("journal_type_days_fill"),
         {{QStringLiteral("only"), QStringLiteral("INTEGER PRIMARY KEY CHECK (\"only\" = 0)")},
          {QStringLiteral("next_row"), kInteger}}},
        {QStringLiteral("journal_type_months"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("month"), kInteger},
          {QStringLiteral("reference_type"), kText},
          {QStringLiteral("first_day"), kInteger},
          {QStringLiteral("entries"), kInteger},
          {QStringLiteral("debit_paise"), kInteger},
          {QStringLiteral("credit_paise"), kInteger}},
         {QStringLiteral("vendor_id"), QStringLiteral("month"), QStringLiteral("reference_type")}},

        // The GST figures of past months, with the counters their documents' writes move.
        {QStringLiteral("kept_gst_month_changes"),
         {{QStringLiteral("vendor_id"), kText}, {QStringLiteral("month"), kInteger}, {QStringLiteral("changes"), kSum}},
         {QStringLiteral("vendor_id"), QStringLiteral("month")}},
        {QStringLiteral("kept_gst_months"),
         {{QStringLiteral("vendor_id"), kText},
          {QStringLiteral("month"), kInteger},
          {QStringLiteral("changes"), kInteger},
          {QStringLiteral("catalogue_changes"), kInteger},
          {QStringLiteral("shop_state"), kText},
          {QStringLiteral("figures"), kBlob}},
         {QStringLiteral("vendor_id"), QStringLiteral("month")}},

        // The money ledger's search: its texts, split as the engine's own tokenizer splits them
        // (letters and digits of any script form words, case folded, diacritics kept so an
        // accented letter is its own), that tokenizer read as a table, and the words by date.
        {QStringLiteral("financial_search_text"),
         {},
         {},
         false,
         QStringLiteral("fts4(\"entity_name\", \"reference_no\", \"description\", tokenize=unicode61 "
                        "\"remove_diacritics=0\")")},
        {QStringLiteral("financial_search_tokens"),
         {},
         {},
         false,
         QStringLiteral("fts3tokenize(unicode61, \"remove_diacritics=0\")")},
        {QStringLiteral("financial_search_words"),
         {{QStringLiteral("head"), kText}, {QStringLiteral("date"), kInteger}, {QStringLiteral("id"), kInteger}},
         {QStringLiteral("head"), QStringLiteral("date"), QStringLiteral("id")},
         true},

        // The catalogue search's packed copy and the log of the products written after it. The
        // log's numbers never come back (AUTOINCREMENT): entries after the copy's are told apart
        // even once every older one is deleted.
        {QStringLiteral("product_search_log"),
         {{QStringLiteral("seq"), QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")},
          {QStringLiteral("product_row"), kInteger}}},
        {QStringLiteral("product_search_copy"),
         {{QStringLiteral("id"), kRowKey},
          {QStringLiteral("log_seq"), kInteger},
          {QStringLiteral("products"), kInteger},
          {QStringLiteral("data"), kBlob}}},
    };
}

} // namespace

const std::vector<DerivedTable>& all() {
    static const std::vector<DerivedTable> tables = declare();
    return tables;
}

const DerivedTable& named(const QString& name) {
    for (const DerivedTable& t : all())
        if (t.name == name) return t;
    throw AppException(QStringLiteral("derived_tables: no derived table ") + name);
}

QString createScript(const QStringList& names) {
    QString script;
    for (const QString& name : names) script += named(name).createStatement();
    return script;
}

} // namespace derived_tables
