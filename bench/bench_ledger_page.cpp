// The money ledger's search on the generated shops (the small one and the large one at its third
// year, whose ledger holds every bill's sale and payment, the receipts and the returns): its first
// page (newest 50) and a filtered search over the older half of the history: a customer's name (one
// of the 128 first and last names the shops' customers share, so its rows come as often in a day
// of either shop and fill the page at both sizes), a minimum amount and a date range. Each goes
// through FinancialService::searchTransactions against one raw prepared statement giving the same
// rows, on the same file, in the same run. Outside the timing the two are compared once: the same
// ids in the same order, a full page each. Prints both sizes, their ratios (goal <= 2) and the
// growth (goal <= 1.5 for the filtered search: a page of matches costs the same however long the
// history behind it). Beside it the same search for the shops' goods receipts ("stock purchase"),
// whose ledger rows were written after every bill of the history, so their row ids do not follow
// their dates, as a restore or a merge of another counter's rows leaves them (goal the same). And
// the same search by words of one letter only ("s i", the sales' "Sales Invoice", in about half the
// ledger's rows at both sizes), too short for the words by date (goal the same). And the same search
// by short words that many rows begin words with but whose whole text few hold ("r 1": a party
// whose last name ends in r and whose number begins with 1, with a first name or a last name
// beginning with r, in about one row of five hundred at both sizes), as the list reads it
// (FinancialService::searchPage: the range's newest 2,000 rows looked through, the page holding
// what they hold), against one raw statement reading that stretch by the date index and keeping its
// rows that hold the text and begin the words (goal the same).
//
//   bench_ledger_page [google benchmark flags]   (QUARNO_BENCH_SHOP=small: the small shop only)

#include <openssl/crypto.h>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

#include "bench_support.h"
#include "database/app_database.h"
#include "services/books/accounting_service.h"
#include "services/books/financial_reconciler.h"
#include "services/books/financial_service.h"
#include "services/books/journal_bridge_service.h"
#include "utils/local_time_zone.h"

namespace {

// The filtered search: a customer's name in the name, reference or description, at least 500, in a
// range that covers the older half of the shop's history.
const char kQuery[] = "meena nair";
const char kLateQuery[] = "stock purchase";
const char kShortQuery[] = "s i";
const char kRareShortQuery[] = "r 1";
FinancialService::Search filtered(const large_shop::Size& size, const char* query = kQuery) {
    FinancialService::Search s;
    s.query = QString::fromLatin1(query);
    s.minAmount = 500;
    const QDate first = size.firstDay();
    s.dateRange = std::make_pair(first, first.addDays(first.daysTo(large_shop::now().date()) / 2));
    return s;
}

struct Services {
    explicit Services(OpenShop& shop)
        : accounting(shop.session, AccountingService::Options{[] { return false; },
                                                              [] { return static_cast<HistoricalJournalSource*>(nullptr); }}),
          bridge(accounting), reconciler(shop.session), financial(shop.session, reconciler, bridge) {}
    AccountingService accounting;
    JournalBridgeService bridge;
    FinancialReconciler reconciler;
    FinancialService financial;
};

// The same rows straight from the engine: every column read, as the ledger's rows carry them, text
// made into Qt strings as any reader of the rows must (as the other benchmarks' raw readings do).
struct Raw {
    sqlite3_stmt* first = nullptr;
    sqlite3_stmt* search = nullptr;
    sqlite3_stmt* late = nullptr;
    sqlite3_stmt* shortWords = nullptr;
    sqlite3_stmt* rareShort = nullptr;
    Raw(sqlite3* db, const large_shop::Size& size) {
        const char* firstSql = "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0"
                               " ORDER BY date DESC, id DESC LIMIT 50";
        const char* searchSql =
            "SELECT * FROM financial_transactions WHERE vendor_id = ?1 AND is_deleted = 0"
            " AND (instr(lower(entity_name), ?2) > 0 OR instr(lower(reference_no), ?2) > 0"
            " OR instr(lower(description), ?2) > 0) AND date >= ?3 AND date < ?4"
            " AND (debit_amount >= ?5 OR credit_amount >= ?5) ORDER BY date DESC, id DESC LIMIT 50";
        // The stretch the list's page looks through, then what of it the search keeps: the words
        // begun after a space, a slash or a dash, as the shops' texts separate them.
        const char* stretchSql =
            "SELECT * FROM (SELECT * FROM financial_transactions WHERE date >= ?3 AND date < ?4"
            " ORDER BY date DESC, id DESC LIMIT ?6) WHERE vendor_id = ?1 AND is_deleted = 0"
            " AND (instr(lower(entity_name), ?2) > 0 OR instr(lower(reference_no), ?2) > 0"
            " OR instr(lower(description), ?2) > 0) AND (debit_amount >= ?5 OR credit_amount >= ?5)"
            " AND instr(replace(replace(' ' || lower(entity_name || ' ' || coalesce(reference_no, '') || ' ' ||"
            " description), '/', ' '), '-', ' '), ' r') > 0"
            " AND instr(replace(replace(' ' || lower(entity_name || ' ' || coalesce(reference_no, '') || ' ' ||"
            " description), '/', ' '), '-', ' '), ' 1') > 0 ORDER BY date DESC, id DESC LIMIT 50";
        if (sqlite3_prepare_v2(db, stretchSql, -1, &rareShort, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, firstSql, -1, &first, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, searchSql, -1, &search, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, searchSql, -1, &late, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, searchSql, -1, &shortWords, nullptr) != SQLITE_OK)
            std::fprintf(stderr, "raw prepare failed: %s\n", sqlite3_errmsg(db));
        const QByteArray vendor = large_shop::vendorId().toUtf8();
        sqlite3_bind_text(first, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
        const FinancialService::Search s = filtered(size);
        for (const auto& [statement, query] :
             {std::pair{search, kQuery}, std::pair{late, kLateQuery}, std::pair{shortWords, kShortQuery},
              std::pair{rareShort, kRareShortQuery}}) {
            sqlite3_bind_text(statement, 1, vendor.constData(), int(vendor.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(statement, 2, query, int(std::strlen(query)), SQLITE_STATIC);
            sqlite3_bind_int64(statement, 3, s.dateRange->first.startOfDay().toMSecsSinceEpoch());
            sqlite3_bind_int64(statement, 4, s.dateRange->second.addDays(1).startOfDay().toMSecsSinceEpoch());
            sqlite3_bind_double(statement, 5, *s.minAmount);
        }
        sqlite3_bind_int(rareShort, 6, FinancialService::kSearchScan);
    }
    // Steps the statement through; gives the ids in order (empty on failure).
    static std::vector<QString> run(sqlite3_stmt* statement) {
        std::vector<QString> ids;
        const int columns = sqlite3_column_count(statement);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(statement, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(
                        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, c)),
                                          sqlite3_column_bytes(statement, c)));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(statement, c));
            ids.push_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1))));
        }
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) ids.clear();
        return ids;
    }
    ~Raw() {
        sqlite3_finalize(first);
        sqlite3_finalize(search);
        sqlite3_finalize(late);
        sqlite3_finalize(shortWords);
        sqlite3_finalize(rareShort);
    }
};

