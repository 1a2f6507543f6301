// The journal: its state, loading, the bars above the views, the new entry and the exports.

#include "screens/accounting/journal_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QToolButton>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/manual_journal_entry_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/statements/financial_year.h"
#include "utils/clock.h"
#include "screens/accounting/accounting_period_bar.h"
#include "widgets/export_helper.h"

using namespace JournalFigures;
using JournalWidgets::label;

// A source that can give entries or pages is used as passed in; otherwise the callbacks are bound
// to the accounting service. The bars are built next, and the first load starts last.
JournalScreen::JournalScreen(AppContext& context, QWidget* parent, Source source)
    : StatementFrame(context, parent, QStringLiteral("JournalScreen"), Periodic::derived,
                     QColor::fromRgba(AccountingPeriodBar::kJournal)),
      m_source(std::move(source)) {
    // Without permission, construction ends here: no source is bound, no bars are made and nothing
    // is loaded.
    if (!permitted()) return;
    if (!m_source.entries && !m_source.page) {
        // The callbacks hold this bare pointer, and startLoad and startRead copy them into their
        // work, so the service must outlive the reads as well as the screen.
        AccountingService* accounting = &m_context.books().accounting();
        m_source.summary = [accounting](const QDateTime& a, const QDateTime& b, const QString& type) {
            return accounting->getJournalSummary(a, b, AccountingService::SumsBy::month, type);
        };
        // An empty mark asks for the first page; later pages pass the mark that the page before
        // returned as its next.
        m_source.page = [accounting](const QDateTime& a, const QDateTime& b, const Source::Mark& after,
                                     bool newestFirst) {
            return newestFirst ? accounting->getJournalEntriesNewestPage(a, b, after)
                               : accounting->getJournalEntriesPage(a, b, after);
        };
        m_source.filterPage = [accounting](const Filter& f, const QDateTime& a, const QDateTime& b,
                                           const Source::Mark& after) {
            // The screen's word for no type filter is "All", while the service is given a null
            // string for it.
            const QString type = f.type == QLatin1String("All") ? QString() : f.type;
            return accounting->getJournalSearchPage(type, f.search, a, b, after, f.newestFirst);
        };
        m_source.daySums = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getJournalMonthSums(a, b);
        };
    }
    // Read once, so both ends of the opening period come from the same instant: on 31 March at
    // 15:00 it runs from 1 March 00:00 to 31 March 15:00.
    const QDateTime now = m_context.clock().now();
    addAppBar(QStringLiteral("Journal"), false);
    setAppBarTone(m_accent);
    // The whole first day, as the header names it.
    addPeriodBar(FinancialYear::startOfDay(now.date().addDays(-30)), now);
    addPeriodTabs(QStringLiteral("Entries"), QStringLiteral("☰"), QStringLiteral("🏛"));
    m_summaryHolder = addHolder("summaryHolder", 8);
    // renderBody shows and hides this bar and the summary holder, so both must exist before
    // start().
    addPart(searchFilterBar());
    addBody();

    addActionButton(
        QStringLiteral("✎  New Entry"), "newEntry", m_accent, [this] { return canPost(); }, [this] { openNewEntry(); });
    start();
}

JournalScreen::~JournalScreen() = default;

bool JournalScreen::canPost() const { return m_context.auth().hasPermission(QStringLiteral("accounting_manage")); }

// Filters only what is held so far. The result covers the period only once hasEveryEntry() is
// true, which is why the exports go through readPages first.
std::vector<JournalEntry> JournalScreen::filteredEntries() const { return filtered(m_entries, m_filter); }

// Serves both the dropdown and callers in code; a type not among the choices falls back to "All".
// If only the first page is held, a newly picked type loads its own first page; if the whole
// period is held unfiltered, it is filtered in memory.
void JournalScreen::setTypeFilter(const QString& type) {
    m_filter.type = typeChoices().contains(type) ? type : QStringLiteral("All");
    const int index = m_typeDropdown->findData(m_filter.type);
    if (m_typeDropdown->currentIndex() != index) {
        // Blocks currentIndexChanged, which would call this method again and load or render twice.
        const QSignalBlocker block(m_typeDropdown);
        m_typeDropdown->setCurrentIndex(index);
    }
    restyleTypeDropdown();
    // A type read a page at a time opens again on its first page; entries held whole are filtered.
    if (m_source.filterPage && m_daySums && !(hasEveryEntry() && m_readType == QLatin1String("All")))
        load();
    else
        renderBody();
}

// No load starts here: after the pause, renderBody compares the text with m_readSearch and decides
// whether a new first page is needed.
void JournalScreen::setSearch(const QString& text) {
    if (!searchShows(text)) return;
    m_filter.search = text;
    renderBodyAfterPause();
}

void JournalScreen::toggleOrder() {
    // Flipped before load(), because startLoad copies the order from the filter.
    m_filter.newestFirst = !m_filter.newestFirst;
    m_orderButton->setText(m_filter.newestFirst ? QStringLiteral("↓") : QStringLiteral("↑"));
    // A period read a page at a time opens again on its first page in the other order.
    if (!hasEveryEntry())
        load();
    else
        renderBody();
}

