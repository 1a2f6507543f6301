#pragma once

// The journal's running totals: for each account, the sums of its live lines per month, per day and
// over all time, kept by the journal tables' own triggers so that a balance to date reads a few
// rows instead of every line since the shop opened. Derived from the journal alone: never synced, not
// one of the shop's declared tables (no change set, restore or prune knows it), made with its
// triggers at the opening of any file that lacks it and summed again from the journal whenever it
// may have drifted.

#include "database/core/table.h"

// `period` is YYYYMM for a month's row and YYYYMMDD for a day's, both of the entry's local date, and
// 0 for the account's row of all time (a long range is read as that row less the rest);
// amounts are whole paise of the lines (each line rounded to the paisa before it is added).
#define QUARNO_COLUMNS_JOURNAL_RUNNING_TOTALS(X)                                                                       \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(accountId, "account_id", TextCol, "''", nullptr)                                                                 \
    X(period, "period", IntCol, "0", nullptr)                                                                          \
    X(debitPaise, "debit_paise", IntCol, "0", nullptr)                                                                 \
    X(creditPaise, "credit_paise", IntCol, "0", nullptr)                                                               \
    X(lineCount, "line_count", IntCol, "0", nullptr)

QUARNO_DECLARE_TABLE(JournalRunningTotalsTable, JournalRunningTotalRow, JournalRunningTotalsCompanion,
                     QUARNO_COLUMNS_JOURNAL_RUNNING_TOTALS, (), ())
