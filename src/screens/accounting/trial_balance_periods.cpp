// The trial balance's periodic views: the period banner and one row per month, quarter or year.

#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_views.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/accounting/trial_balance_style.h"
#include "services/statements/statement_format.h"
#include "widgets/theme_roles.h"

using namespace TrialBalanceStyle;
using JournalWidgets::label;
using StatementFormat::amount;

namespace {

// Builds the view of the trial balance cut into months, quarters or financial years. periodicBody
// stacks a banner, a header bar, one expandable row per entry of m_subPeriods and a total bar, so
// the sub-periods have to be loaded before it is called. It goes through the periods first for the
// largest debit and the sums, then hands that largest debit to subPeriodRow, which scales the
// month bars by it. The banner counts and totals the rows the search leaves, while the period rows
// and the total bar work from the statement's whole account list. A row's detail is built later,
// when the row opens, from copies it holds itself.
QString range(const QDateTime& from, const QDateTime& to) {
    return FinancialYear::longDay(from.date()) + QStringLiteral(" – ") + FinancialYear::longDay(to.date());
}

} // namespace

// Puts two kinds of figure side by side: the count and both totals come from rows(), so the search
// and the zero-row switch change them, while the verdict comes from bookIsBalanced() and stays the
// same whatever is shown.
QWidget* TrialBalanceScreen::periodBanner(QWidget* parent) {
    const std::vector<TrialBalanceRow> shown = rows();
    const bool balanced = m_statement.bookIsBalanced();
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("periodBanner"));
    theme::setRole(banner, Role::washPanel, tone::teal);
    auto* row = new QHBoxLayout(banner);
    StatementViews::addBannerHeading(
        row, banner, {QStringLiteral("Period Summary"), QStringLiteral("bannerTitle"), Role::strong, tone::teal},
        {range(m_from, m_to), QStringLiteral("bannerPeriod"), Role::muted},
        {{QString::number(shown.size()) + QStringLiteral(" Accounts"), QStringLiteral("bannerCount"), Role::pill,
          tone::teal},
         {balanced ? QStringLiteral("Balanced ✓") : QStringLiteral("Unbalanced !"), QStringLiteral("bannerVerdict"),
          Role::pill, balanced ? tone::success : tone::danger}});
    // One pass per side: a small column with the caption above the figure, added to the right of
    // the heading. The tuple keeps the text, value, colour and widget name of a side together.
    for (const auto& [caption, value, colour, name] :
         {std::tuple{QStringLiteral("Total Debit"), TrialBalance::totalDr(shown), tone::success, QStringLiteral("bannerDr")},
          std::tuple{QStringLiteral("Total Credit"), TrialBalance::totalCr(shown), tone::danger,
                     QStringLiteral("bannerCr")}}) {
        auto* column = new QVBoxLayout;
        column->addWidget(label(caption, QStringLiteral("bannerCaption"), banner, Role::muted));
        column->addWidget(label(QStringLiteral("₹") + compact(value), name, banner, Role::strong, colour));
        row->addLayout(column);
    }
    return banner;
}

