/*
 * Keeps a vendor's chart of accounts and writes its journal entries through the open database's
 * access objects. Operations take the database and vendor id from the session, map rows to models
 * on the way out and models to companions on the way in, and check rules that depend on stored
 * rows inside the transaction that writes. System accounts come from one static table and get ids
 * derived from vendor and code, so seeding, posting and look-up agree on an account without
 * sharing state. Entries posted by hand pass through the same validation as entries made by rules,
 * and deleting only flags an entry. Writes other than seeding register a nudge to the peers, to
 * run after the commit.
 */
#include "services/books/accounting_service.h"

#include <QDebug>
#include <QJsonArray>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>

#include "database/app_database.h"
#include "database/daos/accounting_dao.h"
#include "database/daos/cashbook_kinds_dao.h"
#include "database/daos/journal_type_days_dao.h"
#include "database/mappers/account_mapper.h"
#include "database/mappers/journal_entry_mapper.h"
#include "database/report_reads.h"
#include "services/common/historical_journal_source.h"
#include "services/common/sync_gateway.h"
#include "utils/app_exception.h"
#include "utils/error_handler.h"
#include "utils/money.h"

namespace {

// Builds the record from the table row alone, with an id made from vendor and code rather than
// from time or terminal, so seeding and ensureSystemAccount arrive at the same account whichever
// runs first. A null subType leaves the field unset instead of storing an empty text.
Account systemAccountRecord(const AccountingService::SystemAccount& seed, const QString& vendorId,
                            const QDateTime& now) {
    Account a(now);
    a.accountId = Account::systemAccountId(vendorId, QString::fromLatin1(seed.code));
    a.vendorId = vendorId;
    a.accountCode = QString::fromLatin1(seed.code);
    a.accountName = QString::fromUtf8(seed.name);
    a.accountType = QString::fromLatin1(seed.type);
    if (seed.subType) a.accountSubType = QString::fromLatin1(seed.subType);
    a.normalBalance = QString::fromLatin1(seed.normalBalance);
    a.isSystem = true;
    a.isActive = true;
    a.openingBalance = 0;
    a.createdBy = QStringLiteral("system");
    return a;
}

// Inside the writer's transaction, so that two saves of one code cannot both pass.
void refuseCodeInUse(AccountingDao& dao, const QString& vendorId, const QString& code, const QString& exceptId) {
    // Compares only against the rows getAllAccounts gives, which are the live ones, so a deleted
    // account does not hold its code. The account being edited is passed as exceptId; otherwise
    // saving it with its code unchanged would clash with itself.
    for (const AccountRow& r : dao.getAllAccounts(vendorId))
        if (r.accountCode == code && r.accountId != exceptId)
            throw ValidationException(AccountingService::codeInUseMessage(code));
}

std::vector<Account> toAccounts(const std::vector<AccountRow>& rows) {
    std::vector<Account> out;
    out.reserve(rows.size());
    for (const AccountRow& r : rows) out.push_back(AccountRowMapper::toModel(r));
    return out;
}

} // namespace

// With default options the service is never online and has no cloud history, so it works from the
// device's own data.
AccountingService::AccountingService(BooksSession session) : AccountingService(std::move(session), Options()) {}

AccountingService::AccountingService(BooksSession session, Options options)
    : m_session(std::move(session)), m_options(std::move(options)) {}

