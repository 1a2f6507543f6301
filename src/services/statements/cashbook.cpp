/*
 * Builds a cashbook from journal entries, keeping those with a line on the cash or the bank
 * account. The constructor takes the whole period at once and sums the entries it holds. A paged
 * book starts from the period's totals instead, and its entries arrive by turns of pageRequest and
 * appendPage until no next mark is given. As it may hold only part of the period, its closing
 * balances come from those totals, and its counts and periodic views from the kept days once
 * keepDays has supplied them. Paging by a filter or a search needs those kept days first.
 */
#include "services/statements/cashbook.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <span>
#include <tuple>

namespace {
// An entry that is neither a receipt, a payment nor a contra matches All alone.
bool matches(const CashbookEntry& e, CashbookFilter filter) {
    switch (filter) {
    case CashbookFilter::All: return true;
    case CashbookFilter::Receipts: return e.isReceipt();
    case CashbookFilter::Payments: return e.isPayment();
    case CashbookFilter::Contra: return e.isContra;
    }
    return false;
}

// The search text as `filtered` tests it.
QString searchKey(const QString& search) { return search.toLower().trimmed(); }

// The key must already have gone through searchKey, since only the entry's own texts are lowered
// here. An empty key matches everything.
bool holds(const CashbookEntry& e, const QString& key) {
    if (key.isEmpty()) return true;
    bool hit = e.narration.toLower().contains(key) || e.typeLabel().toLower().contains(key);
    for (const QString& n : e.counterAccounts) hit = hit || n.toLower().contains(key);
    return hit;
}

// The reference types with a label of their own, and the label.
const std::pair<const char*, const char*> kTypeLabels[] = {
    {"invoice", "SALE"},
    {"purchase", "PURCHASE"},
    {"salesReturn", "RETURN"},
    {"purchaseReturn", "RETURN"},
    {"expense", "EXPENSE"},
    {"wage", "SALARY"},
    {"contra", "CONTRA"},
    // Money received against a bill or paid to a supplier is no hand-made entry.
    {"paymentReceived", "RECEIPT"},
    {"paymentMade", "PAYMENT"},
    {"refundGiven", "REFUND"},
    {"refundReceived", "REFUND"},
    {"advance", "ADVANCE"}};

// 7 April 2025 becomes 20250407, so comparing keys as numbers compares the dates.
qint64 dayKeyOf(const QDate& d) { return qint64(d.year()) * 10000 + d.month() * 100 + d.day(); }

// The kept days' sums between two day keys (YYYYMMDD, both included) over every kind of entry or
// one kind; `entries` counts the entries summed.
Cashbook::Flows keptFlows(const std::vector<Cashbook::KeptDay>& days, qint64 first, qint64 last,
                          CashbookFilter kind, int* entries = nullptr) {
    // Adding whole paise keeps the sums exact over many days; they become rupees once, at the end.
    qint64 sums[4] = {0, 0, 0, 0};
    for (const Cashbook::KeptDay& d : days) {
        // All means two things here: as the kind asked for it takes every row, while as a row's
        // own kind it marks entries of none of the three other kinds.
        if (d.day < first || d.day > last || (kind != CashbookFilter::All && d.kind != kind)) continue;
        sums[0] += d.cashDrPaise;
        sums[1] += d.cashCrPaise;
        sums[2] += d.bankDrPaise;
        sums[3] += d.bankCrPaise;
        // Adds to the caller's number, which must therefore start at zero.
        if (entries) *entries += int(d.entries);
    }
    return {double(sums[0]) / 100.0, double(sums[1]) / 100.0, double(sums[2]) / 100.0, double(sums[3]) / 100.0};
}

// Cash and bank are read as debit accounts whatever their normal balance says: opening 100, debits
// 50 and credits 30 give 120. An absent account opens at 0.
double openingOf(const Account* account, const LedgerTotals& totals) {
    if (!account) return 0;
    const auto it = totals.find(account->accountId);
    if (it == totals.end()) return account->openingBalance;
    return account->openingBalance + it->second.first - it->second.second;
}
} // namespace

// The balances depend on the order given: from cash 100, an entry of 50 in and then one of 30 out
// show 150 and 120.
std::vector<CashbookRow> CashbookRow::withBalances(std::vector<CashbookEntry> entries, double cash, double bank) {
    std::vector<CashbookRow> out;
    out.reserve(entries.size());
    for (CashbookEntry& e : entries) {
        cash += e.cashDr - e.cashCr;
        bank += e.bankDr - e.bankCr;
        // The entry is moved out only after its amounts have been added above.
        out.push_back({std::move(e), cash, bank});
    }
    return out;
}

