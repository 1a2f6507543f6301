#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "database/daos/accounting_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "models/account.h"
#include "models/journal_entry.h"
#include "services/common/books_session.h"

class AppDatabase;
class HistoricalJournalSource;

// The chart of accounts and the journal of the signed-in vendor. Holds no state: every operation
// reads the open database. Safe to call from any thread but the GUI thread.
class AccountingService {
public:
    // One system account of the chart: the rules find it by its code.
    struct SystemAccount {
        const char* code;
        const char* name;
        const char* type;
        const char* subType; // nullptr: none
        const char* normalBalance;
    };
    // The 23 system accounts in seeding order.
    static const std::vector<SystemAccount>& systemAccounts();

    // Connectivity is asked only for ranges older than the device keeps.
    struct Options {
        std::function<bool()> isOnline = [] { return false; };
        // The cloud's history of old ranges; none while the sync engine has registered none.
        std::function<HistoricalJournalSource*()> history = [] { return nullptr; };
    };

    explicit AccountingService(BooksSession session);
    AccountingService(BooksSession session, Options options);

    // ---- Chart of accounts ----
    // Adds, in one transaction, every system account whose system id the vendor does not hold
    // (deleted or not), whatever other accounts exist. Gives how many were added.
    int seedDefaultAccounts();
    // The vendor's first account with that code, deleted and inactive ones included.
    std::optional<Account> getAccountByCode(const QString& code);
    // The account with that code, made as a system account when there is none.
    Account ensureSystemAccount(const QString& code, const QString& name, const QString& subType, const QString& type);
    // An account of the shop's own; needs "accounting_manage". A code another live account holds is
    // refused with a ValidationException.
    Account createAccount(const QString& code, const QString& name, const std::optional<QString>& subType,
                          const QString& type, const QString& normalBalance, double openingBalance);
    // Writes the entered values over a live account, keeping its id, system and active flags and
    // creation fields; a system account also keeps its code, type and normal balance, by which the
    // postings find it. Needs "accounting_manage"; refuses a code another live account holds.
    Account updateAccount(const QString& accountId, const QString& code, const QString& name,
                          const std::optional<QString>& subType, const QString& type, const QString& normalBalance,
                          double openingBalance);
    // "Account code <code> is already in use."
    static QString codeInUseMessage(const QString& code);
    // Live accounts by code.
    std::vector<Account> getAllAccounts();
    std::vector<Account> getActiveAccounts();
    // The live accounts holding a code (findByCode chooses among them).
    std::vector<Account> getLiveAccountsWithCode(const QString& code);
    // Among live accounts sharing a code: the one with the system id, else the lowest account id.
    static const Account* findByCode(const std::vector<Account>& accounts, const QString& vendorId,
                                     const QString& code);

