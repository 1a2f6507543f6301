// The periodic views of the chart of accounts: the screen's range cut into months, financial-year
// quarters or financial years, with what moved through each type and the accounts that moved.

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/coa_badges.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_views.h"
#include "screens/accounting/trial_balance_style.h"
#include "widgets/card_tap.h"
#include "widgets/elided_label.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace CoaFigures;
using JournalWidgets::label;

namespace {

// The four columns; equity moves too but has none.
struct Column {
    // Passed to totalActivityByType() to pick the figures, and appended to object names, so
    // "Asset" gives the widgets cellAsset and totalAsset.
    const char* type;
    const char* title;
    // Held by address and read when a cell is built, so the table keeps no copy of the tone.
    const QColor* colour;
};
// The header, the period rows and the grand total walk this one table, so a type added or moved
// here changes all three together.
constexpr Column kColumns[] = {{"Asset", "Assets", &tone::accent},
                               {"Liability", "Liabilities", &tone::danger},
                               {"Income", "Income", &tone::success},
                               {"Expense", "Expenses", &tone::warning}};

// An amount of 0.01 or less becomes a faint dash instead of a figure, so 0.004 left over from
// adding doubles does not look like a movement, while 0.02 is still shown in the column's colour.
QLabel* amountCell(double amount, const QColor& colour, QWidget* parent) {
    const bool shown = amount > 0.01;
    auto* l = plainLabel(shown ? QStringLiteral("₹") + compact(amount) : QStringLiteral("—"), parent, Role::strong,
                         (shown ? colour : tone::inkFaint));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The quarter is read back out of the label text, so the quarterly labels made by buildRanges()
// must stay in a form quarterOf() understands. The other modes use one colour throughout.
QColor labelColour(ChartOfAccountsScreen::ViewMode mode, const QString& label) {
    if (mode != ChartOfAccountsScreen::ViewMode::quarterly) return tone::indigo;
    return TrialBalanceStyle::quarterColour(StatementViews::quarterOf(label));
}

// Adds the type's activity from period to period: 100 in one and 250 in the next give 350. With no
// periods the result is 0.
double activityOverAll(const std::vector<Period>& periods, const QString& type) {
    double sum = 0;
    for (const Period& p : periods) sum += p.totalActivityByType(type);
    return sum;
}

} // namespace

// Cuts m_from to m_to by the given mode. A mode that is neither monthly nor quarterly, the
// accounts view included, falls through to financial years.
std::vector<StatementRange> ChartOfAccountsScreen::buildRanges(ViewMode mode) const {
    const SubPeriodMode cut = mode == ViewMode::monthly     ? SubPeriodMode::Monthly
                              : mode == ViewMode::quarterly ? SubPeriodMode::Quarterly
                                                            : SubPeriodMode::FinancialYear;
    return FinancialYear::subPeriods(cut, m_from, m_to, RangeLabels::Names);
}

// Ranges, accounts and source are copied into locals first, so the reading callback works from its
// own values and not from the screen's members. The second callback is the one that writes to the
// screen.
void ChartOfAccountsScreen::startSubLoad(quint64 generation, int mode) {
    const std::vector<StatementRange> ranges = buildRanges(ViewMode(mode));
    const std::vector<Account> accounts = m_accounts;
    const Source source = m_source;
    runSubLoad(
        generation, mode,
        [ranges, accounts, source] {
            std::vector<Period> pieces;
            // The source is asked for totals once per range, so a full year cut into months makes
            // twelve reads.
            for (const StatementRange& r : ranges)
                pieces.push_back({r.label, r.from, r.to, source.totals(r.from, r.to), accounts});
            return pieces;
        },
        [this](std::vector<Period> pieces) {
            // The two vectors are replaced together because periodRow() uses one index for both.
            // New periods start closed.
            m_periods = std::move(pieces);
            m_periodOpen.assign(m_periods.size(), false);
        });
}

// Built by renderBody() for a periodic view that holds no periods; the button goes through
// retryPeriods().
QWidget* ChartOfAccountsScreen::noPeriods() {
    return emptyView(QStringLiteral("noPeriods"), QStringLiteral("📊"), QStringLiteral("No data in selected range"),
                     QStringLiteral("Retry"), QStringLiteral("retryButton"), [this] { retryPeriods(); });
}

QWidget* ChartOfAccountsScreen::periodicBody() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("periodicList"));
    auto* column = new QVBoxLayout(w);
    column->addWidget(periodicBanner());
    column->addWidget(periodicHeader());
    // Rows get an index and not a Period because the tap handler needs it to find the row's open
    // flag.
    for (int i = 0; i < int(m_periods.size()); ++i) column->addWidget(periodRow(i));
    column->addWidget(periodicGrandTotal());
    column->addSpacing(80);
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    column->addStretch(1);
    return w;
}

