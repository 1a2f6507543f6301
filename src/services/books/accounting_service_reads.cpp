// The books as the screens read them: entries of a range, pages of the journal, the cashbook and an
// account's ledger, and the days, months and totals the reports sum.
#include "services/books/accounting_service.h"

#include <QDebug>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/mappers/journal_entry_mapper.h"
#include "database/report_reads.h"
#include "services/common/historical_journal_source.h"
#include "services/common/sync_gateway.h"
#include "utils/app_exception.h"
#include "utils/money.h"
#include "utils/error_handler.h"

// Local entries come first, in the order the read delivers them; the cloud's additions are merged
// in only when there are some. The paged reads below use this for a range that asks the cloud,
// because such a range cannot be paged by row id.
std::vector<JournalEntry> AccountingService::entriesForRange(const QDateTime& from, const QDateTime& to) {
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    std::vector<JournalEntry> out;
    // The entries and their lines in one read, each entry made whole as it comes.
    db->accountingDao().eachEntryWithLinesBetween(
        vendorId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(),
        [&out](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
            JournalEntry e = JournalEntryRowMapper::toModel(row);
            e.lines.reserve(lines.size());
            for (const JournalEntryLineRow& l : lines) e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
            // Lines with the same sortOrder keep the order the read gave them, since the sort is
            // stable.
            std::stable_sort(e.lines.begin(), e.lines.end(), [](const JournalEntryLine& a, const JournalEntryLine& b) {
                return a.sortOrder < b.sortOrder;
            });
            out.push_back(std::move(e));
        });

    // The id set is built at the first question, so a range that never gets a cloud entry to check
    // does not pay for it. It sees only local ids, because cloudEntriesForRange has returned
    // before any cloud entry is appended to `out`.
    std::optional<QSet<QString>> held;
    const auto heldHere = [&](const QString& id) {
        if (!held) {
            held.emplace();
            for (const JournalEntry& e : out) held->insert(e.entryId);
        }
        return held->contains(id);
    };
    std::vector<JournalEntry> cloud = cloudEntriesForRange(from, to, heldHere);
    if (!cloud.empty()) {
        for (JournalEntry& e : cloud) out.push_back(std::move(e));
        // Local entries stand ahead of the cloud's before this sort, and a stable sort keeps them
        // ahead where two share an entryDate. With no additions the sort is skipped and the read's
        // own order stays.
        std::stable_sort(out.begin(), out.end(),
                         [](const JournalEntry& a, const JournalEntry& b) { return a.entryDate < b.entryDate; });
    }
    return out;
}

// Only the start of the range decides: it must lie strictly further back than kLocalHistoryMs from
// the session's now. A range starting exactly at that distance stays local, however far it runs.
// The clock and the connection are looked at afresh on each call, so two pages of one range may
// get different answers.
bool AccountingService::asksCloud(const QDateTime& from) const {
    if (from.toMSecsSinceEpoch() >= m_session.now().toMSecsSinceEpoch() - kLocalHistoryMs) return false;
    // The history getter may be unset or may give null, and both mean the file alone answers. An
    // unset isOnline counts as offline.
    HistoricalJournalSource* source = m_options.history ? m_options.history() : nullptr;
    return source && m_options.isOnline && m_options.isOnline();
}

