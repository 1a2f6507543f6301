/*
 * Loads the figures of each statement through the accounting service and hands them back as a
 * value or an error text. Whole loads pass through `run`, which catches what the books throw;
 * `nextCashbookPage` and `cashbookPage` let an exception through to their caller. Periodic views
 * read the journal totals once for each range or snapshot date. A cashbook can also be opened on
 * its first page: balances and period totals are set first, then the book's own page request names
 * the entries to read, and the mark returned with a page says where the next one begins.
 */
#include "services/statements/statement_loader.h"

#include <algorithm>
#include <exception>

#include "database/report_reads.h"
#include "services/books/accounting_service.h"

using namespace FinancialYear;

// Runs `work` while `reads` is alive, so every read of one load is made under it. An exception
// leaves `value` empty and fills `error`, so `ok()` is false even when some of the reads had
// succeeded.
template <class T, class Work>
StatementLoad<T> StatementLoader::run(Work&& work) {
    StatementLoad<T> load;
    // The statements read beside the counter's bills, never waiting for them.
    const ReportReads reads;
    try {
        load.value = work();
    } catch (const std::exception& e) {
        load.error = QString::fromUtf8(e.what());
    } catch (...) {
        load.error = QStringLiteral("Unknown error");
    }
    return load;
}

StatementLoad<TrialBalance> StatementLoader::trialBalance(const QDateTime& from, const QDateTime& to) {
    return run<TrialBalance>([&] {
        auto accounts = m_accounting.getAllAccounts();
        auto opening = m_accounting.getLedgerTotals(balanceStart(), openingEnd(from));
        // The start is taken back to 00:00 and the end out to the last moment of its day, so times
        // of day in `from` and `to` do not cut the period short.
        auto period = m_accounting.getLedgerTotals(startOfDay(from.date()), endOfDay(to));
        return TrialBalance(std::move(accounts), std::move(opening), std::move(period));
    });
}

StatementLoad<std::vector<TrialBalancePeriod>> StatementLoader::trialBalancePeriods(SubPeriodMode mode,
                                                                                    const QDateTime& from,
                                                                                    const QDateTime& to) {
    return run<std::vector<TrialBalancePeriod>>([&] {
        std::vector<TrialBalancePeriod> out;
        for (StatementRange& r : subPeriods(mode, from, to, RangeLabels::Keys)) {
            // The totals have to be read before `r` is moved into the result on the next line.
            LedgerTotals totals = m_accounting.getLedgerTotals(r.from, r.to);
            out.push_back({std::move(r), std::move(totals)});
        }
        return out;
    });
}

StatementLoad<BalanceSheet> StatementLoader::balanceSheet(const QDateTime& asOf) {
    return run<BalanceSheet>([&] {
        auto accounts = m_accounting.getAllAccounts();
        auto totals = m_accounting.getLedgerTotals(balanceStart(), endOfDay(asOf));
        return BalanceSheet(std::move(accounts), std::move(totals));
    });
}

StatementLoad<std::vector<BalanceSheetSnapshot>>
StatementLoader::balanceSheetSnapshots(SubPeriodMode mode, const QDateTime& from, const QDateTime& to,
                                       const std::vector<Account>& accounts) {
    return run<std::vector<BalanceSheetSnapshot>>([&] {
        std::vector<BalanceSheetSnapshot> out;
        for (auto& [label, date] : BalanceSheet::snapshotDates(mode, from, to)) {
            // A balance is cumulative, so each snapshot sums from the start of the books to its
            // own date, not from the snapshot before it.
            LedgerTotals totals = m_accounting.getLedgerTotals(balanceStart(), endOfDay(date));
            out.push_back({label, date, BalanceSheet(accounts, std::move(totals))});
        }
        return out;
    });
}

StatementLoad<IncomeStatement> StatementLoader::incomeStatement(const QDateTime& from, const QDateTime& to) {
    return run<IncomeStatement>([&] {
        auto accounts = m_accounting.getAllAccounts();
        // `from` goes in as it stands and only the end is widened, so the caller has to pass 00:00
        // of the first day for the period to be whole.
        auto totals = m_accounting.getLedgerTotals(from, endOfDay(to));
        return IncomeStatement(std::move(accounts), std::move(totals));
    });
}