// Both sides are summed over cash and bank, and the outgoing one must be exactly zero. An entry
// with 100 in and 20 out on the cash account alone is thus neither a receipt nor a payment.
bool CashbookEntry::isReceipt() const { return !isContra && cashDr + bankDr > 0 && cashCr + bankCr == 0; }

bool CashbookEntry::isPayment() const { return !isContra && cashCr + bankCr > 0 && cashDr + bankDr == 0; }

QString CashbookEntry::typeLabel() const {
    // A missing type becomes an empty text, which matches no label and so ends as "MANUAL".
    const QString t = refType.value_or(QString());
    for (const auto& [type, label] : kTypeLabels)
        if (t == QLatin1String(type)) return QString::fromLatin1(label);
    return QStringLiteral("MANUAL");
}

const QStringList& CashbookEntry::labelledTypes() {
    // Built once, on the first call, from the same table typeLabel reads, so the two cannot drift
    // apart.
    static const QStringList types = [] {
        QStringList out;
        for (const auto& [type, label] : kTypeLabels) out << QString::fromLatin1(type);
        return out;
    }();
    return types;
}

quint32 CashbookEntry::accent() const {
    if (isContra) return 0xFFE65100;
    return isReceipt() ? 0xFF2E7D32 : 0xFFC62828;
}

// The pointer leads into the caller's vector and holds only while that vector lives unchanged.
const Account* Cashbook::accountCoded(const std::vector<Account>& accounts, const QString& code) {
    for (const Account& a : accounts)
        if (a.accountCode == code) return &a;
    return nullptr;
}

Cashbook::Cashbook(const std::vector<Account>& accounts, const LedgerTotals& openingTotals,
                   const std::vector<JournalEntry>& journal, QDateTime from, QDateTime to)
    : m_from(std::move(from)), m_to(std::move(to)) {
    takeChart(accounts, openingTotals);
    // With neither account in the chart no entry can belong to the book, so it stays empty with
    // zero openings.
    if (!m_cash && !m_bank) return;
    append(journal);
    // Stable, so entries of the same instant keep their journal order, on which the running
    // balances depend.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CashbookEntry& a, const CashbookEntry& b) { return a.date < b.date; });
}

// Takes the accounts and openings as the constructor does, but reads no journal.
Cashbook Cashbook::paged(const std::vector<Account>& accounts, const LedgerTotals& openingTotals,
                         const LedgerTotals& periodTotals, QDateTime from, QDateTime to) {
    Cashbook book;
    book.m_from = std::move(from);
    book.m_to = std::move(to);
    book.takeChart(accounts, openingTotals);
    // Stays false until appendPage is told that no page follows, even if the period turns out to
    // be empty.
    book.m_complete = false;
    const auto sums = [&periodTotals](const std::optional<QString>& id) {
        // An account missing from the chart or from the totals counts as no movement.
        const auto it = id ? periodTotals.find(*id) : periodTotals.end();
        return it == periodTotals.end() ? std::make_pair(0.0, 0.0) : it->second;
    };
    Sums kept;
    std::tie(kept.cashDr, kept.cashCr) = sums(book.m_cash);
    std::tie(kept.bankDr, kept.bankCr) = sums(book.m_bank);
    // Once set, closing balances and totals are read from these sums and no longer from the
    // entries held.
    book.m_kept = kept;
    return book;
}

QStringList Cashbook::shownAccounts(const std::vector<Account>& accounts) {
    QStringList ids;
    for (const char* code : {"1001", "1002"})
        if (const Account* a = accountCoded(accounts, QLatin1String(code))) ids << a->accountId;
    return ids;
}

// Must run before any entry is appended: append recognises cash and bank lines by the ids set here
// and takes the other accounts' names from the same chart.
void Cashbook::takeChart(const std::vector<Account>& accounts, const LedgerTotals& openingTotals) {
    const Account* cash = accountCoded(accounts, QStringLiteral("1001"));
    const Account* bank = accountCoded(accounts, QStringLiteral("1002"));
    if (!cash && !bank) return;
    if (cash) m_cash = cash->accountId;
    if (bank) m_bank = bank->accountId;
    m_openingCash = openingOf(cash, openingTotals);
    m_openingBank = openingOf(bank, openingTotals);
    for (const Account& a : accounts) m_names.insert(a.accountId, a.accountName);
}

