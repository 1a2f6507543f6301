// The manager's widgets: the title bar with its counts and sync mark, the crumbs, the loader, the
// error state and the list of the level on show, rebuilt on every redraw.
#include "screens/taxonomy/vendor_taxonomy_manager_screen.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/session_services.h"
#include "screens/taxonomy/add_custom_product_type_screen.h"
#include "screens/taxonomy/taxonomy_palette.h"
#include "screens/taxonomy/taxonomy_tile.h"
#include "services/sync/sync_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/clear_layout.h"
#include "widgets/busy_spinner.h"
#include "widgets/glyph_icon.h"
#include "widgets/loading_pane.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

using namespace taxonomy_palette;

const QString kCategoryIcon = QStringLiteral("🗂");
const QString kFolderIcon = QStringLiteral("📁");
const QString kBoxIcon = QStringLiteral("📦");
const QString kTuneIcon = QStringLiteral("🎛");

// Level 3 falls through to the box, as would a number outside 1 to 3.
QString levelIcon(int level) { return level == 1 ? kCategoryIcon : level == 2 ? kFolderIcon : kBoxIcon; }

QLabel* chevron() {
    auto* label = plainLabel(QStringLiteral("›"), nullptr, Role::mark, tone::inkFaint);
    return label;
}


} // namespace

// The pane holds the load state and the screen keeps no flag of its own, so this, `error()` and
// the `listed` test in `redraw()` cannot disagree.
bool VendorTaxonomyManagerScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

// An empty optional means no failure is on show; the text is read only while the pane is in its
// failed state.
std::optional<QString> VendorTaxonomyManagerScreen::error() const {
    if (m_pages->state() != LoadingPane::State::failed) return std::nullopt;
    return m_pages->failureText();
}

