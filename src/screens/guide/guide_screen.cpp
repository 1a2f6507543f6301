/*
 * Builds the guide page once, then adjusts it to the search, the window's width and the user's
 * taps. m_cards has one slot for each entry of m_modules under the same index, and a slot is empty
 * while its module is off the page. Typing runs through setSearchQuery to applyFilter, the one
 * place that creates and deletes cards. A quick-start tap goes to jumpToModule, which opens the
 * card and leaves the scrolling to a later turn of the event loop. updateNarrow derives m_narrow
 * from the window and passes it on to the cards.
 */
#include "screens/guide/guide_screen.h"

#include <QAction>
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/guide/guide_module_card.h"
#include "screens/guide/guide_parts.h"
#include "services/guide/guide_content.h"
#include "services/guide/guide_search.h"
#include "services/shell/terminology_service.h"
#include "utils/permission_requester.h"
#include "widgets/flush_layout.h"
#include "widgets/scroll_page.h"
#include "widgets/flow_layout.h"
#include "widgets/glyph_icon.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Modules with 4, 2 and 5 subsections give 11; an empty list gives 0.
int topicCount(const std::vector<GuideModule>& modules) {
    int total = 0;
    for (const GuideModule& module : modules) total += int(module.subsections.size());
    return total;
}

} // namespace

GuideScreen::GuideScreen(TerminologyService& terms, std::shared_ptr<PermissionRequester> permissions, QWidget* parent)
    : QWidget(parent), m_terms(terms), m_permissions(std::move(permissions)), m_modules(guideModules()) {
    setObjectName(QStringLiteral("guideScreen"));
    // The order matters: buildPage ends in a walk over the slots, and applyFilter indexes them and
    // uses the widgets buildPage made. The direct call to applyFilter is needed because
    // setSearchQuery returns early for a query equal to the current one, and the first query is
    // empty.
    m_cards.resize(m_modules.size());
    buildPage();
    applyFilter();
}

GuideScreen::~GuideScreen() = default;

// The match is exact, including case, so the titles written into the quick-start cards and the
// troubleshooting banner must equal the modules' titles character for character.
int GuideScreen::indexOf(const QString& title) const {
    for (std::size_t i = 0; i < m_modules.size(); ++i)
        if (m_modules[i].title == title) return int(i);
    return -1;
}

// Takes the -1 of indexOf as well: an index out of range and an empty slot both give null, so
// callers need a single check.
GuideModuleCard* GuideScreen::moduleCard(int index) const {
    if (index < 0 || index >= int(m_cards.size())) return nullptr;
    return m_cards[std::size_t(index)].data();
}

// Follows the slots, hence the guide's order, even when a search caused the cards to be built in
// another one.
QList<GuideModuleCard*> GuideScreen::shownCards() const {
    QList<GuideModuleCard*> shown;
    for (const auto& card : m_cards)
        if (card) shown.push_back(card.data());
    return shown;
}