void Cashbook::append(const std::vector<JournalEntry>& journal) {
    for (const JournalEntry& je : journal) {
        CashbookEntry e;
        bool touchesCash = false, touchesBank = false;
        for (const JournalEntryLine& l : je.lines) {
            // A missing account matches no line, not even one without an account id.
            if (m_cash && l.accountId == *m_cash) {
                // Added up, not assigned, because an entry may have several lines on the same
                // account.
                e.cashDr += l.debitAmount;
                e.cashCr += l.creditAmount;
                touchesCash = true;
            } else if (m_bank && l.accountId == *m_bank) {
                e.bankDr += l.debitAmount;
                e.bankCr += l.creditAmount;
                touchesBank = true;
            } else {
                // An id the chart doesn't know gives an empty name and is left out.
                const QString name = m_names.value(l.accountId);
                if (!name.isEmpty() && !e.counterAccounts.contains(name)) e.counterAccounts << name;
            }
        }
        // Entries touching neither account are dropped, along with the names gathered for them.
        if (!touchesCash && !touchesBank) continue;
        // Touching both accounts is enough, whatever the amounts or other lines are.
        e.isContra = touchesCash && touchesBank;
        e.date = je.entryDate;
        e.narration = je.narration;
        e.refType = je.referenceType;
        m_entries.push_back(std::move(e));
    }
}

// Nothing is sorted here, unlike in the constructor, so pages must be appended in date order.
void Cashbook::appendPage(const std::vector<JournalEntry>& journal, std::optional<PageMark> next) {
    // Marks where the new page starts, so that only its entries are tested; those before it passed
    // when they came.
    const std::size_t held = m_entries.size();
    append(journal);
    // A page read without the kept kinds holds every entry, and a searched one the entries that
    // may hold the text: those of the filter holding it are kept.
    if (m_pagedBy != CashbookFilter::All || !m_pagedSearch.isEmpty())
        m_entries.erase(std::remove_if(m_entries.begin() + std::ptrdiff_t(held), m_entries.end(),
                                       [this](const CashbookEntry& e) {
                                           return !matches(e, m_pagedBy) || !holds(e, m_pagedSearch);
                                       }),
                        m_entries.end());
    m_next = next;
    m_complete = !next;
}

// Only resets the book; the caller then asks with pageRequest and hands the result to appendPage.
bool Cashbook::pageBy(CashbookFilter filter, const QString& search) {
    const QString key = searchKey(search);
    // A book that has read all pages of a filter can still be paged anew, since hasEveryEntry also
    // requires that no filter or search is set.
    if (!m_days || (filter == m_pagedBy && key == m_pagedSearch) || hasEveryEntry()) return false;
    m_pagedBy = filter;
    m_pagedSearch = key;
    m_entries.clear();
    // With the old mark left in place, the next request would begin in the middle of the new list.
    m_next.reset();
    m_complete = false;
    return true;
}

// Looks through the entries held, so a paged book answers for the pages read so far.
std::vector<CashbookEntry> Cashbook::filtered(CashbookFilter filter, const QString& search) const {
    const QString q = searchKey(search);
    std::vector<CashbookEntry> out;
    for (const CashbookEntry& e : m_entries)
        if (matches(e, filter) && holds(e, q)) out.push_back(e);
    return out;
}

int Cashbook::count(CashbookFilter filter) const {
    // Kept days also count entries whose pages have not come yet. A search text does not narrow
    // the number.
    if (m_days) {
        qint64 n = 0;
        for (const KeptDay& d : *m_days)
            if (filter == CashbookFilter::All || d.kind == filter) n += d.entries;
        return int(n);
    }
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [filter](const CashbookEntry& e) { return matches(e, filter); }));
}

Cashbook::PageRequest Cashbook::pageRequest() const {
    // The values are matched to PageRequest's fields by position, so a field added or moved there
    // must be followed here. The last, empty one is searchAccounts, filled below.
    PageRequest request{m_cash.value_or(QString()),
                        m_bank.value_or(QString()),
                        m_from,
                        FinancialYear::endOfDay(m_to),
                        m_next,
                        m_pagedBy,
                        m_pagedSearch,
                        {}};
    // The chart is small: the accounts whose names hold the text are found here, and the page needs
    // only look for their lines. Cash and the bank never stand as an entry's other accounts.
    if (!m_pagedSearch.isEmpty())
        for (auto it = m_names.cbegin(); it != m_names.cend(); ++it)
            if (it.key() != m_cash && it.key() != m_bank && it.value().toLower().contains(m_pagedSearch))
                request.searchAccounts << it.key();
    return request;
}