// Returns just the entries to add to the local ones, never the local ones themselves. An unasked
// cloud, a missing reply and a failure all give an empty list, so callers go on with what the file
// holds and need no error path.
std::vector<JournalEntry> AccountingService::cloudEntriesForRange(const QDateTime& from, const QDateTime& to,
                                                                  const std::function<bool(const QString&)>& heldHere) {
    std::vector<JournalEntry> added;
    if (!asksCloud(from)) return added;
    const QDateTime deviceNow = m_session.now();
    // asksCloud returned true only after this same getter gave a non-null source, so that test has
    // to stay ahead of this line.
    HistoricalJournalSource* source = m_options.history();
    const QString vendorId = m_session.vendorId();
    try {
        const auto reply = source->fetchHistoricalData(from, to, {QStringLiteral("journalEntries")});
        if (!reply) return added;
        const auto list = reply->find(QStringLiteral("journalEntries"));
        if (list == reply->end()) return added;
        // Ids already accepted from this reply: an entry the reply repeats is added once, the
        // first copy winning.
        QSet<QString> taken;
        for (const QJsonObject& json : list->second) {
            JournalEntry e = JournalEntry::fromJson(json, deviceNow);
            // The cloud's history is of every shop and keeps withdrawn entries: only this shop's
            // live entries of the range count, and a copy held here wins, live or withdrawn (an
            // expense deleted here and not yet uploaded must not count again from the cloud).
            if (e.vendorId != vendorId || e.isDeleted) continue;
            // Both ends of the range are inclusive, and the reply is filtered again here instead
            // of relying on the source to cut it exactly.
            if (e.entryDate < from || e.entryDate > to) continue;
            // The in-memory checks come before the database lookup below, so most repeats cost no
            // query.
            if (heldHere(e.entryId) || taken.contains(e.entryId)) continue;
            // heldHere knows only the ids of the range. This lookup goes by id alone, so it also
            // finds a local copy dated outside the range, which would otherwise be counted under
            // the cloud's older date.
            if (database()->accountingDao().getJournalEntryById(vendorId, e.entryId)) continue;
            taken.insert(e.entryId);
            added.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        qDebug() << "AccountingService: historical journal supplement failed (using local):" << e.what();
        // A failure halfway through the list drops what was already accepted: the supplement is
        // added complete or not at all.
        added.clear();
    }
    return added;
}

std::vector<JournalEntry> AccountingService::getJournalEntriesBetween(const QDateTime& from, const QDateTime& to) {
    const ReportReads reads;
    return entriesForRange(from, to);
}

// Pages go by mark: the caller hands back `next` as `after` until `next` is unset. A range that
// asks the cloud ignores `limit`: the first call returns all its lines with no mark, and a call
// with a mark returns nothing.
AccountingService::LedgerPage AccountingService::getAccountLedgerPage(const QString& accountId, const QDateTime& from,
                                                                      const QDateTime& to,
                                                                      const std::optional<LedgerMark>& after,
                                                                      int limit) {
    const ReportReads reads;
    LedgerPage page;
    // Zero or a negative limit gives an empty page without a mark, so a caller that follows marks
    // stops here.
    if (limit <= 0) return page;
    // Leaves room for the `limit + 1` below: a limit of 2147483647 becomes 2147483646, and adding
    // one no longer overflows int.
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    if (asksCloud(from)) {
        // The cloud's entries interleave with the file's, so such a range is read whole at once.
        if (after) return page;
        for (JournalEntry& e : entriesForRange(from, to)) {
            // The lines are taken out first, so the entry copied into each LedgerLine carries its
            // own fields and no lines. An entry with two lines on this account gives two ledger
            // lines, each with its own copy of the entry.
            std::vector<JournalEntryLine> lines = std::move(e.lines);
            e.lines.clear();
            for (JournalEntryLine& l : lines)
                if (l.accountId == accountId) page.lines.push_back({e, std::move(l)});
        }
        return page;
    }
    // The mark has four parts because a page can end between two lines of one entry, or between
    // two entries of the same moment; the date alone could not say where to go on.
    std::optional<AccountingDao::LedgerLineKey> key;
    if (after)
        key = AccountingDao::LedgerLineKey{after->entryDateMs, after->entryRowId, after->sortOrder, after->lineRowId};
    // One line past the page tells whether another follows.
    database()->accountingDao().eachAccountLineBetween(
        m_session.vendorId(), accountId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), key, limit + 1,
        [&page](JournalEntryRow&& entry, JournalEntryLineRow&& line) {
            page.lines.push_back({JournalEntryRowMapper::toModel(entry), JournalEntryLineRowMapper::toModel(line)});
        });
    // With a limit of 50 and 51 lines read, the 51st is dropped and the mark names the 50th, so
    // the next page begins with the dropped line. With 50 or fewer read, `next` stays unset and
    // the range is finished.
    if (int(page.lines.size()) > limit) {
        page.lines.pop_back();
        const LedgerLine& last = page.lines.back();
        page.next =
            LedgerMark{last.entry.entryDate.toMSecsSinceEpoch(), last.entry.id, last.line.sortOrder, last.line.id};
    }
    return page;
}