// The screen keeps a reference to the context and a bare pointer to its taxonomy service and owns
// neither, so the context must outlive it.
VendorTaxonomyManagerScreen::VendorTaxonomyManagerScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_ctx(context), m_taxSvc(&context.inventory().taxonomy()) {
    setObjectName(QStringLiteral("VendorTaxonomyManagerScreen"));
    auto* outer = flushColumn(this, 0);

    auto* bar = new QFrame;
    theme::setRole(bar, Role::appBar);
    auto* barRow = new QHBoxLayout(bar);
    m_back = new QPushButton(QStringLiteral("←"));
    m_back->setFlat(true);
    m_back->setToolTip(QStringLiteral("Back"));
    m_titleIcon = new QLabel;
    m_title = plainLabel(QString(), nullptr, Role::title);
    m_counts = plainLabel(QString(), nullptr, Role::caption);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(m_title);
    titles->addWidget(m_counts);
    m_add = new QPushButton(QStringLiteral("+"));
    m_add->setObjectName(QStringLiteral("add"));
    m_add->setToolTip(QStringLiteral("Add custom product type"));
    // A plain plus: the full-width one has no glyph in the faces the button's size falls back to.
    theme::setRole(m_add, Role::textButton, levelColour(3));
    m_syncMark = new QLabel(QStringLiteral("☁✓"));
    m_syncMark->setObjectName(QStringLiteral("syncMark"));
    barRow->addWidget(m_back);
    barRow->addWidget(m_titleIcon);
    barRow->addLayout(titles, 1);
    barRow->addWidget(m_add);
    barRow->addWidget(m_syncMark);
    outer->addWidget(bar);

    m_crumbs = new QWidget;
    theme::setRole(m_crumbs, Role::surfaceGround);
    m_crumbLayout = new QHBoxLayout(m_crumbs);
    outer->addWidget(m_crumbs);

    auto* searchStrip = new QWidget;
    theme::setRole(searchStrip, Role::surfaceGround);
    m_searchLayout = new QHBoxLayout(searchStrip);
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("search"));
    m_searchField->setPlaceholderText(QStringLiteral("Search categories, subcategories, or product types…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchLayout->addWidget(m_searchField);
    outer->addWidget(searchStrip);
    m_searchDebounce = new QTimer(this);
    m_searchDebounce->setSingleShot(true);
    // The timer fires once per start. Its handler reads `m_pendingSearch` when it fires, so the
    // term searched is the one stored by then.
    m_searchDebounce->setInterval(kSearchDebounceMs);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The query is stored before the change is handled. It then equals the field's text, so a
        // redraw while the user types finds no difference and leaves the field and its cursor
        // alone.
        m_searchQuery = text;
        onSearchChanged(text);
    });
    connect(m_searchDebounce, &QTimer::timeout, this, [this] { runSearch(m_pendingSearch); });

    m_progress = new QProgressBar;
    // Equal minimum and maximum of 0 make Qt draw a moving busy bar with no percentage, as the
    // length of a level's load is not known.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    outer->addWidget(m_progress);

    m_pages = new LoadingPane;
    m_pages->setBusySpinner(levelColour(1), 32, QStringLiteral("Loading taxonomy…"));
    m_pages->setFailureSign(QStringLiteral("⚠"), tone::danger);
    theme::setRole(m_pages->failureLabel(), Role::muted);
    m_pages->setRetryable(true);
    QPushButton* retry = m_pages->retryButton();
    retry->setIcon(glyphIcon(QStringLiteral("⟳"), tone::surface));
    theme::setRole(retry, Role::primaryAction, tone::accent);

    auto* scroll = scrollPage();
    // Kept as a plain `QWidget*`; `rebuildList()` casts it back to `QScrollArea`, so what is
    // stored here must really be one.
    m_scroll = scroll;
    m_pages->setContent(scroll);
    outer->addWidget(m_pages, 1);

    connect(m_back, &QPushButton::clicked, this, &VendorTaxonomyManagerScreen::goBack);
    // A retry goes through the same `init()` as the first load, so that method has to cope with
    // being run more than once on a screen.
    connect(m_pages, &LoadingPane::retryRequested, this, &VendorTaxonomyManagerScreen::init);
    connect(m_pages, &LoadingPane::settled, this, &VendorTaxonomyManagerScreen::onFirstLoadSettled);
    // The title bar's plus opens the form with no category or sub-category chosen; the card at the
    // top of the product types passes true and hands over the current ones.
    connect(m_add, &QPushButton::clicked, this, [this] { openAddCustom(false); });
    connect(&m_ctx.session().sync(), &SyncService::changed, this, &VendorTaxonomyManagerScreen::onSyncChanged);
    // Runs last, once the widgets exist and the pane's `settled` signal is connected, so the
    // answer to the first load has something to update.
    init();
}

