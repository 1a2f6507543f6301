/*
 * Works out the periods, lists and chart figures of an expense screen whose financial year runs
 * from April to March. A period choice sets the date range and setLoaded() takes the expenses,
 * drops deleted ones and holds them newest first; the other methods compute from that list on each
 * call. Search text and category narrow the list, its total and its day groups, but not the
 * analysis figures. Sums are added up in paise through Money and turned into rupees at the end.
 * dateGroups() relies on the newest-first order, so the list should be replaced only through
 * setLoaded().
 */
#include "services/expenses/expense_list_figures.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <map>

#include "utils/money.h"
#include "utils/number_forms.h"

namespace {

// The last millisecond of a day, so a range's end is inclusive.
const QTime kDayEnd(23, 59, 59, 999);

QDateTime startOf(const QDate& day) { return QDateTime(day, QTime(0, 0)); }
QDateTime endOf(const QDate& day) { return QDateTime(day, kDayEnd); }

// A fixed locale keeps month and day names English whatever the system's language.
const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Sums by key, keeping the keys in the order they first appear. Each sum is kept in paise, which is
// what adding each amount with ExpenseMoney::plus comes to; a key met once keeps its amount as given,
// as such an addition would.
class KeyedSums {
public:
    // A linear search, which suits a handful of distinct keys and keeps their first-seen order.
    // "Rent" met once with 12.345 comes back as 12.345; a second "Rent" makes the count 2, and
    // totals() then answers from the paise.
    void add(const QString& key, double amount) {
        for (Sum& s : m_sums)
            if (s.key == key) {
                s.paise += Money::of(amount);
                ++s.count;
                return;
            }
        m_sums.push_back({key, amount, Money::of(amount), 1});
    }
    ExpenseListFigures::Totals totals() const {
        ExpenseListFigures::Totals out;
        out.reserve(m_sums.size());
        for (const Sum& s : m_sums) out.emplace_back(s.key, s.count == 1 ? s.first : s.paise.rupees());
        return out;
    }

private:
    struct Sum {
        QString key;
        double first;
        Money paise;
        int count;
    };
    std::vector<Sum> m_sums;
};

// The day's year and month, found together.
std::pair<int, int> monthOf(const QDate& d) {
    // An invalid date yields {0, 0}, which matches no real month.
    int year = 0, month = 0;
    d.getDate(&year, &month, nullptr);
    return {year, month};
}

// The needle must already be lower-cased, as only the field is lowered here. A field that is not
// set does not match.
bool holds(const std::optional<QString>& field, const QString& needle) {
    return field && field->toLower().contains(needle);
}

// Whether the list shows `e` under the category filter and the lower-cased search text.
bool shown(const Expense& e, const QString& category, const QString& needle) {
    // The category must match exactly, including case, while the search accepts a part of any one
    // of the five fields below.
    if (category != ExpenseListFigures::kAll && e.expenseCategory != category) return false;
    return needle.isEmpty() || holds(e.description, needle) || holds(e.vendorName, needle) ||
           e.expenseCategory.toLower().contains(needle) || holds(e.customCategory, needle) ||
           holds(e.referenceNo, needle);
}

} // namespace

// ---- periods ----

int ExpensePeriods::currentFyStart(const QDate& today) { return today.month() >= 4 ? today.year() : today.year() - 1; }

// Pairs with currentFyStart(): 10 February 2025 gives quarter 4 of the year that started in 2024,
// not of 2025.
int ExpensePeriods::currentQuarter(const QDate& today) {
    const int m = today.month();
    if (m >= 4 && m <= 6) return 1;
    if (m >= 7 && m <= 9) return 2;
    if (m >= 10) return 3;
    return 4;
}

// `year` is the one the financial year starts in: 2024 runs from 1 April 2024 to the last
// millisecond of 31 March 2025.
ExpensePeriods::Range ExpensePeriods::fyRange(int year) {
    return {startOf(QDate(year, 4, 1)), endOf(QDate(year + 1, 3, 31))};
}

ExpensePeriods::Range ExpensePeriods::quarterRange(int year, int q) {
    switch (q) {
    case 1: return {startOf(QDate(year, 4, 1)), endOf(QDate(year, 6, 30))};
    case 2: return {startOf(QDate(year, 7, 1)), endOf(QDate(year, 9, 30))};
    case 3: return {startOf(QDate(year, 10, 1)), endOf(QDate(year, 12, 31))};
    // The last quarter lies in the next calendar year: for 2024 it is January to March 2025.
    case 4: return {startOf(QDate(year + 1, 1, 1)), endOf(QDate(year + 1, 3, 31))};
    // A number outside 1 to 4 falls back to the whole financial year.
    default: return fyRange(year);
    }
}