namespace {

// An entry read with its lines, the lines ordered as the whole read orders them.
JournalEntry entryOf(const JournalEntryRow& row, const std::vector<JournalEntryLineRow>& lines) {
    JournalEntry e = JournalEntryRowMapper::toModel(row);
    e.lines.reserve(lines.size());
    for (const JournalEntryLineRow& l : lines) e.lines.push_back(JournalEntryLineRowMapper::toModel(l));
    std::stable_sort(e.lines.begin(), e.lines.end(),
                     [](const JournalEntryLine& a, const JournalEntryLine& b) { return a.sortOrder < b.sortOrder; });
    return e;
}

// A page read one entry past `limit`: that entry, when there is one, only says where the next begins.
void endPage(AccountingService::EntryPage& page, int limit) {
    // Callers ask for at most limit + 1 entries, so one pop is enough, and they have already
    // turned away limits below 1, so an entry is left for back() after the pop.
    if (int(page.entries.size()) <= limit) return;
    page.entries.pop_back();
    const JournalEntry& last = page.entries.back();
    // The mark names the last entry kept, not the one dropped. With a limit of 2 and entries A, B
    // and C read, C is dropped, the mark is B, and the next page starts after B with C.
    page.next = AccountingService::EntryMark{last.entryDate.toMSecsSinceEpoch(), last.id};
}

} // namespace

// An entry is listed once even when it touches both accounts. An empty account id stands for no
// account, so a caller interested in one account can leave the other empty.
AccountingService::EntryPage AccountingService::getEntriesOnAccountsPage(const QString& firstAccountId,
                                                                         const QString& secondAccountId,
                                                                         const QDateTime& from, const QDateTime& to,
                                                                         const std::optional<EntryMark>& after,
                                                                         int limit) {
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    // Needed only for ranges merged with the cloud; otherwise the query selects by account. The
    // isEmpty tests keep an empty id from matching lines whose own accountId is empty.
    const auto touches = [&](const JournalEntry& e) {
        return std::any_of(e.lines.begin(), e.lines.end(), [&](const JournalEntryLine& l) {
            return (!firstAccountId.isEmpty() && l.accountId == firstAccountId) ||
                   (!secondAccountId.isEmpty() && l.accountId == secondAccountId);
        });
    };
    if (asksCloud(from)) {
        // The cloud's entries interleave with the file's, so such a range is read whole at once.
        if (after) return page;
        for (JournalEntry& e : entriesForRange(from, to))
            if (touches(e)) page.entries.push_back(std::move(e));
        return page;
    }
    // Without a mark the key stays unset and the read begins at the start of the range.
    std::optional<AccountingDao::EntryKey> key;
    if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
    // One entry past the page tells whether another follows.
    database()->accountingDao().eachEntryOnAccountsBetween(
        m_session.vendorId(), firstAccountId, secondAccountId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), key,
        limit + 1, [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
            page.entries.push_back(entryOf(row, lines));
        });
    endPage(page, limit);
    return page;
}

// An unset result means the kept days cannot answer and the caller has to read the entries
// instead; an empty vector is a real answer, a range without kept days.
std::optional<std::vector<AccountingService::CashbookDay>> AccountingService::getCashbookDays(const QString& cashId,
                                                                                              const QString& bankId,
                                                                                              const QDateTime& from,
                                                                                              const QDateTime& to) {
    const ReportReads reads;
    // Kept rows cover whole days, so the range must begin at a day's start and end on a day's last
    // millisecond. From 1 March 00:00:00.000 to 31 March 23:59:59.999 passes, because one
    // millisecond more is the start of 1 April. startOfDay is used instead of a fixed midnight,
    // since in some time zones a day can begin later.
    if (asksCloud(from) || from > to || from != from.date().startOfDay() ||
        to.addMSecs(1) != to.date().addDays(1).startOfDay())
        return std::nullopt;
    const auto db = database();
    CashbookKindsDao kinds(*db);
    // The kept kinds count only for the cash and bank accounts they were classified by; for
    // another pair they would answer a different question.
    if (!kinds.classifiesBy(m_session.vendorId(), cashId, bankId)) return std::nullopt;
    // Packs a date into a number that sorts as the calendar does: 7 March 2024 is 20240000 + 300 +
    // 7 = 20240307.
    const auto key = [](const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); };
    std::vector<CashbookDay> out;
    for (const CashbookKindsDao::Day& d : kinds.days(m_session.vendorId(), key(from.date()), key(to.date())))
        out.push_back({d.day, d.kind, d.entries, d.cashDrPaise, d.cashCrPaise, d.bankDrPaise, d.bankCrPaise});
    return out;
}