// Escape reaches the window's own shortcut, which asks allowPop and so goes up a level first; a
// shortcut of the screen's own beside it would make the key ambiguous and do nothing. Where no
// window shortcut takes the key (a screen shown on its own), it arrives here.
void VendorTaxonomyManagerScreen::keyPressEvent(QKeyEvent* event) {
    // Other keys, and Escape with a modifier held, keep the default handling of QWidget.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) return QWidget::keyPressEvent(event);
    if (m_level > 1) return goBack();
    // Reached only from the categories, where there is no level left to go up. With no router
    // around the screen the key does nothing.
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

// Above the categories the pop is refused and one step up is queued instead. The queued call runs
// from the event loop after the caller has its answer, so the list is not rebuilt in the middle of
// the router's question. The method is const for its callers, hence the cast. Qt drops the queued
// call if the screen is destroyed first.
bool VendorTaxonomyManagerScreen::allowPop() const {
    if (m_level == 1) return true;
    QMetaObject::invokeMethod(const_cast<VendorTaxonomyManagerScreen*>(this), &VendorTaxonomyManagerScreen::goBack,
                              Qt::QueuedConnection);
    return false;
}

// The fixed texts at levels 2 and 3 stand in when no node is held for that level.
QString VendorTaxonomyManagerScreen::titleText() const {
    if (m_level == 2) return m_selectedCategory ? m_selectedCategory->name : QStringLiteral("Subcategories");
    if (m_level == 3) return m_selectedSubcategory ? m_selectedSubcategory->name : QStringLiteral("Product types");
    return QStringLiteral("Shop Taxonomy");
}

// The path down to the level on show. With category Drinks and sub-category Tea open at level 3 it
// gives All Categories, Drinks, Tea; at level 2 it stops at Drinks. It never exceeds three
// entries, which the colour table in `redraw()` relies on.
QStringList VendorTaxonomyManagerScreen::crumbTexts() const {
    if (m_level == 1) return {};
    QStringList out{QStringLiteral("All Categories"),
                    m_selectedCategory ? m_selectedCategory->name : QStringLiteral("Category")};
    if (m_level == 3 && m_selectedSubcategory) out << m_selectedSubcategory->name;
    return out;
}

// The pointers are good only until the next `rebuildList()`, which schedules the old tiles for
// deletion. Fetch them again after anything that redraws.
std::vector<TaxonomyTile*> VendorTaxonomyManagerScreen::tiles() const { return m_tiles; }

// Matches the exact name and returns the first in list order, so of two tiles with one name only
// the upper is found; null when there is none.
TaxonomyTile* VendorTaxonomyManagerScreen::tile(const QString& name) const {
    for (TaxonomyTile* t : m_tiles)
        if (t->name() == name) return t;
    return nullptr;
}

void VendorTaxonomyManagerScreen::showOk(const QString& text) {
    // A change may finish after the screen was covered or left; its message is then dropped rather
    // than shown over another page.
    if (isVisible()) SnackBar::show(this, text, SnackBar::Kind::success, 2000);
}

void VendorTaxonomyManagerScreen::showErr(const QString& text) {
    if (isVisible()) SnackBar::showError(this, text);
}

// A width of 599 gives 12, and 600 already gives 20.
int VendorTaxonomyManagerScreen::sideMargin() const { return width() < 600 ? 12 : 20; }

void VendorTaxonomyManagerScreen::applyMargins() {
    const int side = sideMargin();
    m_crumbLayout->setContentsMargins(side, 6, side, 6);
    m_searchLayout->setContentsMargins(side, 8, side, 8);
    // There is no list layout until the first `rebuildList()`, and a resize can arrive before
    // that.
    if (m_listLayout) m_listLayout->setContentsMargins(side, 12, side, 12);
}

void VendorTaxonomyManagerScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyMargins();
}

// A page pushed over this one, or this one's pop: a step run now would fill lists no one sees. The
// term is still in the field, so it is searched once the screen shows again.
void VendorTaxonomyManagerScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for instance when the window is minimised.
    // The page is still the current one then, so the timer runs on.
    if (!event->spontaneous() && m_searchDebounce->isActive()) {
        m_searchDebounce->stop();
        m_searchWhenShown = true;
    }
}

void VendorTaxonomyManagerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Reading and clearing the flag in one step restarts the timer once per interrupted search.
    // The full delay runs again: a screen covered 300 ms after the last key still waits 500 ms
    // once it is back.
    if (std::exchange(m_searchWhenShown, false)) m_searchDebounce->start();
}

// The one place that moves to a level and resets what belonged to the old one. The state is
// brought into order first and `redraw()` comes last, because the title, crumbs and list are all
// derived from it.
void VendorTaxonomyManagerScreen::setLevel(int level) {
    m_level = level;
    m_searchQuery.clear();
    dropSearch();
    // Selections below the new level are dropped: going to 2 forgets the sub-category and keeps
    // the category, going to 1 forgets both, and 3 keeps both.
    if (level < 3) m_selectedSubcategory.reset();
    if (level < 2) m_selectedCategory.reset();
    // Makes a level load that is still running out of date, so its late answer cannot replace the
    // level now on show. The progress flag is cleared here too, since that load no longer counts.
    ++m_openGeneration;
    m_levelLoading = false;
    redraw();
}

