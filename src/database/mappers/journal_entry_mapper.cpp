/*
 * Converts journal entries and their lines, each with its own pair of functions. For both, the
 * local id is read from the row into the model but left out of the write record, which identifies
 * them by entryId and lineId instead.
 */
#include "database/mappers/journal_entry_mapper.h"

JournalEntriesCompanion JournalEntryMapper::toCompanion(const JournalEntry& entry) {
    JournalEntriesCompanion c;
    c.entryId = entry.entryId;
    c.vendorId = entry.vendorId;
    c.entryDate = entry.entryDate;
    c.narration = entry.narration;
    c.referenceType = entry.referenceType;
    c.referenceId = entry.referenceId;
    // Copied as it stands: with no lines at hand, nothing here can check that debits equal credits
    // before a posted entry is written.
    c.isPosted = entry.isPosted;
    c.createdAt = entry.createdAt;
    c.createdBy = entry.createdBy;
    c.lastModifiedAt = entry.lastModifiedAt;
    c.lastModifiedBy = entry.lastModifiedBy;
    c.isSynced = entry.isSynced;
    c.isDeleted = entry.isDeleted;
    return c;
}

JournalEntry JournalEntryRowMapper::toModel(const JournalEntryRow& row) {
    JournalEntry e(row.createdAt);
    e.id = row.id;
    e.entryId = row.entryId;
    e.vendorId = row.vendorId;
    e.entryDate = row.entryDate;
    e.narration = row.narration;
    e.referenceType = row.referenceType;
    e.referenceId = row.referenceId;
    e.isPosted = row.isPosted;
    e.createdAt = row.createdAt;
    e.createdBy = row.createdBy;
    e.lastModifiedAt = row.lastModifiedAt;
    e.lastModifiedBy = row.lastModifiedBy;
    e.isSynced = row.isSynced;
    e.isDeleted = row.isDeleted;
    return e;
}

JournalEntryLinesCompanion JournalEntryLineMapper::toCompanion(const JournalEntryLine& line) {
    JournalEntryLinesCompanion c;
    c.lineId = line.lineId;
    // The link to the entry is not filled in here, so it must be set on the line before the
    // conversion.
    c.entryId = line.entryId;
    c.vendorId = line.vendorId;
    c.accountId = line.accountId;
    c.accountName = line.accountName;
    c.debitAmount = line.debitAmount;
    c.creditAmount = line.creditAmount;
    c.description = line.description;
    // Lines are converted singly, so their order within the entry is carried by this number alone.
    c.sortOrder = line.sortOrder;
    // The only time in a line's record; sync, deletion and modification fields exist on the entry,
    // not on its lines.
    c.createdAt = line.createdAt;
    return c;
}

JournalEntryLine JournalEntryLineRowMapper::toModel(const JournalEntryLineRow& row) {
    JournalEntryLine l(row.createdAt);
    l.id = row.id;
    l.lineId = row.lineId;
    l.entryId = row.entryId;
    l.vendorId = row.vendorId;
    l.accountId = row.accountId;
    l.accountName = row.accountName;
    l.debitAmount = row.debitAmount;
    l.creditAmount = row.creditAmount;
    l.description = row.description;
    l.sortOrder = row.sortOrder;
    l.createdAt = row.createdAt;
    return l;
}
