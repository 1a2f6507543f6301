/*
 * Builds the shared pieces that statement screens are put together from: banner headings, pages,
 * cards, verdict bands, account rows and tiles that open and close. The functions keep no state
 * between calls; what they draw depends on their arguments. Those that make a container hand back
 * its layout too, so the caller goes on filling it below or beside what is already there. The
 * larger pieces are made from the smaller: an account row and a group tile both hold a share bar,
 * and the two kinds of tile take a callback that supplies their contents.
 */
#include "screens/accounting/statement_views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "screens/accounting/journal_widgets.h"
#include "services/statements/statement_format.h"
#include "utils/number_forms.h"
#include "widgets/theme_roles.h"

using JournalWidgets::ExpandTile;
using JournalWidgets::label;

namespace StatementViews {

// The sign is dropped from the result, so a caller that must tell a loss from a gain has to show
// it by other means, as `signedCompact` does.
QString compact(double x) { return StatementFormat::compactAmount(x, StatementFormat::CompactSign::Drop); }

// The sign is written here, ahead of the rupee mark, because `compact` leaves it out: -500 starts
// with "-₹" and then shows the amount without a second minus. Zero counts as positive and gets
// "+₹".
QString signedCompact(double x) { return (x >= 0 ? QStringLiteral("+₹") : QStringLiteral("-₹")) + compact(x); }

// Only the start of the text is compared, so whatever follows the quarter is ignored. The
// parameter hides the `label` widget helper inside this function.
QString quarterOf(const QString& label) {
    for (const char* q : {"Q1", "Q2", "Q3"})
        if (label.startsWith(QLatin1String(q))) return QString::fromLatin1(q);
    // The fallback: a text that starts with none of the three, an empty one included, also comes
    // back as "Q4".
    return QStringLiteral("Q4");
}

namespace {
// A tone counts only together with a role; without a role the label keeps its default look and a
// tone that was set is ignored.
QLabel* bannerLabel(const BannerText& t, QWidget* banner) {
    if (!t.role) return label(t.text, t.name, banner);
    return t.tone ? label(t.text, t.name, banner, *t.role, *t.tone) : label(t.text, t.name, banner, *t.role);
}
} // namespace

// Stacks title, line and pills in a column that takes the row's spare width, so what the caller
// adds to `row` afterwards stands at the right edge. With no pills the last line holds only its
// stretch.
void addBannerHeading(QHBoxLayout* row, QWidget* banner, const BannerText& title, const BannerText& line,
                      std::initializer_list<BannerText> pills) {
    auto* left = new QVBoxLayout;
    left->addWidget(bannerLabel(title, banner));
    left->addWidget(bannerLabel(line, banner));
    auto* pillRow = new QHBoxLayout;
    for (const BannerText& pill : pills) pillRow->addWidget(bannerLabel(pill, banner));
    pillRow->addStretch(1);
    left->addLayout(pillRow);
    row->addLayout(left, 1);
}

// The page has no parent yet, so it belongs to the caller until it is placed in a parent widget or
// a layout.
Page page(const QString& name, const QMargins& margins) {
    auto* body = new QWidget;
    body->setObjectName(name);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(margins);
    return {body, column};
}

// Comes without a layout, unlike `section`; the caller installs its own.
QFrame* filledCard(const QString& name, Role role, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    theme::setRole(card, role);
    return card;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

// The title takes the spare width and so pushes the total to the right edge. Rows added to the
// returned column follow below this header.
Section section(const QString& name, const QString& icon, const QString& title, const QString& total,
                const QColor& colour, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(name);
    theme::setRole(card, Role::card);
    auto* column = new QVBoxLayout(card);
    auto* header = new QHBoxLayout;
    header->addWidget(label(icon, QStringLiteral("sectionIcon"), card));
    header->addWidget(label(title, QStringLiteral("sectionTitle"), card, Role::strong, colour), 1);
    header->addWidget(label(total, QStringLiteral("sectionTotal"), card, Role::strong, colour));
    column->addLayout(header);
    return {card, column};
}

QLabel* sectionEmpty(const QString& text, QWidget* parent) {
    return label(text, QStringLiteral("sectionEmpty"), parent, Role::faint);
}

// Returns the row and the text label besides the band, so a caller can append widgets at the right
// or reword the verdict later.
Verdict verdictBand(const QString& name, const QString& mark, const QString& text, const QColor& colour,
                    QWidget* parent) {
    auto* band = new QFrame(parent);
    band->setObjectName(name);
    theme::setRole(band, Role::washPanel, colour);
    auto* row = new QHBoxLayout(band);
    row->addWidget(label(mark, QStringLiteral("balanceIcon"), band, Role::toneText, colour));
    QLabel* said = label(text, QStringLiteral("balanceText"), band, Role::strong, colour);
    row->addWidget(said, 1);
    return {band, row, said};
}

QProgressBar* shareBar(double share, const QColor& colour, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QStringLiteral("shareBar"));
    b->setRange(0, 1000);
    // The share is a fraction of one, held within 0 to 1 and drawn in thousandths: 0.256 gives
    // 256, 1.3 fills the bar at 1000, and a negative share leaves it empty.
    b->setValue(int(std::lround(std::clamp(share, 0.0, 1.0) * 1000)));
    b->setTextVisible(false);
    b->setFixedHeight(4);
    theme::setRole(b, Role::meter, colour);
    return b;
}

QLabel* rightCell(const QString& text, const QString& name, const QColor& colour, QWidget* parent) {
    auto* l = label(text, name, parent, Role::strong, colour);
    // `setAlignment` replaces both directions at once, so the vertical centring has to be named
    // again beside the right alignment.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QLabel* rowMark(const QString& text, const QString& name, const QColor& colour, QWidget* parent) {
    auto* mark = label(text, name, parent, Role::toneText, colour);
    // One width for all marks, so the texts after them start at the same place in each row,
    // whatever the mark.
    mark->setFixedWidth(24);
    return mark;
}

// `amountColour` tints only the amount, while `colour` tints the code chip and the share bar, so
// the two can differ within one row.
QWidget* accountRow(const Account& account, const QString& amountText,
                    const QColor& amountColour, double share, const QColor& colour, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("accountRow"));
    w->setProperty("code", account.accountCode);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(8, 4, 8, 4);
    auto* row = new QHBoxLayout;
    row->addWidget(JournalWidgets::badge(account.accountCode, colour, QStringLiteral("codeChip"), w));
    auto* name = label(account.accountName, QStringLiteral("accountName"), w);
    // The name's own width is ignored, so a long account name is cut off rather than widening the
    // row and pushing the amount out; the stretch below gives it what room is left.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    row->addWidget(label(amountText, QStringLiteral("accountAmount"), w, Role::strong, amountColour));
    column->addLayout(row);
    column->addWidget(shareBar(share, colour, w));
    return w;
}