// Needs at least one period, since the average below divides by their number.
QWidget* ChartOfAccountsScreen::periodicBanner() {
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("periodicBanner"));
    theme::setRole(w, Role::panel, tone::indigoTint);
    auto* row = new QHBoxLayout(w);
    auto* left = new QVBoxLayout;
    const QString title = viewMode() == ViewMode::monthly     ? QStringLiteral("Monthly Activity")
                          : viewMode() == ViewMode::quarterly ? QStringLiteral("Quarterly Activity")
                          : viewMode() == ViewMode::fyear     ? QStringLiteral("Annual Activity")
                                                          : QStringLiteral("Activity");
    auto* heading = label(title, QStringLiteral("bannerTitle"), w, Role::sectionTitle, tone::indigo);
    left->addWidget(heading);
    left->addWidget(
        plainLabel(FinancialYear::longDay(m_from.date()) + QStringLiteral(" – ") + FinancialYear::longDay(m_to.date()),
                   w, Role::toneText));
    // Sums the active accounts period by period, so an account that moved in three periods counts
    // three times, as the average needs.
    int active = 0;
    for (const Period& p : m_periods) active += int(p.activeAccounts().size());
    auto* counts = new QHBoxLayout;
    auto* periodsLabel =
        label(QStringLiteral("%1 Periods").arg(m_periods.size()), QStringLiteral("bannerPeriods"), w, Role::caption);
    counts->addWidget(periodsLabel);
    // Integer division drops the fraction: 17 active accounts over 4 periods show as ~4.
    auto* average = label(QStringLiteral("~%1 active / period").arg(active / int(m_periods.size())),
                          QStringLiteral("bannerAverage"), w, Role::caption);
    counts->addWidget(average);
    counts->addStretch(1);
    left->addLayout(counts);
    row->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    // Walks types() and not kColumns, so a type without a column of its own can still show its
    // activity here.
    for (const QString& type : types()) {
        const double sum = activityOverAll(m_periods, type);
        // Uses the same 0.01 limit as amountCell(), but leaves the type out instead of showing a
        // dash.
        if (sum <= 0.01) continue;
        auto* l = label(typeIcon(type) + QStringLiteral(" ₹") + compact(sum), QStringLiteral("bannerType"), w,
                        Role::strong, typeColor(type));
        l->setProperty("type", type);
        l->setAlignment(Qt::AlignRight);
        right->addWidget(l);
    }
    row->addLayout(right);
    return w;
}

QWidget* ChartOfAccountsScreen::periodicHeader() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("periodicHeader"));
    auto* row = new QHBoxLayout(w);
    // The period column takes 3 shares of the width and the four amounts 2 shares apiece, 11 in
    // total. periodRow() and periodicGrandTotal() use the same shares, and the columns line up
    // only while they agree.
    row->addWidget(plainLabel(QStringLiteral("Period"), w, Role::strong), 3);
    for (const Column& c : kColumns) {
        auto* l = plainLabel(QString::fromLatin1(c.title), w, Role::strong);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(l, 2);
    }
    return w;
}