Services& services(OpenShop& shop) { return madeFor<Services>(shop); }
struct RawOf : Raw {
    explicit RawOf(OpenShop& shop) : Raw(shop.raw, shop.built.size) {}
};
Raw& raw(OpenShop& shop) { return madeFor<RawOf>(shop); }

std::vector<QString> idsOf(const std::vector<FinancialTransaction>& page) {
    std::vector<QString> ids;
    for (const FinancialTransaction& t : page) ids.push_back(t.transactionId);
    return ids;
}

void BM_RawFirstPage(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.first));
}

void BM_LedgerFirstPage(benchmark::State& state, OpenShop& shop) {
    FinancialService& f = services(shop).financial;
    for (auto _ : state) benchmark::DoNotOptimize(f.searchTransactions({}));
}

void BM_RawFiltered(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.search));
}

void BM_LedgerFiltered(benchmark::State& state, OpenShop& shop) {
    FinancialService& f = services(shop).financial;
    const FinancialService::Search search = filtered(shop.built.size);
    for (auto _ : state) benchmark::DoNotOptimize(f.searchTransactions(search));
}

void BM_RawLate(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.late));
}

void BM_LedgerLate(benchmark::State& state, OpenShop& shop) {
    FinancialService& f = services(shop).financial;
    const FinancialService::Search search = filtered(shop.built.size, kLateQuery);
    for (auto _ : state) benchmark::DoNotOptimize(f.searchTransactions(search));
}

void BM_RawShort(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.shortWords));
}

void BM_LedgerShort(benchmark::State& state, OpenShop& shop) {
    FinancialService& f = services(shop).financial;
    const FinancialService::Search search = filtered(shop.built.size, kShortQuery);
    for (auto _ : state) benchmark::DoNotOptimize(f.searchTransactions(search));
}

void BM_RawRareShort(benchmark::State& state, OpenShop& shop) {
    Raw& r = raw(shop);
    for (auto _ : state) benchmark::DoNotOptimize(Raw::run(r.rareShort));
}

