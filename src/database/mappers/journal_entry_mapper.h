#pragma once

#include "database/tables/accounting_tables.h"
#include "models/journal_entry.h"

// A journal entry and its `journal_entries` row. The lines are not part of it: they are converted
// one by one with JournalEntryLineMapper and written beside the entry, and an entry read back here
// has no lines until its reader attaches them.
struct JournalEntryMapper {
    static JournalEntriesCompanion toCompanion(const JournalEntry& entry);
};

struct JournalEntryRowMapper {
    static JournalEntry toModel(const JournalEntryRow& row);
};

// One line of a journal entry and its `journal_entry_lines` row.
struct JournalEntryLineMapper {
    static JournalEntryLinesCompanion toCompanion(const JournalEntryLine& line);
};

struct JournalEntryLineRowMapper {
    static JournalEntryLine toModel(const JournalEntryLineRow& row);
};