// The table is built on the first call and shared afterwards, so the returned reference and the
// texts its rows point to stay valid. A code is also part of the stored account's id: changing one
// here makes the next seeding add a second account beside the one held under the old code.
const std::vector<AccountingService::SystemAccount>& AccountingService::systemAccounts() {
    static const std::vector<SystemAccount> table = {
        {"1001", "Cash in Hand", "Asset", "Current Asset", "Debit"},
        {"1002", "Bank Account", "Asset", "Current Asset", "Debit"},
        {"1101", "Accounts Receivable", "Asset", "Current Asset", "Debit"},
        {"1103", "Staff Advances", "Asset", "Current Asset", "Debit"},
        {"1201", "Inventory / Stock", "Asset", "Current Asset", "Debit"},
        {"2001", "Accounts Payable", "Liability", "Current Liability", "Credit"},
        {"2101", "Salary Payable", "Liability", "Current Liability", "Credit"},
        {"2102", "EPF Payable", "Liability", "Current Liability", "Credit"},
        {"2103", "ESI Payable", "Liability", "Current Liability", "Credit"},
        {"2104", "TDS Payable", "Liability", "Current Liability", "Credit"},
        {"2106", "Professional Tax Payable", "Liability", "Current Liability", "Credit"},
        {"2105", "GST Payable", "Liability", "Current Liability", "Credit"},
        {"3001", "Owner's Capital", "Equity", nullptr, "Credit"},
        {"3002", "Retained Earnings", "Equity", nullptr, "Credit"},
        {"4001", "Sales Revenue", "Income", "Operating Income", "Credit"},
        {"4002", "Other Income", "Income", "Other Income", "Credit"},
        {"4901", "Round Off", "Income", "Other Income", "Credit"},
        {"5001", "Cost of Goods Sold", "Expense", "COGS", "Debit"},
        {"5101", "Salary Expense", "Expense", "Staff Cost", "Debit"},
        {"5102", "EPF Employer Contribution", "Expense", "Staff Cost", "Debit"},
        {"5103", "ESI Employer Contribution", "Expense", "Staff Cost", "Debit"},
        {"5201", "Rent Expense", "Expense", "Operating Expense", "Debit"},
        {"5202", "Electricity Expense", "Expense", "Operating Expense", "Debit"},
        {"5203", "Miscellaneous Expense", "Expense", "Operating Expense", "Debit"},
        {"5204", "Inventory Write-off / Damage", "Expense", "Operating Expense", "Debit"},
    };
    return table;
}

// Works in two steps: a cheap count of the system ids already held, then, only if some are
// missing, a transaction that looks up each id and inserts those not found.
int AccountingService::seedDefaultAccounts() {
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QDateTime now = m_session.now();
    AccountingDao& dao = db->accountingDao();
    // Once seeded (every time but a shop's first), the reports' loads that seed before they read
    // find every account on their own connection and never take the writer from the counter.
    QStringList ids;
    for (const SystemAccount& seed : systemAccounts())
        ids << Account::systemAccountId(vendorId, QString::fromLatin1(seed.code));
    // The ids are distinct, so a count equal to the list's length means none is missing. A lower
    // count decides nothing more than to enter the transaction, where each id is looked up again,
    // because another writer may have added some in between.
    if (dao.countAccountsHeld(vendorId, ids) == ids.size()) return 0;
    // Every terminal names a system account alike, so what is already held (received from another
    // terminal, or left by a seeding that stopped) is kept and only the rest is added. On the writer
    // even from a report's load (the cashbook seeds before it reads): the transaction keeps the
    // look-ups and writes there.
    return db->writerConnection().transaction([&] {
        int added = 0;
        for (const SystemAccount& seed : systemAccounts()) {
            const QString id = Account::systemAccountId(vendorId, QString::fromLatin1(seed.code));
            // The look-up by id also finds accounts flagged deleted, so a system account that was
            // removed is not brought back by seeding.
            if (dao.getAccountById(vendorId, id)) continue;
            dao.upsertAccount(AccountMapper::toCompanion(systemAccountRecord(seed, vendorId, now)));
            ++added;
        }
        return added;
    });
}

std::optional<Account> AccountingService::getAccountByCode(const QString& code) {
    const auto db = database();
    const auto row = db->accountingDao().getAccountByCode(m_session.vendorId(), code);
    if (!row) return std::nullopt;
    return AccountRowMapper::toModel(*row);
}

