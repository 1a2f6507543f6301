#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/account.h"
#include "models/journal_entry.h"
#include "services/statements/financial_year.h"

// One journal entry that moves the cash-in-hand account (1001) or the bank account (1002). Money in
// is the debit side, money out the credit side.
struct CashbookEntry {
    QDateTime date;
    QString narration;
    std::optional<QString> refType;
    double cashDr = 0;
    double cashCr = 0;
    double bankDr = 0;
    double bankCr = 0;
    bool isContra = false;
    // Names of the accounts of the entry's other lines, each once, as the chart names them.
    QStringList counterAccounts;

    bool isReceipt() const;
    bool isPayment() const;
    // "SALE", "PURCHASE", "RETURN", "EXPENSE", "SALARY", "CONTRA", "RECEIPT", "PAYMENT", "REFUND",
    // "ADVANCE" or "MANUAL" by the reference type.
    QString typeLabel() const;
    // The reference types typeLabel names by their own label; every other one, and none, is "MANUAL".
    static const QStringList& labelledTypes();
    // Orange for contra entries, green for receipts, red for the rest (ARGB).
    quint32 accent() const;
};

enum class CashbookFilter { All, Receipts, Payments, Contra };

// One row of a cashbook's list: the entry and the balances after it (over the rows listed).
struct CashbookRow {
    CashbookEntry entry;
    double cash = 0;
    double bank = 0;

    // The entries as rows, their balances going on from `cash` and `bank`.
    static std::vector<CashbookRow> withBalances(std::vector<CashbookEntry> entries, double cash, double bank);
};

// The sums of one sub-period of a periodic view, with the balances it starts from.
struct CashbookPeriod {
    QString label;
    double openingCash = 0;
    double openingBank = 0;
    double cashIn = 0;
    double cashOut = 0;
    double bankIn = 0;
    double bankOut = 0;
    int count = 0;

    double closingTotal() const { return (openingCash + cashIn - cashOut) + (openingBank + bankIn - bankOut); }
    double netFlow() const { return (cashIn + bankIn) - (cashOut + bankOut); }
};

// The cashbook of one period: the balances brought forward and every entry touching cash or bank.
class Cashbook {
public:
    Cashbook() = default;
    // `accounts` is the whole chart (inactive accounts included); `openingTotals` the journal totals
    // up to the instant before `from`; `journal` the entries of the period. Without a cash or bank
    // account no line is taken as its.
    Cashbook(const std::vector<Account>& accounts, const LedgerTotals& openingTotals,
             const std::vector<JournalEntry>& journal, QDateTime from, QDateTime to);

    // The same cashbook begun without its entries, which come a page at a time (appendPage): the
    // period's totals and closing balances are the journal's running totals of the period
    // (`periodTotals`), so they are whole from the first page on.
    static Cashbook paged(const std::vector<Account>& accounts, const LedgerTotals& openingTotals,
                          const LedgerTotals& periodTotals, QDateTime from, QDateTime to);
    // Where the next page begins: after the entry of this date and row id.
    struct PageMark {
        qint64 entryDateMs = 0;
        qint64 entryRowId = 0;
    };
    // What the next page is asked by: the two accounts (empty: the chart lacks it), the period's
    // first instant and its last day's end, and where the page begins (none: at the first entry).
    struct PageRequest {
        QString cashId;
        QString bankId;
        QDateTime from;
        QDateTime to;
        std::optional<PageMark> after;
        // The entries of one filter only (All: every one).
        CashbookFilter filter = CashbookFilter::All;
        // The entries holding this text only (case folded and trimmed; empty: every one), and the
        // chart's accounts other than cash and the bank whose names hold it.
        QString search;
        QStringList searchAccounts;
    };
    PageRequest pageRequest() const;
    // The next entries of the period, in date order after those held, those of the filter paged
    // by alone; `next` none: no more follow.
    void appendPage(const std::vector<JournalEntry>& journal, std::optional<PageMark> next);
    // Whether every entry of the period is held (a paged cashbook until its last page is not).
    bool hasEveryEntry() const { return m_complete && m_pagedBy == CashbookFilter::All && m_pagedSearch.isEmpty(); }
    // Whether every entry of the filter paged by is held.
    bool hasEveryPage() const { return m_complete; }

