/*
 * Turns one JSON object at a time into a bookkeeping, expense, bank, attendance, staff or payroll
 * record. Each jsonTo function wraps the object and the clock in a ChangeSetReader, builds the
 * record from now(), overwrites its fields one key at a time and returns it by value. No state is
 * kept between calls, so records can be decoded in whatever order they arrive. Amounts, totals and
 * ids are taken as the record carries them: nothing here recomputes a sum or looks up the row an
 * id points to. Expenses take one extra step, passing their receipt path through plainFileName
 * before it is stored.
 */
#include "services/change_sets/change_set_decoders.h"

#include <QDebug>

#include "services/change_sets/change_set_reader.h"

namespace {
// Wraps a key or fallback literal as a Latin-1 view without copying it. The view only points at
// the characters, so pass string literals, which live as long as the program; a pointer into a
// temporary buffer would dangle. Characters outside Latin-1 would be misread.
const auto S = [](const char* key) { return QLatin1StringView(key); };
} // namespace

// The parameter type is spelled out here, but it is the same type as the Now alias in the
// declaration, so the two match. The clock is called at least once per record, even when the JSON
// carries every date, so `now` must hold a callable: an empty std::function throws
// std::bad_function_call.
FinancialTransaction ChangeSetDecoders::jsonToTxn(const QJsonObject& json, const std::function<QDateTime()>& now) {
    const ChangeSetReader r(json, now);
    FinancialTransaction t(now());
    t.transactionId = r.requiredText(S("transactionId"));
    t.vendorId = r.requiredText(S("vendorId"));
    t.entityId = r.requiredText(S("entityId"));
    t.entityName = r.requiredText(S("entityName"));
    // The transaction's own date is required, while createdAt below may fall back to now. A
    // missing date therefore refuses the transaction instead of booking it on the day it happened
    // to be received.
    t.date = r.requiredDate(S("date"));
    // The second argument is the value the reader falls back on, here an adjustment, with an
    // internal entity on the next line.
    t.type = r.enumeration(S("type"), FinancialTransactionType::adjustment);
    t.entityType = r.enumeration(S("entityType"), EntityType::internal);
    // Debit and credit are read independently. Nothing here requires one of them to be zero or
    // nets one against the other, so a caller that relies on such a rule must check it.
    t.debitAmount = r.number(S("debitAmount"));
    t.creditAmount = r.number(S("creditAmount"));
    t.referenceId = r.textOrNull(S("referenceId"));
    t.referenceNo = r.textOrNull(S("referenceNo"));
    t.description = r.text(S("description"));
    t.paymentMode = r.text(S("paymentMode"));
    t.bankAccountId = r.textOrNull(S("bankAccountId"));
    t.bankAccountName = r.textOrNull(S("bankAccountName"));
    t.createdAt = r.dateOrNow(S("createdAt"));
    t.createdBy = r.text(S("createdBy"));
    t.lastModifiedBy = r.text(S("lastModifiedBy"));
    // A modification time is required in each decoder here that reads one. Filling it from the
    // clock would make an old record look as if it had just been changed.
    t.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    t.isSynced = r.boolean(S("isSynced"), false);
    t.isDeleted = r.boolean(S("isDeleted"), false);
    t.deletedAt = r.dateOrNull(S("deletedAt"));
    t.deletedBy = r.textOrNull(S("deletedBy"));
    return t;
}

