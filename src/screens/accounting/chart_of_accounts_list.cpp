// The account list of the chart of accounts: sections by type, sub-type labels, cards (narrow) and
// table rows (wide).

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/coa_badges.h"
#include "screens/accounting/journal_widgets.h"
#include "widgets/empty_page.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace CoaFigures;
using JournalWidgets::label;

namespace {

// A tap opens, a press held for half a second (or the right button, the desktop's long press)
// edits. Installed on a card or row and owned by it.
class CardPress : public QObject {
public:
    static constexpr int kLongPressMs = 500;

    // The target widget is passed as parent, so the filter and its timer go away with the card or
    // row and no callback fires for a deleted one.
    CardPress(QObject* parent, std::function<void()> tapped, std::function<void()> held)
        : QObject(parent), m_tapped(std::move(tapped)), m_held(std::move(held)) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(kLongPressMs);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Set before the callback runs, so the release that ends a long press is not taken for
            // a tap as well.
            m_fired = true;
            m_held();
        });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // Edits at once on the press, without the timer. The matching release passes through,
            // since only left releases are handled below.
            if (mouse->button() == Qt::RightButton) {
                m_held();
                return true;
            }
            if (mouse->button() == Qt::LeftButton) {
                // Cleared on each new press too, in case the release of the last long press never
                // reached this filter.
                m_fired = false;
                m_timer.start();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A tap needs a timer that is still running: a release after 200 ms opens, one after
            // 700 ms does not. A release without an armed timer is ignored too, such as the second
            // one of a double click, whose press arrives as a different event type.
            const bool wasHeld = m_fired || !m_timer.isActive();
            m_timer.stop();
            m_fired = false;
            if (!wasHeld) m_tapped();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_tapped;
    std::function<void()> m_held;
    QTimer m_timer;
    bool m_fired = false;
};

// The period's debits in green, its credits in red.
QColor sideColour(bool debit) { return debit ? tone::success : tone::danger; }

// "Dr" or "Cr": the side the balance lies on.
QString sideOf(const Account& a, double balance) {
    const bool debit = a.normalBalance == QLatin1String("Debit");
    // A balance of zero or more lies on the account's normal side, a negative one on the other. A
    // debit-normal account at -50 gives "Cr", a credit-normal one at -50 gives "Dr".
    return (balance >= 0) == debit ? QStringLiteral("Dr") : QStringLiteral("Cr");
}

} // namespace

// Both callbacks hold their own copy of the account, because the list it came from is gone by the
// time the user presses.
void ChartOfAccountsScreen::attachPress(QWidget* target, const Account& a) {
    target->setProperty("accountId", a.accountId);
    target->installEventFilter(new CardPress(
        target, [this, a] { openAccount(a); },
        [this, a] {
            // Checked when the press is held, not when the row is built. Without the right to
            // manage, a long press does nothing, and its release does not open the account either.
            if (canManage()) showAccountDialog(a);
        }));
}

QWidget* ChartOfAccountsScreen::accountsBody() {
    // Already filtered and sorted; grouped() below keeps that order inside each sub-type.
    const std::vector<Account> list = filteredAccounts();
    if (list.empty()) return emptyAccounts();
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("accountList"));
    auto* column = new QVBoxLayout(w);
    column->setSpacing(4);
    // Read once, so the table header and all rows of one build use the same layout.
    const bool wide = isWide();
    if (wide) column->addWidget(deskTableHeader());
    // Balances come from the as-of totals, while the rows take their debit and credit figures from
    // the period totals.
    for (const TypeSection& section : grouped(list, m_asOf)) {
        column->addWidget(typeSectionHeader(section));
        for (const SubTypeGroup& group : section.groups) {
            column->addWidget(subTypeLabel(section.type, group));
            for (const Account& a : group.accounts) column->addWidget(wide ? deskRow(a) : accountCard(a));
        }
    }
    // Room for the floating button under the last row.
    column->addSpacing(80);
    column->addStretch(1);
    return w;
}

// The page is returned without a parent, so the caller has to place it. The callback is moved into
// the connection, which ends when either the button or the screen is destroyed.
QWidget* ChartOfAccountsScreen::emptyView(const QString& name, const QString& icon, const QString& text,
                                          const QString& action, const QString& actionName,
                                          std::function<void()> pressed) {
    QWidget* w = emptyPage(new QWidget, {{icon, Role::symbol, {}}, {text, {}, QStringLiteral("emptyText")}});
    w->setObjectName(name);
    connect(addEmptyPageButton(w, action, actionName), &QPushButton::clicked, this, std::move(pressed));
    return w;
}