StatementLoad<std::vector<IncomeStatementPeriod>>
StatementLoader::incomeStatementPeriods(SubPeriodMode mode, const QDateTime& from, const QDateTime& to,
                                        const std::vector<Account>& accounts) {
    return run<std::vector<IncomeStatementPeriod>>([&] {
        std::vector<IncomeStatementPeriod> out;
        for (StatementRange& r : subPeriods(mode, from, to, RangeLabels::Names)) {
            LedgerTotals totals = m_accounting.getLedgerTotals(r.from, r.to);
            out.push_back({std::move(r), IncomeStatement(accounts, std::move(totals))});
        }
        return out;
    });
}

StatementLoad<Cashbook> StatementLoader::cashbook(const QDateTime& from, const QDateTime& to) {
    return run<Cashbook>([&] {
        // Seeding comes before the chart is read, so that the accounts it adds are in `accounts`
        // and can be shown.
        m_accounting.seedDefaultAccounts();
        const auto accounts = m_accounting.getAllAccounts();
        // The book shows the cash and bank accounts alone: only theirs are summed, however many
        // accounts the chart holds.
        const QStringList shown = Cashbook::shownAccounts(accounts);
        // Without a cash or bank account there is nothing to sum, so the book is made with no
        // totals and no entries, and the journal is not read.
        if (shown.isEmpty()) return Cashbook(accounts, {}, {}, from, to);
        // The opening ends one millisecond before `from`: for 1 April 00:00 it runs to 31 March
        // 23:59:59.999. An entry at `from` itself therefore counts in the period and not in both.
        const auto opening = m_accounting.getLedgerTotals(balanceStart(), from.addMSecs(-1), shown);
        const auto journal = m_accounting.getJournalEntriesBetween(from, endOfDay(to));
        return Cashbook(accounts, opening, journal, from, to);
    });
}

StatementLoad<Cashbook> StatementLoader::cashbookFirstPage(const QDateTime& from, const QDateTime& to, int pageSize) {
    return run<Cashbook>([&] {
        m_accounting.seedDefaultAccounts();
        const auto accounts = m_accounting.getAllAccounts();
        const QStringList shown = Cashbook::shownAccounts(accounts);
        if (shown.isEmpty()) return Cashbook(accounts, {}, {}, from, to);
        const auto opening = m_accounting.getLedgerTotals(balanceStart(), from.addMSecs(-1), shown);
        const auto period = m_accounting.getLedgerTotals(from, endOfDay(to), shown);
        // The book gets its opening and period totals here, before it holds any entry, so its
        // totals do not depend on how many pages are read later.
        Cashbook book = Cashbook::paged(accounts, opening, period, from, to);
        const Cashbook::PageRequest request = book.pageRequest();
        // The kept days count the filters' entries and sum the periodic views.
        if (auto days = m_accounting.getCashbookDays(request.cashId, request.bankId, from, request.to)) {
            // These days are optional: when the service has none, the book goes on without them
            // and `keepDays` is not called.
            std::vector<Cashbook::KeptDay> kept;
            kept.reserve(days->size());
            for (const AccountingService::CashbookDay& d : *days)
                kept.push_back({d.day, CashbookFilter(d.kind), d.entries, d.cashDrPaise, d.cashCrPaise, d.bankDrPaise,
                                d.bankCrPaise});
            book.keepDays(std::move(kept));
        }
        // Called inside `run`, so a failure while reading the first page fails the whole load and
        // no book without entries is handed back.
        nextCashbookPage(book, pageSize);
        return book;
    });
}

void StatementLoader::nextCashbookPage(Cashbook& book, int pageSize) {
    // Asking again once the book is complete does no read, so callers may repeat the call freely.
    if (book.hasEveryEntry()) return;
    CashbookPage page = cashbookPage(book.pageRequest(), pageSize);
    book.appendPage(page.entries, page.next);
}

