#pragma once

#include <QJsonObject>
#include <functional>
#include <vector>

#include "models/account.h"
#include "models/bank_account.h"
#include "models/expense.h"
#include "models/journal_entry.h"
#include "services/merge/change_application.h"

// The merges of the books from other terminals: the chart of accounts, journal entries with their
// lines, expenses and the shop's bank accounts, each by the one order of versions and written whole.
// Nothing is posted, re-derived or nudged: the postings travel as journal entries of their own.
struct BooksMerge {
    using Now = std::function<QDateTime()>;

    // A journal entry of a change set together with its object, whose lines are read only when the
    // entry is compared on equal terms or written. A stored one carries its lines and no object.
    struct IncomingEntry {
        JournalEntry entry;
        QString vendorId;
        QJsonObject object;
        bool fromSet = false;
    };


    // The lines an entry is stored with: those of its vendor, each under the entry. A `lines` value
    // that is no list, or a line its reader refuses, refuses the entry.
    static std::vector<JournalEntryLine> linesOf(const IncomingEntry& entry, const Now& now);


    static QByteArray canonicalText(const Account& account);
    static QByteArray canonicalText(const JournalEntry& entry, const std::vector<JournalEntryLine>& lines);
    static QByteArray canonicalText(const Expense& expense);
    static QByteArray canonicalText(const BankAccount& account);

    static ChangeApplication::Applier accountApplier();
    static ChangeApplication::Applier journalEntryApplier();
    static ChangeApplication::Applier expenseApplier();
    static ChangeApplication::Applier bankAccountApplier();
};
