#include "services/merge/books_merge.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/expense_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/family_merge.h"
#include "services/merge/merge_reader.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };
} // namespace

// ---- Readers ----

Account BooksMerge::jsonToAccount(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    Account a(now());
    a.accountId = r.requiredText(S("accountId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.accountCode = r.text(S("accountCode"));
    a.accountName = r.text(S("accountName"));
    a.accountType = r.text(S("accountType"), S("Asset"));
    a.accountSubType = r.textOrNull(S("accountSubType"));
    a.normalBalance = r.text(S("normalBalance"), S("Debit"));
    a.isSystem = r.boolean(S("isSystem"), false);
    a.isActive = r.boolean(S("isActive"), true);
    a.openingBalance = r.number(S("openingBalance"));
    a.parentAccountId = r.textOrNull(S("parentAccountId"));
    a.createdAt = r.dateOrNow(S("createdAt"));
    a.createdBy = r.text(S("createdBy"), S("system"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

JournalEntry BooksMerge::jsonToJournalEntry(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    JournalEntry e(now());
    e.entryId = r.requiredText(S("entryId"));
    e.vendorId = r.requiredText(S("vendorId"));
    e.entryDate = r.dateOrNow(S("entryDate"));
    e.narration = r.text(S("narration"));
    e.referenceType = r.text(S("referenceType"), S("manual"));
    e.referenceId = r.textOrNull(S("referenceId"));
    e.isPosted = r.boolean(S("isPosted"), true);
    e.createdAt = r.dateOrNow(S("createdAt"));
    e.createdBy = r.text(S("createdBy"));
    e.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    e.lastModifiedBy = r.text(S("lastModifiedBy"));
    e.isSynced = r.boolean(S("isSynced"), false);
    e.isDeleted = r.boolean(S("isDeleted"), false);
    return e;
}

JournalEntryLine BooksMerge::jsonToJournalEntryLine(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    JournalEntryLine l(now());
    l.lineId = r.requiredText(S("lineId"));
    l.entryId = r.requiredText(S("entryId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.accountId = r.requiredText(S("accountId"));
    l.accountName = r.text(S("accountName"));
    l.debitAmount = r.number(S("debitAmount"));
    l.creditAmount = r.number(S("creditAmount"));
    l.description = r.textOrNull(S("description"));
    l.sortOrder = r.integer(S("sortOrder"), 0);
    l.createdAt = r.dateOrNow(S("createdAt"));
    return l;
}

std::optional<QString> BooksMerge::plainFileName(const std::optional<QString>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    const QString& p = *path;
    if (p.contains(u'/') || p.contains(u'\\') || p.contains(u':') || p == QLatin1String(".") ||
        p == QLatin1String(".."))
        return std::nullopt;
    return p;
}

Expense BooksMerge::jsonToExpense(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    Expense e(now());
    e.expenseId = r.requiredText(S("expenseId"));
    e.vendorId = r.requiredText(S("vendorId"));
    e.expenseDate = r.dateOrNow(S("expenseDate"));
    e.expenseCategory = r.text(S("expenseCategory"), S("Misc"));
    e.customCategory = r.textOrNull(S("customCategory"));
    e.amount = r.number(S("amount"));
    e.description = r.textOrNull(S("description"));
    e.paymentMode = r.text(S("paymentMode"), S("cash"));
    e.bankAccountId = r.textOrNull(S("bankAccountId"));
    e.vendorName = r.textOrNull(S("vendorName"));
    e.referenceNo = r.textOrNull(S("referenceNo"));
    const std::optional<QString> receipt = r.textOrNull(S("receiptImagePath"));
    // The expense screens open this file; only a name inside their receipts folder may come from elsewhere.
    e.receiptImagePath = plainFileName(receipt);
    if (receipt && !receipt->isEmpty() && !e.receiptImagePath)
        qDebug().noquote() << "SyncService: [MERGE] Expense " + e.expenseId +
                                  ": the receipt image is not a plain file name and is stored as none";
    e.journalEntryId = r.textOrNull(S("journalEntryId"));
    e.createdAt = r.dateOrNow(S("createdAt"));
    e.createdBy = r.text(S("createdBy"));
    e.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    e.lastModifiedBy = r.text(S("lastModifiedBy"));
    e.isSynced = r.boolean(S("isSynced"), false);
    e.isDeleted = r.boolean(S("isDeleted"), false);
    return e;
}

BankAccount BooksMerge::jsonToBankAccount(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    BankAccount a(now());
    a.accountId = r.requiredText(S("accountId"));
    a.bankName = r.requiredText(S("bankName"));
    a.accountHolderName = r.requiredText(S("accountHolderName"));
    a.accountNumber = r.requiredText(S("accountNumber"));
    a.ifscCode = r.requiredText(S("ifscCode"));
    a.branchName = r.requiredText(S("branchName"));
    a.accountType = r.requiredText(S("accountType"));
    a.upiId = r.requiredText(S("upiId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.isDefault = r.boolean(S("isDefault"), false);
    a.isActive = r.boolean(S("isActive"), true);
    // The account's own creation time, so every terminal stores the same one.
    a.createdAt = r.dateOrNow(S("createdAt"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

std::vector<JournalEntryLine> BooksMerge::linesOf(const IncomingEntry& in, const Now& now) {
    if (!in.fromSet) return in.entry.lines;
    const QJsonValue value = in.object.value(S("lines"));
    if (value.isUndefined() || value.isNull()) return {};
    if (!value.isArray()) throw RecordRefused(QStringLiteral("\"lines\" is not a list"));
    std::vector<JournalEntryLine> lines;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject()) throw RecordRefused(QStringLiteral("a line of \"lines\" is not a JSON object"));
        JournalEntryLine line = jsonToJournalEntryLine(element.toObject(), now);
        if (line.vendorId != in.vendorId) continue;
        // A line is stored under the entry it travels in.
        line.entryId = in.entry.entryId;
        lines.push_back(std::move(line));
    }
    return lines;
}

// ---- Canonical forms ----

QByteArray BooksMerge::canonicalText(const Account& a) {
    return VersionOrder::canonicalText(ChangeSetEncoders::accountToJson(a));
}

QByteArray BooksMerge::canonicalText(const JournalEntry& e, const std::vector<JournalEntryLine>& lines) {
    return VersionOrder::canonicalText(ChangeSetEncoders::journalEntryWithLinesToJson(e, lines));
}

QByteArray BooksMerge::canonicalText(const Expense& e) {
    return VersionOrder::canonicalText(ChangeSetEncoders::expenseToJson(e));
}

QByteArray BooksMerge::canonicalText(const BankAccount& a) {
    return VersionOrder::canonicalText(ChangeSetEncoders::bankAccountToJson(a));
}

// ---- Appliers ----

ChangeApplication::Applier BooksMerge::accountApplier() {
    RowFamily<Account, AccountRow, AccountsCompanion> t;
    t.keyField = S("accountId");
    t.logSuffix = S(" account changes");
    t.read = jsonToAccount;
    t.key = &Account::accountId;
    t.canonical = [](const Account& a) { return canonicalText(a); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.accountingDao().getAccountById(vendorId, key);
    };
    t.toModel = AccountRowMapper::toModel;
    t.toCompanion = AccountMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const AccountsCompanion& c) { db.accountingDao().upsertAccount(c); };
    return [f = rowFamily(t)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}

ChangeApplication::Applier BooksMerge::journalEntryApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        const Now now = [&app] { return app.now(); };
        // Applied whole into a file that holds none of the shop's entries, each entry is new: it is
        // inserted with its lines, with nothing looked up or replaced first. A key met twice fails
        // the category's transaction, which is then applied again record by record.
        const bool fresh = app.whole() && !app.db().accountingDao().holdsJournalEntries(app.vendorId());
        MergeFamily<IncomingEntry> f;
        f.keyField = S("entryId");
        f.logSuffix = S(" journal entries");
        f.read = [](const QJsonObject& json, const Now& clock) {
            IncomingEntry in{jsonToJournalEntry(json, clock), QString(), json, true};
            in.vendorId = in.entry.vendorId;
            return in;
        };
        f.key = [](const IncomingEntry& in) { return in.entry.entryId; };
        f.version = [now](const IncomingEntry& in) {
            return VersionOrder::Version{in.entry.lastModifiedAt, in.entry.isDeleted,
                                         [&in, now] { return canonicalText(in.entry, linesOf(in, now)); }};
        };
        f.lookup = [fresh](AppDatabase& db, const QString& vendorId,
                           const QString& key) -> std::optional<StoredVersion<IncomingEntry>> {
            if (fresh) return std::nullopt;
            const auto row = db.accountingDao().getJournalEntryById(vendorId, key);
            if (!row) return std::nullopt;
            IncomingEntry stored{JournalEntryRowMapper::toModel(*row), row->vendorId, QJsonObject(), false};
            for (const JournalEntryLineRow& line : db.accountingDao().getLinesForEntry(key))
                stored.entry.lines.push_back(JournalEntryLineRowMapper::toModel(line));
            return StoredVersion<IncomingEntry>{row->id, row->isSynced, std::move(stored)};
        };
        f.write = [now, fresh](AppDatabase& db, const IncomingEntry& in, qint64 rowId, bool synced) {
            // Only a winner's lines are read; the entry and exactly these lines land together.
            std::vector<JournalEntryLinesCompanion> lines;
            for (const JournalEntryLine& line : linesOf(in, now))
                lines.push_back(JournalEntryLineMapper::toCompanion(line));
            JournalEntriesCompanion c = JournalEntryMapper::toCompanion(in.entry);
            if (rowId > 0) c.id = rowId;
            c.isSynced = synced;
            if (fresh && rowId == 0)
                db.accountingDao().insertJournalEntryWithLines(c, lines);
            else
                db.accountingDao().saveJournalEntryWithLines(c, lines);
        };
        f.markSynced = [](AppDatabase& db, const IncomingEntry& stored, qint64 rowId) {
            // The same version: the stored entry and lines again, now synced.
            std::vector<JournalEntryLinesCompanion> lines;
            for (const JournalEntryLine& line : stored.entry.lines)
                lines.push_back(JournalEntryLineMapper::toCompanion(line));
            JournalEntriesCompanion c = JournalEntryMapper::toCompanion(stored.entry);
            c.id = rowId;
            c.isSynced = true;
            db.accountingDao().saveJournalEntryWithLines(c, lines);
        };
        applyFamily(app, list, f);
    };
}

ChangeApplication::Applier BooksMerge::expenseApplier() {
    RowFamily<Expense, ExpenseRow, ExpensesCompanion> t;
    t.keyField = S("expenseId");
    t.logSuffix = S(" expense changes");
    t.read = jsonToExpense;
    t.key = &Expense::expenseId;
    t.canonical = [](const Expense& e) { return canonicalText(e); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) {
        return db.expensesDao().getExpenseById(vendorId, key);
    };
    t.toModel = ExpenseRowMapper::toModel;
    t.toCompanion = ExpenseMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const ExpensesCompanion& c) { db.expensesDao().upsertExpense(c); };
    return [f = rowFamily(t)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}

ChangeApplication::Applier BooksMerge::bankAccountApplier() {
    RowFamily<BankAccount, BankAccountRow, BankAccountsCompanion> t;
    t.keyField = S("accountId");
    t.logSuffix = S(" bank account changes");
    t.read = jsonToBankAccount;
    t.key = &BankAccount::accountId;
    t.canonical = [](const BankAccount& a) { return canonicalText(a); };
    t.find = [](AppDatabase& db, const QString& vendorId, const QString& key) -> std::optional<BankAccountRow> {
        auto row = db.vendorDao().getBankAccountById(key);
        // An id held by another shop's account is not taken over: the insert then breaks its key.
        if (!row || row->vendorId != vendorId) return std::nullopt;
        return row;
    };
    t.toModel = BankAccountRowMapper::toModel;
    t.toCompanion = BankAccountMapper::toCompanion;
    t.upsert = [](AppDatabase& db, const BankAccountsCompanion& c) { db.vendorDao().upsertBankAccount(c); };
    return [f = rowFamily(t)](CategoryApplication& app, const QJsonArray& list) { applyFamily(app, list, f); };
}