    // ---- Journal ----
    // Validates and saves one entry with its lines (a savepoint inside the caller's transaction).
    // Throws ValidationException for unbalanced lines (beyond 0.001) or no debit at all. Without an
    // entry id the time-based one is made.
    JournalEntry createJournalEntry(const QDateTime& entryDate, const std::vector<JournalEntryLine>& lines,
                                    const QString& narration, const QString& referenceType,
                                    const std::optional<QString>& referenceId = std::nullopt,
                                    const std::optional<QString>& entryId = std::nullopt);
    // The one way a user posts an entry by hand: a "manual" or "contra" entry without a reference id,
    // checked as createJournalEntry checks every entry. Needs "accounting_manage"; another reference
    // type is refused with a ValidationException.
    JournalEntry postManualEntry(const QDateTime& entryDate, const std::vector<JournalEntryLine>& lines,
                                 const QString& narration, const QString& referenceType);
    // Marks every live entry of the reference deleted, in one transaction; gives how many.
    int softDeleteJournalEntriesByReference(const QString& referenceType, const QString& referenceId);
    // Live entries of the range with their lines, oldest first; old ranges also from the cloud.
    std::vector<JournalEntry> getJournalEntriesBetween(const QDateTime& from, const QDateTime& to);
    // ---- An account's ledger, a page at a time ----
    // One line posted to an account, with its entry (the entry's own lines left out).
    struct LedgerLine {
        JournalEntry entry;
        JournalEntryLine line;
    };
    // Where the next page of a ledger begins: after this line (its entry's date and row id, its
    // place in the entry and its row id, the order the ledger lists lines in).
    struct LedgerMark {
        qint64 entryDateMs = 0;
        qint64 entryRowId = 0;
        qint64 sortOrder = 0;
        qint64 lineRowId = 0;
    };
    struct LedgerPage {
        std::vector<LedgerLine> lines;
        std::optional<LedgerMark> next; // none: the range has no more lines
    };
    static constexpr int kLedgerPageLines = 100;
    // Up to `limit` lines posted to the account in the range (both ends included), oldest first, from
    // `after` on (the range's first without it): the lines getJournalEntriesBetween holds for the
    // account, in its order, two lines of one entry in their entry's order. A range that begins
    // further back than the device keeps, while the cloud can be asked, comes whole in its first page.
    LedgerPage getAccountLedgerPage(const QString& accountId, const QDateTime& from, const QDateTime& to,
                                    const std::optional<LedgerMark>& after = std::nullopt,
                                    int limit = kLedgerPageLines);
    // ---- The entries that move two accounts (cash in hand and the bank), a page at a time ----
    struct EntryMark {
        qint64 entryDateMs = 0;
        qint64 entryRowId = 0;
    };
    struct EntryPage {
        std::vector<JournalEntry> entries;
        std::optional<EntryMark> next; // none: the range has no more entries
    };
    static constexpr int kEntryPageSize = 100;
    // Up to `limit` of the entries getJournalEntriesBetween gives for the range that have a line on
    // either account (an empty id: an account the chart lacks), in its order and with all their
    // lines, from `after` on. A range that begins further back than the device keeps, while the
    // cloud can be asked, comes whole in its first page.
    EntryPage getEntriesOnAccountsPage(const QString& firstAccountId, const QString& secondAccountId,
                                       const QDateTime& from, const QDateTime& to,
                                       const std::optional<EntryMark>& after = std::nullopt,
                                       int limit = kEntryPageSize);
    // The cashbook's kinds of entry as the books keep them: per local day (YYYYMMDD) and kind (0
    // none of the others, 1 a receipt, 2 a payment, 3 a contra entry), the entries with a line on
    // cash in hand (`cashId`) or the bank (`bankId`; an empty id: an account the chart lacks) and
    // their debits and credits on each, in paise; the days holding none are left out. None where
    // the kept days cannot stand for the range: one not made of whole days, one that begins
    // further back than the device keeps while the cloud can be asked, or a chart whose cash or
    // bank account is not the one the books tell the entries apart by.
    struct CashbookDay {
        qint64 day = 0;
        int kind = 0;
        qint64 entries = 0;
        qint64 cashDrPaise = 0;
        qint64 cashCrPaise = 0;
        qint64 bankDrPaise = 0;
        qint64 bankCrPaise = 0;
    };
    std::optional<std::vector<CashbookDay>> getCashbookDays(const QString& cashId, const QString& bankId,
                                                            const QDateTime& from, const QDateTime& to);
    // Up to `limit` of the entries getEntriesOnAccountsPage gives for the range whose kind (as
    // above) is `kind`, in its order and with all their lines, from `after` on; none where the
    // kept kinds cannot stand for the range (as above, whole days aside).
    std::optional<EntryPage> getCashbookKindPage(int kind, const QString& cashId, const QString& bankId,
                                                 const QDateTime& from, const QDateTime& to,
                                                 const std::optional<EntryMark>& after = std::nullopt,
                                                 int limit = kEntryPageSize);
    // A search's step through the entries getEntriesOnAccountsPage gives (or, with `kind`,
    // getCashbookKindPage, where the kept kinds stand for the range): at most `scan` of them are
    // walked from `after` on, and up to `limit` that the search may hold come, in that order and
    // with all their lines; the page's `next` is where the walk stopped. What the search keeps:
    // the narration LIKE `narrationLike` (a backslash escaping) or GLOB `narrationGlob`, a reference
    // type among `types` or, with `otherTypes`, outside `knownTypes`, or a line on `accountIds`; a
    // null `narrationLike` keeps every entry. The test whether an entry holds the search text is the
    // caller's: this only leaves out entries that cannot.
    using EntrySearch = AccountingDao::CashbookSearch;
    EntryPage getEntriesOnAccountsMatching(const QString& cashId, const QString& bankId, std::optional<int> kind,
                                           const QDateTime& from, const QDateTime& to, const EntrySearch& search,
                                           const std::optional<EntryMark>& after, int scan, int limit = kEntryPageSize);
    // Up to `limit` of the entries getJournalEntriesBetween gives for the range, in its order and
    // with all their lines, from `after` on. A range that begins further back than the device
    // keeps, while the cloud can be asked, comes whole in its first page.
    EntryPage getJournalEntriesPage(const QDateTime& from, const QDateTime& to,
                                    const std::optional<EntryMark>& after = std::nullopt, int limit = kEntryPageSize);
    // The entries of getJournalEntriesBetween for the range, newest first (those of one moment in
    // its order), with all their lines, from before `after` on: the latest moments that hold
    // `limit` entries, the last one whole, so a page may pass `limit` by the entries sharing its
    // last moment. A range that begins further back than the device keeps, while the cloud can be
    // asked, comes whole (oldest first) in its first page.
    EntryPage getJournalEntriesNewestPage(const QDateTime& from, const QDateTime& to,
                                          const std::optional<EntryMark>& after = std::nullopt,
                                          int limit = kEntryPageSize);
    // The entries of one reference type, as the two pages above give them for the range filtered to
    // that type, in the order asked for, by the live entries' type index.
    EntryPage getJournalTypePage(const QString& type, const QDateTime& from, const QDateTime& to,
                                 const std::optional<EntryMark>& after, bool newestFirst,
                                 int limit = kEntryPageSize);
    // The entries a search keeps (JournalEntry::matches of `search`, in any letter case), of one
    // reference type unless `type` is empty, as the pages above give them in the order asked for,
    // a stretch of the range at a time: a page ends once it holds `limit` entries or has looked
    // through `scan` of the range's entries (of the type), so it may hold none and still be
    // followed by another; each of its entries comes with all its lines. An empty search gives the
    // pages above. A range that begins further back than the device keeps, while the cloud can be
    // asked, comes whole in its first page.
    static constexpr int kSearchScan = 2000;
    EntryPage getJournalSearchPage(const QString& type, const QString& search, const QDateTime& from,
                                   const QDateTime& to, const std::optional<EntryMark>& after, bool newestFirst,
                                   int limit = kEntryPageSize, int scan = kSearchScan);
    // The journal as the books keep it per local day (YYYYMMDD) and reference type: the live entries
    // and the debits and credits of their lines, in paise; the days holding none are left out. None
    // where the kept days cannot stand for the range: one not made of whole days, one that begins
    // further back than the device keeps while the cloud can be asked, or a store not yet summed.
    struct JournalDay {
        qint64 day = 0;
        QString type;
        qint64 entries = 0;
        qint64 debitPaise = 0;
        qint64 creditPaise = 0;
    };
    std::optional<std::vector<JournalDay>> getJournalDays(const QDateTime& from, const QDateTime& to,
                                                          const QString& type = {});
    // The same as one entry per kept day and type, standing for that day's entries of the type
    // (JournalEntry::standsFor) at the day's start, with one line of their debits and credits.
    std::optional<std::vector<JournalEntry>> getJournalDaySums(const QDateTime& from, const QDateTime& to);
    // The kept days summed by month and type: one entry per month and type standing for its
    // entries, at the start of the first of the month's days in the range that holds one.
    // What the summing views show (months, quarters, years, types) they show alike; none where
    // getJournalDays gives none.
    std::optional<std::vector<JournalEntry>> getJournalMonthSums(const QDateTime& from, const QDateTime& to);
    // What the journal of a range sums before its entries are read: how many there are, of each
    // reference type (with the dates of its newest and oldest), and the debits and credits of their
    // lines (getJournalTotals).
    struct TypeTally {
        int count = 0;
        qint64 newestMs = 0;
        qint64 oldestMs = 0;
    };
    struct JournalSummary {
        int entries = 0;
        std::map<QString, TypeTally> byType;
        double debit = 0;
        double credit = 0;
        // The kept days the counts were summed from (as getJournalDaySums, or getJournalMonthSums
        // when summed by months, gives them), when they stand for the range.
        std::optional<std::vector<JournalEntry>> daySums;
        // Counts one more entry of the type, dated at `dateMs`.
        void addTo(const QString& type, qint64 dateMs);
        // Counts the entries and sums their lines, each entry's lines summed first.
        void add(const std::vector<JournalEntry>& found);
    };
    // By months the summary's daySums are getJournalMonthSums', its counts by type summed from them.
    // Given a type, where the kept days stand for the range, the summary is that type's alone: its
    // count and dates, the debits and credits of its entries and the kept rows of it only, read
    // at the cost of that type's rows; elsewhere the type is not looked at.
    enum class SumsBy { day, month };
    JournalSummary getJournalSummary(const QDateTime& from, const QDateTime& to, SumsBy sums = SumsBy::day,
                                     const QString& type = {});
    // The debits and credits of every line of the range's entries, summed from the per-account
    // totals (the journal's running totals, with any cloud entries the range adds).
    std::pair<double, double> getJournalTotals(const QDateTime& from, const QDateTime& to);
    // Per account id: (total debit, total credit) over the range; of `accounts` alone when given.
    std::map<QString, std::pair<double, double>> getLedgerTotals(const QDateTime& from, const QDateTime& to,
                                                                 const QStringList& accounts = {});