void VendorTaxonomyManagerScreen::openAddCustom(bool withChoice) {
    AppRouter* router = AppRouter::of(this);
    // Checked before the form is created, so no ownerless widget is left behind when there is
    // nowhere to push it.
    if (!router) return;
    auto* screen = withChoice ? new AddCustomProductTypeScreen(m_ctx, m_selectedSubcategory, m_selectedCategory)
                              : new AddCustomProductTypeScreen(m_ctx, std::nullopt, std::nullopt);
    // The callback may run after this screen is gone; the guarded pointer turns null and the
    // refresh is skipped.
    QPointer<VendorTaxonomyManagerScreen> self(this);
    router->pushScreen(screen, [self] {
        if (self) self->refreshVendorSnapshot();
    });
}

// Derives the header, crumbs, search field and list from the current state, so callers change the
// members first and then call this once, with no widget to patch by hand.
void VendorTaxonomyManagerScreen::redraw() {
    const QColor colour = levelColour(m_level);
    m_back->setVisible(m_level > 1);
    m_titleIcon->setText(levelIcon(m_level));
    theme::setRole(m_titleIcon, Role::mark, colour);
    m_title->setText(titleText());
    // While the pane is loading or failed, the counts are blank, the crumbs hidden and the list
    // left as it is.
    const bool listed = m_pages->state() == LoadingPane::State::content;
    m_counts->setText(listed ? countsText() : QString());
    const QString tooltip = syncMarkTooltip();
    m_syncMark->setToolTip(tooltip);
    // The colour hangs on the tooltip's exact wording. If the text in `syncMarkTooltip()` changes
    // and this one does not, the mark stays amber even when everything is uploaded.
    theme::setRole(m_syncMark, Role::mark, tooltip == QStringLiteral("All synced") ? levelColour(2) : tone::amber);
    m_progress->setVisible(m_levelLoading);
    theme::setRole(m_progress, Role::meter, colour);

    clearLayout(m_crumbLayout);
    const QStringList crumbs = crumbTexts();
    m_crumbs->setVisible(!crumbs.isEmpty() && listed);
    const QColor crumbColours[] = {tone::inkMuted, levelColour(1), levelColour(2)};
    for (int i = 0; i < crumbs.size(); ++i) {
        if (i > 0) m_crumbLayout->addWidget(chevron());
        auto* pill = new QToolButton;
        pill->setText(crumbs.at(i));
        pill->setObjectName(QStringLiteral("crumb%1").arg(i));
        theme::setRole(pill, Role::washTile, crumbColours[i]);
        // The first crumb leads back to the categories. The second is a link only at level 3,
        // because at level 2 it names the page already open; the third has no action for the same
        // reason.
        if (i == 0) connect(pill, &QToolButton::clicked, this, [this] { setLevel(1); });
        if (i == 1 && m_level == 3) connect(pill, &QToolButton::clicked, this, [this] { setLevel(2); });
        m_crumbLayout->addWidget(pill);
    }
    m_crumbLayout->addStretch();

    if (m_searchField->text() != m_searchQuery) {
        // Setting the text would emit `textChanged` and be handled as if typed. After `setLevel()`
        // has emptied the query, a field still reading "tea" is cleared here without starting a
        // search.
        const QSignalBlocker quiet(m_searchField);
        m_searchField->setText(m_searchQuery);
    }
    if (listed) rebuildList();
    // Comes after the rebuild, which creates a new list layout that has not had the screen's
    // margins yet.
    applyMargins();
}

