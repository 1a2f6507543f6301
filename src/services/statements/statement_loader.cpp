#include "services/statements/statement_loader.h"

#include <exception>

#include "database/report_reads.h"
#include "services/books/accounting_service.h"

using namespace FinancialYear;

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
            LedgerTotals totals = m_accounting.getLedgerTotals(balanceStart(), endOfDay(date));
            out.push_back({label, date, BalanceSheet(accounts, std::move(totals))});
        }
        return out;
    });
}

StatementLoad<IncomeStatement> StatementLoader::incomeStatement(const QDateTime& from, const QDateTime& to) {
    return run<IncomeStatement>([&] {
        auto accounts = m_accounting.getAllAccounts();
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
        m_accounting.seedDefaultAccounts();
        const auto accounts = m_accounting.getAllAccounts();
        if (!Cashbook::accountCoded(accounts, QStringLiteral("1001")) &&
            !Cashbook::accountCoded(accounts, QStringLiteral("1002")))
            return Cashbook(accounts, {}, {}, from, to);
        const auto opening = m_accounting.getLedgerTotals(balanceStart(), from.addMSecs(-1));
        const auto journal = m_accounting.getJournalEntriesBetween(from, endOfDay(to));
        return Cashbook(accounts, opening, journal, from, to);
    });
}

StatementLoad<Cashbook> StatementLoader::cashbookFirstPage(const QDateTime& from, const QDateTime& to, int pageSize) {
    return run<Cashbook>([&] {
        m_accounting.seedDefaultAccounts();
        const auto accounts = m_accounting.getAllAccounts();
        if (!Cashbook::accountCoded(accounts, QStringLiteral("1001")) &&
            !Cashbook::accountCoded(accounts, QStringLiteral("1002")))
            return Cashbook(accounts, {}, {}, from, to);
        const auto opening = m_accounting.getLedgerTotals(balanceStart(), from.addMSecs(-1));
        const auto period = m_accounting.getLedgerTotals(from, endOfDay(to));
        Cashbook book = Cashbook::paged(accounts, opening, period, from, to);
        const Cashbook::PageRequest request = book.pageRequest();
        // The kept days count the filters' entries and sum the periodic views.
        if (auto days = m_accounting.getCashbookDays(request.cashId, request.bankId, from, request.to)) {
            std::vector<Cashbook::KeptDay> kept;
            kept.reserve(days->size());
            for (const AccountingService::CashbookDay& d : *days)
                kept.push_back({d.day, CashbookFilter(d.kind), d.entries, d.cashDrPaise, d.cashCrPaise, d.bankDrPaise,
                                d.bankCrPaise});
            book.keepDays(std::move(kept));
        }
        nextCashbookPage(book, pageSize);
        return book;
    });
}

void StatementLoader::nextCashbookPage(Cashbook& book, int pageSize) {
    if (book.hasEveryEntry()) return;
    CashbookPage page = cashbookPage(book.pageRequest(), pageSize);
    book.appendPage(page.entries, page.next);
}

StatementLoader::CashbookPage StatementLoader::cashbookPage(const Cashbook::PageRequest& request, int pageSize) {
    std::optional<AccountingService::EntryMark> after;
    if (request.after) after = AccountingService::EntryMark{request.after->entryDateMs, request.after->entryRowId};
    // A filter's page by the kept kinds; without them every entry comes, the book keeping the filter's.
    std::optional<AccountingService::EntryPage> kept;
    if (request.filter != CashbookFilter::All)
        kept = m_accounting.getCashbookKindPage(int(request.filter), request.cashId, request.bankId, request.from,
                                                request.to, after, pageSize);
    AccountingService::EntryPage read =
        kept ? std::move(*kept)
             : m_accounting.getEntriesOnAccountsPage(request.cashId, request.bankId, request.from, request.to, after,
                                                     pageSize);
    CashbookPage page{std::move(read.entries), std::nullopt};
    if (read.next) page.next = Cashbook::PageMark{read.next->entryDateMs, read.next->entryRowId};
    return page;
}
