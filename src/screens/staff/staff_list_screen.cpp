/*
 * Shows the staff as a searchable, filterable grid of cards, and exports what is shown to Excel or
 * PDF. A load fills `m_all`; the status, the type and the search text then cut it down to
 * `m_shown`, from which the cards, the exports and the opened member are taken. Changing a filter
 * works on the members already in memory, while the refresh tool and a return from a pushed screen
 * load them again. `m_body` switches between the loading, list, empty and error pages, and its
 * state decides whether a filter may change the page.
 */
#include "screens/staff/staff_list_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/add_edit_staff_screen.h"
#include "screens/staff/staff_detail_screen.h"
#include "screens/staff/staff_texts.h"
#include "services/session/auth_service.h"
#include "services/staff/staff_service.h"
#include "utils/clock.h"
#include "widgets/app_theme.h"
#include "widgets/back_button.h"
#include "widgets/card_list_pages.h"
#include "widgets/export_helper.h"
#include "widgets/paged_list_view.h"
#include "screens/staff/person_row_delegate.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// Each row is a stored salary type, its text and its colour. The card's text and colour are both
// looked up here, so a type without a row shows its raw key in the muted colour.
const staff_texts::CodeLook kSalaryLabels[] = {
    {"monthly_fixed", "Fixed", tone::accent}, {"consolidated", "Consolidated", tone::success},
    {"daily_wage", "Daily", tone::warning},   {"hourly", "Hourly", tone::purple},
    {"piece_rate", "Piece Rate", tone::teal},
};

QColor salaryColour(const QString& key) {
    for (const staff_texts::CodeLook& l : kSalaryLabels)
        if (key == QLatin1String(l.code)) return l.colour;
    return tone::inkMuted;
}

// The first string is the key compared with a member's employment type, the second the chip's
// text. `passes` tests for "All" with a capital, so the key must keep that spelling. "daily_wage"
// is also a salary type, but that one takes its text from the other table.
const char* const kTypeChips[][2] = {{"All", "All Types"},       {"permanent", "Permanent"},   {"contract", "Contract"},
                                     {"probation", "Probation"}, {"daily_wage", "Daily Wage"}, {"intern", "Intern"}};
const char* const kStatusChips[][2] = {{"all", "All"}, {"active", "Active"}, {"inactive", "Inactive"}};

// The six avatar gradients: blue, green, purple, deep orange, cyan, pink.
const QColor kGradients[6][2] = {{tone::accent, tone::primary}, {tone::success, tone::successDeep},
                                 {tone::purple, tone::indigo},  {tone::warning, tone::warningDeep},
                                 {tone::cyan, tone::teal},      {tone::pink, tone::purple}};

// A click toggles a checkable button by itself, even one already chosen. The filter setters then
// call `refreshChips`, which sets the checks from the kept key, so tapping the chosen chip leaves
// it checked.
QPushButton* chip(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    theme::setRole(b, Role::filterChip, tone::indigo);
    return b;
}

// Returns the card and hands its number label back through `value`, so that `refreshCounts` can
// rewrite the figure later without searching for it.
QFrame* countCard(const QString& title, const QColor& colour, QLabel** value, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("count:") + title);
    theme::setRole(card, Role::card, colour);
    auto* column = new QVBoxLayout(card);
    *value = label(QStringLiteral("0"), card, "value");
    theme::setRole(*value, Role::amount, colour);
    column->addWidget(*value, 0, Qt::AlignHCenter);
    auto* caption = label(title, card);
    theme::setRole(caption, Role::toneText, colour);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    return card;
}

QString statusText(const Staff& s) { return s.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive"); }

// The grid's tiles are all one height; in one column a card takes what it needs.
constexpr int kTileHeight = 120;

// The card's parts by the names `cardText` knows them by.
struct CardPart {
    // "inactive" reads the warning text, which is empty for an active member.
    const char* name;
    int role;
};
constexpr CardPart kCardParts[] = {
    {"initials", PersonRowDelegate::InitialsRole}, {"name", Qt::DisplayRole},
    {"inactive", PersonRowDelegate::WarningRole},  {"code", PersonRowDelegate::DetailRole},
    {"department", PersonRowDelegate::NoteRole},   {"salaryType", PersonRowDelegate::KindRole},
};

} // namespace