// Shown in place of the list when nothing passes the filters. The button switches the status
// filter to all, which lets inactive and deleted accounts through.
QWidget* ChartOfAccountsScreen::emptyAccounts() {
    return emptyView(QStringLiteral("emptyAccounts"), QStringLiteral("🌳"),
                     QStringLiteral("No accounts match your filter"), QStringLiteral("Show all accounts"),
                     QStringLiteral("showAll"), [this] { setStatusFilter(StatusFilter::all); });
}

QWidget* ChartOfAccountsScreen::deskTableHeader() {
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("deskTableHeader"));
    theme::setRole(w, Role::surfaceGround, tone::indigoTint);
    auto* row = new QHBoxLayout(w);
    // The second value is the stretch of the column. deskRow() repeats the same 1, 4, 1, 2, 2, 2,
    // and both must change together or the titles no longer stand above their cells.
    const std::pair<const char*, int> columns[] = {{"Code", 1}, {"Account Name", 4}, {"Normal", 1},
                                                   {"Period Dr", 2}, {"Period Cr", 2}, {"Balance", 2}};
    for (const auto& [title, stretch] : columns) {
        auto* l = plainLabel(QString::fromUtf8(title), w, Role::strong);
        // A stretch of 2 marks the three amount columns, which are right-aligned like the figures
        // below them. Giving a text column that stretch would right-align its title too.
        if (stretch == 2) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(l, stretch);
    }
    // Leaves space at the end, where each row carries its "›" mark.
    row->addSpacing(16);
    return w;
}

QWidget* ChartOfAccountsScreen::typeSectionHeader(const TypeSection& section) {
    const QColor colour = typeColor(section.type);
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("typeSectionHeader"));
    // Stores the type on the widget so that a section can be told from others that share the
    // object name.
    w->setProperty("type", section.type);
    theme::setRole(w, Role::toneHeading, colour);
    auto* row = new QHBoxLayout(w);
    row->addWidget(plainLabel(typeIcon(section.type), w, Role::mark));
    auto* names = new QVBoxLayout;
    names->addWidget(plainLabel(section.type.toUpper(), w, Role::strong));
    auto* count = label(QStringLiteral("%1 %2")
                            .arg(section.count)
                            .arg(section.count == 1 ? QStringLiteral("account") : QStringLiteral("accounts")),
                        QStringLiteral("sectionCount"), w, Role::caption);
    names->addWidget(count);
    row->addLayout(names, 1);
    auto* sums = new QVBoxLayout;
    // compact() drops the sign, so the label below has to tell it: a sum of -1200 shows the amount
    // for 1200 with "Reversed" beneath. Zero counts as "Normal".
    auto* sum = label(QStringLiteral("₹") + compact(section.balanceSum), QStringLiteral("sectionSum"), w, Role::strong);
    sum->setAlignment(Qt::AlignRight);
    sums->addWidget(sum);
    auto* side = label(section.balanceSum >= 0 ? QStringLiteral("Normal") : QStringLiteral("Reversed"),
                       QStringLiteral("sectionSide"), w, Role::caption);
    side->setAlignment(Qt::AlignRight);
    sums->addWidget(side);
    row->addLayout(sums);
    return w;
}

// The type is needed only for the colour of the dot, since a group knows its name but not the type
// it belongs to.
QWidget* ChartOfAccountsScreen::subTypeLabel(const QString& type, const SubTypeGroup& group) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("subTypeLabel"));
    w->setProperty("subType", group.name);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(8, 4, 0, 0);
    row->addWidget(plainLabel(QStringLiteral("●"), w, Role::caption, typeColor(type)));
    row->addWidget(
        plainLabel(QStringLiteral("%1 (%2)").arg(group.name).arg(group.accounts.size()), w, Role::formLabel));
    row->addStretch(1);
    return w;
}

