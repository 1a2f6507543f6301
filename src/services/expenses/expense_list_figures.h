#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

#include "models/expense.h"

// The periods the expense list offers, in the order of its chips.
enum class ExpensePeriod { today, week, month, quarter, fy, custom };

// Financial years (April to March) and their quarters as the expense list names and bounds them.
// Ranges are local times from 00:00:00.000 of the first day to 23:59:59.999 of the last.
namespace ExpensePeriods {
using Range = std::pair<QDateTime, QDateTime>;

// The year the financial year of `today` starts in.
int currentFyStart(const QDate& today);
// 1 for April to June … 4 for January to March.
int currentQuarter(const QDate& today);
Range fyRange(int year);
// The quarter `q` of the financial year starting in `year`; any other `q` gives the whole year.
Range quarterRange(int year, int q);
// "FY 25-26" for 2025 (the first two characters of each year are cut).
QString fyLabel(int year);
// "Q1 Apr–Jun" … "Q4 Jan–Mar".
QString qLabel(int q);
QString chipLabel(ExpensePeriod period);
// The last instant a load reads: `to`, or `now` when `to` lies after it, moved to 23:59:59.999 of
// its day, so no period reaches past today and a range that ended keeps its last day whole.
QDateTime queryEnd(const QDateTime& to, const QDateTime& now);
} // namespace ExpensePeriods

// The amount forms of the expense screens: "₹1,23,456.50" and, in whole rupees, "₹1,23,457".
namespace ExpenseMoney {
QString money(double amount);
QString whole(double amount);
// `sum` and `amount` added in whole paise, so a long list's total never drifts off the paisa.
double plus(double sum, double amount);
} // namespace ExpenseMoney

// Everything the expense list shows, derived from its period choice, the expenses loaded for it, the
// category filter and the search text. Nothing is cached: each figure is computed when asked, so
// the list, the analysis and the exports can never disagree with what is loaded.
//
// The analysis (totals, shares, trends) always describes every loaded expense; the filter and the
// search narrow only `filtered()` and what is built from it.
class ExpenseListFigures {
public:
    using Totals = std::vector<std::pair<QString, double>>;
    struct DayGroup {
        QDate day;
        std::vector<Expense> expenses; // newest first
        double total = 0;
    };

    static inline const QString kAll = QStringLiteral("All");
    // The largest bar of a chart, and the least any bar stands at.
    static constexpr double kBarFullHeight = 80;
    static constexpr double kBarMinHeight = 2;
    // The narrow panel's category rows before "+ n more".
    static constexpr int kPanelCategoryRows = 8;

    // The financial year of `openedAt` stays this list's current one for its whole life; the
    // period starts as the month of `openedAt`.
    explicit ExpenseListFigures(const QDateTime& openedAt);

    // ---- the period ----
    ExpensePeriod period() const { return m_period; }
    int quarter() const { return m_quarter; }
    int fyStart() const { return m_fyStart; }
    int fyOffset() const { return m_fyOffset; }
    QDateTime from() const { return m_from; }
    // As chosen, before the clip to today.
    QDateTime to() const { return m_to; }
    // Selects `period` and its range as of `now`; "custom" keeps the range it has.
    void applyPeriod(ExpensePeriod period, const QDateTime& now);
    // 1..4 (other values are ignored), then the quarter period.
    void setQuarter(int q, const QDateTime& now);
    // 0, -1 or -2 (other values are ignored), then the financial-year period.
    void setFyOffset(int offset, const QDateTime& now);
    // The custom period over whole days from `first` to `last`.
    void setCustomRange(const QDate& first, const QDate& last);
    QDateTime queryEnd(const QDateTime& now) const { return ExpensePeriods::queryEnd(m_to, now); }
    QString periodTitle() const;

    // ---- what is loaded ----
    // Keeps the live expenses, newest expense date first (equal dates keep the order given).
    void setLoaded(std::vector<Expense> expenses);
    const std::vector<Expense>& expenses() const { return m_expenses; }

    // ---- filter and search ----
    QString category() const { return m_category; }
    QString search() const { return m_search; }
    void setCategory(const QString& category) { m_category = category; }
    void setSearch(const QString& text) { m_search = text; }
    void clearFilters();
    bool filtering() const { return !m_search.isEmpty() || m_category != kAll; }
    // The loaded expenses of the category (exactly, case included), whatever the search.
    int categoryCount(const QString& category) const;
    std::vector<Expense> filtered() const;
    double filteredTotal() const;
    // The filtered expenses by local calendar day, newest day first.
    std::vector<DayGroup> dateGroups() const;
    // "Today", "Yesterday", else "Mon, 07 Dec".
    static QString groupLabel(const QDate& day, const QDate& today);

    // ---- analysis of every loaded expense ----
    double total() const;
    int count() const { return int(m_expenses.size()); }
    double average() const;
    double largest() const;
    // Per stored category text, largest total first; equal totals in the order they first appear.
    Totals categoryTotals() const;
    // Per stored mode text, in the order they first appear.
    Totals modeTotals() const;
    // Per month holding an expense ("Apr 25"), oldest first.
    Totals monthlyTrend() const;
    // Q1..Q4 of the financial year on show (the chosen one for the financial-year period, else the
    // current one); expenses outside it count nowhere.
    Totals quarterlyTrend() const;
    // The narrow panel offers its trend when two months hold expenses or a quarter holds any.
    bool panelOffersTrend() const;
    // The wide column shows its trend only for two months or more.
    bool columnShowsTrend() const { return monthlyTrend().size() > 1; }
    // The trend the current period charts: quarters for the financial year, else months.
    bool chartsQuarters() const { return m_period == ExpensePeriod::fy; }

    // `amount` over `total`, 0 when `total` is not above 0.
    static double share(double amount, double total);
    // "37%": the share in whole per cent, halves away from zero.
    static QString percent(double share);
    // The height of a bar of `value` in a chart whose full bar is `maxValue`.
    static double barHeight(double value, double maxValue);
    // The value that fills a month chart (the greatest month) or a quarter chart (the greatest
    // quarter, 1 when none is above 0).
    static double monthChartMax(const Totals& trend);
    static double quarterChartMax(const Totals& trend);

private:
    // dateGroups for expenses whose days do not come newest first.
    std::vector<DayGroup> groupsByDay() const;

    ExpensePeriod m_period = ExpensePeriod::month;
    int m_quarter;
    int m_fyStart;
    int m_fyOffset = 0;
    QDateTime m_from;
    QDateTime m_to;
    QString m_category = kAll;
    QString m_search;
    std::vector<Expense> m_expenses;
};