// Looks up and inserts in one transaction, so two callers needing the same code cannot both find
// it absent and both write it. An account already stored is returned as it is, whatever name and
// type were passed.
Account AccountingService::ensureSystemAccount(const QString& code, const QString& name, const QString& subType,
                                               const QString& type) {
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    Account made = db->connection().transaction([&]() -> Account {
        if (const auto row = db->accountingDao().getAccountByCode(vendorId, code))
            return AccountRowMapper::toModel(*row);
        Account a(m_session.now());
        const auto& table = systemAccounts();
        const auto listed = std::find_if(table.begin(), table.end(),
                                         [&](const SystemAccount& s) { return code == QLatin1String(s.code); });
        // The table wins over the arguments: asking for code 5201 with another name still makes
        // "Rent Expense". The passed name, subType and type are used only for a code the table
        // does not list.
        if (listed != table.end()) {
            a = systemAccountRecord(*listed, vendorId, m_session.now());
        } else {
            a.accountId = Account::systemAccountId(vendorId, code);
            a.vendorId = vendorId;
            a.accountCode = code;
            a.accountName = name;
            a.accountType = type;
            a.accountSubType = subType;
            a.normalBalance = QStringLiteral("Debit");
            a.isSystem = true;
        }
        db->accountingDao().upsertAccount(AccountMapper::toCompanion(a));
        // Registered only on the path that wrote, so finding an existing account disturbs no peer.
        // The callback holds its own copy of the session and does not depend on this service still
        // existing when it runs.
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        return a;
    });
    return made;
}

