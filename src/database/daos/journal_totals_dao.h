#pragma once

#include <functional>

#include <QString>
#include <QStringList>
#include <map>
#include <utility>

#include "database/daos/background_fill.h"
#include "database/daos/dao_base.h"

// The journal's running totals (journal_running_totals): every account's live lines summed per
// month and per day of their entry's local date, and over all time. The journal tables' triggers
// keep them in the very statement that writes a line or an entry, whichever writer it is (postings,
// reversals, deletions, merged rows of other counters, entries made by hand, the rebuild), so they
// never lag the journal.
class JournalTotalsDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Per account id: the sums of the debit and credit amounts of the lines of the vendor's live
    // entries dated within the range (both ends included), in rupees. Whole days come from the
    // running totals (whole months from their month rows); only the hours of a range that begins or
    // ends inside a day are read from the lines. An account appears when at least one line counts.
    // With `accounts`, only those accounts are summed (a statement that shows two reads two, not the
    // whole chart); none given, every account.
    std::map<QString, std::pair<double, double>> ledgerTotals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                                              const QStringList& accounts = {});

    // The same figures read from the journal's lines alone (what the running totals stand for).
    std::map<QString, std::pair<double, double>> lineTotals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                                            const QStringList& accounts = {});

    // Whether the stored totals are those of the journal, every vendor of the file, read afresh.
    bool agreeWithJournal();
    // Sums the running totals again from the journal, for every vendor of the file, when they do not
    // agree with it: made empty in one short write and filled again a step at a time, as the
    // background fills a new store, so a bill waits at most for one step (`betweenSteps` runs before
    // each, and may throw to end the run; the background or the next run fills the rest).
    void rebuild(const std::function<void()>& betweenSteps = {});

    // The totals as the background fills them: at the opening a file that lacks the table or its
    // triggers (or holds another build's) gets them, empty, with triggers that follow only the
    // entries already summed, and the journal is summed a range of entry row ids at a time after
    // the first screen. Until then ledgerTotals reads the lines, as before the totals.
    static background_fill::Store backgroundFill();
    // Whether every entry is summed.
    bool filled();
    // Sums the totals from the journal and marks them filled; the table must exist.
    static void fill(Database& db);
    // The trigger names, for whoever must set them aside while writing rows in bulk.
    static const QStringList& triggerNames();
};