// Only the two ids and the modification time are demanded of an account. An object carrying just
// those becomes an active, non-system account of type "Asset" with a "Debit" normal balance,
// created by "system".
Account ChangeSetDecoders::jsonToAccount(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    Account a(now());
    a.accountId = r.requiredText(S("accountId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.accountCode = r.text(S("accountCode"));
    a.accountName = r.text(S("accountName"));
    a.accountType = r.text(S("accountType"), S("Asset"));
    a.accountSubType = r.textOrNull(S("accountSubType"));
    // This fallback does not depend on accountType. An account that says "Liability" but carries
    // no normalBalance still gets "Debit", because the two keys are read separately.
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

// Reads the entry's header alone. Its lines are decoded one by one through jsonToJournalEntryLine
// and point back through entryId, so whether debits equal credits cannot be checked at this point.
JournalEntry ChangeSetDecoders::jsonToJournalEntry(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    JournalEntry e(now());
    e.entryId = r.requiredText(S("entryId"));
    e.vendorId = r.requiredText(S("vendorId"));
    e.entryDate = r.dateOrNow(S("entryDate"));
    e.narration = r.text(S("narration"));
    e.referenceType = r.text(S("referenceType"), S("manual"));
    e.referenceId = r.textOrNull(S("referenceId"));
    // An entry that does not say otherwise counts as posted, so a sender must write false
    // explicitly to keep an entry unposted.
    e.isPosted = r.boolean(S("isPosted"), true);
    e.createdAt = r.dateOrNow(S("createdAt"));
    e.createdBy = r.text(S("createdBy"));
    e.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    e.lastModifiedBy = r.text(S("lastModifiedBy"));
    e.isSynced = r.boolean(S("isSynced"), false);
    e.isDeleted = r.boolean(S("isDeleted"), false);
    return e;
}

// A line must name its entry, its vendor and its account; accountName is only text carried
// alongside and may be absent. Unlike the other records here, a line has no modification time,
// sync flag or deletion flag read for it.
JournalEntryLine ChangeSetDecoders::jsonToJournalEntryLine(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    JournalEntryLine l(now());
    l.lineId = r.requiredText(S("lineId"));
    l.entryId = r.requiredText(S("entryId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.accountId = r.requiredText(S("accountId"));
    l.accountName = r.text(S("accountName"));
    l.debitAmount = r.number(S("debitAmount"));
    l.creditAmount = r.number(S("creditAmount"));
    l.description = r.textOrNull(S("description"));
    // Lines without a sortOrder all get 0, so they tie, and this value alone cannot restore their
    // order.
    l.sortOrder = r.integer(S("sortOrder"), 0);
    l.createdAt = r.dateOrNow(S("createdAt"));
    return l;
}

// Works on the text alone and never touches the disk, so a name that passes may still belong to no
// file. The name is returned unchanged or not at all; no folder part is stripped off to rescue it.
// For example, "bill.jpg" comes back as it is, while "2024/bill.jpg" and "C:bill.jpg" both give
// none.
std::optional<QString> ChangeSetDecoders::plainFileName(const std::optional<QString>& path) {
    // Missing and empty text both become none, so callers have a single "no receipt" case to
    // handle. This test must come first, since the next line dereferences the optional.
    if (!path || path->isEmpty()) return std::nullopt;
    const QString& p = *path;
    // Both slashes are refused on every platform, because a record may be written on one system
    // and opened on another. The colon covers drive forms such as "C:bill.jpg", which contain no
    // slash. The dot names are compared whole, so "..bill.jpg" and ".bill" still pass.
    if (p.contains(u'/') || p.contains(u'\\') || p.contains(u':') || p == QLatin1String(".") ||
        p == QLatin1String(".."))
        return std::nullopt;
    return p;
}

// A receipt path that is not a plain name costs the expense only its receipt: the record is still
// decoded. That differs from a key the reader cannot read, which refuses the whole record.
Expense ChangeSetDecoders::jsonToExpense(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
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
    // The text as carried is kept in its own variable so that, after filtering, a refused path can
    // be told apart from one that was never given.
    const std::optional<QString> receipt = r.textOrNull(S("receiptImagePath"));
    // The expense screens open this file; only a name inside their receipts folder may come from elsewhere.
    e.receiptImagePath = plainFileName(receipt);
    // Logs only when a non-empty path was dropped. With no path or an empty one the result is also
    // none, but nothing was lost, so nothing is printed. The message names the expense id and
    // leaves the refused path out. The + operators bind tighter than <<, so the message is
    // streamed as one string, and noquote() keeps Qt from putting quotation marks around it.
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

// This is the strictest of these decoders: each text field goes through requiredText, including
// branchName and upiId, so the sender has to write those keys even for an account that has little
// to put there. No isSynced key is read.
BankAccount ChangeSetDecoders::jsonToBankAccount(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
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

// The day must be given, but check-in and check-out may each be null on their own. A day with a
// check-in and no check-out is thus kept as such, and no time is made up for it.
AttendanceRecord ChangeSetDecoders::jsonToAttendance(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    AttendanceRecord a(now());
    a.recordId = r.requiredText(S("recordId"));
    a.userId = r.requiredText(S("userId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.date = r.requiredDate(S("date"));
    a.checkInTime = r.dateOrNull(S("checkInTime"));
    a.checkOutTime = r.dateOrNull(S("checkOutTime"));
    // The fallback is in upper case, unlike the lower-case statuses of leave, payroll and
    // advances. Comparisons elsewhere must use the same spelling.
    a.status = r.text(S("status"), S("PRESENT"));
    a.isManual = r.boolean(S("isManual"), false);
    a.remarks = r.textOrNull(S("remarks"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}

// Beyond the two ids and the modification time, no key is demanded. Fields read with textOrNull
// keep "not given" apart from a value, which matters for userId: a staff member need not be linked
// to a user.
Staff ChangeSetDecoders::jsonToStaff(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    Staff s(now());
    s.staffId = r.requiredText(S("staffId"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.employeeCode = r.text(S("employeeCode"));
    s.userId = r.textOrNull(S("userId"));
    s.name = r.text(S("name"));
    s.phone = r.text(S("phone"));
    s.email = r.textOrNull(S("email"));
    s.designation = r.text(S("designation"));
    s.department = r.textOrNull(S("department"));
    s.employmentType = r.text(S("employmentType"), S("permanent"));
    s.salaryType = r.text(S("salaryType"), S("consolidated"));
    // A missing joining date becomes the current time, while the confirmation and resignation
    // dates stay null, so no one is marked as confirmed or resigned just because a key was absent.
    s.joiningDate = r.dateOrNow(S("joiningDate"));
    s.confirmationDate = r.dateOrNull(S("confirmationDate"));
    s.resignationDate = r.dateOrNull(S("resignationDate"));
    s.panNo = r.textOrNull(S("panNo"));
    s.aadharNo = r.textOrNull(S("aadharNo"));
    s.pfAccountNo = r.textOrNull(S("pfAccountNo"));
    s.esiNo = r.textOrNull(S("esiNo"));
    s.bankName = r.textOrNull(S("bankName"));
    s.accountHolderName = r.textOrNull(S("accountHolderName"));
    s.accountNo = r.textOrNull(S("accountNo"));
    s.ifscCode = r.textOrNull(S("ifscCode"));
    s.state = r.text(S("state"));
    s.taxRegime = r.text(S("taxRegime"), S("new_regime"));
    s.isActive = r.boolean(S("isActive"), true);
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.lastModifiedBy = r.text(S("lastModifiedBy"));
    s.isSynced = r.boolean(S("isSynced"), false);
    s.isDeleted = r.boolean(S("isDeleted"), false);
    s.deletedAt = r.dateOrNull(S("deletedAt"));
    s.deletedBy = r.textOrNull(S("deletedBy"));
    s.gender = r.textOrNull(S("gender"));
    s.priorPay = r.text(S("priorPay"));
    return s;
}

// With neither date nor a day count given, the leave starts and ends now and counts as 1.0 day,
// with status "pending".
StaffLeave ChangeSetDecoders::jsonToStaffLeave(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    StaffLeave l(now());
    l.leaveId = r.requiredText(S("leaveId"));
    l.vendorId = r.requiredText(S("vendorId"));
    l.staffId = r.requiredText(S("staffId"));
    l.leaveType = r.text(S("leaveType"), S("CL"));
    l.fromDate = r.dateOrNow(S("fromDate"));
    l.toDate = r.dateOrNow(S("toDate"));
    // The day count is a number, not an integer, so half days such as 0.5 fit. It is not worked
    // out from fromDate and toDate: a leave spanning three dates that carries 1.5 is stored as
    // 1.5.
    l.totalDays = r.number(S("totalDays"), 1.0);
    l.reason = r.textOrNull(S("reason"));
    l.status = r.text(S("status"), S("pending"));
    l.approvedBy = r.textOrNull(S("approvedBy"));
    l.approvedAt = r.dateOrNull(S("approvedAt"));
    l.remarks = r.textOrNull(S("remarks"));
    l.payImpact = r.number(S("payImpact"), 0.0);
    l.createdAt = r.dateOrNow(S("createdAt"));
    l.createdBy = r.text(S("createdBy"));
    l.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    l.isSynced = r.boolean(S("isSynced"), false);
    l.isDeleted = r.boolean(S("isDeleted"), false);
    return l;
}

// Most amounts are read without a fallback of their own; the few that pass one, such as hraPercent
// and workingDaysPerMonth, give an incomplete structure a usable starting value. Changing such a
// number changes the pay terms of each later record that lacks the key, and terminals holding
// different numbers would decode the same record differently.
SalaryStructure ChangeSetDecoders::jsonToSalaryStructure(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    SalaryStructure s(now());
    s.structureId = r.requiredText(S("structureId"));
    s.vendorId = r.requiredText(S("vendorId"));
    s.staffId = r.requiredText(S("staffId"));
    s.effectiveFrom = r.dateOrNow(S("effectiveFrom"));
    // Null means that no end date was given. Filling it with now, as effectiveFrom does, would end
    // an open structure the moment it is decoded.
    s.effectiveTo = r.dateOrNull(S("effectiveTo"));
    s.salaryType = r.text(S("salaryType"), S("consolidated"));
    s.totalCTC = r.number(S("totalCTC"));
    s.grossMonthly = r.number(S("grossMonthly"));
    s.basicPay = r.number(S("basicPay"));
    s.gradePay = r.number(S("gradePay"));
    s.daPercent = r.number(S("daPercent"));
    s.hraPercent = r.number(S("hraPercent"), 40.0);
    s.conveyance = r.number(S("conveyance"));
    s.medicalAllowance = r.number(S("medicalAllowance"));
    s.specialAllowance = r.number(S("specialAllowance"));
    s.childEduAllowance = r.number(S("childEduAllowance"));
    s.lta = r.number(S("lta"));
    s.nightShiftAllowance = r.number(S("nightShiftAllowance"));
    s.otRatePerHour = r.number(S("otRatePerHour"));
    s.incentiveType = r.text(S("incentiveType"), S("fixed"));
    s.incentiveAmount = r.number(S("incentiveAmount"));
    s.commissionPercent = r.number(S("commissionPercent"));
    s.bonusPercent = r.number(S("bonusPercent"), 8.33);
    // Stored as text and not parsed here. The fallback "[]" is a valid empty JSON array, whereas
    // empty text would fail in a JSON parser. The pay slip's two custom lists use the same
    // fallback.
    s.customAllowancesJson = r.text(S("customAllowancesJson"), S("[]"));
    // The four applicability flags fall back to true, so a structure must say false explicitly to
    // be left out of a deduction.
    s.isPfApplicable = r.boolean(S("isPfApplicable"), true);
    s.pfContributionType = r.text(S("pfContributionType"), S("statutory"));
    s.voluntaryPfAmount = r.number(S("voluntaryPfAmount"));
    s.isEsiApplicable = r.boolean(S("isEsiApplicable"), true);
    s.isPtApplicable = r.boolean(S("isPtApplicable"), true);
    s.isTdsApplicable = r.boolean(S("isTdsApplicable"), true);
    s.dailyWageRate = r.number(S("dailyWageRate"));
    s.hourlyRate = r.number(S("hourlyRate"));
    s.pieceRate = r.number(S("pieceRate"));
    s.workingDaysPerMonth = r.integer(S("workingDaysPerMonth"), 26);
    s.standardHoursPerDay = r.number(S("standardHoursPerDay"), 8.0);
    s.notes = r.textOrNull(S("notes"));
    s.createdAt = r.dateOrNow(S("createdAt"));
    s.createdBy = r.text(S("createdBy"));
    s.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    s.isSynced = r.boolean(S("isSynced"), false);
    s.isDeleted = r.boolean(S("isDeleted"), false);
    return s;
}

// The totals and staffCount are the run's own figures as sent; they are not added up from its pay
// slips. A caller that changes slips has to bring these figures in line itself.
PayrollRun ChangeSetDecoders::jsonToPayrollRun(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    PayrollRun p(now());
    p.runId = r.requiredText(S("runId"));
    p.vendorId = r.requiredText(S("vendorId"));
    // The month is required for a run, whereas a pay slip may lack its own and still names its run
    // through runId.
    p.payMonth = r.requiredText(S("payMonth"));
    p.runDate = r.dateOrNow(S("runDate"));
    p.status = r.text(S("status"), S("draft"));
    p.totalGrossEarnings = r.number(S("totalGrossEarnings"));
    p.totalDeductions = r.number(S("totalDeductions"));
    p.totalNetPay = r.number(S("totalNetPay"));
    p.totalEmployerEPF = r.number(S("totalEmployerEPF"));
    p.totalEmployerESI = r.number(S("totalEmployerESI"));
    p.totalGratuity = r.number(S("totalGratuity"));
    p.staffCount = r.integer(S("staffCount"), 0);
    p.notes = r.textOrNull(S("notes"));
    p.finalizedAt = r.dateOrNull(S("finalizedAt"));
    p.finalizedBy = r.textOrNull(S("finalizedBy"));
    p.disbursedAt = r.dateOrNull(S("disbursedAt"));
    p.disbursedBy = r.textOrNull(S("disbursedBy"));
    p.journalEntryId = r.textOrNull(S("journalEntryId"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    // Null and 0 stay distinct: 0 says that no cash was used, while null says that the record does
    // not tell.
    p.paidFromCash = r.numberOrNull(S("paidFromCash"));
    p.paidFromBankAccountId = r.textOrNull(S("paidFromBankAccountId"));
    return p;
}

// A slip carries its own copy of the name, designation, department, state and tax regime beside
// staffId. Decoding does not refresh them from the staff record, so a slip keeps what it was sent
// with even if the staff member's details change later.
PaySlip ChangeSetDecoders::jsonToPaySlip(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    PaySlip p(now());
    p.slipId = r.requiredText(S("slipId"));
    p.vendorId = r.requiredText(S("vendorId"));
    p.runId = r.requiredText(S("runId"));
    p.staffId = r.requiredText(S("staffId"));
    p.staffName = r.text(S("staffName"));
    p.employeeCode = r.text(S("employeeCode"));
    p.designation = r.text(S("designation"));
    p.department = r.textOrNull(S("department"));
    p.state = r.text(S("state"));
    p.taxRegime = r.text(S("taxRegime"), S("new_regime"));
    p.payMonth = r.text(S("payMonth"));
    p.workingDays = r.integer(S("workingDays"), 26);
    // Present and unpaid days are fractional numbers while workingDays is an integer, so 24.5 days
    // present out of 26 can be held exactly.
    p.presentDays = r.number(S("presentDays"));
    p.lopDays = r.number(S("lopDays"));
    p.otHours = r.number(S("otHours"));
    p.pieceCount = r.integer(S("pieceCount"), 0);
    p.basicPay = r.number(S("basicPay"));
    p.gradePay = r.number(S("gradePay"));
    p.da = r.number(S("da"));
    p.hra = r.number(S("hra"));
    p.conveyance = r.number(S("conveyance"));
    p.medicalAllowance = r.number(S("medicalAllowance"));
    p.specialAllowance = r.number(S("specialAllowance"));
    p.childEduAllowance = r.number(S("childEduAllowance"));
    p.lta = r.number(S("lta"));
    p.nightShiftAllowance = r.number(S("nightShiftAllowance"));
    p.otPay = r.number(S("otPay"));
    p.incentive = r.number(S("incentive"));
    p.commission = r.number(S("commission"));
    p.bonus = r.number(S("bonus"));
    p.customEarningsJson = r.text(S("customEarningsJson"), S("[]"));
    p.grossEarnings = r.number(S("grossEarnings"));
    p.lopDeduction = r.number(S("lopDeduction"));
    p.epfEmployee = r.number(S("epfEmployee"));
    p.esiEmployee = r.number(S("esiEmployee"));
    p.professionalTax = r.number(S("professionalTax"));
    p.tds = r.number(S("tds"));
    p.advanceRecovery = r.number(S("advanceRecovery"));
    p.customDeductionsJson = r.text(S("customDeductionsJson"), S("[]"));
    // Read as carried, like grossEarnings and netPay, and not checked against the parts above. A
    // slip with gross 20000, deductions 1500 and net 18000 would decode without complaint.
    p.totalDeductions = r.number(S("totalDeductions"));
    p.netPay = r.number(S("netPay"));
    p.epfEmployer = r.number(S("epfEmployer"));
    p.epfEPS = r.number(S("epfEPS"));
    p.edli = r.number(S("edli"));
    p.esiEmployer = r.number(S("esiEmployer"));
    p.gratuity = r.number(S("gratuity"));
    p.totalCTCThisMonth = r.number(S("totalCTCThisMonth"));
    p.paymentStatus = r.text(S("paymentStatus"), S("pending"));
    p.paidDate = r.dateOrNull(S("paidDate"));
    p.paymentMode = r.textOrNull(S("paymentMode"));
    p.bankAccountId = r.textOrNull(S("bankAccountId"));
    p.transactionRef = r.textOrNull(S("transactionRef"));
    p.financialTxnId = r.textOrNull(S("financialTxnId"));
    p.journalEntryId = r.textOrNull(S("journalEntryId"));
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    p.statutoryTablesVersion = r.text(S("statutoryTablesVersion"));
    return p;
}

// Balances and days availed are separate figures, and neither is derived from the other. A record
// carrying clAvailed 3 but no clBalance gets the fallback 12.0, not 9.
StaffLeaveBalance ChangeSetDecoders::jsonToLeaveBalance(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    StaffLeaveBalance b(now());
    b.balanceId = r.requiredText(S("balanceId"));
    b.vendorId = r.requiredText(S("vendorId"));
    b.staffId = r.requiredText(S("staffId"));
    // A missing year becomes 0 instead of the current year, so the balance is not credited to a
    // year that the record never named.
    b.leaveYear = r.integer(S("leaveYear"), 0);
    b.elBalance = r.number(S("elBalance"), 15.0);
    b.clBalance = r.number(S("clBalance"), 12.0);
    b.slBalance = r.number(S("slBalance"), 12.0);
    b.coBalance = r.number(S("coBalance"));
    b.elAvailed = r.number(S("elAvailed"));
    b.clAvailed = r.number(S("clAvailed"));
    b.slAvailed = r.number(S("slAvailed"));
    b.coAvailed = r.number(S("coAvailed"));
    b.lopTaken = r.number(S("lopTaken"));
    b.lastUpdatedAt = r.dateOrNow(S("lastUpdatedAt"));
    b.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    b.isSynced = r.boolean(S("isSynced"), false);
    b.isDeleted = r.boolean(S("isDeleted"), false);
    return b;
}

// Without a plan of its own, an advance falls back to one instalment with none paid, status
// "active" and mode "cash".
SalaryAdvance ChangeSetDecoders::jsonToSalaryAdvance(const QJsonObject& json, const Now& now) {
    const ChangeSetReader r(json, now);
    SalaryAdvance a(now());
    a.advanceId = r.requiredText(S("advanceId"));
    a.vendorId = r.requiredText(S("vendorId"));
    a.staffId = r.requiredText(S("staffId"));
    a.staffName = r.text(S("staffName"));
    a.advanceDate = r.dateOrNow(S("advanceDate"));
    a.advanceAmount = r.number(S("advanceAmount"));
    a.purpose = r.textOrNull(S("purpose"));
    a.totalEMIs = r.integer(S("totalEMIs"), 1);
    a.emiAmount = r.number(S("emiAmount"));
    a.paidEMIs = r.integer(S("paidEMIs"), 0);
    // The outstanding amount is taken as sent and not computed from the instalments. An advance of
    // 6000 with two of its 1000 instalments paid gets 4000 here only if the record says so. Status
    // is read just as independently, so a zero balance does not close the advance.
    a.balanceAmount = r.number(S("balanceAmount"));
    a.status = r.text(S("status"), S("active"));
    a.paymentMode = r.text(S("paymentMode"), S("cash"));
    a.bankAccountId = r.textOrNull(S("bankAccountId"));
    a.financialTxnId = r.textOrNull(S("financialTxnId"));
    a.journalEntryId = r.textOrNull(S("journalEntryId"));
    a.closedAt = r.dateOrNull(S("closedAt"));
    a.createdAt = r.dateOrNow(S("createdAt"));
    a.createdBy = r.text(S("createdBy"));
    a.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    a.isSynced = r.boolean(S("isSynced"), false);
    a.isDeleted = r.boolean(S("isDeleted"), false);
    return a;
}