// The permission is checked before the database is touched. The id is made from vendor, terminal
// key and time, unlike a system account's, so accounts made on different terminals do not share an
// id merely because they share a code.
Account AccountingService::createAccount(const QString& code, const QString& name,
                                         const std::optional<QString>& subType, const QString& type,
                                         const QString& normalBalance, double openingBalance) {
    if (!m_session.hasPermission(QStringLiteral("accounting_manage"))) throw AppException(AppErrorHandler::kForbidden);
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QDateTime now = m_session.now();
    Account a(now);
    a.accountId = Account::makeId(vendorId, m_session.terminalKey(), now);
    a.vendorId = vendorId;
    a.accountCode = code;
    a.accountName = name;
    a.accountType = type;
    a.accountSubType = subType;
    a.normalBalance = normalBalance;
    a.openingBalance = openingBalance;
    a.isSystem = false;
    a.createdBy = m_session.userId();
    db->connection().transaction([&] {
        // The empty exception id leaves no account out: the new one is not stored yet, so a live
        // account with this code is always a clash. The check comes before the write, so a refusal
        // leaves nothing behind.
        refuseCodeInUse(db->accountingDao(), vendorId, code, QString());
        db->accountingDao().upsertAccount(AccountMapper::toCompanion(a));
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return a;
}

// Reads the stored row, changes it and writes it back within one transaction, so the fields not
// offered for editing are carried over from the current row and not from a copy the caller loaded
// earlier.
Account AccountingService::updateAccount(const QString& accountId, const QString& code, const QString& name,
                                         const std::optional<QString>& subType, const QString& type,
                                         const QString& normalBalance, double openingBalance) {
    if (!m_session.hasPermission(QStringLiteral("accounting_manage"))) throw AppException(AppErrorHandler::kForbidden);
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    return db->connection().transaction([&]() -> Account {
        AccountingDao& dao = db->accountingDao();
        const auto row = dao.getAccountById(vendorId, accountId);
        // Another terminal or user may have deleted the account while it was being edited; writing
        // over it would silently lose that, so both cases stop here.
        if (!row || row->isDeleted) throw AppException(QStringLiteral("This account no longer exists."));
        Account a = AccountRowMapper::toModel(*row);
        // For a system account the passed code, type and normal balance are dropped without an
        // error: editing 1001 with code 1009 still saves the new name and opening balance, under
        // 1001. No clash check is needed then, as the code does not change.
        if (!a.isSystem) {
            refuseCodeInUse(dao, vendorId, code, accountId);
            a.accountCode = code;
            a.accountType = type;
            a.normalBalance = normalBalance;
        }
        a.accountName = name;
        a.accountSubType = subType;
        a.openingBalance = openingBalance;
        a.lastModifiedAt = m_session.now();
        // Clears the flag carried over from the stored row, so the edited account counts as not
        // yet synced.
        a.isSynced = false;
        dao.upsertAccount(AccountMapper::toCompanion(a));
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        return a;
    });
}

QString AccountingService::codeInUseMessage(const QString& code) {
    return QStringLiteral("Account code %1 is already in use.").arg(code);
}

std::vector<Account> AccountingService::getAllAccounts() {
    // The chart, the ledger's pages and totals are what the statements and ledgers read: they read
    // beside the counter's bills on the reports' connection (inside a write transaction of this
    // thread, still the writer's).
    const ReportReads reads;
    // The guard above has to exist before the read and lives until the rows are mapped, so the
    // whole load falls within its scope.
    const auto db = database();
    return toAccounts(db->accountingDao().getAllAccounts(m_session.vendorId()));
}

// Takes no ReportReads guard, unlike the two chart loads around it, so it reads on the connection
// the caller's thread would normally use.
std::vector<Account> AccountingService::getLiveAccountsWithCode(const QString& code) {
    const auto db = database();
    return toAccounts(db->accountingDao().getLiveAccountsWithCode(m_session.vendorId(), code));
}

std::vector<Account> AccountingService::getActiveAccounts() {
    const ReportReads reads;
    const auto db = database();
    return toAccounts(db->accountingDao().getActiveAccounts(m_session.vendorId()));
}

// The result does not depend on the order of the list, so terminals holding the same accounts
// choose the same one. The pointer refers into the passed vector and is valid only while that
// vector lives unchanged; it is null when no live account has the code.
const Account* AccountingService::findByCode(const std::vector<Account>& accounts, const QString& vendorId,
                                             const QString& code) {
    const QString systemId = Account::systemAccountId(vendorId, code);
    const Account* best = nullptr;
    for (const Account& a : accounts) {
        if (a.isDeleted || a.accountCode != code) continue;
        // The system id ends the search at once, even if a lower id was met before. Without it,
        // ids "b2" then "b1" on one code give "b1".
        if (a.accountId == systemId) return &a;
        if (!best || a.accountId < best->accountId) best = &a;
    }
    return best;
}

// Whole numbers come out of the conversion without a point, so 100 becomes "100" and then "100.0",
// while 0.25 stays as it is. A text with an exponent, such as "1e+20", and infinity or NaN are
// left alone, since a trailing ".0" would make them unreadable as numbers.
QString AccountingService::shortestDecimal(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Validates the lines first, without opening the database, then builds the entry and its line
// records, and only then starts the transaction, which keeps the time spent holding it short.
JournalEntry AccountingService::createJournalEntry(const QDateTime& entryDate,
                                                   const std::vector<JournalEntryLine>& lines, const QString& narration,
                                                   const QString& referenceType,
                                                   const std::optional<QString>& referenceId,
                                                   const std::optional<QString>& entryId) {
    double debits = 0;
    double credits = 0;
    for (const JournalEntryLine& l : lines) {
        requireRecordable({l.debitAmount, l.creditAmount});
        debits += l.debitAmount;
        credits += l.creditAmount;
    }
    // The tolerance absorbs the rounding of summed doubles: 0.1 + 0.2 against 0.3 differs by far
    // less than 0.001 and passes. A difference of 0.01 is still caught: 100 against 100.01 is
    // refused with both sums in the message.
    if (std::fabs(debits - credits) > 0.001)
        throw ValidationException(QStringLiteral("Journal entry is unbalanced: debits ") + shortestDecimal(debits) +
                                  QStringLiteral(" ≠ credits ") + shortestDecimal(credits));
    // Also refuses an empty list of lines, which passes the balance check because both sums stay
    // 0.
    if (debits == 0) throw ValidationException(QStringLiteral("Journal entry must have at least one non-zero line"));

    const auto db = database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    const QDateTime now = m_session.now();
    JournalEntry entry(now);
    entry.entryId = entryId ? *entryId : JournalEntry::makeId(vendorId, m_session.terminalKey(), now);
    entry.vendorId = vendorId;
    entry.entryDate = entryDate;
    entry.narration = narration;
    entry.referenceType = referenceType;
    entry.referenceId = referenceId;
    entry.isPosted = true;
    entry.createdBy = userId;
    entry.lastModifiedBy = userId;
    // The returned entry carries the lines as the caller passed them. The copies stamped with
    // entry id, vendor, position and line id below go to the store only.
    entry.lines = lines;

    std::vector<JournalEntryLinesCompanion> lineRecords;
    lineRecords.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        JournalEntryLine stored = lines[i].copyWith(entry.entryId, vendorId, qint64(i));
        // The line id follows from the entry id and the position, so writing an entry again under
        // the same id gives its first line the same id as before. Reordering the lines therefore
        // moves their ids too.
        stored.lineId = JournalEntryLine::makeLineId(entry.entryId, qint64(i));
        lineRecords.push_back(JournalEntryLineMapper::toCompanion(stored));
    }
    // The lambda changes entry by reference, so the creation time and user kept from a stored
    // entry reach both the saved record and the returned one. The last modifier remains the
    // current user.
    db->connection().transaction([&] {
        if (entryId) {
            // A rule's entry is written over the one its record already has, keeping when it was made.
            if (const auto stored = db->accountingDao().getJournalEntryById(vendorId, *entryId)) {
                entry.createdAt = stored->createdAt;
                entry.createdBy = stored->createdBy;
            }
        }
        db->accountingDao().saveJournalEntryWithLines(JournalEntryMapper::toCompanion(entry), lineRecords);
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return entry;
}

// createJournalEntry makes no permission check of its own, so this is where posting by hand is
// held to the right. No entry id is passed on, so a manual entry gets a fresh id and does not
// write over a stored one.
JournalEntry AccountingService::postManualEntry(const QDateTime& entryDate, const std::vector<JournalEntryLine>& lines,
                                                const QString& narration, const QString& referenceType) {
    if (!m_session.hasPermission(QStringLiteral("accounting_manage"))) throw AppException(AppErrorHandler::kForbidden);
    if (referenceType != QLatin1String("manual") && referenceType != QLatin1String("contra"))
        throw ValidationException(QStringLiteral("A journal entry posted by hand is either manual or contra."));
    return createJournalEntry(entryDate, lines, narration, referenceType, std::nullopt);
}

int AccountingService::softDeleteJournalEntriesByReference(const QString& referenceType, const QString& referenceId) {
    const auto db = database();
    const QString vendorId = m_session.vendorId();
    return db->connection().transaction([&] {
        const auto rows = db->accountingDao().getJournalEntriesByReference(vendorId, referenceType, referenceId);
        // Nothing to delete is a normal result, not an error; returning here also skips the nudge
        // to the peers. A second call for the same reference ends this way, as its entries are no
        // longer live.
        if (rows.empty()) return 0;
        // One time and one user are taken for the whole batch, so entries deleted together carry
        // the same modification time.
        const QDateTime now = m_session.now();
        const QString userId = m_session.userId();
        for (const JournalEntryRow& row : rows) {
            JournalEntry e = JournalEntryRowMapper::toModel(row);
            e.isDeleted = true;
            e.isSynced = false;
            e.lastModifiedAt = now;
            e.lastModifiedBy = userId;
            JournalEntriesCompanion c = JournalEntryMapper::toCompanion(e);
            // The companion is built from the model, so the stored row's own id is put back on it
            // to tie the save to that row.
            c.id = row.id;
            // The save takes an entry together with its lines, so the stored lines are read and
            // handed over again with their ids unchanged. Passing an empty list would save the
            // deleted entry as one without lines.
            db->accountingDao().saveJournalEntryWithLines(c, [&] {
                std::vector<JournalEntryLinesCompanion> keep;
                for (const JournalEntryLineRow& l : db->accountingDao().getLinesForEntry(row.entryId))
                    keep.push_back(JournalEntryLineMapper::toCompanion(JournalEntryLineRowMapper::toModel(l)));
                return keep;
            }());
        }
        db->connection().afterCommit([session = m_session] { session.nudgePeers(); });
        return int(rows.size());
    });
}