    // The period's sums of one local day (YYYYMMDD) and kind of entry (CashbookFilter's receipts,
    // payments and contra entries, or none of them: All), in paise, kept by the books.
    struct KeptDay {
        qint64 day = 0;
        CashbookFilter kind = CashbookFilter::All;
        qint64 entries = 0;
        qint64 cashDrPaise = 0;
        qint64 cashCrPaise = 0;
        qint64 bankDrPaise = 0;
        qint64 bankCrPaise = 0;
    };
    // A paged cashbook told its kept days: its counts and periodic views come from them, and a
    // filter then pages through its own entries (pageBy).
    void keepDays(std::vector<KeptDay> days) { m_days = std::move(days); }
    bool keepsDays() const { return m_days.has_value(); }
    // Pages the entries of `filter` that hold `search` (as `filtered` tests it) from the first one
    // on, in place of those held: true when the book now waits for that first page. A book holding
    // every entry, or without kept days (its counts come from its entries), keeps what it holds and
    // answers false.
    bool pageBy(CashbookFilter filter, const QString& search = QString());
    CashbookFilter pagedBy() const { return m_pagedBy; }
    // The search text paged by, case folded and trimmed (empty: none).
    const QString& pagedSearch() const { return m_pagedSearch; }
    const std::optional<PageMark>& nextPage() const { return m_next; }
    // The ids of the cash and bank accounts; none where the chart lacks one.
    const std::optional<QString>& cashAccountId() const { return m_cash; }
    const std::optional<QString>& bankAccountId() const { return m_bank; }

    // The first account coded "1001" (cash) or "1002" (bank) in chart order, if any.
    static const Account* accountCoded(const std::vector<Account>& accounts, const QString& code);
    // The ids of the accounts the book shows, the cash account's (1001) and the bank's (1002), of
    // those the chart holds: the only ones whose totals it reads.
    static QStringList shownAccounts(const std::vector<Account>& accounts);

    const QDateTime& from() const { return m_from; }
    const QDateTime& to() const { return m_to; }
    double openingCash() const { return m_openingCash; }
    double openingBank() const { return m_openingBank; }
    // Every entry of the period, oldest first.
    const std::vector<CashbookEntry>& entries() const { return m_entries; }
    // The entries of one filter whose narration, type label or a counter-account name holds the
    // search text (case folded and trimmed), in date order.
    std::vector<CashbookEntry> filtered(CashbookFilter filter, const QString& search) const;
    // The period's entries of one filter (from the kept days while they are kept).
    int count(CashbookFilter filter) const;

    // The period's money into and out of cash and the bank, over every entry (from the running
    // totals while the entries come a page at a time), or over the kind of entry paged by (from the
    // kept days).
    struct Flows {
        double cashIn = 0;
        double cashOut = 0;
        double bankIn = 0;
        double bankOut = 0;
    };
    Flows flows() const;
    // Over every entry, whatever is filtered: money into and out of the shop's cash and bank. A
    // contra (cash paid into the bank, drawn from it) is neither: it counts once, as a transfer.
    double totalReceipts() const;
    double totalPayments() const;
    double totalTransfers() const;
    double closingCash() const;
    double closingBank() const;

    // The ranges of a periodic view with each one's sums, carrying the balances from one to the next
    // (from the kept days while they are kept).
    std::vector<CashbookPeriod> periods(SubPeriodMode mode) const;

private:
    struct Sums {
        double cashDr = 0;
        double cashCr = 0;
        double bankDr = 0;
        double bankCr = 0;
    };
    void takeChart(const std::vector<Account>& accounts, const LedgerTotals& openingTotals);
    void append(const std::vector<JournalEntry>& journal);

    std::optional<QString> m_cash;
    std::optional<QString> m_bank;
    QHash<QString, QString> m_names;
    bool m_complete = true;
    std::optional<PageMark> m_next;
    CashbookFilter m_pagedBy = CashbookFilter::All;
    QString m_pagedSearch;
    std::optional<std::vector<KeptDay>> m_days;
    // The period's sums from the running totals, for a cashbook read a page at a time.
    std::optional<Sums> m_kept;
    QDateTime m_from;
    QDateTime m_to;
    double m_openingCash = 0;
    double m_openingBank = 0;
    std::vector<CashbookEntry> m_entries;
};
