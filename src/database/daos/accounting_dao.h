#pragma once

#include <QSet>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "database/daos/dao_base.h"

// The double-entry books: the chart of accounts and the journal with its lines.
class AccountingDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- Chart of accounts ----
    // Live accounts by code, compared as text (so "1000" comes before "200").
    std::vector<AccountRow> getAllAccounts(const QString& vendorId);
    std::vector<AccountRow> getActiveAccounts(const QString& vendorId);
    // The live accounts holding a code.
    std::vector<AccountRow> getLiveAccountsWithCode(const QString& vendorId, const QString& accountCode);
    // Deleted accounts are found too.
    std::optional<AccountRow> getAccountByCode(const QString& vendorId, const QString& accountCode);
    std::optional<AccountRow> getAccountById(const QString& vendorId, const QString& accountId);
    // How many of `accountIds` (each once) the shop holds, deleted ones included (as `getAccountById` finds them).
    qint64 countAccountsHeld(const QString& vendorId, const QStringList& accountIds);
    // Writes onto the row of the record's row id or, without one, onto the stored account of its
    // vendor and account id; otherwise inserts. Gives the row id written.
    qint64 upsertAccount(const AccountsCompanion& record);
    // One upsertAccount per record in list order, all in one transaction of its own (a savepoint
    // inside the caller's): the list is written whole or not at all.
    void upsertAccountBatch(const std::vector<AccountsCompanion>& records);
    std::vector<AccountRow> getAccountsModifiedSince(const QString& vendorId, qint64 sinceMs);

    // ---- Journal ----
    // The entry (onto its stored row, found by row id or by its vendor and entry id) and exactly the
    // given lines in place of those it had, in one transaction: all of it is stored or none. The
    // entry must carry its entry id. Lines without a line id get "<entryId>-L<sortOrder>"; a line id
    // held by another entry, or given twice, fails the whole save.
    void saveJournalEntryWithLines(const JournalEntriesCompanion& entry,
                                   const std::vector<JournalEntryLinesCompanion>& lines);
    // The same for an entry new to the file, in the caller's transaction and without a savepoint
    // of its own: the entry and its lines are inserted, nothing is looked up or replaced (a key
    // already held fails the insert, and the caller's transaction with it).
    void insertJournalEntryWithLines(const JournalEntriesCompanion& entry,
                                     const std::vector<JournalEntryLinesCompanion>& lines);
    // Whether the vendor has any journal entry stored, deleted or not.
    bool holdsJournalEntries(const QString& vendorId);
    qint64 deleteLinesByEntryId(const QString& entryId);
    std::vector<JournalEntryLineRow> getLinesForEntry(const QString& entryId);
    // The lines of all the entries, ordered by sort order alone (lines of different entries
    // interleave). Ids are de-duplicated and sent 500 to a query.
    std::vector<JournalEntryLineRow> getLinesForEntries(const QStringList& entryIds);
    std::optional<JournalEntryRow> getJournalEntryById(const QString& vendorId, const QString& entryId);
    std::vector<JournalEntryRow> getJournalEntriesByReference(const QString& vendorId, const QString& referenceType,
                                                              const QString& referenceId);
    // Both ends included, oldest first.
    std::vector<JournalEntryRow> getJournalEntriesBetween(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // The entries getJournalEntriesBetween gives, in its order, each handed over with its lines (in
    // no promised order) as soon as it is read: one statement, each entry's row read once.
    void eachEntryWithLinesBetween(
        const QString& vendorId, qint64 fromMs, qint64 toMs,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // Where a line stands in an account's ledger, which lists lines by their entry's date and row id,
    // then by their place in the entry and their own row id.
    struct LedgerLineKey {
        qint64 entryDateMs = 0;
        qint64 entryRowId = 0;
        qint64 sortOrder = 0;
        qint64 lineRowId = 0;
    };
    // Up to `limit` lines posted to the account from the vendor's live entries dated within the range
    // (both ends included), in ledger order, each handed over with its entry's row as it is read;
    // they begin after `after`, or at the range's first line without it.
    void eachAccountLineBetween(const QString& vendorId, const QString& accountId, qint64 fromMs, qint64 toMs,
                                const std::optional<LedgerLineKey>& after, int limit,
                                const std::function<void(JournalEntryRow&&, JournalEntryLineRow&&)>& onLine);
    // Where an entry stands among the range's entries: by its date, then its row id.
    struct EntryKey {
        qint64 entryDateMs = 0;
        qint64 entryRowId = 0;
    };
    // Up to `limit` of the vendor's live entries dated within the range (both ends included) that
    // have a line on one of the two accounts, in the order eachEntryWithLinesBetween gives them,
    // each with all its lines; they begin after `after`, or at the range's first without it. An
    // empty account id stands for an account the chart lacks.
    void eachEntryOnAccountsBetween(
        const QString& vendorId, const QString& firstAccountId, const QString& secondAccountId, qint64 fromMs,
        qint64 toMs, const std::optional<EntryKey>& after, int limit,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // The same for the entries of one cashbook kind (CashbookKindsDao::Kind), by the kept kinds'
    // index, so that a page of a filter costs its own entries whatever else the range holds.
    void
    eachEntryOfCashbookKind(const QString& vendorId, int kind, qint64 fromMs, qint64 toMs,
                            const std::optional<EntryKey>& after, int limit,
                            const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // What a searched page keeps of the entries it walks: those whose narration is LIKE
    // `narrationLike` (escaped by a backslash) or GLOB `narrationGlob`, whose reference type is one
    // of `types`, or, with `otherTypes`, none of `knownTypes` (or none at all), or that have a line
    // on one of `accountIds`. A null `narrationLike` keeps every entry.
    struct CashbookSearch {
        QString narrationLike;
        QString narrationGlob;
        QStringList types;
        bool otherTypes = false;
        QStringList knownTypes;
        QStringList accountIds;
    };
    // Walks at most `scan` of the entries eachEntryOnAccountsBetween (or, with `kind`,
    // eachEntryOfCashbookKind) gives from `after` on and hands over, in that order and with all their
    // lines, up to `limit` of them that `search` keeps, the walk ending at the last; so a search that
    // keeps few costs no more than `scan` entries a call. When fewer than `limit` are handed over,
    // gives where the walk stopped, the `scan`-th entry, none when the range ended before it.
    std::optional<EntryKey> eachEntryOnAccountsMatching(
        const QString& vendorId, const QString& firstAccountId, const QString& secondAccountId, std::optional<int> kind,
        qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after, int scan, const CashbookSearch& search,
        int limit, const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // Up to `limit` of the entries eachEntryWithLinesBetween gives for the range, in its order and
    // each with all its lines, beginning after `after` (the range's first without it).
    void eachEntryWithLinesPage(
        const QString& vendorId, qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after, int limit,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // The vendor's live entries dated within the range (both ends included) and before `beforeMs`
    // when given, newest first and those of one moment by row id, each with all its lines: the
    // latest moments that hold `limit` entries, the last moment whole, so a page never splits one.
    void eachEntryWithLinesNewestPage(
        const QString& vendorId, qint64 fromMs, qint64 toMs, const std::optional<qint64>& beforeMs, int limit,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // Whether the vendor has a live entry dated from `fromMs` on and before `beforeMs`.
    bool hasEntryBefore(const QString& vendorId, qint64 fromMs, qint64 beforeMs);
    // The same three for the entries of one reference type only, by the live entries' type index,
    // so that a page of one type costs its own entries whatever else the range holds.
    void eachEntryOfTypePage(
        const QString& vendorId, const QString& type, qint64 fromMs, qint64 toMs, const std::optional<EntryKey>& after,
        int limit, const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    void eachEntryOfTypeNewestPage(
        const QString& vendorId, const QString& type, qint64 fromMs, qint64 toMs, const std::optional<qint64>& beforeMs,
        int limit, const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    bool hasEntryOfTypeBefore(const QString& vendorId, const QString& type, qint64 fromMs, qint64 beforeMs);
    // What a search asks of the entries: those of one reference type (every type when empty) whose
    // narration, reference id, type or a line's account name holds the query in any letter case
    // (JournalEntry::matches; `query` in lower case).
    struct EntrySearch {
        QString type;
        QString query;
    };
    // Up to `limit` of the vendor's live entries dated within the range that the search may keep, in
    // the order eachEntryWithLinesPage gives them and each with all its lines, among only the
    // `scan` entries of the range (of the type, when the search names one) that follow `after` (the
    // range's first without it). The engine's test keeps every entry the search keeps and may keep
    // others (it folds the letter case of plain letters only, so it keeps every entry for a query
    // with any other character); the caller tests them again. Short of `limit` candidates, gives
    // the last of the `scan` entries looked through, none when the range ended before it; a full
    // page gives none, its last candidate being where the next begins.
    std::optional<EntryKey> eachSearchCandidatePage(
        const QString& vendorId, const EntrySearch& search, qint64 fromMs, qint64 toMs,
        const std::optional<EntryKey>& after, int scan, int limit,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // The same newest first, as eachEntryWithLinesNewestPage gives them, before `beforeMs` when
    // given: the latest moments that hold `scan` entries are looked through, and of them the
    // candidates of the latest moments that hold `limit` candidates are given, each moment whole.
    // Gives the earliest moment looked through, from which the next page goes back (none when the
    // range held no entry to look at).
    std::optional<qint64> eachSearchCandidateNewestPage(
        const QString& vendorId, const EntrySearch& search, qint64 fromMs, qint64 toMs,
        const std::optional<qint64>& beforeMs, int scan, int limit,
        const std::function<void(JournalEntryRow&&, std::vector<JournalEntryLineRow>&&)>& onEntry);
    // The dates of the newest and the oldest of the vendor's live entries of the type dated within
    // the range (both ends included); none when it holds none. Two seeks of the type index.
    std::optional<std::pair<qint64, qint64>> typeDateSpan(const QString& vendorId, const QString& type, qint64 fromMs,
                                                         qint64 toMs);
    // Per reference type, of the vendor's live entries dated within the range (both ends included):
    // how many, and the dates of the newest and the oldest.
    struct TypeTally {
        int count = 0;
        qint64 newestMs = 0;
        qint64 oldestMs = 0;
    };
    std::map<QString, TypeTally> tallyEntriesByType(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // Per account id: the sums of the debit and credit amounts of the lines of the vendor's live
    // entries dated within the range (both ends included), summed by the engine.
    std::map<QString, std::pair<double, double>> getLedgerTotals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                                                 const QStringList& accounts = {});
    // The ids of the vendor's live entries dated within the range (both ends included).
    QSet<QString> getJournalEntryIdsBetween(const QString& vendorId, qint64 fromMs, qint64 toMs);
    // "<reference type>::<reference id>" of every live entry that has a reference.
    QSet<QString> getJournaledReferenceKeys(const QString& vendorId);
    // The same among the entries that reference one of `referenceIds` (one look-up in the reference
    // index per chunk of ids): what a walk over the records needs for one page of them.
    QSet<QString> getJournaledReferenceKeysAmong(const QString& vendorId, const QStringList& referenceIds);
    // The same of the live entries of `referenceTypes` dated from `fromMs` to `toMs`, one range of
    // the live entries' index (entries lie in the journal as their records do); none when the range
    // holds more than `most`.
    std::optional<QSet<QString>> getJournaledReferenceKeysDated(const QString& vendorId, const QStringList& referenceTypes,
                                                                qint64 fromMs, qint64 toMs, int most);
    std::vector<JournalEntryRow> getJournalEntriesModifiedSince(const QString& vendorId, qint64 sinceMs);
};