// Unset means the kept kinds cannot serve this range or these accounts, while an empty page means
// no entries of the kind. Unlike getCashbookDays it accepts a range that cuts a day, since it
// reads entries and not day rows.
std::optional<AccountingService::EntryPage>
AccountingService::getCashbookKindPage(int kind, const QString& cashId, const QString& bankId, const QDateTime& from,
                                       const QDateTime& to, const std::optional<EntryMark>& after, int limit) {
    const ReportReads reads;
    // Tested before the limit, so even a call with a limit of 0 learns whether the kinds are
    // available.
    if (asksCloud(from) || !CashbookKindsDao(*database()).classifiesBy(m_session.vendorId(), cashId, bankId))
        return std::nullopt;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    std::optional<AccountingDao::EntryKey> key;
    if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
    // One entry past the page tells whether another follows.
    database()->accountingDao().eachEntryOfCashbookKind(
        m_session.vendorId(), kind, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), key, limit + 1,
        [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
            page.entries.push_back(entryOf(row, lines));
        });
    endPage(page, limit);
    return page;
}

// `scan` bounds how far one call walks and `limit` how many entries it returns. A short or even
// empty page may therefore carry a mark, and the caller must go on until `next` is unset, not
// until a page comes back empty.
AccountingService::EntryPage
AccountingService::getEntriesOnAccountsMatching(const QString& cashId, const QString& bankId, std::optional<int> kind,
                                                const QDateTime& from, const QDateTime& to, const EntrySearch& search,
                                                const std::optional<EntryMark>& after, int scan, int limit) {
    // The cloud's entries interleave with the file's: such a range comes whole, as unsearched.
    if (asksCloud(from)) return getEntriesOnAccountsPage(cashId, bankId, from, to, after, limit);
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    // Without the kept kinds the walk takes every kind, the caller keeping its own.
    if (kind && !CashbookKindsDao(*database()).classifiesBy(m_session.vendorId(), cashId, bankId)) kind.reset();
    std::optional<AccountingDao::EntryKey> key;
    if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
    // One entry past the page tells whether another follows; short of it, the walk's end does.
    const std::optional<AccountingDao::EntryKey> stopped = database()->accountingDao().eachEntryOnAccountsMatching(
        m_session.vendorId(), cashId, bankId, kind, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), key, scan, search,
        limit + 1, [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
            page.entries.push_back(entryOf(row, lines));
        });
    endPage(page, limit);
    // The mark set by endPage takes precedence. On a full page the entry read past the limit was
    // dropped, and going on from where the walk stopped could pass over it.
    if (!page.next && stopped) page.next = EntryMark{stopped->entryDateMs, stopped->entryRowId};
    return page;
}

// The mark pairs the entry's date with its row id, so a page may end between entries of the same
// moment. A range that asks the cloud comes whole on the first call, beyond `limit` if need be,
// and has no second page.
AccountingService::EntryPage AccountingService::getJournalEntriesPage(const QDateTime& from, const QDateTime& to,
                                                                      const std::optional<EntryMark>& after,
                                                                      int limit) {
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    if (asksCloud(from)) {
        // The cloud's entries interleave with the file's, so such a range is read whole at once.
        if (!after) page.entries = entriesForRange(from, to);
        return page;
    }
    std::optional<AccountingDao::EntryKey> key;
    if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
    // One entry past the page tells whether another follows.
    database()->accountingDao().eachEntryWithLinesPage(
        m_session.vendorId(), from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch(), key, limit + 1,
        [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
            page.entries.push_back(entryOf(row, lines));
        });
    endPage(page, limit);
    return page;
}

// Here a mark is only a moment, not an entry. Entries sharing a moment are not split between
// pages, so a page can hold more than `limit` entries.
AccountingService::EntryPage AccountingService::getJournalEntriesNewestPage(const QDateTime& from,
                                                                            const QDateTime& to,
                                                                            const std::optional<EntryMark>& after,
                                                                            int limit) {
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    if (asksCloud(from)) {
        if (!after) page.entries = entriesForRange(from, to);
        return page;
    }
    AccountingDao& dao = database()->accountingDao();
    const qint64 fromMs = from.toMSecsSinceEpoch();
    // Only the mark's date is used; the next page takes what lies strictly before it, and the row
    // id plays no part.
    std::optional<qint64> before;
    if (after) before = after->entryDateMs;
    dao.eachEntryWithLinesNewestPage(m_session.vendorId(), fromMs, to.toMSecsSinceEpoch(), before, limit,
                                     [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
                                         page.entries.push_back(entryOf(row, lines));
                                     });
    // A page ends on a whole moment: the next one begins before it.
    if (int(page.entries.size()) >= limit) {
        // The read runs from newest to oldest, so the last entry is the oldest. The limit is at
        // least 1 here, so a page that reached it is not empty.
        const qint64 oldest = page.entries.back().entryDate.toMSecsSinceEpoch();
        // A page short of the limit has used up the range. A full one asks whether anything older
        // remains, so the caller is not sent to fetch an empty last page. The mark's row id is 0
        // because the moment alone matters.
        if (dao.hasEntryBefore(m_session.vendorId(), fromMs, oldest)) page.next = EntryMark{oldest, 0};
    }
    return page;
}