    // The shortest text that reads back as the same number, with a decimal point ("100.0").
    static QString shortestDecimal(double value);
    // Ranges that begin further back than this are also asked of the cloud.
    static constexpr qint64 kLocalHistoryMs = 46656000LL * 1000;

    const BooksSession& session() const { return m_session; }

private:
    std::shared_ptr<AppDatabase> database() const { return m_session.database(); }
    // The live entries of the range with their lines, oldest first.
    std::vector<JournalEntry> entriesForRange(const QDateTime& from, const QDateTime& to);
    // The cloud's live entries of this shop in an old range that are not held here (none for a
    // recent range, offline, or when the cloud fails, which is logged).
    // Whether a range from `from` on is supplemented from the cloud's history.
    bool asksCloud(const QDateTime& from) const;
    // The kept days of the range summed by month and type, where getJournalDays gives days.
    std::optional<std::vector<JournalTypeDaysDao::Month>> keptMonths(const QDateTime& from, const QDateTime& to,
                                                                     const QString& type = {});
    // `read(store, firstDay, lastDay)` over the kept days of a range of whole local days held here,
    // or none where the store cannot stand for them (the cloud's range, part of a day, not filled).
    template <class Read>
    auto readKeptDays(const QDateTime& from, const QDateTime& to, Read read)
        -> std::optional<decltype(read(std::declval<JournalTypeDaysDao&>(), qint64(), qint64()))>;
    std::vector<JournalEntry> cloudEntriesForRange(const QDateTime& from, const QDateTime& to,
                                                   const std::function<bool(const QString&)>& heldHere);

    BooksSession m_session;
    Options m_options;
};
