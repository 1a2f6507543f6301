#include "services/statements/cashbook.h"

#include <QHash>
#include <algorithm>

namespace {
bool matches(const CashbookEntry& e, CashbookFilter filter) {
    switch (filter) {
    case CashbookFilter::All: return true;
    case CashbookFilter::Receipts: return e.isReceipt();
    case CashbookFilter::Payments: return e.isPayment();
    case CashbookFilter::Contra: return e.isContra;
    }
    return false;
}

double openingOf(const Account* account, const LedgerTotals& totals) {
    if (!account) return 0;
    const auto it = totals.find(account->accountId);
    if (it == totals.end()) return account->openingBalance;
    return account->openingBalance + it->second.first - it->second.second;
}
} // namespace

bool CashbookEntry::isReceipt() const { return !isContra && cashDr + bankDr > 0 && cashCr + bankCr == 0; }

bool CashbookEntry::isPayment() const { return !isContra && cashCr + bankCr > 0 && cashDr + bankDr == 0; }

QString CashbookEntry::typeLabel() const {
    const QString t = refType.value_or(QString());
    if (t == QStringLiteral("invoice")) return QStringLiteral("SALE");
    if (t == QStringLiteral("purchase")) return QStringLiteral("PURCHASE");
    if (t == QStringLiteral("salesReturn") || t == QStringLiteral("purchaseReturn")) return QStringLiteral("RETURN");
    if (t == QStringLiteral("expense")) return QStringLiteral("EXPENSE");
    if (t == QStringLiteral("wage")) return QStringLiteral("SALARY");
    if (t == QStringLiteral("contra")) return QStringLiteral("CONTRA");
    // Money received against a bill or paid to a supplier is no hand-made entry.
    if (t == QStringLiteral("paymentReceived")) return QStringLiteral("RECEIPT");
    if (t == QStringLiteral("paymentMade")) return QStringLiteral("PAYMENT");
    if (t == QStringLiteral("refundGiven") || t == QStringLiteral("refundReceived")) return QStringLiteral("REFUND");
    if (t == QStringLiteral("advance")) return QStringLiteral("ADVANCE");
    return QStringLiteral("MANUAL");
}

quint32 CashbookEntry::accent() const {
    if (isContra) return 0xFFE65100;
    return isReceipt() ? 0xFF2E7D32 : 0xFFC62828;
}

const Account* Cashbook::accountCoded(const std::vector<Account>& accounts, const QString& code) {
    for (const Account& a : accounts)
        if (a.accountCode == code) return &a;
    return nullptr;
}

Cashbook::Cashbook(const std::vector<Account>& accounts, const LedgerTotals& openingTotals,
                   const std::vector<JournalEntry>& journal, QDateTime from, QDateTime to)
    : m_from(std::move(from)), m_to(std::move(to)) {
    const Account* cash = accountCoded(accounts, QStringLiteral("1001"));
    const Account* bank = accountCoded(accounts, QStringLiteral("1002"));
    if (!cash && !bank) return;
    m_openingCash = openingOf(cash, openingTotals);
    m_openingBank = openingOf(bank, openingTotals);
    QHash<QString, QString> names;
    for (const Account& a : accounts) names.insert(a.accountId, a.accountName);
    for (const JournalEntry& je : journal) {
        CashbookEntry e;
        bool touchesCash = false, touchesBank = false;
        for (const JournalEntryLine& l : je.lines) {
            // A missing account matches no line, not even one without an account id.
            if (cash && l.accountId == cash->accountId) {
                e.cashDr += l.debitAmount;
                e.cashCr += l.creditAmount;
                touchesCash = true;
            } else if (bank && l.accountId == bank->accountId) {
                e.bankDr += l.debitAmount;
                e.bankCr += l.creditAmount;
                touchesBank = true;
            } else {
                const QString name = names.value(l.accountId);
                if (!name.isEmpty() && !e.counterAccounts.contains(name)) e.counterAccounts << name;
            }
        }
        if (!touchesCash && !touchesBank) continue;
        e.isContra = touchesCash && touchesBank;
        e.date = je.entryDate;
        e.narration = je.narration;
        e.refType = je.referenceType;
        m_entries.push_back(std::move(e));
    }
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CashbookEntry& a, const CashbookEntry& b) { return a.date < b.date; });
}

std::vector<CashbookEntry> Cashbook::filtered(CashbookFilter filter, const QString& search) const {
    const QString q = search.toLower().trimmed();
    std::vector<CashbookEntry> out;
    for (const CashbookEntry& e : m_entries) {
        if (!matches(e, filter)) continue;
        if (!q.isEmpty()) {
            bool hit = e.narration.toLower().contains(q) || e.typeLabel().toLower().contains(q);
            for (const QString& n : e.counterAccounts) hit = hit || n.toLower().contains(q);
            if (!hit) continue;
        }
        out.push_back(e);
    }
    return out;
}

int Cashbook::count(CashbookFilter filter) const {
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [filter](const CashbookEntry& e) { return matches(e, filter); }));
}

double Cashbook::totalReceipts() const {
    double sum = 0;
    for (const CashbookEntry& e : m_entries) sum += e.cashDr + e.bankDr;
    return sum;
}

double Cashbook::totalPayments() const {
    double sum = 0;
    for (const CashbookEntry& e : m_entries) sum += e.cashCr + e.bankCr;
    return sum;
}

double Cashbook::closingCash() const {
    double sum = m_openingCash;
    for (const CashbookEntry& e : m_entries) sum += e.cashDr - e.cashCr;
    return sum;
}

double Cashbook::closingBank() const {
    double sum = m_openingBank;
    for (const CashbookEntry& e : m_entries) sum += e.bankDr - e.bankCr;
    return sum;
}

std::vector<CashbookPeriod> Cashbook::periods(SubPeriodMode mode) const {
    std::vector<CashbookPeriod> out;
    double cash = m_openingCash, bank = m_openingBank;
    for (const StatementRange& r : FinancialYear::subPeriods(mode, m_from, m_to, RangeLabels::Names)) {
        CashbookPeriod p;
        p.label = r.label;
        p.openingCash = cash;
        p.openingBank = bank;
        for (const CashbookEntry& e : m_entries) {
            if (e.date < r.from || e.date > r.to) continue;
            p.cashIn += e.cashDr;
            p.cashOut += e.cashCr;
            p.bankIn += e.bankDr;
            p.bankOut += e.bankCr;
            ++p.count;
        }
        cash += p.cashIn - p.cashOut;
        bank += p.bankIn - p.bankOut;
        out.push_back(p);
    }
    return out;
}