// The two directions make different marks: oldest first goes on after an entry, newest first
// before a moment. A mark must go back with the same `newestFirst` it came from.
AccountingService::EntryPage AccountingService::getJournalTypePage(const QString& type, const QDateTime& from,
                                                                   const QDateTime& to,
                                                                   const std::optional<EntryMark>& after,
                                                                   bool newestFirst, int limit) {
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    if (asksCloud(from)) {
        if (after) return page;
        for (JournalEntry& e : entriesForRange(from, to))
            if (e.referenceType == type) page.entries.push_back(std::move(e));
        return page;
    }
    AccountingDao& dao = database()->accountingDao();
    const QString vendor = m_session.vendorId();
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    const auto add = [&page](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
        page.entries.push_back(entryOf(row, lines));
    };
    if (!newestFirst) {
        std::optional<AccountingDao::EntryKey> key;
        if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
        // One entry past the page tells whether another follows.
        dao.eachEntryOfTypePage(vendor, type, fromMs, toMs, key, limit + 1, add);
        endPage(page, limit);
        return page;
    }
    // No extra entry is asked for in this direction. Dropping one could split a moment between
    // pages, so a separate question below finds out whether more follow.
    std::optional<qint64> before;
    if (after) before = after->entryDateMs;
    dao.eachEntryOfTypeNewestPage(vendor, type, fromMs, toMs, before, limit, add);
    // A page ends on a whole moment: the next one begins before it.
    if (int(page.entries.size()) >= limit) {
        const qint64 oldest = page.entries.back().entryDate.toMSecsSinceEpoch();
        if (dao.hasEntryOfTypeBefore(vendor, type, fromMs, oldest)) page.next = EntryMark{oldest, 0};
    }
    return page;
}

// With no search text this is plain paging by type or over all types, and `scan` is not used. With
// text, `limit` counts the candidates read, not the entries kept, so a page may be short or empty
// and still have a mark to follow.
AccountingService::EntryPage AccountingService::getJournalSearchPage(const QString& type, const QString& search,
                                                                     const QDateTime& from, const QDateTime& to,
                                                                     const std::optional<EntryMark>& after,
                                                                     bool newestFirst, int limit, int scan) {
    if (search.isEmpty()) {
        if (!type.isEmpty()) return getJournalTypePage(type, from, to, after, newestFirst, limit);
        return newestFirst ? getJournalEntriesNewestPage(from, to, after, limit)
                           : getJournalEntriesPage(from, to, after, limit);
    }
    const ReportReads reads;
    EntryPage page;
    if (limit <= 0) return page;
    limit = std::min(limit, std::numeric_limits<int>::max() - 1);
    // A scan of zero or less is taken as 1, so a call always has some stretch to look through.
    scan = std::max(scan, 1);
    // The text is lowered once, and the same form goes to the engine and to the entry's own
    // matches().
    const QString query = search.toLower();
    // An empty type accepts all types. This one test serves both the merged cloud range and the
    // engine's candidates, so both keep the same entries.
    const auto kept = [&](const JournalEntry& e) {
        return (type.isEmpty() || e.referenceType == type) && e.matches(query);
    };
    if (asksCloud(from)) {
        if (after) return page;
        for (JournalEntry& e : entriesForRange(from, to))
            if (kept(e)) page.entries.push_back(std::move(e));
        return page;
    }
    AccountingDao& dao = database()->accountingDao();
    const QString vendor = m_session.vendorId();
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    // The engine's candidates are tested again here, so only the entries the search keeps are listed.
    int candidates = 0;
    // Follows each candidate, kept or not. If the limit is 20 and only 3 of 20 candidates are
    // kept, the page has 3 entries and its mark stands at the 20th; a mark at the 3rd kept one
    // would read the rejected ones after it again.
    EntryMark lastCandidate;
    const auto add = [&](JournalEntryRow&& row, std::vector<JournalEntryLineRow>&& lines) {
        JournalEntry e = entryOf(row, lines);
        ++candidates;
        // Taken before the entry is moved into the page, as a moved-from entry can no longer be
        // relied on.
        lastCandidate = EntryMark{e.entryDate.toMSecsSinceEpoch(), e.id};
        if (kept(e)) page.entries.push_back(std::move(e));
    };
    if (!newestFirst) {
        std::optional<AccountingDao::EntryKey> key;
        if (after) key = AccountingDao::EntryKey{after->entryDateMs, after->entryRowId};
        // The plain limit is passed, without one more, so a page with exactly `limit` candidates
        // gets a mark even if nothing follows; the next call then returns an empty page without
        // one.
        const std::optional<AccountingDao::EntryKey> end =
            dao.eachSearchCandidatePage(vendor, {type, query}, fromMs, toMs, key, scan, limit, add);
        // A page full of candidates goes on after its last; a stretch looked through, after it.
        if (candidates >= limit)
            page.next = lastCandidate;
        else if (end)
            page.next = EntryMark{end->entryDateMs, end->entryRowId};
        return page;
    }
    std::optional<qint64> before;
    if (after) before = after->entryDateMs;
    // The moment down to which the walk has looked; unset, there is no further page. The check
    // below asks for any older entry of the type, not for one that matches the text, so a
    // following page can still turn out empty.
    const std::optional<qint64> reached =
        dao.eachSearchCandidateNewestPage(vendor, {type, query}, fromMs, toMs, before, scan, limit, add);
    // A page ends on a whole moment: the next one begins before it.
    if (reached && (type.isEmpty() ? dao.hasEntryBefore(vendor, fromMs, *reached)
                                   : dao.hasEntryOfTypeBefore(vendor, type, fromMs, *reached)))
        page.next = EntryMark{*reached, 0};
    return page;
}