// Dropping the first two digits keeps the century's turn right: 2024 gives "FY 24-25" and 2099
// gives "FY 99-00".
QString ExpensePeriods::fyLabel(int year) {
    return QStringLiteral("FY ") + QString::number(year).mid(2) + QLatin1Char('-') + QString::number(year + 1).mid(2);
}

QString ExpensePeriods::qLabel(int q) {
    switch (q) {
    case 1: return QStringLiteral("Q1 Apr–Jun");
    case 2: return QStringLiteral("Q2 Jul–Sep");
    case 3: return QStringLiteral("Q3 Oct–Dec");
    case 4: return QStringLiteral("Q4 Jan–Mar");
    default: return {};
    }
}

QString ExpensePeriods::chipLabel(ExpensePeriod period) {
    // There is no default case, so a compiler can point out a period added without a label. The
    // empty text at the end covers a value outside the enum.
    switch (period) {
    case ExpensePeriod::today: return QStringLiteral("Today");
    case ExpensePeriod::week: return QStringLiteral("Last 7 Days");
    case ExpensePeriod::month: return QStringLiteral("Monthly");
    case ExpensePeriod::quarter: return QStringLiteral("Quarterly");
    case ExpensePeriod::fy: return QStringLiteral("Financial Year");
    case ExpensePeriod::custom: return QStringLiteral("Custom");
    }
    return {};
}

// Caps the end at now, then widens it to that whole day. With `to` at 31 March 2025 and now at 10
// February 2025, the result is 10 February at 23:59:59.999. A custom range's last day, held as its
// midnight, is widened the same way.
QDateTime ExpensePeriods::queryEnd(const QDateTime& to, const QDateTime& now) {
    return endOf((to > now ? now : to).date());
}

// ---- amounts ----

QString ExpenseMoney::money(double amount) { return NumberForms::screenMoney(amount); }

// Adding in paise avoids the binary remainder of decimals: 0.1 and 0.2 are 10 and 20 paise, which
// make 0.3.
double ExpenseMoney::plus(double sum, double amount) { return (Money::of(sum) + Money::of(amount)).rupees(); }

QString ExpenseMoney::whole(double amount) {
    static const QLocale indian(QLocale::English, QLocale::India);
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = std::round(amount);
    // The amount is formatted without its sign so that the minus stands before the rupee sign:
    // "−₹500".
    if (rounded < 0) return QStringLiteral("−₹") + indian.toString(-rounded, 'f', 0);
    // -0.4 rounds to negative zero, which is not below zero; replacing it with 0.0 keeps a stray
    // minus out of the text.
    return QStringLiteral("₹") + indian.toString(rounded == 0 ? 0.0 : rounded, 'f', 0);
}

// ---- the list ----

ExpenseListFigures::ExpenseListFigures(const QDateTime& openedAt)
    : m_quarter(ExpensePeriods::currentQuarter(openedAt.date())),
      m_fyStart(ExpensePeriods::currentFyStart(openedAt.date())),
      m_from(startOf(QDate(openedAt.date().year(), openedAt.date().month(), 1))), m_to(openedAt) {}

// Changes only the period and its dates. The expenses held stay those of the last setLoaded()
// call.
void ExpenseListFigures::applyPeriod(ExpensePeriod period, const QDateTime& now) {
    m_period = period;
    const QDate today = now.date();
    switch (period) {
    case ExpensePeriod::today:
        m_from = startOf(today);
        m_to = now;
        break;
    case ExpensePeriod::week:
        // Six days back plus today makes seven: on 10 March the range starts on 4 March.
        m_from = startOf(today.addDays(-6));
        m_to = now;
        break;
    case ExpensePeriod::month:
        m_from = startOf(QDate(today.year(), today.month(), 1));
        m_to = now;
        break;
    // Quarters belong to the financial year the list was opened in; the year offset is left out
    // here, as it is in periodTitle() and quarterlyTrend().
    case ExpensePeriod::quarter: std::tie(m_from, m_to) = ExpensePeriods::quarterRange(m_fyStart, m_quarter); break;
    case ExpensePeriod::fy: std::tie(m_from, m_to) = ExpensePeriods::fyRange(m_fyStart + m_fyOffset); break;
    // The dates are kept as they are, since setCustomRange() is what fills them.
    case ExpensePeriod::custom: break;
    }
}