// The sources are tried in order: kept days for a paged kind, then the period's totals, then the
// entries held. The first two take no account of a search text.
Cashbook::Flows Cashbook::flows() const {
    // A kind paged by totals its own entries, as the whole read of the kind sums them.
    if (m_days && m_pagedBy != CashbookFilter::All)
        return keptFlows(*m_days, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), m_pagedBy);
    if (m_kept) return {m_kept->cashDr, m_kept->cashCr, m_kept->bankDr, m_kept->bankCr};
    Flows f;
    for (const CashbookEntry& e : m_entries) {
        f.cashIn += e.cashDr;
        f.cashOut += e.cashCr;
        f.bankIn += e.bankDr;
        f.bankOut += e.bankCr;
    }
    return f;
}

double Cashbook::totalTransfers() const {
    // A contra moves the same amount out of one and into the other: its side into cash or the bank.
    if (m_days) {
        // The widest possible bounds let every kept day through.
        const Flows f = keptFlows(*m_days, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                  CashbookFilter::Contra);
        return f.cashIn + f.bankIn;
    }
    double sum = 0;
    for (const CashbookEntry& e : m_entries)
        if (e.isContra) sum += e.cashDr + e.bankDr;
    return sum;
}

// The debit sums include transfers: with 1000 in, of which 300 was drawn from the bank into cash,
// receipts are 700.
double Cashbook::totalReceipts() const {
    double sum = 0;
    if (m_kept) {
        sum = m_kept->cashDr + m_kept->bankDr;
    } else {
        for (const CashbookEntry& e : m_entries) sum += e.cashDr + e.bankDr;
    }
    return sum - totalTransfers();
}

double Cashbook::totalPayments() const {
    double sum = 0;
    if (m_kept) {
        sum = m_kept->cashCr + m_kept->bankCr;
    } else {
        for (const CashbookEntry& e : m_entries) sum += e.cashCr + e.bankCr;
    }
    // A contra's outgoing side is the same amount as its incoming one.
    return sum - totalTransfers();
}

// The opening balance plus the period's net movement, contra entries included, since they do
// change the cash held.
double Cashbook::closingCash() const {
    if (m_kept) return m_openingCash + m_kept->cashDr - m_kept->cashCr;
    double sum = m_openingCash;
    for (const CashbookEntry& e : m_entries) sum += e.cashDr - e.cashCr;
    return sum;
}

double Cashbook::closingBank() const {
    if (m_kept) return m_openingBank + m_kept->bankDr - m_kept->bankCr;
    double sum = m_openingBank;
    for (const CashbookEntry& e : m_entries) sum += e.bankDr - e.bankCr;
    return sum;
}

// Each range opens with what the one before it closed with, so the ranges must come in date order.
std::vector<CashbookPeriod> Cashbook::periods(SubPeriodMode mode) const {
    std::vector<CashbookPeriod> out;
    double cash = m_openingCash, bank = m_openingBank;
    for (const StatementRange& r : FinancialYear::subPeriods(mode, m_from, m_to, RangeLabels::Names)) {
        CashbookPeriod p;
        p.label = r.label;
        p.openingCash = cash;
        p.openingBank = bank;
        if (m_days) {
            // The range is cut to whole days here, its first and last day both included.
            const Flows f = keptFlows(*m_days, dayKeyOf(r.from.date()), dayKeyOf(r.to.date()), CashbookFilter::All,
                                      &p.count);
            p.cashIn = f.cashIn;
            p.cashOut = f.cashOut;
            p.bankIn = f.bankIn;
            p.bankOut = f.bankOut;
        }
        // With kept days the span is empty and the loop does nothing; otherwise the entries
        // already held would be added to the sums a second time.
        for (const CashbookEntry& e : m_days ? std::span<const CashbookEntry>() : std::span(m_entries)) {
            if (e.date < r.from || e.date > r.to) continue;
            p.cashIn += e.cashDr;
            p.cashOut += e.cashCr;
            p.bankIn += e.bankDr;
            p.bankOut += e.bankCr;
            ++p.count;
        }
        // A range without entries changes nothing and hands its opening balances on as they are.
        cash += p.cashIn - p.cashOut;
        bank += p.bankIn - p.bankOut;
        out.push_back(p);
    }
    return out;
}