// Returns null when the user may not post or no router is found, and the screen already open when
// there is one.
ManualJournalEntryScreen* JournalScreen::openNewEntry() {
    if (!canPost()) return nullptr;
    if (m_entryScreen) return m_entryScreen;
    AppRouter* router = AppRouter::of(this);
    if (!router) return nullptr;
    // The callback can run after this screen is gone; the QPointer is then null and the reload is
    // skipped.
    QPointer<JournalScreen> self(this);
    m_entryScreen = ManualJournalEntryScreen::push(*router, m_context, [self](bool posted) {
        if (self && posted) self->load();
    });
    return m_entryScreen;
}

// ---- the bars ----

QWidget* JournalScreen::searchFilterBar() {
    // Comes first, since the controls below are made under m_searchBar and join the row returned
    // here.
    QHBoxLayout* row = searchRow("searchFilterBar", QStringLiteral("Search narration, account…"),
                                 [this](const QString& text) { setSearch(text); });
    m_orderButton = JournalWidgets::button<QToolButton>(QStringLiteral("↓"), QStringLiteral("orderButton"), m_searchBar,
                                                        this, &JournalScreen::toggleOrder);
    m_orderButton->setFixedSize(38, 38);
    row->addWidget(m_orderButton);
    m_typeDropdown = new QComboBox(m_searchBar);
    m_typeDropdown->setObjectName(QStringLiteral("typeDropdown"));
    m_typeDropdown->setFixedHeight(38);
    for (const QString& value : typeChoices()) {
        const QString text = value == QLatin1String("All")
                                 ? choiceLabel(value)
                                 : glyph(styleOf(value).icon) + QStringLiteral("  ") + choiceLabel(value);
        // The raw type is the item's data, so lookups by findData and itemData do not depend on
        // the decorated text.
        m_typeDropdown->addItem(text, value);
        if (value != QLatin1String("All"))
            m_typeDropdown->setItemData(m_typeDropdown->count() - 1, colorOf(value), Qt::ForegroundRole);
    }
    // Connected only after the items are in: adding the first one moves the index from -1 to 0,
    // which would otherwise set the filter and render while the screen is still being built.
    connect(m_typeDropdown, &QComboBox::currentIndexChanged, this, [this](int index) {
        setTypeFilter(index < 0 ? QStringLiteral("All") : m_typeDropdown->itemData(index).toString());
    });
    row->addWidget(m_typeDropdown);
    restyleTypeDropdown();
    return m_searchBar;
}

void JournalScreen::restyleTypeDropdown() {
    if (m_filter.type == QLatin1String("All"))
        theme::clearRole(m_typeDropdown);
    else
        theme::setRole(m_typeDropdown, Role::kindPicker, colorOf(m_filter.type));
}

QString JournalScreen::subtitle() const {
    return FinancialYear::shortDay(m_from.date()) + QStringLiteral(" – ") + FinancialYear::shortDay(m_to.date());
}

// The order of the steps matters: the load state first, then a reload for a changed search, then
// reading missing pages, and drawing only when what is held is enough.
void JournalScreen::renderBody() {
    const bool ready = !isLoading() && loadError().isEmpty();
    const bool listing = ready && viewMode() == ViewMode::list;
    m_searchBar->setVisible(listing);
    m_summaryHolder->setVisible(listing);
    const QString loading = QStringLiteral("Loading journal…");
    if (showsLoadState(loading)) return;
    // A new search (or none after one) opens on its own first page, unless the whole period is held.
    if (m_source.filterPage && m_filter.search != m_readSearch &&
        !(hasEveryEntry() && m_readType == QLatin1String("All") && m_readSearch.isEmpty()))
        return load();
    if (!hasEveryEntry() && (needsEveryEntry() || m_entries.empty())) {
        // A filter or a summing view runs over every entry of the period, read first; a search that
        // has found nothing yet reads on until it finds some.
        showLoading(loading);
        // Passing false reads a single page for a search still without results. When the read
        // ends, pagesRead calls render(), so the check is made again with more entries held.
        readPages(needsEveryEntry(), false);
        return;
    }
    const std::vector<JournalEntry> list = shownEntries();
    if (listing) {
        showSummary(list);
        showBody(listBody(list, isWide()));
    } else {
        showBody(periodicBody(list));
    }
}

// ---- exports ----

// The exports hold every entry of the period: what the screen has not read yet is read first, off
// the GUI thread, with the read's progress shown and a way to cancel it.
void JournalScreen::writePdf(ExportHelper::Done done) {
    // The table is made inside the callback, after the last page has arrived, or at once if
    // everything is held. It goes through filteredEntries, so the current filter still narrows it.
    readPages(true, true, [this, done] { writeTable(pdfTable(), done); });
}

void JournalScreen::writeExcel(ExportHelper::Done done) {
    readPages(true, true, [this, done] { writeTable(excelTable(), done); });
}

PdfTable JournalScreen::pdfTable() const { return JournalFigures::pdfTable(filteredEntries(), m_from, m_to); }

ExcelTable JournalScreen::excelTable() const { return JournalFigures::excelTable(filteredEntries(), m_from, m_to); }