// Returns a body without a parent, which the caller has to place. The stretch shares given to the
// bars here must stay in step with those subPeriodRow gives its cells, or the headings drift away
// from their figures.
QWidget* TrialBalanceScreen::periodicBody(ViewMode mode) {
    const std::vector<Account>& accounts = m_statement.accounts();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("periodicBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 8, 12, 12);
    column->addWidget(periodBanner(body));

    // A year row gets a wider name column, 3 shares instead of 2. The total bar's caption covers
    // the name and "Active" columns together, so it takes 3 + 1 = 4 shares for years and 2 + 1 = 3
    // otherwise.
    const bool years = mode == ViewMode::fyear;
    const QString first = mode == ViewMode::monthly ? QStringLiteral("Month")
                          : mode == ViewMode::quarterly ? QStringLiteral("Quarter")
                                                        : QStringLiteral("Financial Year");
    const QString head = QStringLiteral("headCell");
    // The shares are name 2 or 3, active 1, debit 2 and credit 2, the same as in the rows. The 24
    // pixels at the end stay outside the shares.
    column->addWidget(accentBar(QStringLiteral("periodHeader"),
                                {{first, years ? 3 : 2, Qt::AlignLeft, tone::surface, head},
                                 {QStringLiteral("Active"), 1, Qt::AlignHCenter, tone::surface, head},
                                 {QStringLiteral("Dr Movements"), 2, Qt::AlignRight, tone::successSoft, head},
                                 {QStringLiteral("Cr Movements"), 2, Qt::AlignRight, tone::dangerSoft, head}},
                                body, 24));

    // This pass has to finish before the first row is built, since a month's bar is measured
    // against the largest debit of all the periods. Starting from 0 means the largest is never
    // negative, and with no periods all three figures stay 0.
    double largest = 0;
    double sumDr = 0;
    double sumCr = 0;
    for (const TrialBalancePeriod& p : m_subPeriods) {
        largest = std::max(largest, p.totalDr(accounts));
        sumDr += p.totalDr(accounts);
        sumCr += p.totalCr(accounts);
    }
    // The index is passed on so that periodRow can tell even rows from odd ones, which it outlines
    // differently.
    for (int i = 0; i < int(m_subPeriods.size()); ++i)
        column->addWidget(subPeriodRow(m_subPeriods[size_t(i)], mode, i, largest, body));

    column->addWidget(accentBar(
        QStringLiteral("periodTotal"),
        {{QStringLiteral("TOTAL"), years ? 4 : 3, Qt::AlignLeft, tone::surface, QStringLiteral("totalCaption")},
         {amount(sumDr), 2, Qt::AlignRight, tone::successSoft, QStringLiteral("totalDr")},
         {amount(sumCr), 2, Qt::AlignRight, tone::dangerSoft, QStringLiteral("totalCr")}},
        body, 24));
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // page.
    column->addStretch(1);
    return body;
}

// Works out the period's figures once, builds the closed row's heading from them according to
// `mode`, and passes the same figures on to the detail so that both agree. `largestDr` is used by
// the monthly view alone.
QWidget* TrialBalanceScreen::subPeriodRow(const TrialBalancePeriod& period, ViewMode mode, int index, double largestDr,
                                          QWidget* parent) {
    const std::vector<Account>& accounts = m_statement.accounts();
    const double dr = period.totalDr(accounts);
    const double cr = period.totalCr(accounts);
    const bool balanced = period.isBalanced(accounts);
    const QString& key = period.range.label;
    // The label is a key cut at its first hyphen: "2025-Q1" gives year 2025 and code "Q1". Without
    // a hyphen the code is empty, which quarterColour and quarterMonths answer with teal and an
    // empty text.
    const int year = key.section(u'-', 0, 0).toInt(); // 0 when it is not a number
    const QString code = key.section(u'-', 1, 1);

    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("subPeriodHead"));
    auto* h = new QHBoxLayout(head);
    h->setContentsMargins(10, 8, 10, 8);
    auto* name = new QVBoxLayout;
    QColor rowColour = tone::teal;
    if (mode == ViewMode::monthly) {
        // A month's key lacks a day, so "2025-04" is completed to "2025-04-01" before it is read
        // as an ISO date. The English locale then gives "April 2025" whatever the language of the
        // system.
        const QDate month = QDate::fromString(key + QStringLiteral("-01"), Qt::ISODate);
        name->addWidget(label(QLocale(QLocale::English).toString(month, QStringLiteral("MMMM yyyy")),
                              QStringLiteral("periodName"), head, Role::strong, tone::teal));
        // The added 0.001 keeps the division defined when no period has a debit: 0 / 0.001 is an
        // empty bar. Otherwise it hardly counts, as 500 / 500.001 still fills the bar for the
        // largest month.
        QProgressBar* bar = StatementViews::shareBar(dr / (std::max(largestDr, 0.0) + 0.001), tone::success, head);
        bar->setObjectName(QStringLiteral("monthBar"));
        name->addWidget(bar);
    } else if (mode == ViewMode::quarterly) {
        // The quarter's colour replaces the teal for the name and the months, and also becomes the
        // accent of the whole row in the call to periodRow. The year in the key is the one the
        // financial year begins in, so 2025 reads "FY 25–26". The numbers are not padded: 2009
        // reads "9–10".
        rowColour = quarterColour(code);
        const QString line = code + QStringLiteral("  ·  FY ") + QString::number(year % 100) + QStringLiteral("–") +
                             QString::number((year + 1) % 100);
        auto* first = label(line, QStringLiteral("periodName"), head, Role::strong, rowColour);
        first->setProperty("colour", rowColour);
        name->addWidget(first);
        auto* months = label(quarterMonths(code), QStringLiteral("periodMonths"), head, Role::toneText, rowColour);
        months->setProperty("colour", rowColour);
        name->addWidget(months);
    } else {
        name->addWidget(label(fyName(year), QStringLiteral("periodName"), head, Role::strong, tone::teal));
    }
    // The same shares as the header bar: 3 for a year, 2 for a month or a quarter.
    h->addLayout(name, mode == ViewMode::fyear ? 3 : 2);
    auto* active = label(QString::number(period.activeCount(accounts)), QStringLiteral("activeCell"), head);
    active->setAlignment(Qt::AlignCenter);
    h->addWidget(active, 1);
    for (const auto& [value, colour, cell] : {std::tuple{dr, tone::success, QStringLiteral("drCell")},
                                              std::tuple{cr, tone::danger, QStringLiteral("crCell")}}) {
        auto* l = label(amount(value), cell, head, Role::strong, colour);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        h->addWidget(l, 2);
    }
    // An unbalanced period is marked in the warning tone, where the banner uses the danger tone
    // for the whole book. The fixed width keeps the figures beside it in line from row to row,
    // whichever sign is drawn.
    auto* status = label(balanced ? QStringLiteral("✓") : QStringLiteral("⚠"), QStringLiteral("statusIcon"), head,
                         Role::strong, balanced ? tone::success : tone::warning);
    status->setFixedWidth(24);
    status->setAlignment(Qt::AlignCenter);
    h->addWidget(status);

    // The detail is built when the row first opens, long after this call. By then a new load may
    // have replaced m_subPeriods or m_statement, which `period` and `accounts` refer to, so the
    // function captures copies instead of references.
    const TrialBalancePeriod held = period;
    const std::vector<Account> heldAccounts = accounts;
    return StatementViews::periodRow(
        head, QStringLiteral("subPeriodDetail"),
        [held, heldAccounts, balanced, dr, cr](QWidget* body, QVBoxLayout* column) {
            column->setContentsMargins(12, 0, 12, 10);
            auto* line = new QHBoxLayout;
            line->addWidget(label(QStringLiteral("🗓  ") + range(held.range.from, held.range.to),
                                  QStringLiteral("detailRange"), body, Role::muted),
                            1);
            // The difference is shown without its side: debits of 1,200 against credits of 1,000
            // and the reverse both give the short form of 200.
            line->addWidget(label(balanced ? QStringLiteral("Balanced ✓")
                                           : QStringLiteral("Off ₹") + compact(std::fabs(dr - cr)),
                                  QStringLiteral("detailVerdict"), body, Role::pill, balanced ? tone::success : tone::warning));
            column->addLayout(line);
            const auto types = held.byType(heldAccounts);
            // A period without figures by type gets no panel at all rather than an empty frame.
            if (!types.empty()) {
                auto* box = new QFrame(body);
                box->setObjectName(QStringLiteral("typeLines"));
                theme::setRole(box, Role::panel, tone::fillFaint);
                auto* b = new QVBoxLayout(box);
                // The list fixes the order of the lines, whatever order byType returns. A type the
                // period lacks is skipped, and one outside these five gets no line. In an entry
                // found, the pair holds the debit first and the credit second.
                for (const char* type : {"Asset", "Liability", "Equity", "Income", "Expense"}) {
                    const QString t = QString::fromLatin1(type);
                    const auto it = std::find_if(types.begin(), types.end(), [&](const auto& e) { return e.first == t; });
                    if (it == types.end()) continue;
                    auto* r = new QHBoxLayout;
                    r->addWidget(label(typeIcon(t) + QStringLiteral("  ") + t, QStringLiteral("typeLine"), box,
                                       Role::strong, typeColour(t)),
                                 1);
                    r->addWidget(label(QStringLiteral("Dr: ₹") + compact(it->second.first), QStringLiteral("typeDr"),
                                       box, Role::toneText, tone::success));
                    r->addWidget(label(QStringLiteral("Cr: ₹") + compact(it->second.second), QStringLiteral("typeCr"),
                                       box, Role::toneText, tone::danger));
                    b->addLayout(r);
                }
                column->addWidget(box);
            }
        },
        {QStringLiteral("subPeriodRow"), key, rowColour}, index, parent);
}