QWidget* ChartOfAccountsScreen::accountCard(const Account& a) {
    const QColor colour = typeColor(a.accountType);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("accountCard"));
    theme::setRole(card, Role::card);
    auto* row = new QHBoxLayout(card);
    auto* icon = plainLabel(typeIcon(a.accountType), card, Role::avatar, colour);
    // A fixed square keeps the text of all cards starting at the same distance, whatever width the
    // symbol has.
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* middle = new QVBoxLayout;
    auto* head = new QHBoxLayout;
    head->addWidget(CoaBadges::code(a.accountCode, colour, card));
    if (a.isSystem) head->addWidget(plainLabel(QStringLiteral("🔒"), card));
    if (!a.isActive) head->addWidget(CoaBadges::pill(QStringLiteral("Inactive"), card));
    head->addStretch(1);
    middle->addLayout(head);
    auto* name = label(a.accountName, QStringLiteral("accountName"), card, Role::strong);
    middle->addWidget(name);
    if (a.accountSubType && !a.accountSubType->isEmpty())
        middle->addWidget(plainLabel(*a.accountSubType, card, Role::caption));
    // Period movement, separate from the as-of balance on the right, so a card can show a balance
    // and no marks.
    const auto [dr, cr] = periodSides(a, m_period);
    // Sides of 0.01 or less get no mark, and the line is left out when neither side exceeds that.
    // Debits of 250 with no credits give a single "Dr" mark.
    if (dr > 0.01 || cr > 0.01) {
        auto* marks = new QHBoxLayout;
        if (dr > 0.01) marks->addWidget(CoaBadges::activity(QStringLiteral("Dr ₹") + compact(dr), true, card));
        if (cr > 0.01) marks->addWidget(CoaBadges::activity(QStringLiteral("Cr ₹") + compact(cr), false, card));
        marks->addStretch(1);
        middle->addLayout(marks);
    }
    row->addLayout(middle, 1);
    const double b = balance(a, m_asOf);
    auto* right = new QVBoxLayout;
    // No minus sign is shown here. A negative balance is told by the danger colour and by the side
    // under it, which sideOf() turns to the opposite of the normal one.
    auto* amount = label(QStringLiteral("₹") + compact(b), QStringLiteral("balanceText"), card, Role::strong,
                         b >= 0 ? colour : tone::danger);
    amount->setAlignment(Qt::AlignRight);
    right->addWidget(amount);
    auto* side = label(sideOf(a, b), QStringLiteral("sideText"), card, Role::caption);
    side->setAlignment(Qt::AlignRight);
    right->addWidget(side);
    row->addLayout(right);
    row->addWidget(plainLabel(QStringLiteral("›"), card));
    // Makes the whole card react to taps and long presses; the card needs no button of its own.
    attachPress(card, a);
    return card;
}

QWidget* ChartOfAccountsScreen::deskRow(const Account& a) {
    const QColor colour = typeColor(a.accountType);
    auto* w = new QFrame;
    w->setObjectName(QStringLiteral("deskRow"));
    theme::setRole(w, Role::markedRow, colour);
    auto* row = new QHBoxLayout(w);
    // The inner layout with its trailing stretch keeps the badge at its natural width while the
    // cell takes its share of the row.
    auto* codeCell = new QHBoxLayout;
    codeCell->addWidget(CoaBadges::code(a.accountCode, colour, w));
    codeCell->addStretch(1);
    row->addLayout(codeCell, 1);
    auto* nameCell = new QVBoxLayout;
    auto* name = label(a.accountName + (a.isSystem ? QStringLiteral("  🔒") : QString()), QStringLiteral("accountName"),
                       w, Role::strong);
    nameCell->addWidget(name);
    if (a.accountSubType && !a.accountSubType->isEmpty())
        nameCell->addWidget(plainLabel(*a.accountSubType, w, Role::caption));
    row->addLayout(nameCell, 4);
    row->addWidget(plainLabel(a.normalBalance, w), 1);
    const auto [dr, cr] = periodSides(a, m_period);
    // The label is added even when its text is empty, because leaving out the cell would shift the
    // later columns out of line with the header. Unlike the card, the table prints period amounts
    // in full through money().
    auto* drText =
        label(dr > 0.01 ? money(dr) : QString(), QStringLiteral("periodDr"), w, Role::toneText, sideColour(true));
    drText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(drText, 2);
    auto* crText =
        label(cr > 0.01 ? money(cr) : QString(), QStringLiteral("periodCr"), w, Role::toneText, sideColour(false));
    crText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(crText, 2);
    const double b = balance(a, m_asOf);
    // The minus is put in front by hand because compact() gives only the size: -2500 reads as "-₹"
    // and the short form of 2500. The row has no "Dr" or "Cr" text, so the sign is needed here.
    auto* amount = label((b < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + compact(b),
                         QStringLiteral("balanceText"), w, Role::strong, b >= 0 ? colour : tone::danger);
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(amount, 2);
    row->addWidget(plainLabel(QStringLiteral("›"), w));
    attachPress(w, a);
    return w;
}
