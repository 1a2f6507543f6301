#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

#include "services/common/books_session.h"

class JournalBridgeService;
class Preferences;

// Closes the gaps a dropped posting, a missed sync or a crash left in the journal: every business
// record that has a posting rule and no live journal entry is posted, one record after another.
// The once-per-installation backfill of an administrator's start runs the same walk.
//
// One rebuild runs at a time (a second caller waits for the running one and then finds its work
// done), and each posting tests again, inside its own transaction, that the record still has no
// live entry, so a rebuild and the backfill started together leave one entry per record.
class JournalRebuildService {
public:
    // `prunedBefore`: where the sync engine has pruned old history, the cut it recorded. Records
    // created before it keep whatever entries they have.
    JournalRebuildService(BooksSession session, JournalBridgeService& bridge, Preferences& preferences,
                          std::function<std::optional<QDateTime>()> prunedBefore = {});

    // Posts every unposted record of the signed-in vendor and gives how many entries were saved.
    // Throws the not-initialized failure without an open database, and any failing read; what was
    // posted before a failure stays.
    int reconcileJournal();
    // Runs the rebuild once per vendor on this installation, the mark set only after it succeeded.
    // Never throws: a failure is logged and the next start tries again.
    void backfillHistoricalTransactions();

    static QString backfillDoneKey(const QString& vendorId) {
        return vendorId + QStringLiteral("_journal_backfill_v4_done");
    }
    // Records are read this many at a time, newest first.
    static constexpr int kPageSize = 100;

    // What the settings screen says after a rebuild, and before the failure's text.
    static QString resultText(int posted);
    static QString failureText(const QString& error) { return QStringLiteral("Journal rebuild failed: ") + error; }

private:
    BooksSession m_session;
    JournalBridgeService& m_bridge;
    Preferences& m_preferences;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
    std::mutex m_running;
};
