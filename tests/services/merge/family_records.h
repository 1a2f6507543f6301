#pragma once

// Change-set records of the books, payroll, bank account and chat families for the merge tests: one
// maker per family with a business key, a modification time, a marker text written into one column,
// and a deletion flag; and a dump of the stored row (and lines) of a key.

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "services/merge/merge_fixture.h"

namespace merge_test {

// `at(minute)` plus `ms` milliseconds.
inline QString atMs(int minute, int ms) {
    return QDateTime::fromString(at(minute), Qt::ISODateWithMs).addMSecs(ms).toUTC().toString(Qt::ISODateWithMs);
}

// A terminal whose peer U2 is an administrator of the shop, so a peer's set may carry every family.
struct Counter : Terminal {
    Counter() { addUser(QStringLiteral("U2"), QStringLiteral("admin")); }
};

struct Family {
    const char* category;
    const char* table;
    const char* keyColumn;
    const char* markerColumn;
    std::function<QJsonObject(const QString& key, const QString& time, const QString& marker, bool deleted)> make;
};

inline QJsonObject with(QJsonObject o, const QString& time, bool deleted) {
    o.insert("vendorId", kVendor);
    o.insert("lastModifiedAt", time);
    o.insert("isDeleted", deleted);
    o.insert("isSynced", true);
    o.insert("createdAt", at(0));
    return o;
}

inline QJsonObject journalLine(const QString& entryId, int n, const QString& account, double debit, double credit,
                               const QString& vendor = kVendor) {
    return QJsonObject{{"lineId", entryId + "-L" + QString::number(n)},
                       {"entryId", entryId},
                       {"vendorId", vendor},
                       {"accountId", account},
                       {"accountName", "Account " + account},
                       {"debitAmount", debit},
                       {"creditAmount", credit},
                       {"description", QJsonValue()},
                       {"sortOrder", n},
                       {"createdAt", at(0)}};
}

inline QJsonObject journalEntry(const QString& id, const QString& time, const QString& narration, bool deleted,
                                const QJsonArray& lines) {
    QJsonObject o = with(QJsonObject{{"entryId", id},
                                     {"entryDate", at(0)},
                                     {"narration", narration},
                                     {"referenceType", "manual"},
                                     {"referenceId", QJsonValue()},
                                     {"isPosted", true},
                                     {"createdBy", "U2"},
                                     {"lastModifiedBy", "U2"}},
                         time, deleted);
    o.insert("lines", lines);
    return o;
}

inline const std::vector<Family>& families() {
    static const std::vector<Family> all = {
        {"accounts", "accounts", "account_id", "account_name",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"accountId", k},
                                     {"accountCode", "5300"},
                                     {"accountName", m},
                                     {"accountType", "Expense"},
                                     {"normalBalance", "Debit"},
                                     {"createdBy", "U2"}},
                         t, d);
         }},
        {"journalEntries", "journal_entries", "entry_id", "narration",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return journalEntry(k, t, m, d,
                                 QJsonArray{journalLine(k, 0, "A1", 100, 0), journalLine(k, 1, "A2", 0, 100)});
         }},
        {"expenses", "expenses", "expense_id", "description",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"expenseId", k},
                                     {"expenseDate", at(0)},
                                     {"expenseCategory", "Rent"},
                                     {"amount", 1500},
                                     {"description", m},
                                     {"paymentMode", "cash"},
                                     {"lastModifiedBy", "U2"}},
                         t, d);
         }},
        {"bankAccounts", "bank_accounts", "account_id", "bank_name",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"accountId", k},
                                     {"bankName", m},
                                     {"accountHolderName", "Demo Shop"},
                                     {"accountNumber", "001122334455"},
                                     {"ifscCode", "BANK0000001"},
                                     {"branchName", "Main"},
                                     {"accountType", "current"},
                                     {"upiId", ""}},
                         t, d);
         }},
        {"salaryStructures", "salary_structures", "structure_id", "notes",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"structureId", k}, {"staffId", "S1"}, {"effectiveFrom", at(0)}, {"notes", m}}, t,
                         d);
         }},
        {"payrollRuns", "payroll_runs", "run_id", "notes",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"runId", k}, {"payMonth", "2026-11"}, {"runDate", at(0)}, {"notes", m}}, t, d);
         }},
        {"paySlips", "pay_slips", "slip_id", "staff_name",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"slipId", k}, {"runId", "R1"}, {"staffId", "S1"}, {"staffName", m}}, t, d);
         }},
        {"staffLeaveBalances", "staff_leave_balances", "balance_id", "staff_id",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"balanceId", k}, {"staffId", m}, {"leaveYear", 2026}, {"lastUpdatedAt", at(0)}},
                         t, d);
         }},
        {"salaryAdvances", "salary_advances", "advance_id", "purpose",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"advanceId", k},
                                     {"staffId", "S1"},
                                     {"staffName", "Asha"},
                                     {"advanceDate", at(0)},
                                     {"advanceAmount", 3000},
                                     {"purpose", m}},
                         t, d);
         }},
        {"chatMessages", "chat_messages", "message_id", "content",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"messageId", k},
                                     {"senderId", "U2"},
                                     {"senderName", "Ravi"},
                                     {"content", m},
                                     {"type", "text"},
                                     {"mentionedUserIds", QJsonArray{"U1"}},
                                     {"seenByUserIds", QJsonArray{}},
                                     {"timestamp", at(0)}},
                         t, d);
         }},
        {"attendance", "attendance_records", "record_id", "remarks",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"recordId", k},
                                     {"userId", "U2"},
                                     {"date", at(0)},
                                     {"checkInTime", at(1)},
                                     {"status", "PRESENT"},
                                     {"remarks", m}},
                         t, d);
         }},
        {"staff", "staff", "staff_id", "name",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"staffId", k},
                                     {"employeeCode", "EMP0001"},
                                     {"name", m},
                                     {"phone", "9800000000"},
                                     {"joiningDate", at(0)},
                                     {"panNo", "ABCDE1234F"},
                                     {"lastModifiedBy", "U2"}},
                         t, d);
         }},
        {"staffLeaves", "staff_leaves", "leave_id", "reason",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"leaveId", k},
                                     {"staffId", "S1"},
                                     {"leaveType", "EL"},
                                     {"fromDate", at(0)},
                                     {"toDate", at(0)},
                                     {"totalDays", 1},
                                     {"reason", m}},
                         t, d);
         }},
        // A status change is known by its invoice and change time; the key here names the invoice.
        {"statusHistory", "invoice_status_histories", "invoice_id", "notes",
         [](const QString& k, const QString& t, const QString& m, bool d) {
             return with(QJsonObject{{"invoiceId", k},
                                     {"fromStatus", "draft"},
                                     {"toStatus", "completed"},
                                     {"changedBy", "U2"},
                                     {"changedByName", "Ravi"},
                                     {"changedAt", at(1)},
                                     {"notes", m}},
                         t, d);
         }},
    };
    return all;
}