void BM_LedgerRareShort(benchmark::State& state, OpenShop& shop) {
    FinancialService& f = services(shop).financial;
    const FinancialService::Search search = filtered(shop.built.size, kRareShortQuery);
    for (auto _ : state) benchmark::DoNotOptimize(f.searchPage(search));
}

} // namespace

int main(int argc, char** argv) {
    // No clean-up of the cryptography library at exit, as in the application's main.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    pinLocalTimeZone(); // as the application does at start-up
    quietDebugMessages();
    QCoreApplication app(argc, argv);

    // The two give the same rows, once, outside the timing.
    bool agree = true;
    for (const large_shop::Size& size : benchSizes()) {
        OpenShop& shop = openShop(size);
        const std::vector<QString> firstIds = idsOf(services(shop).financial.searchTransactions({}));
        const std::vector<QString> filteredIds = idsOf(services(shop).financial.searchTransactions(filtered(size)));
        const std::vector<QString> lateIds =
            idsOf(services(shop).financial.searchTransactions(filtered(size, kLateQuery)));
        const std::vector<QString> shortIds =
            idsOf(services(shop).financial.searchTransactions(filtered(size, kShortQuery)));
        // The rare text's first page holds what its stretch holds (a few rows or none, the range going
        // on after it); over a stretch ten times as long, where the text is found, the two agree too.
        const FinancialService::Search rareSearch = filtered(size, kRareShortQuery);
        Raw& r = raw(shop);
        const FinancialService::Page rare = services(shop).financial.searchPage(rareSearch);
        const std::vector<QString> rareIds = idsOf(rare.rows);
        const bool rareSame = rare.next && rareIds.size() < 50 && rareIds == Raw::run(r.rareShort);
        sqlite3_bind_int(r.rareShort, 6, 10 * FinancialService::kSearchScan);
        const std::vector<QString> widerIds =
            idsOf(services(shop).financial.searchPage(rareSearch, 10 * FinancialService::kSearchScan).rows);
        const bool widerSame = !widerIds.empty() && widerIds == Raw::run(r.rareShort);
        sqlite3_bind_int(r.rareShort, 6, FinancialService::kSearchScan);
        const bool same = firstIds.size() == 50 && filteredIds.size() == 50 && lateIds.size() == 50 &&
                          shortIds.size() == 50 && firstIds == Raw::run(raw(shop).first) &&
                          filteredIds == Raw::run(raw(shop).search) && lateIds == Raw::run(raw(shop).late) &&
                          shortIds == Raw::run(raw(shop).shortWords) && rareSame && widerSame;
        std::printf("%s shop: first page %zu rows, filtered page %zu rows, rows out of date order %zu, by "
                    "one-letter words %zu, by short words of a rare text %zu (%zu in ten stretches) — %s\n",
                    qPrintable(size.label()), firstIds.size(), filteredIds.size(), lateIds.size(), shortIds.size(),
                    rareIds.size(), widerIds.size(), same ? "they agree" : "THEY DISAGREE");
        agree = agree && same;
    }

    // Each figure and its raw reading in turns, round by round, so that their ratio and growth are
    // taken between readings made moments apart.
    registerInTurns("BM_RawFirstPage", BM_RawFirstPage, "BM_LedgerFirstPage", BM_LedgerFirstPage);
    registerInTurns("BM_RawFiltered", BM_RawFiltered, "BM_LedgerFiltered", BM_LedgerFiltered);
    registerInTurns("BM_RawLate", BM_RawLate, "BM_LedgerLate", BM_LedgerLate);
    registerInTurns("BM_RawShort", BM_RawShort, "BM_LedgerShort", BM_LedgerShort);
    registerInTurns("BM_RawRareShort", BM_RawRareShort, "BM_LedgerRareShort", BM_LedgerRareShort, 0.1);
    RateCollector& rates = runBenchmarks(argc, argv);
    std::printf("\n");
    printShops();
    printPerSize(rates, "The money ledger's first page", "BM_LedgerFirstPage", "BM_RawFirstPage", 2.0, 0);
    printPerSize(rates, "The money ledger's filtered search", "BM_LedgerFiltered", "BM_RawFiltered", 2.0, 1.5);
    printPerSize(rates, "The same search for rows written out of date order", "BM_LedgerLate", "BM_RawLate", 2.0, 1.5);
    printPerSize(rates, "The same search by words of one letter", "BM_LedgerShort", "BM_RawShort", 2.0, 1.5);
    printPerSize(rates, "The same search by short common words whose whole text is rare", "BM_LedgerRareShort",
                 "BM_RawRareShort", 2.0, 1.5);
    closeShops();
    return agree ? 0 : 1;
}
