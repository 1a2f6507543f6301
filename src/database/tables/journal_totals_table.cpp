#include "database/tables/journal_totals_table.h"

#include "database/core/table_impl.h"

QUARNO_DEFINE_TABLE(JournalRunningTotalsTable, JournalRunningTotalRow, JournalRunningTotalsCompanion,
                    "JournalRunningTotals", "journal_running_totals", QUARNO_COLUMNS_JOURNAL_RUNNING_TOTALS,
                    // The key's order serves both readers: the triggers' look-up of one row and the
                    // balances' ranges of periods within the vendor.
                    TableTraits{.uniqueKeys = {{JournalRunningTotalRow::Columns::vendorId,
                                                JournalRunningTotalRow::Columns::period,
                                                JournalRunningTotalRow::Columns::accountId}},
                                .businessKey = {JournalRunningTotalRow::Columns::period,
                                                JournalRunningTotalRow::Columns::accountId},
                                .vendorScoped = true})