namespace {
// The same packing as the key in getCashbookDays: 31 December 2024 becomes 20241231. standIns
// takes it apart again, so the two must change together.
qint64 dayKey(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }
// Both ends are inclusive, so the range must end on the last millisecond of a day: an end at
// 23:59:59.000 is refused, and so is a range that runs backwards.
bool wholeDays(const QDateTime& from, const QDateTime& to) {
    return from <= to && from == from.date().startOfDay() && to.addMSecs(1) == to.date().addDays(1).startOfDay();
}
} // namespace

// The one gate to the kept rows, for days and months alike: the result type follows from what
// `read` returns. `read` runs at most once, with the store and the first and last day keys. An
// unset result means the caller must get its answer from the entries.
template <class Read>
auto AccountingService::readKeptDays(const QDateTime& from, const QDateTime& to, Read read)
    -> std::optional<decltype(read(std::declval<JournalTypeDaysDao&>(), qint64(), qint64()))> {
    const ReportReads reads;
    if (asksCloud(from) || !wholeDays(from, to)) return std::nullopt;
    const auto db = database();
    JournalTypeDaysDao store(*db);
    // A store not yet filled must give no answer instead of an empty one, which would look like
    // days without entries.
    if (!store.filled()) return std::nullopt;
    return read(store, dayKey(from.date()), dayKey(to.date()));
}

// Unset when readKeptDays refuses the range; an empty vector means the range has no kept rows.
// Amounts stay in whole paise here, so sums made from them have no rounding.
std::optional<std::vector<AccountingService::JournalDay>> AccountingService::getJournalDays(const QDateTime& from,
                                                                                            const QDateTime& to,
                                                                                            const QString& type) {
    return readKeptDays(from, to, [this, &type](JournalTypeDaysDao& store, qint64 first, qint64 last) {
        std::vector<JournalDay> out;
        for (JournalTypeDaysDao::Day& d : store.days(m_session.vendorId(), first, last, type))
            out.push_back({d.day, std::move(d.type), d.entries, d.debitPaise, d.creditPaise});
        return out;
    });
}

