#include "services/merge/books_merge.h"

#include <QDebug>

#include "database/app_database.h"
#include "database/core/table_ops.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/expenses_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/bank_account_mapper.h"
#include "database/mappers/expense_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/family_merge.h"
#include "services/merge/parallel_reads.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

std::size_t placeOf(const TableSchema& schema, const char* column) {
    const ColumnInfo* c = schema.column(QLatin1String(column));
    if (!c)
        throw AppException(QStringLiteral("No column ") + QLatin1String(column) + QStringLiteral(" in ") +
                           schema.sqlName);
    return std::size_t(c - schema.columns.data());
}

SqlValue textOrNull(const std::optional<QString>& text) { return text ? SqlValue(*text) : SqlValue(); }

// The journal restored into a file that holds none of the shop's entries, each entry and its lines
// bound from their records straight into one prepared insert per table: the records are read by the
// same rules as the entries and lines the merge reads (the same refusals, fallbacks and defaults),
// and each row ends as the merge's insert of that entry leaves it. Only for a list whose every
// element is an object with its key and shop as texts and no key of the shop twice: then no version
// is judged, and each entry of the shop is the one written. Gives false, having written nothing,
// for any other list, which the merge then reads as usual.
bool restoreJournalDirectly(CategoryApplication& app, const QJsonArray& list) {
    QSet<QString> keys;
    keys.reserve(list.size());
    for (const QJsonValue& element : list) {
        if (!element.isObject()) return false;
        const QJsonObject json = element.toObject();
        const auto id = json.constFind(S("entryId")), vendor = json.constFind(S("vendorId"));
        if (id == json.constEnd() || !id->isString() || vendor == json.constEnd() || !vendor->isString()) return false;
        if (vendor->toString() != app.vendorId()) continue;
        const QString key = id->toString();
        if (keys.contains(key)) return false;
        keys.insert(key);
    }

    Database& db = app.db().connection();
    const TableSchema& entries = JournalEntryRow::schema();
    const TableSchema& lines = JournalEntryLineRow::schema();
    sql::RowInsert entry(db, entries), line(db, lines);
    const std::size_t eEntryId = placeOf(entries, "entry_id"), eVendorId = placeOf(entries, "vendor_id"),
                      eEntryDate = placeOf(entries, "entry_date"), eNarration = placeOf(entries, "narration"),
                      eReferenceType = placeOf(entries, "reference_type"),
                      eReferenceId = placeOf(entries, "reference_id"), eIsPosted = placeOf(entries, "is_posted"),
                      eCreatedAt = placeOf(entries, "created_at"), eCreatedBy = placeOf(entries, "created_by"),
                      eLastModifiedAt = placeOf(entries, "last_modified_at"),
                      eLastModifiedBy = placeOf(entries, "last_modified_by"), eIsSynced = placeOf(entries, "is_synced"),
                      eIsDeleted = placeOf(entries, "is_deleted");
    const std::size_t lLineId = placeOf(lines, "line_id"), lEntryId = placeOf(lines, "entry_id"),
                      lVendorId = placeOf(lines, "vendor_id"), lAccountId = placeOf(lines, "account_id"),
                      lAccountName = placeOf(lines, "account_name"), lDebit = placeOf(lines, "debit_amount"),
                      lCredit = placeOf(lines, "credit_amount"), lDescription = placeOf(lines, "description"),
                      lSortOrder = placeOf(lines, "sort_order"), lCreatedAt = placeOf(lines, "created_at");
    const parallel_reads::SharedClock clock([&app] { return app.now(); });
    const BooksMerge::Now now = [&clock] { return clock(); };

    // A line as the merge keeps it: its fields, and its id once the entry's lines are all read.
    struct Line {
        QString lineId, accountId, accountName;
        std::optional<QString> description;
        double debit = 0, credit = 0;
        qint64 sortOrder = 0, createdAt = 0;
    };
    // An entry as read, on the helper threads: its row's values and its lines, or why it was refused,
    // or that it is another shop's, or what ends the restore's direct write there.
    struct Read {
        QString entryId, vendorId;
        SqlValue entryDate, narration, referenceType, referenceId, isPosted, createdAt, createdBy, lastModifiedAt,
            lastModifiedBy, isDeleted;
        std::vector<Line> lines;
        std::optional<QString> refusal;
        bool otherShop = false;
        std::exception_ptr failure;
    };
    const QString shop = app.vendorId();
    const std::vector<Read> reads = parallel_reads::each<Read>(list.size(), [&](qsizetype i) {
        Read e;
        const QJsonObject json = list.at(i).toObject();
        const ChangeSetReader r(json, now);
        // The entry's fields, read in the merge's order so a record is refused for the same field.
        try {
            e.entryId = r.requiredText(S("entryId"));
            e.vendorId = r.requiredText(S("vendorId"));
            e.entryDate = r.millisOrNow(S("entryDate"));
            e.narration = r.text(S("narration"));
            e.referenceType = r.text(S("referenceType"), S("manual"));
            e.referenceId = textOrNull(r.textOrNull(S("referenceId")));
            e.isPosted = r.boolean(S("isPosted"), true);
            e.createdAt = r.millisOrNow(S("createdAt"));
            e.createdBy = r.text(S("createdBy"));
            e.lastModifiedAt = r.requiredMillis(S("lastModifiedAt"));
            e.lastModifiedBy = r.text(S("lastModifiedBy"));
            r.boolean(S("isSynced"), false);
            e.isDeleted = r.boolean(S("isDeleted"), false);
        } catch (const RecordRefused& refused) {
            e.refusal = refused.message();
            return e;
        } catch (...) {
            e.failure = std::current_exception();
            return e;
        }
        if (e.vendorId != shop) {
            e.otherShop = true;
            return e;
        }
        // Its lines, all read before anything of the entry is written; a line that cannot be read
        // refuses the entry as the merge's write does, which the category's transaction does not outlive.
        try {
            const QJsonValue value = json.value(S("lines"));
            if (!value.isUndefined() && !value.isNull()) {
                if (!value.isArray()) throw RecordRefused(QStringLiteral("\"lines\" is not a list"));
                const QJsonArray items = value.toArray();
                for (const QJsonValue& item : items) {
                    if (!item.isObject())
                        throw RecordRefused(QStringLiteral("a line of \"lines\" is not a JSON object"));
                    const QJsonObject object = item.toObject();
                    const ChangeSetReader l(object, now);
                    Line made;
                    made.lineId = l.requiredText(S("lineId"));
                    l.requiredText(S("entryId"));
                    const QString lineVendor = l.requiredText(S("vendorId"));
                    made.accountId = l.requiredText(S("accountId"));
                    made.accountName = l.text(S("accountName"));
                    made.debit = l.number(S("debitAmount"));
                    made.credit = l.number(S("creditAmount"));
                    made.description = l.textOrNull(S("description"));
                    made.sortOrder = l.integer(S("sortOrder"), 0);
                    made.createdAt = l.millisOrNow(S("createdAt"));
                    if (lineVendor == e.vendorId) e.lines.push_back(std::move(made));
                }
            }
            if (e.entryId.isEmpty())
                throw AppException(QStringLiteral("A journal entry cannot be saved without its entry id."));
        } catch (...) {
            e.failure = std::current_exception();
            return e;
        }
        // A line without an id gets the one the books give it, as the merge's insert gives it.
        QSet<QString> taken;
        for (const Line& h : e.lines)
            if (!h.lineId.isEmpty()) taken.insert(h.lineId);
        for (std::size_t position = 0; position < e.lines.size(); ++position) {
            Line& h = e.lines[position];
            if (!h.lineId.isEmpty()) continue;
            QString id = JournalEntryLine::makeLineId(e.entryId, h.sortOrder);
            while (taken.contains(id)) id += u'-' + QString::number(position);
            taken.insert(id);
            h.lineId = id;
        }
        return e;
    });

    int written = 0;
    for (qsizetype i = 0; i < qsizetype(reads.size()); ++i) {
        const Read& e = reads[std::size_t(i)];
        if (e.refusal) {
            app.refuse(ChangeSetReader::keyOf(list.at(i).toObject(), S("entryId")), *e.refusal);
            continue;
        }
        if (e.failure) std::rethrow_exception(e.failure);
        if (e.otherShop) continue;
        entry.at(eEntryId) = e.entryId;
        entry.at(eVendorId) = e.vendorId;
        entry.at(eEntryDate) = e.entryDate;
        entry.at(eNarration) = e.narration;
        entry.at(eReferenceType) = e.referenceType;
        entry.at(eReferenceId) = e.referenceId;
        entry.at(eIsPosted) = e.isPosted;
        entry.at(eCreatedAt) = e.createdAt;
        entry.at(eCreatedBy) = e.createdBy;
        entry.at(eLastModifiedAt) = e.lastModifiedAt;
        entry.at(eLastModifiedBy) = e.lastModifiedBy;
        entry.at(eIsSynced) = app.fromCloud();
        entry.at(eIsDeleted) = e.isDeleted;
        entry.run();
        line.at(lEntryId) = e.entryId;
        line.at(lVendorId) = e.vendorId;
        for (const Line& h : e.lines) {
            line.at(lLineId) = h.lineId;
            line.at(lAccountId) = h.accountId;
            line.at(lAccountName) = h.accountName;
            line.at(lDebit) = h.debit;
            line.at(lCredit) = h.credit;
            line.at(lDescription) = textOrNull(h.description);
            line.at(lSortOrder) = h.sortOrder;
            line.at(lCreatedAt) = h.createdAt;
            line.run();
        }
        ++written;
    }
    qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 journal entries").arg(written);
    return true;
}
} // namespace