// Widgets made here without a parent get one when a layout or the scroll area takes them in.
void GuideScreen::buildPage() {
    QVBoxLayout* root = flushColumn(this);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("guideContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(16);
    m_contentLayout->addWidget(buildHeader());
    m_contentLayout->addWidget(buildSearchBar());
    m_contentLayout->addWidget(buildQuickStartBanner());
    m_count = guideLabel(QString(), tone::inkMuted, 9, true);
    m_count->setObjectName(QStringLiteral("guideCountLine"));
    m_contentLayout->addWidget(m_count);
    // The cards have a container and layout of their own, so the positions applyFilter inserts at
    // count from 0 and include nothing but cards.
    auto* cards = new QWidget(m_content);
    m_cardsLayout = flushColumn(cards, 12);
    m_contentLayout->addWidget(cards);
    m_contentLayout->addWidget(buildSupportBanner());
    // Takes up the spare height, so a short page stays packed at the top.
    m_contentLayout->addStretch(1);
    m_scroll = scrollPage(m_content, this);
    m_scroll->setObjectName(QStringLiteral("guideScroll"));
    // Keeps the scroll area itself from being a stop for Tab; focusChain lists the stops that
    // count.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The page scrolls even when its content is shorter than the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    root->addWidget(m_scroll);
    // Comes last because it needs the header, its title and icon, and the content layout to exist.
    updateNarrow();
}

QWidget* GuideScreen::buildHeader() {
    m_header = new QFrame;
    m_header->setObjectName(QStringLiteral("guideHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground, true);
    theme::setRole(m_header, Role::heroSweep);
    auto* column = new QVBoxLayout(m_header);
    auto* titleRow = new QHBoxLayout;
    // The size 28 here and on the title is a starting value; updateNarrow replaces it according to
    // the width.
    m_bookIcon = guideLabel(QStringLiteral("📖"), tone::surface, 28);
    m_bookIcon->setWordWrap(false);
    titleRow->addWidget(m_bookIcon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    m_title = guideLabel(QStringLiteral("Quarno User Guide"), tone::surface, 28, true);
    m_title->setObjectName(QStringLiteral("guideTitle"));
    titles->addWidget(m_title);
    // The term is read once, so a change in the terminology shows when a new screen is built.
    QLabel* subtitle = guideLabel(m_terms.getString(TermKey::pharmacyManagement), tone::accentSoft, 11);
    subtitle->setObjectName(QStringLiteral("guideSubtitle"));
    titles->addWidget(subtitle);
    titleRow->addLayout(titles, 1);
    column->addLayout(titleRow);
    column->addWidget(
        guideLabel(QStringLiteral("Everything you need to master Quarno — from first login to daily "
                                  "operations, stock control, billing, reports, and multi-terminal sync."),
                   tone::accentTint, 10));
    auto* chips = new QWidget(m_header);
    auto* flow = new FlowLayout(chips);
    // The header counts the whole guide, whatever the search shows.
    const QStringList texts{QString::number(m_modules.size()) + QStringLiteral(" Modules"),
                            QString::number(topicCount(m_modules)) + QStringLiteral(" Topics"),
                            QStringLiteral("Pro Tips"), QStringLiteral("Constraints"), QStringLiteral("Shortcuts")};
    // Paired with the texts by index, so both lists must stay the same length.
    const QStringList glyphs{QStringLiteral("▦"), QStringLiteral("☰"), QStringLiteral("💡"), QStringLiteral("🔒"),
                             QStringLiteral("⌨")};
    for (int i = 0; i < texts.size(); ++i) {
        QLabel* chip = guideLabel(glyphs[i] + QStringLiteral(" ") + texts[i], tone::surface, 9, true);
        chip->setObjectName(QStringLiteral("guideHeaderChip"));
        // Holds the text without its glyph, apart from what the label shows.
        chip->setProperty("chipText", texts[i]);
        chip->setWordWrap(false);
        chip->setAttribute(Qt::WA_StyledBackground, true);
        theme::setRole(chip, Role::bannerChip);
        flow->addWidget(chip);
    }
    column->addWidget(chips);
    return m_header;
}

QWidget* GuideScreen::buildSearchBar() {
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("guideSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search topics, features, shortcuts, constraints..."));
    m_search->setMinimumHeight(40);
    m_search->addAction(glyphIcon(QStringLiteral("🔍"), tone::inkMuted), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(glyphIcon(QStringLiteral("✕"), tone::inkMuted), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("guideSearchClear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    // applyFilter shows it again as soon as the query is not empty.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, this, [this] {
        m_search->clear(); // empties the query through textChanged
        // After a clear that changed the text, the query is already empty and this call returns at
        // once.
        setSearchQuery(QString());
    });
    connect(m_search, &QLineEdit::textChanged, this, &GuideScreen::setSearchQuery);
    return m_search;
}

// Holds the cards and the troubleshooting banner in one widget, so applyFilter can hide them
// together while a search is active.
QWidget* GuideScreen::buildQuickStartBanner() {
    m_quickStart = new QWidget;
    m_quickStart->setObjectName(QStringLiteral("guideQuickStart"));
    QVBoxLayout* column = flushColumn(m_quickStart);
    column->addWidget(guideLabel(QStringLiteral("NEW TO Quarno? START HERE"), tone::inkSoft, 9, true));
    auto* row = new QHBoxLayout;
    const struct {
        const char* glyph;
        const char* label;
        const QColor& color;
        // The title of the module to jump to; if no module bears it, the tap does nothing.
        const char* target;
    } cards[] = {
        {"🏪", "Set Up\nYour Shop", tone::inkMuted, "Settings & Administration"},
        {"🧾", "Make Your\nFirst Sale", tone::indigo, "Sales & Billing"},
        {"📦", "Add Your\nInventory", tone::teal, "Inventory Management"},
    };
    for (const auto& card : cards) {
        GuideTapTarget* target = buildQuickStartCard(QString::fromUtf8(card.glyph), QString::fromUtf8(card.label),
                                                     card.color, QString::fromUtf8(card.target));
        row->addWidget(target, 1); // equal widths
        m_quickStartCards.push_back(target);
    }
    column->addLayout(row);

    m_troubleshooting = new GuideTapTarget(m_quickStart);
    m_troubleshooting->setObjectName(QStringLiteral("guideTroubleshooting"));
    theme::setRole(m_troubleshooting, Role::tapCard, tone::warning);
    auto* banner = new QHBoxLayout(m_troubleshooting);
    banner->addWidget(guideLabel(QStringLiteral("⚠"), tone::warning, 14), 0);
    banner->addWidget(guideLabel(QStringLiteral("Having trouble with LAN sync or app permissions? Tap for the "
                                                "troubleshooting guide."),
                                 tone::warning, 0, true),
                      1);
    banner->addWidget(guideLabel(QStringLiteral("→"), tone::warning, 14), 0);
    connect(m_troubleshooting, &GuideTapTarget::activated, this,
            [this] { jumpToModule(QStringLiteral("Data Backup & Multi-Terminal Sync")); });
    column->addWidget(m_troubleshooting);
    return m_quickStart;
}

GuideTapTarget* GuideScreen::buildQuickStartCard(const QString& glyph, const QString& label, const QColor& color,
                                                 const QString& target) {
    auto* card = new GuideTapTarget;
    card->setObjectName(QStringLiteral("guideQuickStartCard"));
    // The label's line break becomes a space, so "Set Up\nYour Shop" is announced as "Set Up Your
    // Shop".
    card->setAccessibleName(QString(label).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    card->setProperty("targetModule", target);
    theme::setRole(card, Role::tapCard, color);
    auto* column = new QVBoxLayout(card);
    QLabel* icon = guideLabel(glyph, color, 20);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    QLabel* text = guideLabel(label, color, 0, true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    // The title is captured by value, because the reference passed in is gone by the time the card
    // is tapped.
    connect(card, &GuideTapTarget::activated, this, [this, target] { jumpToModule(target); });
    return card;
}

// Stays on the page during a search, unlike the quick-start cards, and ends the Tab order.
QWidget* GuideScreen::buildSupportBanner() {
    m_support = new GuideTapTarget;
    m_support->setObjectName(QStringLiteral("guideSupportBanner"));
    theme::setRole(m_support, Role::tapFill);
    auto* row = new QHBoxLayout(m_support);
    row->addWidget(guideLabel(QStringLiteral("🎧"), tone::surface, 18), 0);
    auto* text = new QVBoxLayout;
    text->addWidget(guideLabel(QStringLiteral("Still need help?"), tone::surface, 13, true));
    text->addWidget(
        guideLabel(QStringLiteral("Create a support ticket and our team will get back to you."), tone::accentTint));
    row->addLayout(text, 1);
    row->addWidget(guideLabel(QStringLiteral("→"), tone::surface, 14), 0);
    connect(m_support, &GuideTapTarget::activated, this, &GuideScreen::openSupportTickets);
    return m_support;
}

void GuideScreen::openSupportTickets() {
    // A new page above the guide, so that going back returns here; nothing it returns is used.
    if (AppRouter* router = AppRouter::of(this)) router->push(kSupportTicketsRoute);
}

void GuideScreen::setSearchQuery(const QString& query) {
    // Skips the work when nothing changed. The query is kept as typed, without trimming, so a
    // single space counts as an active search.
    if (query == m_searchQuery) return;
    m_searchQuery = query;
    applyFilter();
}

// Brings the page in line with the query in one pass over the modules, in guide order. Cards that
// still match are left alone, those that no longer match are deleted along with their open state,
// and missing ones are built at their place.
void GuideScreen::applyFilter() {
    const bool searching = !m_searchQuery.isEmpty();
    m_clear->setVisible(searching);
    m_quickStart->setVisible(!searching);
    int shownModules = 0;
    int shownTopics = 0;
    // The number of cards kept or built so far, which is the layout index for the next one. With
    // modules 0 and 3 on the page and module 1 newly matching, position is 1 at module 1, so its
    // card goes between them.
    int position = 0;
    for (std::size_t i = 0; i < m_modules.size(); ++i) {
        const GuideModule& module = m_modules[i];
        // A reference to the slot, so assigning a new card fills it; deleting the card makes the
        // QPointer null by itself.
        QPointer<GuideModuleCard>& card = m_cards[i];
        if (!guideModuleMatches(module, m_searchQuery)) {
            // Off the page: a card that comes back is built anew.
            if (card) delete card.data();
            continue;
        }
        ++shownModules;
        // Adds all topics of a shown module, whatever part of it matched: one with 6 topics adds
        // 6.
        shownTopics += int(module.subsections.size());
        // A card that stays keeps its bound flag, so one built during a search still cannot be
        // opened from code after the query is cleared, until it has left the page and been
        // rebuilt.
        if (!card) {
            // Built during a search it starts open and cannot be opened from code; built without
            // one it starts closed and can.
            card = new GuideModuleCard(module, searching, !searching, [this] { requestPermissions(); });
            // updateNarrow reaches just the cards that exist when it runs, so a new one has to be
            // told the current state.
            card->setNarrow(m_narrow);
            m_cardsLayout->insertWidget(position, card);
            card->show(); // at once, not on the next turn of the event loop: Tab may reach it before
        }
        ++position;
    }
    m_count->setText(
        QStringLiteral("%1 of %2 modules  •  %3 topics").arg(shownModules).arg(m_modules.size()).arg(shownTopics));
}

// The order written here must follow the page from top to bottom, as focusNextPrevChild steps
// through it by index.
QList<QWidget*> GuideScreen::focusChain() const {
    QList<QWidget*> chain{m_search};
    chain += QList<QWidget*>(m_quickStartCards.begin(), m_quickStartCards.end());
    chain.push_back(m_troubleshooting);
    for (GuideModuleCard* card : shownCards()) chain += card->focusChain();
    chain.push_back(m_support);
    // isVisibleTo asks whether a widget would show if the screen did, so the list is right even
    // while the screen is hidden. It drops the quick-start part during a search.
    chain.removeIf([this](const QWidget* widget) { return !widget->isVisibleTo(this) || !widget->isEnabled(); });
    return chain;
}

// Tab follows the page from top to bottom whatever order the cards were built in; from its first
// and last stop it leaves the page as usual.
bool GuideScreen::focusNextPrevChild(bool next) {
    // With ten stops, Tab on index 9 gives 10 and Shift+Tab on index 0 gives -1, and both go to
    // the base class. The test for at < 0 is needed too: with the focus on no stop, Tab would
    // otherwise compute 0 and jump to the search field.
    const QList<QWidget*> chain = focusChain();
    const int at = chain.indexOf(QApplication::focusWidget());
    const int to = at + (next ? 1 : -1);
    if (at < 0 || to < 0 || to >= chain.size()) return QWidget::focusNextPrevChild(next);
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Setting the focus does not scroll by itself, and the next stop may lie outside the viewport.
    m_scroll->ensureWidgetVisible(chain[to]);
    return true;
}

void GuideScreen::jumpToModule(const QString& title) {
    const int index = indexOf(title);
    if (index < 0) return;
    // A card off the page, or one built during a search, cannot be opened from here; the jump
    // still scrolls to it when it is on the page.
    if (GuideModuleCard* card = moduleCard(index); card && card->isBound()) card->setOpen(true);
    // Waits a turn so that a card just opened can take its new size. The index is captured, not
    // the card, because a filter run in between may delete it; with the screen as context, the
    // call is dropped if the screen goes first.
    QTimer::singleShot(0, this, [this, index] { scrollToCard(index); });
}

void GuideScreen::scrollToCard(int index) {
    GuideModuleCard* card = moduleCard(index);
    // The card is looked up afresh, as it may have left the page since the jump was asked for.
    if (!card || !card->isVisible()) return;
    // Applies any pending layout of the content now, so the position read next is up to date.
    m_content->layout()->activate();
    const int cardTop = card->mapTo(m_content, QPoint(0, 0)).y();
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Leaves 5% of the viewport above the card and stays within the bar's range. With a viewport
    // of 800 and a card at 1000 the target is 960; if the bar ends at 900, it is 900. A card at 30
    // gives -10, which becomes the minimum, 0.
    const int target = qBound(bar->minimum(), cardTop - int(m_scroll->viewport()->height() * 0.05), bar->maximum());
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(500);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    // The animation deletes itself when it ends; its parent, the screen, covers the case where the
    // page closes first.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void GuideScreen::requestPermissions() {
    // A screen built without a requester ignores the button.
    if (!m_permissions) return;
    const std::vector<AppPermission> asked{AppPermission::location, AppPermission::nearbyWifiDevices};
    // The answer may come after the page is closed, so the callback holds this guarded pointer
    // instead of the bare screen, and a copy of the count, since the list is local.
    QPointer<GuideScreen> self(this);
    m_permissions->request(asked, [self, count = asked.size()](const PermissionAnswer& answer) {
        // An answer after the page has gone, or a request that failed, shows nothing.
        if (!self || !self->isVisible() || answer.failed) return;
        // An answer with fewer statuses than asked counts as denied. Without this test an empty
        // answer would pass the loop untouched and be reported as granted.
        bool granted = answer.statuses.size() == count;
        for (const PermissionStatus status : answer.statuses) granted = granted && status == PermissionStatus::granted;
        if (granted) {
            SnackBar::show(self, kGrantedMessage, SnackBar::Kind::success);
            return;
        }
        SnackBar::show(self, kDeniedMessage, SnackBar::Kind::warning);
    });
}

// The width is tested again here because the screen may not have been inside its final window when
// it was built.
void GuideScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateNarrow();
    // Typing goes to the search at once.
    QTimer::singleShot(0, this, [this] {
        // The timer fires after the show event, by which time the page may be hidden again; then
        // the focus is left where it is.
        if (isVisible()) m_search->setFocus(Qt::OtherFocusReason);
    });
}

void GuideScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateNarrow();
}

// Runs on each show and resize and sets absolute values, so repeated calls do not add up.
void GuideScreen::updateNarrow() {
    // The guide's own test, on the window's width, apart from the shared layout classes.
    const bool narrow = window()->width() < kNarrowBelow;
    // Must be set before sideMargin is called, which reads it. A window 599 wide is narrow, with
    // side margins of 16 and a top of 12; at 600 they are 32 and 24.
    m_narrow = narrow;
    const int margin = sideMargin();
    m_contentLayout->setContentsMargins(margin, narrow ? 12 : 24, margin, 24);
    m_header->layout()->setContentsMargins(narrow ? 16 : 28, narrow ? 16 : 24, narrow ? 16 : 28, narrow ? 16 : 24);
    QFont titleFont = m_title->font();
    titleFont.setPointSize(narrow ? 22 : 28);
    m_title->setFont(titleFont);
    QFont iconFont = m_bookIcon->font();
    iconFont.setPointSize(narrow ? 22 : 28);
    m_bookIcon->setFont(iconFont);
    // Cards off the page are missed here and get the value from applyFilter when they are built.
    for (GuideModuleCard* card : shownCards()) card->setNarrow(narrow);
}