namespace {
// One entry per kept row (a day's or a month's, of one type), standing for its entries at the start
// of the row's day.
template <class Row>
std::vector<JournalEntry> standIns(const std::vector<Row>& rows, const QString& vendorId, qint64 Row::*dayOf) {
    std::vector<JournalEntry> out;
    out.reserve(rows.size());
    // A day's types come together, and a day's start costs a look at the time zone: one per day.
    qint64 startedDay = -1;
    QDateTime start;
    for (const Row& d : rows) {
        // `dayOf` names the field holding the day key, since day rows and month rows call it
        // differently.
        const qint64 day = d.*dayOf;
        if (day != startedDay) {
            startedDay = day;
            // Undoes dayKey: 20240307 / 10000 is 2024, 202403 % 100 is 3 and 20240307 % 100 is 7.
            start = QDate(int(day / 10000), int(day / 100 % 100), int(day % 100)).startOfDay();
        }
        JournalEntry e(start);
        e.vendorId = vendorId;
        e.referenceType = d.type;
        e.standsFor = int(d.entries);
        JournalEntryLine sums(start);
        // Whole paise become the amount only at the end: 12345 paise gives 123.45.
        sums.debitAmount = double(d.debitPaise) / 100;
        sums.creditAmount = double(d.creditPaise) / 100;
        e.lines.push_back(std::move(sums));
        out.push_back(std::move(e));
    }
    return out;
}
} // namespace

// Passes the unset result on, so a caller can tell days that cannot be used from a range with
// nothing in it.
std::optional<std::vector<JournalEntry>> AccountingService::getJournalDaySums(const QDateTime& from,
                                                                           const QDateTime& to) {
    const std::optional<std::vector<JournalDay>> days = getJournalDays(from, to);
    if (!days) return std::nullopt;
    return standIns(*days, m_session.vendorId(), &JournalDay::day);
}

// The gate asks for whole days, not whole months: the store gets the exact first and last day of
// the range, even when they fall inside a month.
std::optional<std::vector<JournalTypeDaysDao::Month>> AccountingService::keptMonths(const QDateTime& from,
                                                                                   const QDateTime& to,
                                                                                   const QString& type) {
    return readKeptDays(from, to, [this, &type](JournalTypeDaysDao& store, qint64 first, qint64 last) {
        return store.months(m_session.vendorId(), first, last, type);
    });
}

std::optional<std::vector<JournalEntry>> AccountingService::getJournalMonthSums(const QDateTime& from,
                                                                             const QDateTime& to) {
    const std::optional<std::vector<JournalTypeDaysDao::Month>> months = keptMonths(from, to);
    if (!months) return std::nullopt;
    return standIns(*months, m_session.vendorId(), &JournalTypeDaysDao::Month::firstDay);
}

// A new type starts at count 0 with both dates set to this one, so the increment and comparisons
// below serve first and later entries alike. Dates 500, 200 and 900 give a count of 3, newest 900
// and oldest 200, in whatever order they come.
void AccountingService::JournalSummary::addTo(const QString& type, qint64 dateMs) {
    const auto it = byType.try_emplace(type, TypeTally{0, dateMs, dateMs}).first;
    ++it->second.count;
    it->second.newestMs = std::max(it->second.newestMs, dateMs);
    it->second.oldestMs = std::min(it->second.oldestMs, dateMs);
}

// Adds to what the summary already holds, so it can be called for one batch after another. Each
// element counts as one entry; standsFor is not looked at.
void AccountingService::JournalSummary::add(const std::vector<JournalEntry>& found) {
    for (const JournalEntry& e : found) {
        ++entries;
        addTo(e.referenceType, e.entryDate.toMSecsSinceEpoch());
        debit += e.debitTotal();
        credit += e.creditTotal();
    }
}

