// The cashbook: its state, load, the bars above the views and the exports.

#include "screens/accounting/cashbook_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "providers/app_context.h"
#include "screens/accounting/cashbook_model.h"
#include "screens/accounting/journal_widgets.h"
#include "providers/books_services.h"
#include "services/books/accounting_service.h"
#include "services/statements/statement_loader.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "screens/accounting/accounting_period_bar.h"

CashbookScreen::CashbookScreen(AppContext& context, QWidget* parent, Source source, More more)
    : StatementFrame(context, parent, QStringLiteral("CashbookScreen"), Periodic::derived,
                     QColor::fromRgba(AccountingPeriodBar::kCashbook)),
      m_source(std::move(source)), m_more(std::move(more)) {
    if (!permitted()) return;
    AccountingService* accounting = &m_context.books().accounting();
    // The period opens on its first page, its balances and totals whole from the running totals;
    // the other entries are read as the list scrolls, or all at once for what needs every one.
    if (!m_source)
        m_source = [accounting](const QDateTime& from, const QDateTime& to) {
            StatementLoad<Cashbook> load = StatementLoader(*accounting).cashbookFirstPage(from, to);
            if (!load.ok()) throw AppException(load.error);
            return std::move(*load.value);
        };
    if (!m_more)
        m_more = [accounting](const Cashbook::PageRequest& request) {
            return StatementLoader(*accounting).cashbookPage(request);
        };
    const QDateTime now = m_context.clock().now();
    m_searchToggle = JournalWidgets::button<QToolButton>(QString(), QStringLiteral("searchToggle"), this, this,
                                                         &CashbookScreen::toggleSearch);
    m_searchToggle->setToolTip(QStringLiteral("Search"));
    addAppBar(QStringLiteral("Cashbook"), true, m_searchToggle);
    setAppBarTone(m_accent);
    // The month so far, the stretch over which a shop squares its cash and bank.
    addPeriodBar(FinancialYear::startOfDay(QDate(now.date().year(), now.date().month(), 1)), now);
    addPeriodTabs(QStringLiteral("Cashbook"), QStringLiteral("📖"), QStringLiteral("📈"));
    m_stripHolder = addHolder("stripHolder", 6);
    addPart(buildFilterRow());
    addBody();
    start();
}

CashbookScreen::~CashbookScreen() = default;

// ---- loading ----

void CashbookScreen::startLoad(quint64 generation) {
    m_reading.newPeriod();
    runLoad(
        generation, [source = m_source, from = periodStart(), to = m_to] { return source(from, to); },
        [this](Cashbook* book) {
            m_reading.newFirstPage();
            m_book = book ? std::move(*book) : Cashbook();
        });
}

// ---- the entries after the first page ----

QString CashbookScreen::countText(int n) const {
    return QString::number(n) + (m_book.hasEveryEntry() || m_book.keepsDays() ? QString() : QStringLiteral("+"));
}

bool CashbookScreen::needsEveryEntry() const {
    return !m_book.keepsDays() &&
           (viewMode() != ViewMode::cashbook || m_filter != CashbookFilter::All || !m_search.trimmed().isEmpty());
}

bool CashbookScreen::pageBy(CashbookFilter filter, const QString& search) {
    if (!m_book.pageBy(filter, search)) return false;
    // What was read of another filter, and a read of it in flight, are let go with the list.
    m_reading.newPeriod();
    m_list = nullptr;
    return true;
}

void CashbookScreen::readPages(bool all, bool progress, std::function<void()> then) {
    if (all) pageBy(CashbookFilter::All);
    if (m_book.hasEveryPage() || !m_more) {
        if (then) then();
        return;
    }
    if (m_reading.ask(this, QStringLiteral("Reading the cashbook's entries…"), all, progress, std::move(then),
                      [this] { cancelReading(); }))
        startRead();
}

void CashbookScreen::startRead() {
    std::shared_ptr<PageReading::Read> read = m_reading.begin();
    runAsync(
        this,
        [more = m_more, request = m_book.pageRequest(), read, all = m_reading.wantsAll()]() mutable {
            const qint64 fromMs = request.from.toMSecsSinceEpoch();
            const qint64 span = std::max<qint64>(1, request.to.toMSecsSinceEpoch() - fromMs);
            return PageReading::readOn<StatementLoader::CashbookPage>(
                *read, all, request.after,
                [&](const auto& after) {
                    request.after = after;
                    return more(request);
                },
                [&](const auto& next) { return (next.entryDateMs - fromMs) * 1000 / span; });
        },
        [this, read, period = m_reading.period()](AsyncResult<StatementLoader::CashbookPage> result) {
            pagesRead(read, period, result.ok() ? &*result.value : nullptr, result.message());
        });
}