void ExpenseListFigures::setQuarter(int q, const QDateTime& now) {
    // A quarter out of range keeps the earlier choice, but the period still switches to quarterly.
    if (q >= 1 && q <= 4) m_quarter = q;
    applyPeriod(ExpensePeriod::quarter, now);
}

void ExpenseListFigures::setFyOffset(int offset, const QDateTime& now) {
    // Accepts the opening financial year and the two before it: with 2024 as the start, -1 shows
    // "FY 23-24". Any other offset leaves the earlier one in force.
    if (offset <= 0 && offset >= -2) m_fyOffset = offset;
    applyPeriod(ExpensePeriod::fy, now);
}

void ExpenseListFigures::setCustomRange(const QDate& first, const QDate& last) {
    m_from = startOf(first);
    // Held as the start of the last day, not its end. Use ExpensePeriods::queryEnd() to cover the
    // whole day.
    m_to = startOf(last);
    m_period = ExpensePeriod::custom;
}

QString ExpenseListFigures::periodTitle() const {
    switch (m_period) {
    case ExpensePeriod::today: return QStringLiteral("Today");
    case ExpensePeriod::week: return QStringLiteral("Last 7 Days");
    case ExpensePeriod::month: return english().toString(m_from.date(), QStringLiteral("MMMM yyyy"));
    case ExpensePeriod::quarter:
        return ExpensePeriods::qLabel(m_quarter) + QStringLiteral("  ·  ") + ExpensePeriods::fyLabel(m_fyStart);
    case ExpensePeriod::fy: return ExpensePeriods::fyLabel(m_fyStart + m_fyOffset);
    case ExpensePeriod::custom:
        return english().toString(m_from.date(), QStringLiteral("dd MMM yyyy")) + QStringLiteral(" – ") +
               english().toString(m_to.date(), QStringLiteral("dd MMM yyyy"));
    }
    return {};
}

// Both paths below must give the same order: newest first, with expenses of the same moment in the
// order they were given.
void ExpenseListFigures::setLoaded(std::vector<Expense> expenses) {
    // Deleted expenses go out here, so no later count or sum has to test for them.
    std::erase_if(expenses, [](const Expense& e) { return e.isDeleted; });
    // Local times of one offset compare by what they hold; turning each into its instant first
    // would ask the C library for the zone every time.
    const auto before = [](const Expense& a, const Expense& b) { return a.expenseDate < b.expenseDate; };
    if (std::is_sorted(expenses.begin(), expenses.end(), before)) {
        // Oldest first, as the store reads them: turned round where they lie, and then each
        // moment's expenses turned back into the order they were given in.
        std::reverse(expenses.begin(), expenses.end());
        // For A at 1 and B, C at 2, the full reverse gives C, B, A; turning the run C, B round
        // again gives B, C, A, just as the stable sort below would.
        for (auto run = expenses.begin(); run != expenses.end();) {
            const auto next = std::find_if(run, expenses.end(),
                                           [&](const Expense& e) { return e.expenseDate != run->expenseDate; });
            std::reverse(run, next);
            run = next;
        }
        m_expenses = std::move(expenses);
        return;
    }
    // Ordered by place, then each record moved once.
    std::vector<std::size_t> order(expenses.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The swapped arguments sort newest first, and stability keeps equal moments in their given
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return before(expenses[b], expenses[a]); });
    std::vector<Expense> sorted;
    sorted.reserve(order.size());
    for (const std::size_t at : order) sorted.push_back(std::move(expenses[at]));
    m_expenses = std::move(sorted);
}

void ExpenseListFigures::clearFilters() {
    m_search.clear();
    m_category = kAll;
}

// Counts among all loaded expenses, so the number does not change with the search or the chosen
// category.
int ExpenseListFigures::categoryCount(const QString& category) const {
    return int(std::count_if(m_expenses.begin(), m_expenses.end(),
                             [&](const Expense& e) { return e.expenseCategory == category; }));
}

std::vector<Expense> ExpenseListFigures::filtered() const {
    std::vector<Expense> out;
    const QString needle = m_search.toLower();
    for (const Expense& e : m_expenses)
        if (shown(e, m_category, needle)) out.push_back(e);
    return out;
}

// Uses the same test as filtered(), so the total agrees with the rows shown.
double ExpenseListFigures::filteredTotal() const {
    Money sum;
    const QString needle = m_search.toLower();
    for (const Expense& e : m_expenses)
        if (shown(e, m_category, needle)) sum += Money::of(e.amount);
    return sum.rupees();
}