// Takes the cheapest source that can answer: kept month or day rows if asked for and usable, else
// a tally by the engine. A range that asks the cloud is summed from its entries. daySums is set
// only when kept rows were used, so its presence tells the caller which way was taken.
AccountingService::JournalSummary AccountingService::getJournalSummary(const QDateTime& from, const QDateTime& to,
                                                                       SumsBy sums, const QString& type) {
    const ReportReads reads;
    JournalSummary summary;
    if (asksCloud(from)) {
        for (const JournalEntry& e : entriesForRange(from, to)) {
            ++summary.entries;
            summary.addTo(e.referenceType, e.entryDate.toMSecsSinceEpoch());
            for (const JournalEntryLine& l : e.lines) {
                summary.debit += l.debitAmount;
                summary.credit += l.creditAmount;
            }
        }
        return summary;
    }
    const qint64 fromMs = from.toMSecsSinceEpoch(), toMs = to.toMSecsSinceEpoch();
    // The kept rows count each type; its newest and oldest dates are two seeks of its index. Of one
    // type, they also sum its debits and credits, in paise as they are kept.
    qint64 typeDebitPaise = 0, typeCreditPaise = 0;
    // Works on day and month rows alike, as both have type, entries and the two paise sums. Rows
    // of one type fold into one count: 3 entries on one day and 2 on the next give 5.
    const auto tally = [&](const auto& rows) {
        std::map<QString, int> counts;
        for (const auto& d : rows) {
            counts[d.type] += int(d.entries);
            typeDebitPaise += d.debitPaise;
            typeCreditPaise += d.creditPaise;
        }
        AccountingDao& dao = database()->accountingDao();
        // If the index finds no dates for a counted type, both dates fall back to the start of the
        // range, so its count still reaches the summary.
        for (const auto& [type, count] : counts)
            if (const auto span = dao.typeDateSpan(m_session.vendorId(), type, fromMs, toMs))
                summary.byType[type] = TypeTally{count, span->first, span->second};
            else
                summary.byType[type] = TypeTally{count, fromMs, fromMs};
    };
    std::optional<std::vector<JournalDay>> days;
    std::optional<std::vector<JournalTypeDaysDao::Month>> months;
    // The kept rows are read inside the condition, and only for the grouping asked for. If they
    // are refused, the optional is empty and control drops to the engine's tally.
    if (sums == SumsBy::month && (months = keptMonths(from, to, type))) {
        tally(*months);
        summary.daySums = standIns(*months, m_session.vendorId(), &JournalTypeDaysDao::Month::firstDay);
    } else if (sums == SumsBy::day && (days = getJournalDays(from, to, type))) {
        tally(*days);
        summary.daySums = standIns(*days, m_session.vendorId(), &JournalDay::day);
    } else {
        for (const auto& [type, t] : database()->accountingDao().tallyEntriesByType(m_session.vendorId(), fromMs, toMs))
            summary.byType[type] = TypeTally{t.count, t.newestMs, t.oldestMs};
    }
    // The total comes from the tallies by type, so it agrees with them whichever branch filled
    // them.
    for (const auto& [type, tally] : summary.byType) summary.entries += tally.count;
    // For a single type the paise gathered by `tally` are the totals, divided once at the end. In
    // the other cases the totals come from the ledger's lines.
    if (summary.daySums && !type.isEmpty()) {
        summary.debit = double(typeDebitPaise) / 100;
        summary.credit = double(typeCreditPaise) / 100;
    } else {
        std::tie(summary.debit, summary.credit) = getJournalTotals(from, to);
    }
    return summary;
}

// Debits are first and credits second, over all accounts, as no account list is passed. Cloud
// entries are included through getLedgerTotals when the range calls for them.
std::pair<double, double> AccountingService::getJournalTotals(const QDateTime& from, const QDateTime& to) {
    std::pair<double, double> sums{0.0, 0.0};
    for (const auto& [account, totals] : getLedgerTotals(from, to)) {
        sums.first += totals.first;
        sums.second += totals.second;
    }
    return sums;
}

// Maps each account to its debit sum and credit sum. An empty `accounts` means every account.
std::map<QString, std::pair<double, double>> AccountingService::getLedgerTotals(const QDateTime& from,
                                                                                const QDateTime& to,
                                                                                const QStringList& accounts) {
    const ReportReads reads;
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    AccountingDao& dao = db->accountingDao();
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 toMs = to.toMSecsSinceEpoch();
    // The lines held here are summed by the engine; only cloud entries missing here are added.
    auto totals = dao.getLedgerTotals(vendorId, fromMs, toMs, accounts);
    // The range's ids are read only when a cloud entry has to be checked, and then once. The sums
    // above never load entries, so there is no list to take the ids from.
    std::optional<QSet<QString>> localIds;
    const auto heldHere = [&](const QString& id) {
        if (!localIds) localIds = dao.getJournalEntryIdsBetween(vendorId, fromMs, toMs);
        return localIds->contains(id);
    };
    for (const JournalEntry& e : cloudEntriesForRange(from, to, heldHere))
        for (const JournalEntryLine& l : e.lines) {
            // Cloud lines do not pass through the engine's query, so the account filter has to be
            // applied to them again.
            if (!accounts.isEmpty() && !accounts.contains(l.accountId)) continue;
            // An account with lines only in the cloud has no sum yet; the map creates it as a pair
            // of zeros before adding.
            auto& pair = totals[l.accountId];
            pair.first += l.debitAmount;
            pair.second += l.creditAmount;
        }
    return totals;
}