// `sum` is shown as given, not added up from the accounts here, so the caller must pass figures
// that agree. The accounts are drawn by `row`, which lets a screen choose their look.
ExpandTile* groupTile(const AccountGroup& group, double sum, double share, const QColor& colour,
                      std::function<QWidget*(const Account&, QWidget*)> row, QWidget* parent) {
    auto* heading = new QWidget;
    heading->setObjectName(QStringLiteral("groupHeading"));
    auto* line = new QHBoxLayout(heading);
    line->setContentsMargins(4, 4, 4, 4);
    line->addWidget(label(QStringLiteral("●"), QStringLiteral("groupDot"), heading, Role::toneText, colour));
    line->addWidget(label(group.subType, QStringLiteral("groupName"), heading, Role::strong), 1);
    line->addWidget(label(NumberForms::screenMoney(sum), QStringLiteral("groupTotal"), heading, Role::toneText, colour));
    auto* tile = new ExpandTile(
        heading,
        [group, share, colour, row = std::move(row)](QWidget* owner) {
            auto* body = new QWidget(owner);
            auto* list = new QVBoxLayout(body);
            list->setContentsMargins(0, 0, 0, 0);
            list->addWidget(shareBar(share, colour, body));
            for (const Account& a : group.accounts) list->addWidget(row(a, body));
            return body;
        },
        parent);
    tile->setObjectName(QStringLiteral("subTypeGroup"));
    tile->setProperty("subType", group.subType);
    // Groups start open, so their accounts show without a click; `periodRow` makes no such call.
    tile->setExpanded(true);
    return tile;
}

// The caller builds the heading and `fill` the detail, which receives a named widget with an empty
// column already installed. Since `fill` is kept by the tile, it must not hold references to
// locals of the caller.
ExpandTile* periodRow(QWidget* heading, const QString& detailName,
                      std::function<void(QWidget* detail, QVBoxLayout* column)> fill, const PeriodRowLook& look,
                      int index, QWidget* parent) {
    auto* tile = new ExpandTile(
        heading,
        [detailName, fill = std::move(fill)](QWidget* owner) {
            auto* detail = new QWidget(owner);
            detail->setObjectName(detailName);
            fill(detail, new QVBoxLayout(detail));
            return detail;
        },
        parent);
    tile->setObjectName(look.name);
    tile->setProperty("label", look.label);
    // Stored as text in the form "#rrggbb", without any transparency.
    tile->setProperty("accent", look.accent.name());
    // Stripes the list by position: rows 0, 2, 4 are plain cards and rows 1, 3, 5 take the accent.
    // The caller must therefore number the rows in the order they are shown.
    if (index % 2 == 0)
        theme::setRole(tile, Role::card);
    else
        theme::setRole(tile, Role::toneCard, look.accent);
    return tile;
}

} // namespace StatementViews