// The slower way that needs no order between days: the map sorts them newest first and joins a day
// that turns up in separate stretches. dateGroups() falls back on it.
std::vector<ExpenseListFigures::DayGroup> ExpenseListFigures::groupsByDay() const {
    std::map<QDate, std::pair<DayGroup, Money>, std::greater<>> byDay;
    const QString needle = m_search.toLower();
    for (const Expense& e : m_expenses) {
        if (!shown(e, m_category, needle)) continue;
        // The first expense of a day creates an empty group and a zero sum; later ones find the
        // same entry.
        auto& [group, sum] = byDay[e.expenseDate.date()];
        group.day = e.expenseDate.date();
        sum += Money::of(e.amount);
        group.expenses.push_back(e);
    }
    std::vector<DayGroup> out;
    out.reserve(byDay.size());
    for (auto& [day, group] : byDay) {
        group.first.total = group.second.rupees();
        out.push_back(std::move(group.first));
    }
    return out;
}

std::vector<ExpenseListFigures::DayGroup> ExpenseListFigures::dateGroups() const {
    // The loaded expenses are held newest first (setLoaded), so a day's expenses follow one another
    // and the days come newest first: each shown record is copied once, straight into its day, and
    // the groups are made in the order they are shown, without a map to sort them.
    std::vector<DayGroup> out;
    const QString needle = m_search.toLower();
    // With no filter set, the per-expense test is skipped altogether.
    const bool everyOne = needle.isEmpty() && m_category == kAll;
    Money sum; // the last group's, in paise
    for (const Expense& e : m_expenses) {
        if (!everyOne && !shown(e, m_category, needle)) continue;
        const QDate day = e.expenseDate.date();
        // A zone whose clock went back over midnight can date a later moment a day earlier.
        if (!out.empty() && day > out.back().day) return groupsByDay();
        // A new day closes the group before it. With 100 and 50 on 5 March and 30 on 4 March,
        // meeting the 30 writes 150 to 5 March and restarts the sum. The total must be written
        // before the sum is reset.
        if (out.empty() || out.back().day != day) {
            if (!out.empty()) out.back().total = sum.rupees();
            sum = Money();
            out.emplace_back();
            out.back().day = day;
        }
        sum += Money::of(e.amount);
        out.back().expenses.push_back(e);
    }
    // No further day closes the last group, so its total is written here. With nothing shown there
    // is no group to close.
    if (!out.empty()) out.back().total = sum.rupees();
    return out;
}

// Compares calendar days, not hours, so an expense from late last night is already "Yesterday".
// Older days read like "Mon, 03 Mar", without the year.
QString ExpenseListFigures::groupLabel(const QDate& day, const QDate& today) {
    if (day == today) return QStringLiteral("Today");
    if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
    return english().toString(day, QStringLiteral("ddd, dd MMM"));
}

// ---- analysis ----

double ExpenseListFigures::total() const {
    Money sum;
    for (const Expense& e : m_expenses) sum += Money::of(e.amount);
    return sum.rupees();
}

// The empty list is answered first to avoid dividing by zero. The result is not rounded: 100 over
// three expenses gives 33.333...
double ExpenseListFigures::average() const { return m_expenses.empty() ? 0.0 : total() / double(m_expenses.size()); }

double ExpenseListFigures::largest() const {
    if (m_expenses.empty()) return 0.0;
    // Starting from a real amount and not from zero gives the right answer even if all amounts are
    // negative.
    double most = m_expenses.front().amount;
    for (const Expense& e : m_expenses) most = std::max(most, e.amount);
    return most;
}

ExpenseListFigures::Totals ExpenseListFigures::categoryTotals() const {
    KeyedSums sums;
    for (const Expense& e : m_expenses) sums.add(e.expenseCategory, e.amount);
    Totals totals = sums.totals();
    // Largest first; equal totals stay in the order their categories first appear, which is newest
    // expense first.
    std::stable_sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return totals;
}

// Not sorted by amount: the modes come in the order they first appear in the newest-first list.
ExpenseListFigures::Totals ExpenseListFigures::modeTotals() const {
    KeyedSums sums;
    for (const Expense& e : m_expenses) sums.add(e.paymentMode, e.amount);
    return sums.totals();
}