// The order matters: the header and the counts make the labels `refreshCounts` writes to, the
// filters make the search field `buildList` passes to the list, and the load comes last, when all
// that its result touches exists.
StaffListScreen::StaffListScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("StaffListScreen"));
    auto* outer = new QVBoxLayout(this);
    buildHeader(outer);
    buildCounts(outer);
    buildFilters(outer);

    const CardListPages pages = CardListPages::make(this, tone::indigo, true);
    // Set before `buildList`, which places the list in this pane as its content.
    m_body = pages.stack;
    buildList();
    theme::setRole(pages.emptyLine(QStringLiteral("👥")), Role::symbol, tone::inkFaint);
    pages.emptyLine(QStringLiteral("No staff found"), "emptyText");
    pages.emptyLine(QStringLiteral("Adjust filters or add a new staff member"));
    pages.emptyColumn->addStretch(1);
    pages.error->setObjectName(QStringLiteral("errorText"));
    m_body->setFailurePrefix(QStringLiteral("Error: "));
    connect(pages.retry, &QPushButton::clicked, this, &StaffListScreen::load);
    // Connected before the first `load()`. The counts are refreshed again here because the pill's
    // visibility depends on `isLoading()`, which may change after `filterShown` last wrote them.
    connect(m_body, &LoadingPane::settled, this, [this] {
        m_exports.setEnabled(true);
        refreshCounts();
        Q_EMIT settled();
    });
    outer->addWidget(m_body, 1);

    // Without the permission the button is not made at all; the header's own button follows the
    // same test.
    if (m_context.auth().hasPermission(QStringLiteral("staff_manage"))) {
        auto* addFloating = new QPushButton(QStringLiteral("Add Staff"), this);
        addFloating->setObjectName(QStringLiteral("addStaffFab"));
        theme::setRole(addFloating, Role::pillAction, tone::indigo);
        connect(addFloating, &QPushButton::clicked, this, &StaffListScreen::openAdd);
        outer->addWidget(addFloating, 0, Qt::AlignRight);
    }
    refreshChips();
    refreshCounts();
    load();
}

void StaffListScreen::buildHeader(QVBoxLayout* outer) {
    auto* bar = new QHBoxLayout;
    m_back = ::backButton(this);
    m_back->setObjectName(QStringLiteral("back"));
    // Hidden until `showEvent` can ask the router whether there is a screen to go back to.
    m_back->hide();
    bar->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    auto* title = label(QStringLiteral("Staff Directory"), this, "title");
    theme::setRole(title, Role::title, tone::indigo);
    titles->addWidget(title);
    m_subtitle = label(QString(), this, "subtitle");
    theme::setRole(m_subtitle, Role::muted);
    titles->addWidget(m_subtitle);
    bar->addLayout(titles, 1);
    // The handle is kept so that `load` can switch the exports off while it runs and the settled
    // signal can switch them on again.
    m_exports = staff_texts::headerTools(
        this, bar, [this] { exportExcel(); }, [this] { exportPdf(); }, [this] { load(); });
    if (m_context.auth().hasPermission(QStringLiteral("staff_manage"))) {
        auto* addHeader = new QPushButton(QStringLiteral("Add Staff"), this);
        addHeader->setObjectName(QStringLiteral("addStaff"));
        connect(addHeader, &QPushButton::clicked, this, &StaffListScreen::openAdd);
        bar->addWidget(addHeader);
    }
    outer->addLayout(bar);
}