// The detail is built along with the row even when closed, so opening it just changes its
// visibility and reads nothing new.
QWidget* ChartOfAccountsScreen::periodRow(int index) {
    const Period& p = m_periods[size_t(index)];
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("periodRow"));
    w->setProperty("label", p.label);
    theme::setRole(w, Role::card);
    auto* column = new QVBoxLayout(w);
    auto* head = new QWidget(w);
    head->setObjectName(QStringLiteral("periodHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(0, 0, 0, 0);
    auto* names = new QVBoxLayout;
    names->addWidget(plainLabel(p.label, head, Role::strong, labelColour(viewMode(), p.label)));
    auto* active = label(QStringLiteral("%1 accounts active").arg(p.activeAccounts().size()),
                         QStringLiteral("activeCount"), head, Role::caption);
    names->addWidget(active);
    row->addLayout(names, 3);
    for (const Column& c : kColumns) {
        QLabel* cell = amountCell(p.totalActivityByType(QString::fromLatin1(c.type)), *c.colour, head);
        cell->setObjectName(QStringLiteral("cell") + QString::fromLatin1(c.type));
        row->addWidget(cell, 2);
    }
    column->addWidget(head);
    // The detail is made without a parent and is given one before setVisible(), because showing a
    // parentless widget would open it as a separate window.
    QWidget* detail = periodDetail(p);
    detail->setParent(w);
    // The size is tested before the flag is read, so an index past the end counts as closed.
    detail->setVisible(index < int(m_periodOpen.size()) && m_periodOpen[size_t(index)]);
    column->addWidget(detail);
    // Becomes null if the detail is destroyed, which lets the tap handler notice that its row is
    // gone.
    QPointer<QWidget> shown(detail);
    // Listens on the head alone, so a tap inside the opened detail does not close it. The flag is
    // stored in m_periodOpen as well as applied, so a rebuilt row comes back in the same state.
    head->installEventFilter(new CardTap(head, [this, index, shown] {
        // clearSubFigures() can empty m_periodOpen while the row still exists, so the index is
        // checked again at the time of the tap.
        if (!shown || index >= int(m_periodOpen.size())) return;
        m_periodOpen[size_t(index)] = !m_periodOpen[size_t(index)];
        shown->setVisible(m_periodOpen[size_t(index)]);
    }));
    return w;
}

// Groups the period's active accounts by type in the order of types(), with a heading and count
// per group and one line per account. The figures come from the period's own totals, not from the
// screen's.
QWidget* ChartOfAccountsScreen::periodDetail(const Period& period) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("periodDetail"));
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(8, 0, 0, 0);
    const std::vector<Account> active = period.activeAccounts();
    for (const QString& type : types()) {
        std::vector<Account> group;
        for (const Account& a : active)
            if (a.accountType == type) group.push_back(a);
        if (group.empty()) continue;
        // Largest turnover first; the stable sort leaves accounts with equal turnover in the order
        // activeAccounts() gave them.
        std::stable_sort(group.begin(), group.end(), [&](const Account& x, const Account& y) {
            return turnover(x, period.totals) > turnover(y, period.totals);
        });
        const QColor colour = typeColor(type);
        auto* header = new QWidget(w);
        header->setObjectName(QStringLiteral("periodTypeGroup"));
        header->setProperty("type", type);
        auto* hrow = new QHBoxLayout(header);
        hrow->setContentsMargins(0, 4, 0, 0);
        hrow->addWidget(plainLabel(typeIcon(type) + u' ' + type, header, Role::strong, colour));
        hrow->addWidget(CoaBadges::code(QString::number(group.size()), colour, header));
        hrow->addStretch(1);
        hrow->addWidget(plainLabel(QStringLiteral("₹") + compact(period.totalActivityByType(type)), header,
                                   Role::toneText, colour));
        column->addWidget(header);
        for (const Account& a : group) {
            auto* line = new QWidget(w);
            line->setObjectName(QStringLiteral("periodAccRow"));
            line->setProperty("accountId", a.accountId);
            auto* lrow = new QHBoxLayout(line);
            lrow->setContentsMargins(8, 0, 0, 0);
            lrow->addWidget(CoaBadges::code(a.accountCode, colour, line));
            auto* name = new ElidedLabel(a.accountName, line);
            lrow->addWidget(name, 1);
            // Both marks can appear on one line: an account debited 500 and credited 200 shows a
            // Dr and a Cr mark, while a side at or below 0.01 gets none.
            const auto [dr, cr] = periodSides(a, period.totals);
            if (dr > 0.01) lrow->addWidget(CoaBadges::activity(QStringLiteral("Dr ") + compact(dr), true, line));
            if (cr > 0.01) lrow->addWidget(CoaBadges::activity(QStringLiteral("Cr ") + compact(cr), false, line));
            // A net of exactly zero counts as a rise and takes the plus sign and the type's
            // colour.
            const double net = netChange(a, period.totals);
            auto* change = label((net >= 0 ? QStringLiteral("+₹") : QStringLiteral("−₹")) + compact(net),
                                 QStringLiteral("netChange"), line, Role::strong, (net >= 0 ? colour : tone::danger));
            lrow->addWidget(change);
            column->addWidget(line);
        }
    }
    return w;
}

// Adds up the same periods as the rows above, but a type without movement shows a rupee figure
// here and not a dash.
QWidget* ChartOfAccountsScreen::periodicGrandTotal() {
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("periodicGrandTotal"));
    theme::setRole(w, Role::panel, tone::indigo);
    auto* row = new QHBoxLayout(w);
    row->addWidget(plainLabel(QStringLiteral("GRAND TOTAL"), w, Role::strong, tone::surface), 3);
    for (const Column& c : kColumns) {
        const double sum = activityOverAll(m_periods, QString::fromLatin1(c.type));
        auto* l = label(QStringLiteral("₹") + compact(sum), QStringLiteral("total") + QString::fromLatin1(c.type), w,
                        Role::chip, *c.colour);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(l, 2);
    }
    return w;
}