ExpenseListFigures::Totals ExpenseListFigures::monthlyTrend() const {
    // Keyed by the month itself rather than its two-digit label, so a year's end sorts right.
    std::map<std::pair<int, int>, Money> byMonth;
    // Held newest first, a month's expenses follow one another: its sum is found once per run, and
    // a day's month once per day.
    QDate lastDay;
    std::pair<int, int> lastMonth{0, 0};
    // Points into the map. Adding other months does not move its entries, so the pointer stays
    // valid between expenses.
    Money* sum = nullptr;
    for (const Expense& e : m_expenses) {
        const QDate d = e.expenseDate.date();
        // The null test makes the first expense look its month up even if its date equals the
        // initial empty `lastDay`.
        if (!sum || d != lastDay) {
            lastDay = d;
            const std::pair<int, int> month = monthOf(d);
            if (!sum || month != lastMonth) {
                sum = &byMonth[month];
                lastMonth = month;
            }
        }
        *sum += Money::of(e.amount);
    }
    Totals out;
    // The map runs from the oldest month to the newest, the reverse of the expense list. A month
    // without expenses has no entry, so the trend can have gaps.
    for (const auto& [month, sum] : byMonth)
        out.emplace_back(english().toString(QDate(month.first, month.second, 1), QStringLiteral("MMM yy")),
                         sum.rupees());
    return out;
}

ExpenseListFigures::Totals ExpenseListFigures::quarterlyTrend() const {
    // The year offset counts only while the financial year view is active; in other periods the
    // opening year is used, even if an offset was chosen before.
    const int y = m_fyStart + (m_period == ExpensePeriod::fy ? m_fyOffset : 0);
    Totals out{{QStringLiteral("Q1\nApr-Jun"), 0.0},
               {QStringLiteral("Q2\nJul-Sep"), 0.0},
               {QStringLiteral("Q3\nOct-Dec"), 0.0},
               {QStringLiteral("Q4\nJan-Mar"), 0.0}};
    Money sums[4];
    QDate lastDay;
    Money* sum = nullptr;
    for (const Expense& e : m_expenses) {
        const QDate d = e.expenseDate.date();
        if (d != lastDay || lastDay.isNull()) {
            lastDay = d;
            const auto [year, month] = monthOf(d);
            // Integer division maps April to June to 0, July to September to 1 and October to
            // December to 2. January to March count only from the following calendar year: for
            // 2024, February 2025 goes into the last sum.
            if (year == y && month >= 4)
                sum = &sums[(month - 4) / 3];
            else if (year == y + 1 && month <= 3)
                sum = &sums[3];
            else
                sum = nullptr;
        }
        // Expenses outside the financial year have no sum to go to and are left out.
        if (sum) *sum += Money::of(e.amount);
    }
    for (std::size_t q = 0; q < 4; ++q) out[q].second = sums[q].rupees();
    return out;
}

// Two months with expenses are enough. Otherwise one quarter with a positive sum in the chosen
// financial year will do.
bool ExpenseListFigures::panelOffersTrend() const {
    if (monthlyTrend().size() >= 2) return true;
    const Totals quarters = quarterlyTrend();
    return std::any_of(quarters.begin(), quarters.end(), [](const auto& q) { return q.second > 0; });
}

// A total of zero or less gives 0, which avoids a division by zero and a reversed sign.
double ExpenseListFigures::share(double amount, double total) { return total > 0 ? amount / total : 0.0; }

// Takes a fraction, so 0.126 becomes "13%". Each share is rounded alone: three equal thirds show
// 33% each and add up to 99.
QString ExpenseListFigures::percent(double share) {
    return QString::number(std::round(share * 100), 'f', 0) + QLatin1Char('%');
}

// The largest value reaches kBarFullHeight and the others scale with it. Zero and negative values
// still get kBarMinHeight, so each bar stays visible.
double ExpenseListFigures::barHeight(double value, double maxValue) {
    const double h = maxValue > 0 ? value / maxValue * kBarFullHeight : 0.0;
    return std::max(h, kBarMinHeight);
}

// Starts at zero, so an empty or wholly negative trend gives 0, which barHeight() accepts.
double ExpenseListFigures::monthChartMax(const Totals& trend) {
    double most = 0.0;
    for (const auto& m : trend) most = std::max(most, m.second);
    return most;
}

// Never returns zero: quarters without positive sums give 1.0, so a chart can divide by it.
double ExpenseListFigures::quarterChartMax(const Totals& trend) {
    const double most = monthChartMax(trend);
    return most > 0 ? most : 1.0;
}