// ---- Readers ----

std::vector<JournalEntryLine> BooksMerge::linesOf(const IncomingEntry& in, const Now& now) {
    if (!in.fromSet) return in.entry.lines;
    const QJsonValue value = in.object.value(S("lines"));
    if (value.isUndefined() || value.isNull()) return {};
    if (!value.isArray()) throw RecordRefused(QStringLiteral("\"lines\" is not a list"));
    std::vector<JournalEntryLine> lines;
    const QJsonArray valueList = value.toArray();
    for (const QJsonValue& element : valueList) {
        if (!element.isObject()) throw RecordRefused(QStringLiteral("a line of \"lines\" is not a JSON object"));
        JournalEntryLine line = ChangeSetDecoders::jsonToJournalEntryLine(element.toObject(), now);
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
    t.read = ChangeSetDecoders::jsonToAccount;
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
        if (fresh && restoreJournalDirectly(app, list)) return;
        MergeFamily<IncomingEntry> f;
        f.keyField = S("entryId");
        f.logSuffix = S(" journal entries");
        f.read = [](const QJsonObject& json, const Now& clock) {
            IncomingEntry in{ChangeSetDecoders::jsonToJournalEntry(json, clock), QString(), json, true};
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
    t.read = ChangeSetDecoders::jsonToExpense;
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
    t.read = ChangeSetDecoders::jsonToBankAccount;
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