namespace {

// What the books may leave out of a search's page: entries whose narration, type label and other
// accounts' names cannot hold the text. The engine's LIKE folds the case of ASCII letters only, so
// a text with any other letter looks at every entry's narration; and a narration holding a letter
// whose lower case is an ASCII one (the Kelvin sign's "k") is always looked at.
AccountingService::EntrySearch cashbookSearch(const Cashbook::PageRequest& request) {
    const QString& text = request.search;
    AccountingService::EntrySearch search;
    search.accountIds = request.searchAccounts;
    for (const QString& type : CashbookEntry::labelledTypes()) {
        // The label comes from a throwaway entry of this type, so the search compares the same
        // text that `typeLabel` gives the book. Only the label is lower-cased here, so
        // `request.search` has to arrive in lower case.
        CashbookEntry e;
        e.refType = type;
        if (e.typeLabel().toLower().contains(text)) search.types << type;
    }
    // An entry with its default type stands for every type outside the labelled list; its label
    // decides whether those entries can match.
    search.otherTypes = CashbookEntry().typeLabel().toLower().contains(text);
    search.knownTypes = CashbookEntry::labelledTypes();
    // The ids are found in a list the engine searches, between unit separators.
    bool listable = true;
    for (const QString& id : search.accountIds) listable = listable && !id.contains(QChar(31));
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Leaving here keeps `narrationLike` null, which tells `cashbookPage` that narrations were not
    // narrowed and a full step of entries must be taken.
    if (!ascii || !listable) return search;
    QString like = QStringLiteral("%");
    for (const QChar c : text) {
        // The wildcards and the escape character itself are escaped, so that they match literally:
        // the text "5%_a" becomes "%5\%\_a%".
        if (c == u'%' || c == u'_' || c == u'\\') like += u'\\';
        like += c;
    }
    search.narrationLike = like + u'%';
    // Built once, on the first search that gets this far, because it walks every code point; later
    // searches reuse it. Surrogates (0xD800 to 0xDFFF) are skipped, as they are not characters on
    // their own.
    static const QString odd = [] {
        QString letters;
        for (char32_t c = 0x80; c < 0x110000; ++c) {
            if (c >= 0xD800 && c < 0xE000) continue;
            const QString lower = QString::fromUcs4(&c, 1).toLower();
            if (std::any_of(lower.begin(), lower.end(), [](QChar l) { return l.unicode() < 0x80; }))
                letters += QString::fromUcs4(&c, 1);
        }
        return letters.isEmpty() ? QString() : QStringLiteral("*[") + letters + QStringLiteral("]*");
    }();
    search.narrationGlob = odd;
    return search;
}

} // namespace

// Chooses one of three reads: a search, a page of one kind, or a plain page. The first two may
// come back empty-handed, and then the plain page is read from the same mark.
StatementLoader::CashbookPage StatementLoader::cashbookPage(const Cashbook::PageRequest& request, int pageSize) {
    std::optional<AccountingService::EntryMark> after;
    if (request.after) after = AccountingService::EntryMark{request.after->entryDateMs, request.after->entryRowId};
    // A filter's page by the kept kinds; without them every entry comes, the book keeping the filter's.
    std::optional<AccountingService::EntryPage> kept;
    if (!request.search.isEmpty()) {
        std::optional<int> kind;
        // The filter's number is passed as the kind, and `cashbookFirstPage` casts kinds back to
        // filters, so the values of `CashbookFilter` have to agree with the kinds the books keep.
        if (request.filter != CashbookFilter::All) kind = int(request.filter);
        const AccountingService::EntrySearch search = cashbookSearch(request);
        // With a page size of 50 one search step covers up to 1,000 entries.
        const int step = pageSize * kSearchStepPages;
        // Without a narration to look for, every entry walked may hold the text: the step takes them all.
        kept = m_accounting.getEntriesOnAccountsMatching(request.cashId, request.bankId, kind, request.from, request.to,
                                                         search, after, step,
                                                         search.narrationLike.isNull() ? step : pageSize);
    } else if (request.filter != CashbookFilter::All)
        kept = m_accounting.getCashbookKindPage(int(request.filter), request.cashId, request.bankId, request.from,
                                                request.to, after, pageSize);
    AccountingService::EntryPage read =
        kept ? std::move(*kept)
             : m_accounting.getEntriesOnAccountsPage(request.cashId, request.bankId, request.from, request.to, after,
                                                     pageSize);
    CashbookPage page{std::move(read.entries), std::nullopt};
    // `next` stays empty when the read gives no further mark; otherwise it has to reach the
    // following request, or the same entries would be read again.
    if (read.next) page.next = Cashbook::PageMark{read.next->entryDateMs, read.next->entryRowId};
    return page;
}