void CashbookScreen::pagesRead(const std::shared_ptr<PageReading::Read>& read, quint64 period,
                               StatementLoader::CashbookPage* page, const QString& failure) {
    if (!m_reading.answered(read, period, [this] { startRead(); })) return;
    if (!page) {
        cancelReading();
        if (m_list) m_list->readEnded();
        showFailure(failure);
        return;
    }
    // What was read is kept, a cancelled read's too: the book stays in order.
    const std::size_t held = m_book.entries().size();
    m_book.appendPage(page->entries, page->next);
    if (read->cancelled) {
        // The list is laid again from the book, which now holds more than the list was given.
        render();
        return;
    }
    // A searched step that found nothing reads on: the list has nothing new to ask again for.
    if (!m_book.hasEveryPage() && (m_reading.wantsAll() || m_book.entries().size() == held)) {
        startRead();
        return;
    }
    const std::vector<std::function<void()>> after = m_reading.finish();
    if (m_list && !needsEveryEntry() && viewMode() == ViewMode::cashbook) {
        // The list grows in place, its place in the scroll kept.
        const Row* last = m_list->lastEntry();
        m_list->appendRows(CashbookRow::withBalances(
                               {m_book.entries().begin() + std::ptrdiff_t(held), m_book.entries().end()},
                               last ? last->cash : m_book.openingCash(), last ? last->bank : m_book.openingBank()),
                           !m_book.hasEveryPage());
        renderParts();
    } else {
        render();
    }
    for (const std::function<void()>& f : after) f();
}

void CashbookScreen::cancelReading() { m_reading.cancel(); }

void CashbookScreen::setFilter(CashbookFilter filter) {
    m_filter = filter;
    render();
}

void CashbookScreen::setSearch(const QString& text) {
    if (!searchShows(text)) return;
    m_search = text;
    renderBodyAfterPause();
}

void CashbookScreen::toggleSearch() {
    m_showSearch = !m_showSearch;
    if (!m_showSearch) setSearch(QString());
    render();
    if (m_showSearch) m_searchField->setFocus();
}

std::vector<CashbookScreen::Row> CashbookScreen::rows() const {
    return CashbookRow::withBalances(m_book.filtered(m_filter, m_search), m_book.openingCash(), m_book.openingBank());
}

// ---- the bars ----

QWidget* CashbookScreen::buildFilterRow() {
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("filterRow"));
    auto* column = new QVBoxLayout(m_searchBar);
    column->setContentsMargins(12, 4, 12, 4);
    column->addWidget(searchField(m_searchBar, QStringLiteral("Search narration, type, account…"),
                                  [this](const QString& text) { setSearch(text); }));
    auto* chips = new QHBoxLayout;
    for (CashbookFilter f :
         {CashbookFilter::All, CashbookFilter::Receipts, CashbookFilter::Payments, CashbookFilter::Contra}) {
        auto* chip = JournalWidgets::button(QString(), QStringLiteral("filterChip"), m_searchBar, this,
                                            [this, f] { setFilter(f); });
        chip->setFocusPolicy(Qt::NoFocus);
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    return m_searchBar;
}

void CashbookScreen::renderParts() {
    clearHolder(m_stripHolder);
    const bool ready = !isLoading() && loadError().isEmpty();
    m_stripHolder->setVisible(ready);
    if (ready) m_stripHolder->layout()->addWidget(summaryStrip());
    m_searchBar->setVisible(ready && viewMode() == ViewMode::cashbook);
    m_searchField->setVisible(m_showSearch);
    renderChips();
}

bool CashbookScreen::canExport() const {
    return !isLoading() && loadError().isEmpty() && m_book.count(CashbookFilter::All);
}

void CashbookScreen::styleAppBar() {
    m_searchToggle->setText(m_showSearch ? QStringLiteral("🔍̸") : QStringLiteral("🔍"));
}

void CashbookScreen::renderBody() {
    const QString loading = QStringLiteral("Loading cashbook…");
    if (showsLoadState(loading)) return;
    const bool periodic = viewMode() != ViewMode::cashbook;
    // Without the kept days a search, a filter and the periodic views work on every entry of the
    // period, read first; a filter and a search page through their own, the periodic views sum the days.
    const bool every = periodic ? !m_book.keepsDays() : !m_book.entries().empty() && needsEveryEntry();
    if ((!m_book.hasEveryEntry() && every) || (!periodic && pageBy(m_filter, m_search))) {
        showLoading(loading);
        readPages(every, false);
        return;
    }
    if (periodic) {
        showBody(periodicBody());
        return;
    }
    if (!m_book.count(CashbookFilter::All)) {
        showBody(emptyBody(QStringLiteral("📖"), QStringLiteral("No cash/bank transactions in this period"),
                           QStringLiteral("Transactions appear here when sales, purchases,\nor expenses "
                                          "involve cash or bank.")));
        return;
    }
    std::vector<Row> shown = rows();
    if (shown.empty()) {
        showBody(emptyBody(QStringLiteral("⊘"), QStringLiteral("No entries match your filter"), QString()));
        return;
    }
    showBody(entryList(std::move(shown), isWide()));
}

// ---- exports ----

StatementExport CashbookScreen::exportTables() const { return StatementExports::cashbook(m_book); }

// The exports hold every entry of the period: what the screen has not read yet is read first, off
// the GUI thread, with the read's progress shown and a way to cancel it.
void CashbookScreen::writePdf(ExportHelper::Done done) {
    readPages(true, true, [this, done] { StatementFrame::writePdf(done); });
}

void CashbookScreen::writeExcel(ExportHelper::Done done) {
    readPages(true, true, [this, done] { StatementFrame::writeExcel(done); });
}