inline const Family& family(const char* category) {
    for (const Family& f : families())
        if (qstrcmp(f.category, category) == 0) return f;
    throw std::invalid_argument(category);
}

inline QJsonObject setOf(const Family& f, const QJsonArray& records) {
    return QJsonObject{{QString::fromLatin1(f.category), records}};
}

// The stored row of `key` as "column=value" texts, leaving out `skipped` columns; a journal entry's
// lines follow it by line id. None when the key has no row.
inline std::optional<QString> rowText(Terminal& t, const Family& f, const QString& key,
                                      const QStringList& skipped = {}) {
    const auto text = [&](const std::vector<ResultRow>& rows, const QStringList& left) {
        QStringList parts;
        for (const ResultRow& row : rows)
            for (int i = 0; i < row.size(); ++i)
                if (!left.contains(row.label(i)))
                    parts << row.label(i) + u'=' + (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toText());
        return parts.join(u';');
    };
    const auto rows = t.conn().query(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?")
                                         .arg(QString::fromLatin1(f.table), QString::fromLatin1(f.keyColumn)),
                                     {key});
    if (rows.empty()) return std::nullopt;
    QString out = text(rows, skipped);
    if (QLatin1String(f.table) == QLatin1String("journal_entries"))
        out += u'|' + text(t.conn().query(
                               QStringLiteral(
                                   "SELECT * FROM \"journal_entry_lines\" WHERE \"entry_id\" = ? ORDER BY \"line_id\""),
                               {key}),
                           // A line is written again with its entry: its row id is not part of it.
                           skipped + QStringList{QStringLiteral("id")});
    return out;
}

inline std::optional<QString> column(Terminal& t, const Family& f, const QString& key, const QString& name) {
    const auto rows = t.conn().query(QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE \"%3\" = ?")
                                         .arg(name, QString::fromLatin1(f.table), QString::fromLatin1(f.keyColumn)),
                                     {key});
    if (rows.empty() || rows.front().at(0).isNull()) return std::nullopt;
    return rows.front().at(0).toText();
}

} // namespace merge_test
