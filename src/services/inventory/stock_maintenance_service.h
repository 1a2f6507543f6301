#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "services/common/books_session.h"

// What one stock recalculation corrected.
struct StockHealResult {
    qint64 reservationsCorrected = 0;  // batches whose reservation was cleared
    qint64 productTotalsCorrected = 0; // products whose total stock was set to their batches' sum
    qint64 availabilityCorrected = 0;  // batches whose available quantity was re-derived
    qint64 availabilityDeferred = 0;   // batches left alone: derived out of bounds, or before the prune
    // Told to stop (the program closes) before its end: nothing was corrected unless the counts say
    // so, and a run again finishes.
    bool stopped = false;
    bool operator==(const StockHealResult&) const = default;
};

// The repair job behind "Recalculate Stock": re-derives every batch's available quantity from the
// documents held on this terminal (received, less counted sales and purchase returns and damage,
// plus sales returns), corrects those that differ and lie within bounds, clears every reservation
// and brings each product's total in line with its active batches. A derived figure below 0 or
// above what was received is deferred: the documents that explain it may not all have arrived yet.
// The corrections are this terminal's figures, never edits: products and batches keep their
// modification times, and nothing is written to the stock ledger.
//
// The counter keeps billing meanwhile. The whole history is read on one of the reports' readers,
// from one snapshot, outside any write (the kept totals' comparison beside it, on others); the
// writer's changes from that moment on are watched. What the counter moved meanwhile is derived
// again, by index, on a newer snapshot of the reader, which also checks the totals of the products
// listed so far, the writer watched again from there; and so again, until what moved during the
// last of these catch-ups is a few bills' worth (or after a few rounds). The corrections then
// commit together in one short write transaction, which derives again only the batches the counter
// moved during that last catch-up, and checks only the products found off and those of what it
// touched, so a sale committed while the run reads is never undone. Without a reader (a file not in
// write-ahead mode) it all runs in one write transaction.
class StockMaintenanceService {
public:
    // `prunedBefore`: where the sync engine has pruned old history, the cut it recorded. Batches
    // received before it are not re-derived (their documents may be gone) and count as deferred.
    explicit StockMaintenanceService(BooksSession session, std::function<std::optional<QDateTime>()> prunedBefore = {});

    // For the signed-in vendor; (0, 0, 0, 0) and nothing read when nobody is signed in. Throws the
    // not-initialized failure without an open database, and any failure of the reads or writes
    // (then nothing is corrected). Told to stop, it ends within its step under way (a long read is
    // cut short) and says `stopped`.
    StockHealResult healStockConsistency();

    // The run under way ends at its next step, and every later run at once: the program closes.
    void stop() { m_stopping.store(true); }

    // What the settings screen says after a run, and before the failure's text.
    static QString resultText(const StockHealResult& result);
    static QString failureText(const QString& error) { return QStringLiteral("Recalculation failed: ") + error; }

    // Runs between the snapshot's reads and the corrections' write, on the run's thread, with no
    // connection held: where the counter's bills meet a run in progress.
    void setAfterSnapshot(std::function<void()> hook) { m_afterSnapshot = std::move(hook); }
    // Runs inside each catch-up's read (`round` from 0), on the run's thread, its snapshot pinned
    // and the writer watched from there: where the counter's bills meet a catch-up.
    void setDuringCatchUp(std::function<void(int round)> hook) { m_duringCatchUp = std::move(hook); }

private:
    struct Snapshot;
    class MovedRows;
    static Snapshot readSnapshot(AppDatabase& db, const QString& vendorId);
    // The run's steps, `stopPoint` called before each.
    void runSteps(const QString& vendorId, StockHealResult& result, const std::function<void()>& stopPoint);
    static void correct(AppDatabase& db, const QString& vendorId, const std::optional<QDateTime>& cut,
                        const Snapshot& snapshot, const MovedRows* moved, StockHealResult& result);

    BooksSession m_session;
    std::function<std::optional<QDateTime>()> m_prunedBefore;
    std::function<void()> m_afterSnapshot;
    std::function<void(int)> m_duringCatchUp;
    std::atomic<bool> m_stopping = false;
    // The catch-ups on newer snapshots before the write, at most.
    static constexpr int kMostCatchUps = 8;
};
