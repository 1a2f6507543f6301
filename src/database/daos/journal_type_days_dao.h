#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "database/daos/background_fill.h"
#include "database/daos/dao_base.h"

// What the journal's periodic views and its type counts are summed from, derived from the journal
// like its running totals: journal_type_days holds, per vendor, local day (YYYYMMDD) and reference
// type (an entry without one under ''), the live entries dated that day and the debits and credits
// of their lines in paise. The journal's own triggers keep it in the statement that writes a line or
// an entry, whichever writer it is. Local to the terminal, never synced.
//
// It is summed by entry row id in steps (fillRange), so a large journal can be summed a range at a
// time: journal_type_days_fill marks the first row not yet summed, and the triggers follow only the
// entries below it; an entry at or above it is summed, as it then stands, by the step that reaches
// it. Until the last step the store stands for nothing (filled() is false) and the screens read the
// entries themselves.
class JournalTypeDaysDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    struct Day {
        qint64 day = 0;
        QString type;
        qint64 entries = 0;
        qint64 debitPaise = 0;
        qint64 creditPaise = 0;
        bool operator==(const Day&) const = default;
    };

    // Whether every entry of the file is summed.
    bool filled();
    // The kept days first..last (YYYYMMDD, both included) that hold an entry, by day then type; of
    // one type only when `type` is given.
    std::vector<Day> days(const QString& vendorId, qint64 firstDay, qint64 lastDay, const QString& type = {});
    // The kept days first..last summed by month (YYYYMM) and type, by month then type, each with the
    // first of its days that holds an entry.
    struct Month {
        qint64 month = 0;
        qint64 firstDay = 0;
        QString type;
        qint64 entries = 0;
        qint64 debitPaise = 0;
        qint64 creditPaise = 0;
        bool operator==(const Month&) const = default;
    };
    std::vector<Month> months(const QString& vendorId, qint64 firstDay, qint64 lastDay, const QString& type = {});
    // The same summed from the journal itself, as the store stands for them.
    std::vector<Day> journalDays(const QString& vendorId, qint64 firstDay, qint64 lastDay);

    // Whether the store is filled and is the journal's, every vendor of the file, read afresh.
    bool agreeWithJournal();
    // Sums the store again from the journal when it does not agree with it, a step at a time (see
    // JournalTotalsDao::rebuild); a store that agrees is left unwritten.
    void rebuild(const std::function<void()>& betweenSteps = {});

    // Empties the store and marks it unsummed: the triggers then follow nothing until the steps run.
    static void reset(Database& db);
    // Sums the entries whose row ids run from `fromId` to `toId` (both included) into the store, in
    // one transaction; `fromId` must be the first row not yet summed (0 after reset). Returns whether
    // the store is then filled (no entry lies beyond `toId`).
    static bool fillRange(Database& db, qint64 fromId, qint64 toId);
    // The first entry row id not yet summed (the next step's `fromId`), or none once filled.
    static std::optional<qint64> nextRow(Database& db);
    // reset then one step over every entry.
    static void fill(Database& db);
    // The store as the background fills it after the opening, its own mark moving with the steps.
    static background_fill::Store backgroundFill();
    static const QStringList& triggerNames();
};