// Besides building the widget it records both lines for `emptyText()` and `emptyHint()`, so call
// it only for a state that goes on show. The hint depends on whether a query is set.
QWidget* VendorTaxonomyManagerScreen::emptyState(const QString& title, const QString& icon) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    auto* glyph = plainLabel(icon, nullptr, Role::symbol, levelColour(m_level));
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* text = plainLabel(title, nullptr, Role::muted);
    text->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyText = title;
    column->addWidget(text, 0, Qt::AlignHCenter);
    m_emptyHint =
        m_searchQuery.isEmpty() ? QStringLiteral("Nothing here yet") : QStringLiteral("Try a different search term");
    auto* hint = plainLabel(m_emptyHint, nullptr, Role::caption, tone::inkFaint);
    hint->setObjectName(QStringLiteral("emptyHint"));
    column->addWidget(hint, 0, Qt::AlignHCenter);
    return box;
}

// Picks one control by the first case that fits: a spinner while a change runs, buttons for the
// shop's own type, a lock for a cloud type in use, otherwise a check box. Tapping stays enabled
// only in the last case, and the caller connects it.
TaxonomyTile* VendorTaxonomyManagerScreen::productTypeTile(const PtEntry& entry, const QString& subtitle) {
    auto* tile = new TaxonomyTile(entry.isCustom ? kTuneIcon : kBoxIcon, entry.name);
    tile->setMarked(entry.isSelected, subtitle, levelColour(3));
    if (entry.isCustom) tile->setBadge(QStringLiteral("CUSTOM"));
    // A type products use is never removed from here: the shop's own keeps its edit button, a
    // ticked cloud type cannot be unticked.
    const bool inUse = entry.isCustom ? entry.hasProducts : entry.locked();
    tile->setProperty("locked", inUse);
    tile->setProperty("custom", entry.isCustom);
    // Captures the entry by reference, which holds because it is only called before this method
    // returns. The click handlers below run later and copy what they need.
    const auto lock = [&entry] {
        auto* label = plainLabel(QStringLiteral("🔒"), nullptr, Role::mark, tone::amber);
        label->setObjectName(QStringLiteral("lock"));
        label->setToolTip(entry.isCustom ? QStringLiteral("Products in stock use this type")
                                         : QStringLiteral("Products in stock — cannot deselect"));
        return label;
    };
    if (m_busy) {
        tile->setControl(new BusySpinner(levelColour(m_level), 20));
        // With taps off and the buttons replaced, no tile can start a second change while the
        // first is being written.
        tile->setTapEnabled(false);
    } else if (entry.isCustom) {
        // The buttons carry the actions for the shop's own types, so a tap on the tile itself must
        // do nothing.
        tile->setTapEnabled(false);
        auto* buttons = new QWidget;
        auto* row = flushRow(buttons);
        auto* edit = new QPushButton(QStringLiteral("✎"));
        edit->setObjectName(QStringLiteral("edit"));
        edit->setToolTip(QStringLiteral("Edit product type"));
        theme::setRole(edit, Role::textButton, tone::accent);
        connect(edit, &QPushButton::clicked, this, [this, entry] { showEditCustomDialog(entry); });
        row->addWidget(edit);
        if (inUse) {
            row->addWidget(lock());
        } else {
            auto* remove = new QPushButton(QStringLiteral("🗑"));
            remove->setObjectName(QStringLiteral("remove"));
            remove->setToolTip(QStringLiteral("Remove custom type"));
            theme::setRole(remove, Role::textButton, tone::danger);
            // Removal needs the shop's row. Without one the button stays visible but disabled, and
            // nothing is connected to it.
            remove->setEnabled(entry.shopType.has_value());
            if (entry.shopType)
                connect(remove, &QPushButton::clicked, this,
                        [this, shopType = *entry.shopType] { deleteCustom(shopType); });
            row->addWidget(remove);
        }
        tile->setControl(buttons);
    } else if (inUse) {
        tile->setControl(lock());
        tile->setTapEnabled(false);
    } else {
        auto* box = new QCheckBox;
        box->setChecked(entry.isSelected);
        // Clicks pass through the box to the tile, whose tap does the toggling. The box therefore
        // never flips by itself and shows the stored state until the next rebuild.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        tile->setControl(box);
    }
    return tile;
}

