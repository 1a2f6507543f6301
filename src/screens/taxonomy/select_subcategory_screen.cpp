/*
 * Lets the user pick a cloud subcategory from a searchable list. init() loads the local categories
 * and subcategories; typing restarts a timer, and when it runs out runSearch() filters the local
 * list and asks the server as well, if online. The outcome goes into m_results, from which
 * redraw() builds one tile per entry, and a tap goes through pick() to finish(). Tiles know their
 * entry by its index, so each change of m_results must be followed by redraw(). m_searchGeneration
 * marks the latest search, so that answers to earlier ones are dropped.
 */
#include "screens/taxonomy/select_subcategory_screen.h"

#include <algorithm>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/taxonomy/subcategory_choice.h"
#include "screens/taxonomy/taxonomy_tile.h"
#include "widgets/loading_pane.h"
#include "screens/taxonomy/taxonomy_palette.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"

namespace {


// Brings both lists from the loading function to the one that stores them.
struct Loaded {
    std::vector<Category> categories;
    std::vector<SubCategory> subcategories;
};

// A search step's outcome: the answer's records, or none when the terminal was offline.
struct Remote {
    // Kept apart from the subcategories because they only supply names for the tiles and for the
    // choice; they do not appear as entries.
    std::vector<Category> categories;
    std::vector<SubCategory> subcategories;
};

// Tells a missing text from an empty one: an absent key, null or a number gives no value, while ""
// gives an empty string.
std::optional<QString> textOf(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

QWidget* tipRow(const QString& icon, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* mark = new QLabel(icon);
    mark->setObjectName(QStringLiteral("tipIcon"));
    // Keeps the icon level with the first line when the text beside it wraps.
    mark->setAlignment(Qt::AlignTop);
    layout->addWidget(mark);
    auto* words = new QLabel(text);
    words->setObjectName(QStringLiteral("tipText"));
    words->setWordWrap(true);
    layout->addWidget(words, 1);
    return row;
}

// Why a standard parent matters, beside the card on wide windows.
QWidget* buildInfoPanel() {
    // Has no parent yet; the row it is added to in the constructor takes it over.
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("infoPanel"));
    theme::setRole(panel, Role::toneSweep);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(12);
    auto* icon = plainLabel(QStringLiteral("🌳"), nullptr, Role::bannerChip);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("treeIcon"));
    column->addWidget(icon);
    auto* title = plainLabel(QStringLiteral("Select Taxonomy Category"), nullptr, Role::title);
    title->setObjectName(QStringLiteral("panelTitle"));
    column->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Aligning your custom product type with an existing standard subcategory "
                                           "enables automatic configuration of system attributes, simplified taxation "
                                           "settings, and enhanced reporting statistics."));
    text->setObjectName(QStringLiteral("panelText"));
    text->setWordWrap(true);
    column->addWidget(text);
    auto* divider = ruleLine(nullptr);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    column->addWidget(tipRow(QStringLiteral("🔍"),
                             QStringLiteral("Use search at the right to filter through standard categories instantly.")));
    column->addWidget(tipRow(QStringLiteral("☁"),
                             QStringLiteral("If not found locally, the system will dynamically query cloud servers.")));
    column->addWidget(tipRow(QStringLiteral("✓"), QStringLiteral("Simply tap the desired item to confirm and return to "
                                                                 "your custom type form.")));
    // Takes up the spare height so that the tips stay together at the top.
    column->addStretch(1);
    return panel;
}

} // namespace