void StaffListScreen::buildCounts(QVBoxLayout* outer) {
    m_countsBar = new QWidget(this);
    auto* row = new QHBoxLayout(m_countsBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(countCard(QStringLiteral("Total"), tone::accent, &m_total, m_countsBar));
    row->addWidget(countCard(QStringLiteral("Active"), tone::success, &m_active, m_countsBar));
    row->addWidget(countCard(QStringLiteral("Inactive"), tone::danger, &m_inactive, m_countsBar));
    row->addStretch(1);
    m_pill = label(QString(), m_countsBar, "shownPill");
    theme::setRole(m_pill, Role::pill, tone::indigo);
    m_pill->hide();
    row->addWidget(m_pill);
    // The bar takes its place in the layout from the start but stays fully transparent until the
    // first members arrive and `load` fades it in. The bar owns the effect.
    auto* effect = new QGraphicsOpacityEffect(m_countsBar);
    effect->setOpacity(0);
    m_countsBar->setGraphicsEffect(effect);
    outer->addWidget(m_countsBar);
}

void StaffListScreen::buildFilters(QVBoxLayout* outer) {
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search name, code, designation…"));
    m_search->setClearButtonEnabled(true);
    // Filters at each change of the text, from the members in memory, with no new load.
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    outer->addWidget(m_search);

    auto* strip = new QWidget(this);
    auto* chips = new QHBoxLayout(strip);
    chips->setContentsMargins(0, 0, 0, 0);
    // Each table row a key and its chip's text; a tap filters by the key.
    const auto addChips = [&](const auto& table, auto& kept, void (StaffListScreen::*filter)(const QString&)) {
        // The tables have different lengths, hence the generic parameter. The key is copied into
        // each connection because the loop variable is gone by the time a chip is tapped. The kept
        // pairs let `refreshChips` find each button by its key.
        for (const auto& c : table) {
            const QString key = QString::fromLatin1(c[0]);
            QPushButton* b = chip(QString::fromLatin1(c[1]), strip);
            connect(b, &QPushButton::clicked, this, [this, key, filter] { (this->*filter)(key); });
            kept.emplace_back(key, b);
            chips->addWidget(b);
        }
    };
    addChips(kStatusChips, m_statusChips, &StaffListScreen::setStatusFilter);
    auto* divider = new QFrame(strip);
    divider->setFrameShape(QFrame::VLine);
    chips->addWidget(divider);
    addChips(kTypeChips, m_typeChips, &StaffListScreen::setTypeFilter);
    chips->addStretch(1);
    QScrollArea* scroll = scrollStrip(strip, this);
    // Read after the last chip is in, since the strip's size hint depends on its contents.
    scroll->setFixedHeight(strip->sizeHint().height() + 16);
    outer->addWidget(scroll);
}

// ---- rules ----

QString StaffListScreen::salaryTypeLabel(const QString& key) {
    // An unknown key comes back unchanged, so a card or an export shows the stored code and not a
    // blank.
    for (const staff_texts::CodeLook& l : kSalaryLabels)
        if (key == QLatin1String(l.code)) return QString::fromLatin1(l.text);
    return key;
}

// A member must pass the status, the type and the search together. A status other than "active" or
// "inactive" lets both kinds through, which is how "all" works; the type has to equal the stored
// key exactly.
bool StaffListScreen::passes(const Staff& s, const QString& status, const QString& type, const QString& search) {
    if (status == QStringLiteral("active") && !s.isActive) return false;
    if (status == QStringLiteral("inactive") && s.isActive) return false;
    if (type != QStringLiteral("All") && s.employmentType != type) return false;
    if (search.isEmpty()) return true;
    const QString q = search.toLower();
    // One field containing the text is enough. Names, codes, designations and departments are
    // compared in lower case, so "ra" finds "Ravi"; the phone is compared with the text as typed.
    // The department is optional and is tested before it is read.
    return s.name.toLower().contains(q) || s.employeeCode.toLower().contains(q) ||
           s.designation.toLower().contains(q) || (s.department && s.department->toLower().contains(q)) ||
           s.phone.contains(q);
}

// ---- the list ----

void StaffListScreen::load() {
    // Stays off until the pane settles, so that no export starts from rows about to be replaced.
    m_exports.setEnabled(false);
    StaffService* service = &m_context.staff().staff();
    // The fetching step holds only the service pointer and touches no member of this screen. The
    // second step stores the result and updates the widgets; its answer tells the pane whether
    // there is a row to show.
    m_body->load([service] { return service->getAllStaff(); },
                 [this](std::vector<Staff> all) {
                     m_all = std::move(all);
                     // Only the first delivery fades the counts in, over half a second; later
                     // loads change the figures in place. The animation deletes itself when it
                     // ends.
                     if (!m_faded) {
                         m_faded = true;
                         auto* fade = new QPropertyAnimation(m_countsBar->graphicsEffect(), "opacity", this);
                         fade->setDuration(500);
                         fade->setEasingCurve(QEasingCurve::OutCubic);
                         fade->setStartValue(0.0);
                         fade->setEndValue(1.0);
                         fade->start(QAbstractAnimation::DeleteWhenStopped);
                     }
                     return filterShown();
                 });
}

bool StaffListScreen::isLoading() const { return m_body->state() == LoadingPane::State::busy; }

// The key is stored first, because both the chips and the filter read it from the member.
void StaffListScreen::setStatusFilter(const QString& status) {
    m_status = status;
    refreshChips();
    applyFilter();
}

void StaffListScreen::setTypeFilter(const QString& type) {
    m_type = type;
    refreshChips();
    applyFilter();
}

// Filtering follows from the field's `textChanged`, which is not emitted when the text is the same
// as before.
void StaffListScreen::setSearchText(const QString& text) { m_search->setText(text); }

// `setChecked` does not emit `clicked`, so this cannot call the filter setters again. A key
// without a chip leaves its whole row unchecked.
void StaffListScreen::refreshChips() {
    for (auto& [key, b] : m_statusChips) b->setChecked(key == m_status);
    for (auto& [key, b] : m_typeChips) b->setChecked(key == m_type);
}

// The rows and counts are refilled in every state; only the switch between the list and the empty
// page is held back.
void StaffListScreen::applyFilter() {
    const bool any = filterShown();
    // While a load runs or after it failed, its own page stays.
    const LoadingPane::State state = m_body->state();
    if (state == LoadingPane::State::busy || state == LoadingPane::State::failed) return;
    any ? m_body->showContent() : m_body->showEmpty();
}

// Rebuilds `m_shown` in the order of `m_all` and gives the model the same rows, so a row number in
// the list is also an index into `m_shown`; `openCard` relies on that. The model is set before the
// empty check, so old rows do not linger when nothing matches.
bool StaffListScreen::filterShown() {
    m_shown.clear();
    const QString search = m_search->text();
    for (const Staff& s : m_all)
        if (passes(s, m_status, m_type, search)) m_shown.push_back(s);
    refreshCounts();
    m_rows->setRows(m_shown);
    if (m_shown.empty()) return false;
    layoutCards();
    return true;
}

// Counts within the filtered members for the export totals, whereas `refreshCounts` counts all of
// them.
int StaffListScreen::activeShown() const {
    int n = 0;
    for (const Staff& s : m_shown) n += s.isActive ? 1 : 0;
    return n;
}

// The cards and the subtitle ignore the filters; only the pill tells how many are shown. With 40
// members, 33 of them active, the cards read 40, 33 and 7, and choosing "Inactive" brings up "7
// shown". The pill hides when nothing is filtered out and while a load runs.
void StaffListScreen::refreshCounts() {
    int active = 0;
    for (const Staff& s : m_all) active += s.isActive ? 1 : 0;
    const int total = int(m_all.size());
    m_subtitle->setText(QStringLiteral("%1 members  ·  %2 active").arg(total).arg(active));
    m_total->setText(QString::number(total));
    m_active->setText(QString::number(active));
    m_inactive->setText(QString::number(total - active));
    m_pill->setText(QString::number(m_shown.size()) + QStringLiteral(" shown"));
    m_pill->setVisible(!isLoading() && int(m_shown.size()) != total);
}

// The limits are inclusive: 1100 gives three columns, 1099 gives two, 620 still two and 619 one.
int StaffListScreen::columnsFor(int width) const {
    if (width >= 1100) return 3;
    if (width >= 620) return 2;
    return 1;
}

void StaffListScreen::buildList() {
    // The list's page is a view of the shown members, painted, in place of a grid of cards.
    m_rows = new PagedRowsModel<Staff>({}, [this](const Staff& member, int role) { return rowData(member, role); },
                                       this);
    m_list = new PagedListView;
    m_list->setObjectName(QStringLiteral("staffList"));
    // Left-to-right flow with wrapping makes the list view a grid: as many cells as fit side by
    // side, then a new row.
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setCursor(Qt::PointingHandCursor);
    m_delegate = new PersonRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    // The search filters the members itself (at each key); the field lends the list its keys.
    m_list->setSearchField(m_search, PagedListView::FieldUse::keysOnly);
    m_list->setModel(m_rows);
    // Lets `eventFilter` see the list's own resizes, which can happen without this screen changing
    // size.
    m_list->installEventFilter(this);
    connect(m_list, &PagedListView::chosen, this, &StaffListScreen::openCard);
    m_body->setContent(m_list);
}

void StaffListScreen::layoutCards() {
    // Columns go by the whole window's width, the cells by the list's. In a 1200 wide window, a
    // list of 1000 with a frame of 1 and a scroll bar of 16 leaves 980, so three cells of 326.
    m_columns = columnsFor(window() ? window()->width() : width());
    // The cells share the list's width less a scroll bar's, so that a scroll bar coming or going
    // never changes the cards' size (the view lays its rows out in that room, less a pixel or two
    // of its own frame).
    const int wide =
        m_list->width() - 2 * m_list->frameWidth() - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // At least one pixel, since a list not yet laid out can leave nothing or less. The items are
    // laid out again only when `setCell` returns true.
    if (m_delegate->setCell(qMax(1, wide / m_columns), m_columns > 1 ? kTileHeight : 0)) m_list->doItemsLayout();
}

// A filter runs before the watched list handles the event, so the layout is queued and not called
// directly.
bool StaffListScreen::eventFilter(QObject* watched, QEvent* event) {
    // After the view has taken its new size, so the cells are cut from it.
    if (watched == m_list && event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, &StaffListScreen::layoutCards, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void StaffListScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize may arrive before `buildList` has made the list.
    if (m_list) layoutCards();
}

// The back button shows only when this is the router's current screen and there is one beneath it,
// so it stays hidden when the directory sits inside another screen. Decided at each showing, since
// the same screen's place can change.
void StaffListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
    layoutCards();
}

QVariant StaffListScreen::rowData(const Staff& s, int role) const {
    // The first character's code picks the gradient, so a member keeps the same colours from load
    // to load: "A" is 65 and takes number 5, "R" is 82 and takes number 4. An empty name takes
    // number 0.
    const int g = s.name.isEmpty() ? 0 : int(s.name.at(0).unicode()) % 6;
    switch (role) {
    case Qt::DisplayRole: return s.name;
    case PersonRowDelegate::InitialsRole: return staff_texts::initials(s.name);
    case PersonRowDelegate::SweepFromRole: return kGradients[g][0];
    case PersonRowDelegate::SweepToRole: return kGradients[g][1];
    case PersonRowDelegate::WarningRole: return s.isActive ? QString() : QStringLiteral("INACTIVE");
    case PersonRowDelegate::DetailRole: return s.employeeCode + QStringLiteral("  ·  ") + s.designation;
    case PersonRowDelegate::NoteRole: return s.department.value_or(QString());
    case PersonRowDelegate::KindRole: return salaryTypeLabel(s.salaryType);
    case PersonRowDelegate::KindColourRole: return salaryColour(s.salaryType);
    default: return {};
    }
}

// Zero unless the list page is showing, even though the model may still hold rows during a reload.
// `cardData` and `cardText` are bounded by this, so they give empty values then too.
int StaffListScreen::cardCount() const {
    return m_body->state() == LoadingPane::State::content ? m_rows->rowCount() : 0;
}

QVariant StaffListScreen::cardData(int index, int role) const {
    return index >= 0 && index < cardCount() ? m_rows->index(index).data(role) : QVariant();
}

QString StaffListScreen::cardText(int index, const QString& name) const {
    for (const CardPart& part : kCardParts)
        if (name == QLatin1String(part.name)) return cardData(index, part.role).toString();
    return {};
}

// The index is a row of the list and so a place in `m_shown`. The detail screen takes the member
// by value, so a reload here does not change the one it holds.
void StaffListScreen::openCard(int index) {
    if (index < 0 || index >= int(m_shown.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    router->pushScreen(new StaffDetailScreen(m_context, m_shown[std::size_t(index)]),
                       [self = QPointer(this)] {
                           // Loads again because the member may have been edited there. The
                           // guarded pointer is null if this screen was destroyed first.
                           if (self) self->load();
                       });
}

// Passes no member, as there is none to edit yet. The list is loaded again whatever result comes
// back.
void StaffListScreen::openAdd() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    router->pushScreen(new AddEditStaffScreen(m_context, std::nullopt), [self = QPointer(this)](std::optional<bool>) {
        if (self) self->load();
    });
}

QString StaffListScreen::bodyState() const {
    // The order must match the pane's page order, since the current index picks the name.
    static const char* const states[] = {"loading", "list", "empty", "error"};
    return QString::fromLatin1(states[m_body->currentIndex()]);
}

QString StaffListScreen::errorText() const { return m_body->failureText(); }

// ---- exports ----

QStringList StaffListScreen::excelHeaders() const {
    // Nine headings, in the same order as the cells of `excelRows`; change both together.
    return {"Code", "Name", "Designation", "Department", "Type", "Salary", "Joining Date", "Phone", "Status"};
}

std::vector<WorkbookRow> StaffListScreen::excelRows() const {
    // Only the shown members are exported, so the filters apply. The employment type goes out as
    // its stored key, the salary type as its label. The English locale keeps the date's digits the
    // same whatever the system's language.
    std::vector<WorkbookRow> rows;
    for (const Staff& s : m_shown)
        rows.push_back({s.employeeCode, s.name, s.designation, s.department.value_or(QString()), s.employmentType,
                        salaryTypeLabel(s.salaryType),
                        QLocale(QLocale::English).toString(s.joiningDate.date(), QStringLiteral("dd/MM/yyyy")), s.phone,
                        statusText(s)});
    return rows;
}

QString StaffListScreen::excelSummary() const { return shownTotals(QStringLiteral(" | ")); }

QString StaffListScreen::shownTotals(const QString& bar) const {
    const int active = activeShown();
    // The separator is marker 4, used twice and filled in last, after the three numbers. Twelve
    // shown with nine active and " | " give "Total: 12 | Active: 9 | Inactive: 3".
    return QStringLiteral("Total: %1%4Active: %2%4Inactive: %3")
        .arg(m_shown.size())
        .arg(active)
        .arg(int(m_shown.size()) - active)
        .arg(bar);
}

QStringList StaffListScreen::pdfHeaders() const {
    return {"Code", "Name", "Designation", "Department", "Salary Type", "Joining", "Status"};
}

std::vector<QStringList> StaffListScreen::pdfRows() const {
    // Seven cells in the order of `pdfHeaders`: the phone and the employment type are left out,
    // the year has two digits, and a member without a department gets a dash where the Excel row
    // has an empty cell.
    std::vector<QStringList> rows;
    for (const Staff& s : m_shown)
        rows.push_back({s.employeeCode, s.name, s.designation, s.department.value_or(QStringLiteral("-")),
                        salaryTypeLabel(s.salaryType),
                        QLocale(QLocale::English).toString(s.joiningDate.date(), QStringLiteral("dd/MM/yy")),
                        statusText(s)});
    return rows;
}

QString StaffListScreen::pdfFooter() const { return shownTotals(QStringLiteral("  |  ")); }

QString StaffListScreen::pdfSubtitle() const {
    // Takes the day from the context's clock and not straight from the system, so the date follows
    // whatever clock the context holds.
    return QStringLiteral("As of ") + staff_texts::date(m_context.clock().now());
}

void StaffListScreen::exportExcel() {
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Staff Directory"), excelHeaders(),
                              excelRows(), excelSummary());
}

void StaffListScreen::exportPdf() {
    // The seven numbers are the columns' widths, one for each heading and in the same order, so
    // adding or removing a column means changing them along with `pdfHeaders` and `pdfRows`.
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Staff Directory"), pdfHeaders(), pdfRows(),
                            {1.2, 2.0, 1.8, 1.5, 1.5, 1.2, 1.0}, pdfSubtitle(), pdfFooter());
}