// Builds a complete new list in a host of its own and swaps it in at the end. The tile pointers
// and recorded texts are cleared first, as they describe the list about to be replaced.
void VendorTaxonomyManagerScreen::rebuildList() {
    m_tiles.clear();
    m_matches.clear();
    m_emptyText.clear();
    m_emptyHint.clear();
    auto* host = new QWidget;
    m_listLayout = new QVBoxLayout(host);
    m_listLayout->setSpacing(8);
    // A level of the cloud's tree: a tile a node, marked where the shop holds it, opening the node.
    const auto addLevel = [this](const auto& nodes, const QString& none, const auto& heldIds, const auto& pill,
                                 const QString& browse, const auto& open) {
        if (nodes.empty()) m_listLayout->addWidget(emptyState(none, levelIcon(m_level)));
        for (const auto& node : nodes) {
            const bool held = heldIds.contains(node.remoteId);
            auto* tile = new TaxonomyTile(levelIcon(m_level), node.name);
            tile->setMarked(held, held ? pill(node) : browse, levelColour(m_level));
            tile->setControl(chevron());
            // The node and the opener are copied into the handler, since the tap comes long after
            // the sorted list passed in has gone.
            connect(tile, &TaxonomyTile::tapped, this, [open, node] { open(node); });
            m_listLayout->addWidget(tile);
            m_tiles.push_back(tile);
        }
    };
    // A query takes precedence over the level: while the field holds text, the search view is
    // shown whichever level is open.
    if (!m_searchQuery.isEmpty()) {
        rebuildSearchView();
    } else if (m_level == 1) {
        addLevel(sortedCategories(), QStringLiteral("No categories found"), m_selectedCategoryIds,
                 [this](const Category& c) { return categoryPill(c); }, QStringLiteral("Tap to browse"),
                 [this](const Category& c) { openCategory(c); });
    } else if (m_level == 2) {
        addLevel(sortedSubcategories(), QStringLiteral("No subcategories found"), m_selectedSubcategoryIds,
                 [this](const SubCategory& s) { return subcategoryPill(s); }, QStringLiteral("Tap to see product types"),
                 [this](const SubCategory& s) { openSubcategory(s); });
    } else {
        // The card is a tile too but is kept out of `m_tiles`, so `tiles()` and `tile()` do not
        // report it. It stays above the empty state when the level has no types.
        auto* card = new TaxonomyTile(QStringLiteral("＋"), QStringLiteral("Add Custom Product Type"));
        card->setMarked(false, QStringLiteral("Create a product type specific to your shop"), levelColour(3));
        card->setControl(new QLabel(QStringLiteral("→")));
        connect(card, &TaxonomyTile::tapped, this, [this] { openAddCustom(true); });
        card->setObjectName(QStringLiteral("addCustomType"));
        m_listLayout->addWidget(card);
        const auto entries = sortedProductTypes();
        if (entries.empty()) m_listLayout->addWidget(emptyState(QStringLiteral("No product types found"), kBoxIcon));
        for (const PtEntry& e : entries) {
            TaxonomyTile* tile = productTypeTile(e, e.description.value_or(QString()));
            // The same conditions under which `productTypeTile()` leaves the tap enabled; the two
            // have to be changed together.
            if (!e.isCustom && !e.locked() && !m_busy) {
                ProductType type;
                for (const ProductType& t : m_productTypes)
                    if (t.remoteId == *e.globalId) type = t;
                connect(tile, &TaxonomyTile::tapped, this, [this, type] { toggleGlobalProductType(type); });
            }
            m_listLayout->addWidget(tile);
            m_tiles.push_back(tile);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_listLayout->addStretch();
    auto* scroll = static_cast<QScrollArea*>(m_scroll);
    // The old list may hold the tile whose tap is being handled.
    if (QWidget* old = scroll->takeWidget()) old->deleteLater();
    scroll->setWidget(host);
}
