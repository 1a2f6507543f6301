#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "database/core/walk_place.h"
#include "services/common/books_session.h"

class JournalBridgeService;
class Preferences;

// Closes the gaps a dropped posting, a missed sync or a crash left in the journal: every business
// record that has a posting rule and no live journal entry is posted. The kinds of record are walked
// side by side, each on a reader of its own; the postings go one at a time. The once-per-installation
// backfill of an administrator's start runs the same walk, resuming where it stopped.
//
// One rebuild runs at a time (a second caller waits for the running one and then finds its work
// done), and each posting tests again, inside its own transaction, that the record still has no
// live entry, so a rebuild and the backfill started together leave one entry per record.
class JournalRebuildService {
public:
    // `prunedBefore`: where the sync engine has pruned old history, the cut it recorded. Records
    // created before it keep whatever entries they have.
    // `pageSize`: records read at a time of each kind (kPageSize unless a test needs small pages).
    JournalRebuildService(BooksSession session, JournalBridgeService& bridge, Preferences& preferences,
                          std::function<std::optional<QDateTime>()> prunedBefore = {}, int pageSize = kPageSize);

    // Posts every unposted record of the signed-in vendor and gives how many entries were saved.
    // Throws the not-initialized failure without an open database, and any failing read; what was
    // posted before a failure stays. Stopped by stop(), it gives what it had posted.
    int reconcileJournal();
    // Runs the rebuild once per vendor on this installation. The walk keeps its place in the
    // preferences after each page of records (a stop: after its last record), so a failure, a stop
    // or a killed program resumes there at the next start, a kill walking at most one page again;
    // the mark is set once it has gone through every record. Never throws.
    void backfillHistoricalTransactions();
    // A file the cloud's whole history has just filled holds the journal of every record: the
    // backfill has nothing to do there.
    static void markBackfillDone(Preferences& preferences, const QString& vendorId);
    // Stops the rebuild or backfill under way before its next record, and every later one: the
    // program is closing. Never waits.
    void stop() { m_stopping.store(true); }

    static QString backfillDoneKey(const QString& vendorId) {
        return vendorId + QStringLiteral("_journal_backfill_v4_done");
    }
    // Where the backfill has got to, see placeText().
    static QString backfillPlaceKey(const QString& vendorId) {
        return vendorId + QStringLiteral("_journal_backfill_v4_place");
    }
    // Records are read this many at a time, newest first, each page after the last row of the one
    // before (by its date and row id). A kept place costs a synced rewrite of the preferences file
    // (some 16 ms): a page is large enough that the walk spends little of its time keeping it.
    static constexpr int kPageSize = 20000;

    // What the settings screen says after a rebuild, and before the failure's text.
    static QString resultText(int posted);
    static QString failureText(const QString& error) { return QStringLiteral("Journal rebuild failed: ") + error; }

    // The kinds of record walked: bills, money rows, sales returns, purchase returns, expenses,
    // payroll runs, salary advances, damage records.
    static constexpr int kKinds = 8;
    // Where the walk over one kind of record is: the last row of it gone through (none before its
    // first), or done.
    struct KindPlace {
        bool done = false;
        std::optional<WalkPlace> at;
        bool operator==(const KindPlace&) const = default;
    };
    using Place = std::array<KindPlace, kKinds>;
    // "<kind>;<kind>;…" in the kinds' order, each "-" (not begun), "done" or "<date>:<row id>".
    static QString placeText(const Place& place);
    // Reads placeText()'s form, and the one-kind-at-a-time "<kind>[:<date>:<row id>]" an earlier
    // build kept (the kinds before it done); anything else starts the walk from the first row.
    static Place placeOf(const std::optional<QString>& text);

private:
    // Walks from `from` to the end, telling `moved` each place a kind's page (or the kind) ends at,
    // on that kind's thread; a kind's walk goes on only once `moved` returns.
    int walk(const Place& from, const std::function<void(int kind, const KindPlace&)>& moved);

    BooksSession m_session;
    JournalBridgeService& m_bridge;
    Preferences& m_preferences;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
    int m_pageSize;
    std::mutex m_running;
    std::atomic<bool> m_stopping = false;
};