// Widgets come first, then the connections, then arrange() and init(), which use both. The timer
// is a child of the screen and goes with it.
SelectSubcategoryScreen::SelectSubcategoryScreen(AppContext& context, QWidget* parent)
    : TaxonomyPage(parent), m_taxonomy(&context.inventory().taxonomy()), m_debounce(new QTimer(this)) {
    setObjectName(QStringLiteral("SelectSubcategoryScreen"));
    // Single shot, so a pause in typing starts one search and not a repeating series.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kDebounceMs);
    auto* outer = flushColumn(this);
    // taxonomyAppBar is expected to set this; the connect below uses it for the way back.
    QPushButton* back = nullptr;
    outer->addWidget(taxonomyAppBar(QStringLiteral("Select Subcategory"), back));

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("pickerBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(body, Role::pageGround);
    auto* bodyRow = flushRow(body);
    m_frame = new QWidget;
    auto* frameRow = flushRow(m_frame, 24);
    bodyRow->addWidget(m_frame, 1);
    m_panel = buildInfoPanel();
    // The panel takes 5 parts of the width and the card 6. When arrange() hides the panel, the
    // card gets the whole row.
    frameRow->addWidget(m_panel, 5);

    m_card = new QFrame;
    m_card->setObjectName(QStringLiteral("pickerCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    auto* cardColumn = flushColumn(m_card, 0);
    frameRow->addWidget(m_card, 6);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("searchHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto* headerColumn = new QVBoxLayout(m_header);
    headerColumn->setContentsMargins(16, 12, 16, 12);
    // Takes the place of the info panel in the compact layout; arrange() shows it only there.
    m_hint = plainLabel(QStringLiteral("Select a parent subcategory for your custom product type."), nullptr, Role::muted);
    m_hint->setObjectName(QStringLiteral("compactHint"));
    m_hint->setWordWrap(true);
    headerColumn->addWidget(m_hint);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search subcategories or categories..."));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(glyphIcon(QStringLiteral("🔍"), tone::accent), QLineEdit::LeadingPosition);
    theme::setRole(m_search, Role::searchField);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search, 1);
    m_searchSpinner = new BusySpinner(taxonomy_palette::levelColour(1), 16);
    // Hidden until a search is on its way; showSearchState() switches it together with the field's
    // clear button.
    m_searchSpinner->hide();
    searchRow->addWidget(m_searchSpinner);
    headerColumn->addLayout(searchRow);
    cardColumn->addWidget(m_header);

    m_pages = taxonomyLoadingPane(taxonomy_palette::levelColour(1), 28, QStringLiteral("Failed to load subcategories:\n"));
    m_scroll = scrollPage();
    // Lets the card's own ground show behind the list. redraw() does the same for the list widget
    // itself.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_pages->setContent(m_scroll);
    cardColumn->addWidget(m_pages, 1);
    outer->addWidget(body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    connect(m_pages, &LoadingPane::retryRequested, this, &SelectSubcategoryScreen::init);
    connect(m_pages, &LoadingPane::settled, this, &SelectSubcategoryScreen::settled);
    connect(m_search, &QLineEdit::textChanged, this, &SelectSubcategoryScreen::onSearchChanged);
    // The text is read when the timer runs out, so the search uses what the field holds then, not
    // what it held at the first keystroke.
    connect(m_debounce, &QTimer::timeout, this, [this] { runSearch(m_search->text()); });
    arrange();
    init();
}

// The side margins depend on the exact width and are set on each call; the rest depends only on
// the layout's name and sits behind takeLayout.
void SelectSubcategoryScreen::arrange() {
    const int w = width();
    const QString name = widthName(w);
    const bool compact = name == QStringLiteral("narrow");
    // The card (and the panel beside it) stand centred at their widest; the compact layout fills the page.
    const int widest = name == QStringLiteral("wide") ? 1100 : 550;
    // Half of what the widest layout leaves over, but at least 24. In the "wide" layout a width of
    // 1500 gives (1500 - 1100) / 2 = 200, while 1120 would give 10 and so gets 24.
    const int side = compact ? 0 : std::max(24, (w - widest) / 2);
    m_frame->parentWidget()->layout()->setContentsMargins(side, compact ? 0 : 24, side, compact ? 0 : 24);
    if (!takeLayout(name)) return;
    m_panel->setVisible(name == QStringLiteral("wide"));
    // The compact case has to lift the limit again, or a window made narrow would keep the maximum
    // of the earlier layout.
    m_frame->setMaximumWidth(compact ? QWIDGETSIZE_MAX : widest);
    m_hint->setVisible(compact);
    if (compact) {
        // The compact header stands alone over the list: rounded below, lifted by a soft shadow.
        // The card takes the page's own ground, so only the header stands out of it.
        theme::setRole(m_card, Role::pageGround);
        theme::setRole(m_header, Role::surfaceGround);
        // The header owns its effect: setting another one deletes the present one, and the nullptr
        // in the other branch removes the shadow.
        auto* shadow = new QGraphicsDropShadowEffect(m_header);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(tone::shadow);
        m_header->setGraphicsEffect(shadow);
    } else {
        theme::setRole(m_card, Role::card);
        theme::setRole(m_header, Role::surfaceGround);
        m_header->setGraphicsEffect(nullptr);
    }
}

// A search on its way shows a spinner at the end of the field, in place of the clear button.
void SelectSubcategoryScreen::showSearchState() {
    m_searchSpinner->setVisible(m_searching);
    m_search->setClearButtonEnabled(!m_searching);
}

// Used for the first load and for a retry. The loading function captures only the service pointer,
// and the members are written in the second function.
void SelectSubcategoryScreen::init() {
    TaxonomyService* taxonomy = m_taxonomy;
    m_pages->load(
        [taxonomy] {
            Loaded l;
            l.categories = taxonomy->getGlobalCategories();
            l.subcategories = taxonomy->getAllLocalSubCategories();
            return l;
        },
        [this](Loaded loaded) {
            m_categories = std::move(loaded.categories);
            m_allSubcategories = std::move(loaded.subcategories);
            // Indexed by cloud id, since a subcategory knows its category only through categoryId.
            // Search, tiles and pick() all look names up here.
            for (const Category& c : m_categories) m_categoryById.insert(c.remoteId, c);
            // With no search made yet, the whole local list counts as the result.
            m_results = m_allSubcategories;
            redraw();
            return true;
        });
}

bool SelectSubcategoryScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

// Gives a text only for a failed load; while loading and after success there is none.
std::optional<QString> SelectSubcategoryScreen::error() const {
    if (m_pages->state() != LoadingPane::State::failed) return std::nullopt;
    return m_pages->failureText();
}

// Each change cancels the waiting timer, so a search starts only after a pause of kDebounceMs. A
// blank field needs no search: it goes straight back to the full list and emits no settled().
void SelectSubcategoryScreen::onSearchChanged(const QString& text) {
    m_debounce->stop();
    if (text.trimmed().isEmpty()) {
        // A search may still be running; the new number makes its answer out of date, so it cannot
        // replace the full list shown here.
        ++m_searchGeneration;
        m_results = m_allSubcategories;
        // Must be reset here, because an answer that is dropped returns before it would clear the
        // flag.
        m_searching = false;
        showSearchState();
        redraw();
        return;
    }
    // Set at the keystroke already, so the spinner also covers the pause before the search starts.
    m_searching = true;
    showSearchState();
    m_debounce->start();
}

// Finds local matches first, then merges in the server's. The local list is the fallback whenever
// the server adds nothing, so a search offline still gives a result.
void SelectSubcategoryScreen::runSearch(const QString& text) {
    const QString q = text.trimmed().toLower();
    std::vector<SubCategory> local;
    for (const SubCategory& s : m_allSubcategories) {
        // A subcategory also matches by its category's name: "rice" finds "Basmati Rice" and
        // everything filed under a category "Rice and Grains". If the category is unknown, only
        // its own name counts.
        const auto category = m_categoryById.constFind(s.categoryId);
        if (s.name.toLower().contains(q) ||
            (category != m_categoryById.cend() && category->name.toLower().contains(q)))
            local.push_back(s);
    }
    // The search keeps its own number; the answer is shown only if no later search or emptied
    // field has raised the counter since.
    const int generation = ++m_searchGeneration;
    TaxonomyService* taxonomy = m_taxonomy;
    runAsync(
        this,
        [taxonomy, text]() -> std::optional<Remote> {
            // Being offline is not an error: the result is ok but holds no Remote, and the local
            // matches are shown.
            if (!taxonomy->isOnline()) return std::nullopt;
            const QJsonObject answer = taxonomy->searchSubcategories(text);
            Remote r;
            // A missing key or a value that is not an array reads as an empty array, so the loop
            // then simply does not run.
            for (const QJsonValue& v : answer.value(QStringLiteral("categories")).toArray()) {
                const QJsonObject o = v.toObject();
                Category c;
                // JSON numbers are read as doubles, which hold whole ids exactly up to 2 to the
                // power of 53.
                c.remoteId = qint64(o.value(QStringLiteral("id")).toDouble());
                c.name = o.value(QStringLiteral("name")).toString();
                c.description = textOf(o.value(QStringLiteral("description")));
                r.categories.push_back(c);
            }
            for (const QJsonValue& v : answer.value(QStringLiteral("subCategories")).toArray()) {
                const QJsonObject o = v.toObject();
                SubCategory s;
                s.remoteId = qint64(o.value(QStringLiteral("id")).toDouble());
                // Ties the record to its category; the answer's categories are entered in
                // m_categoryById further down so that this id can be resolved to a name.
                s.categoryId = qint64(o.value(QStringLiteral("categoryId")).toDouble());
                s.name = o.value(QStringLiteral("name")).toString();
                s.description = textOf(o.value(QStringLiteral("description")));
                r.subcategories.push_back(s);
            }
            return r;
        },
        [this, generation, local](AsyncResult<std::optional<Remote>> result) {
            // Starts from the local matches, and these stay in place if the request failed or the
            // terminal was offline.
            std::vector<SubCategory> shown = local;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Remote search subcategories error: ") + result.message();
            } else if (*result.value) {
                const Remote& remote = **result.value;
                // Done before the merge and ahead of the test for a later search, so the names are
                // kept even when the list itself is dropped. An entry with the same id is
                // replaced.
                for (const Category& c : remote.categories) m_categoryById.insert(c.remoteId, c);
                shown.clear();
                // The server's records come first, then the local ones not yet seen by remoteId.
                // With 5 and 9 from the server and 9 and 3 found locally, the list is 5, 9, 3, and
                // the entry for 9 is the server's.
                QSet<qint64> seen;
                for (const auto* list : {&remote.subcategories, &local})
                    for (const SubCategory& s : *list)
                        if (!seen.contains(s.remoteId)) {
                            seen.insert(s.remoteId);
                            shown.push_back(s);
                        }
            }
            // A later keystroke has started its own step; this one's list is out of date.
            if (generation != m_searchGeneration) return;
            // From here on the answer is the current one: the list is replaced, the spinner goes
            // and the tiles are rebuilt before settled() is emitted.
            m_results = std::move(shown);
            m_searching = false;
            showSearchState();
            redraw();
            Q_EMIT settled();
        });
}

// Follows the order of m_results, so a position here is also the index for pick(). An entry reads
// "Basmati | Category: Rice", or only "Basmati" when the category is unknown.
QStringList SelectSubcategoryScreen::cardTexts() const {
    QStringList out;
    for (const SubCategory& s : m_results) {
        const auto category = m_categoryById.constFind(s.categoryId);
        out << (category == m_categoryById.cend() ? s.name : s.name + QStringLiteral(" | Category: ") + category->name);
    }
    return out;
}

// The index refers to m_results as last drawn; one outside the list is ignored.
void SelectSubcategoryScreen::pick(int index) {
    if (index < 0 || index >= int(m_results.size())) return;
    SubcategoryChoice choice;
    choice.sub = m_results.at(std::size_t(index));
    const auto category = m_categoryById.constFind(choice.sub.categoryId);
    // The category stays empty when its id is unknown, so whoever receives the choice must be
    // ready for a subcategory alone.
    if (category != m_categoryById.cend()) choice.cat = *category;
    finish(choice);
}

// Builds a fresh list widget from m_results and swaps it in whole, so no tile is left with an
// index from an earlier result.
void SelectSubcategoryScreen::redraw() {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("resultList"));
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(16, 8, 16, 8);
    // An empty result gets a message in place of tiles; the loop below then adds nothing.
    if (m_results.empty()) {
        auto* none = plainLabel(
            QStringLiteral("No matching subcategories found\nTry typing a different name or search term."), nullptr,
            Role::muted);
        none->setAlignment(Qt::AlignCenter);
        list->addWidget(none);
    }
    for (int i = 0; i < int(m_results.size()); ++i) {
        const SubCategory& s = m_results.at(std::size_t(i));
        auto* card = new TaxonomyTile(QStringLiteral("📁"), s.name);
        const auto category = m_categoryById.constFind(s.categoryId);
        card->setMarked(false, category == m_categoryById.cend() ? QString() : QStringLiteral("Category: ") + category->name,
                        taxonomy_palette::levelColour(1));
        card->setControl(new QLabel(QStringLiteral("›")));
        // The index is captured by value and stays right because the tiles are replaced whenever
        // m_results changes.
        connect(card, &TaxonomyTile::tapped, this, [this, i] { pick(i); });
        list->addWidget(card);
    }
    // Keeps a short list at the top instead of spreading its tiles over the height.
    list->addStretch();
    // Taken out first because setWidget() would delete the old list at once; deleteLater() leaves
    // it alive until control is back in the event loop, in case one of its tiles is still handling
    // a signal.
    if (QWidget* old = m_scroll->takeWidget()) old->deleteLater();
    // QScrollArea turns on the widget's background fill here, so switching it off has to come
    // after this call.
    m_scroll->setWidget(host);
    // The list lies on the card's own ground.
    host->setAutoFillBackground(false);
}
