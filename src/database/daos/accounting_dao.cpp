#include "database/daos/accounting_dao.h"

#include <algorithm>

#include "database/core/row_view.h"
#include "database/daos/journal_totals_dao.h"
#include "utils/app_exception.h"

namespace {

const QString kLiveAccounts = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

// The business-key condition of a record without a row id: the key, within the record's vendor
// when it names one. Empty when the record carries no key.
QString keyCondition(const char* keyColumn, const Value<QString>& key, const Value<QString>& vendorId,
                     SqlParams& params) {
    if (!key.present()) return QString();
    params.push_back(key.value());
    QString where = u'"' + QString::fromLatin1(keyColumn) + QStringLiteral("\" = ?");
    if (vendorId.present()) {
        where += QStringLiteral(" AND \"vendor_id\" = ?");
        params.push_back(vendorId.value());
    }
    return where;
}

} // namespace

std::vector<AccountRow> AccountingDao::getAllAccounts(const QString& vendorId) {
    return sql::select<AccountRow>(
        conn(), QStringLiteral("WHERE ") + kLiveAccounts + QStringLiteral(" ORDER BY \"account_code\" ASC"),
        {vendorId});
}

std::vector<AccountRow> AccountingDao::getActiveAccounts(const QString& vendorId) {
    return sql::select<AccountRow>(conn(),
                                   QStringLiteral("WHERE ") + kLiveAccounts +
                                       QStringLiteral(" AND \"is_active\" = 1 ORDER BY \"account_code\" ASC"),
                                   {vendorId});
}

std::optional<AccountRow> AccountingDao::getAccountByCode(const QString& vendorId, const QString& accountCode) {
    return sql::selectSingle<AccountRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"account_code\" = ? LIMIT 1"), {vendorId, accountCode});
}

std::optional<AccountRow> AccountingDao::getAccountById(const QString& vendorId, const QString& accountId) {
    return getByKey<AccountRow>({vendorId, accountId});
}

qint64 AccountingDao::upsertAccount(const AccountsCompanion& record) {
    SqlParams params;
    const QString where = keyCondition("account_id", record.accountId, record.vendorId, params);
    return sql::upsertByRowIdOrKey(conn(), record, where, params);
}

void AccountingDao::upsertAccountBatch(const std::vector<AccountsCompanion>& records) {
    writeAll(records, [this](const AccountsCompanion& record) { upsertAccount(record); });
}

std::vector<AccountRow> AccountingDao::getAccountsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<AccountRow>(vendorId, sinceMs);
}

void AccountingDao::saveJournalEntryWithLines(const JournalEntriesCompanion& entry,
                                              const std::vector<JournalEntryLinesCompanion>& lines) {
    Database& db = conn();
    db.transaction([&]() {
        if (!entry.entryId.present() || entry.entryId.value().isEmpty())
            throw AppException(QStringLiteral("A journal entry cannot be saved without its entry id."));
        const QString& entryId = entry.entryId.value();

        SqlParams params;
        const QString where = keyCondition("entry_id", entry.entryId, entry.vendorId, params);
        sql::upsertByRowIdOrKey(db, entry, where, params);

        sql::deleteRows(db, JournalEntryLineRow::schema(), QStringLiteral("\"entry_id\" = ?"), {entryId});
        // The entry's old lines are gone, so a line id or row id still found in the table belongs to
        // another entry (or came twice in this call): the insert fails on it and rolls the whole
        // save back rather than taking that line over.
        for (const JournalEntryLinesCompanion& line : withJournalLineIds(entryId, lines)) sql::insert(db, line);
    });
}

qint64 AccountingDao::deleteLinesByEntryId(const QString& entryId) {
    return sql::deleteRows(conn(), JournalEntryLineRow::schema(), QStringLiteral("\"entry_id\" = ?"), {entryId});
}

std::vector<JournalEntryLineRow> AccountingDao::getLinesForEntry(const QString& entryId) {
    return sql::select<JournalEntryLineRow>(
        conn(), QStringLiteral("WHERE \"entry_id\" = ? ORDER BY \"sort_order\" ASC"), {entryId});
}

std::vector<JournalEntryLineRow> AccountingDao::getLinesForEntries(const QStringList& entryIds) {
    if (entryIds.isEmpty()) return {};
    auto lines = sql::selectIn<JournalEntryLineRow>(conn(), QStringLiteral("entry_id"), entryIds);
    // The slices come one after another; the joined list is put in sort order as one query would.
    std::stable_sort(lines.begin(), lines.end(), [](const JournalEntryLineRow& a, const JournalEntryLineRow& b) {
        return a.sortOrder < b.sortOrder;
    });
    return lines;
}

std::optional<JournalEntryRow> AccountingDao::getJournalEntryById(const QString& vendorId, const QString& entryId) {
    return getByKey<JournalEntryRow>({vendorId, entryId});
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesByReference(const QString& vendorId,
                                                                         const QString& referenceType,
                                                                         const QString& referenceId) {
    return sql::select<JournalEntryRow>(conn(),
                                        QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_type\" = ? AND "
                                                       "\"reference_id\" = ? AND \"is_deleted\" = 0"),
                                        {vendorId, referenceType, referenceId});
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesBetween(const QString& vendorId, qint64 fromMs,
                                                                     qint64 toMs) {
    return sql::select<JournalEntryRow>(conn(),
                                        QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0 AND "
                                                       "\"entry_date\" >= ? AND \"entry_date\" <= ? "
                                                       "ORDER BY \"entry_date\" ASC"),
                                        {vendorId, fromMs, toMs});
}

std::map<QString, std::pair<double, double>> AccountingDao::getLedgerTotals(const QString& vendorId, qint64 fromMs,
                                                                            qint64 toMs) {
    // From the running totals: the cost follows the range's partial days, not the journal's length.
    return JournalTotalsDao(m_db).ledgerTotals(vendorId, fromMs, toMs);
}

QSet<QString> AccountingDao::getJournalEntryIdsBetween(const QString& vendorId, qint64 fromMs, qint64 toMs) {
    QSet<QString> ids;
    conn().queryEach(QStringLiteral("SELECT \"entry_id\" FROM \"journal_entries\" WHERE \"vendor_id\" = ? AND "
                                    "\"is_deleted\" = 0 AND \"entry_date\" >= ? AND \"entry_date\" <= ?"),
                     {vendorId, fromMs, toMs}, [&](const RowView& r) { ids.insert(QString::fromUtf8(r.utf8(0))); });
    return ids;
}

QSet<QString> AccountingDao::getJournaledReferenceKeys(const QString& vendorId) {
    QSet<QString> keys;
    for (const JournalEntryRow& entry : sql::select<JournalEntryRow>(
             conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId})) {
        if (entry.referenceId) keys.insert(entry.referenceType + QStringLiteral("::") + *entry.referenceId);
    }
    return keys;
}

std::vector<JournalEntryRow> AccountingDao::getJournalEntriesModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<JournalEntryRow>(vendorId, sinceMs);
}
