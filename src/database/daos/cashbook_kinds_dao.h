#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <vector>

#include "database/daos/background_fill.h"
#include "database/daos/dao_base.h"

// What the cashbook's filters and periodic views are read by, derived from the journal like its
// running totals:
//   - cashbook_entry_kinds: one row per live journal entry with a line on cash in hand or the bank
//     (the vendor's first live account coded "1001" and "1002" by row id), keyed by the entry's row
//     id, with its date, local day, kind (receipt, payment, contra or other, as the cashbook tells
//     them) and its cash and bank debits and credits in paise; indexed by (vendor, kind, date, row)
//     so that a filter's page walks only the entries it lists;
//   - cashbook_days: those rows summed per vendor, local day and kind.
// The journal's and the chart's own triggers keep both in the statement that writes a line, an
// entry or a cash or bank account, whichever writer it is. Local to the terminal, never synced.
class CashbookKindsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    enum Kind { other = 0, receipt = 1, payment = 2, contra = 3 };

    // The kept sums of one local day (YYYYMMDD) and kind.
    struct Day {
        qint64 day = 0;
        int kind = other;
        qint64 entries = 0;
        qint64 cashDrPaise = 0;
        qint64 cashCrPaise = 0;
        qint64 bankDrPaise = 0;
        qint64 bankCrPaise = 0;
        bool operator==(const Day&) const = default;
    };

    // Whether the store tells the vendor's entries apart by these two accounts (an empty id: the
    // chart lacks it), the ones the cashbook reads by; never while it is still being filled.
    bool classifiesBy(const QString& vendorId, const QString& cashId, const QString& bankId);
    // The kept days first..last (YYYYMMDD, both included) that hold an entry, by day then kind.
    std::vector<Day> days(const QString& vendorId, qint64 firstDay, qint64 lastDay);
    // The same summed from the journal itself, as the store stands for them.
    std::vector<Day> journalDays(const QString& vendorId, qint64 firstDay, qint64 lastDay);

    // Whether both tables are those of the journal, every vendor of the file, read afresh.
    bool agreeWithJournal();
    // Sums the store again from the journal when it does not agree with it, a step at a time (see
    // JournalTotalsDao::rebuild); a store that agrees is left unwritten.
    void rebuild(const std::function<void()>& betweenSteps = {});

    static void fill(Database& db);
    // The store as the background fills it: made empty at the opening when missing, then filled a
    // range of the journal entries' row ids at a time, the days following the entries' rows
    // through their own triggers. Until filled the cashbook reads every entry.
    static background_fill::Store backgroundFill();
    static const QStringList& triggerNames();
    static QString entriesTable() { return QStringLiteral("cashbook_entry_kinds"); }
};
