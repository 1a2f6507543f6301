// The cashbook: its state, load, the bars above the views and the exports.

#include "screens/accounting/cashbook_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "services/books/accounting_service.h"
#include "services/statements/statement_loader.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "widgets/accounting_period_bar.h"
#include "widgets/theme_tones.h"

CashbookScreen::CashbookScreen(AppContext& context, QWidget* parent, Source source)
    : StatementFrame(context, parent, QStringLiteral("CashbookScreen"), Periodic::derived,
                     QColor::fromRgba(AccountingPeriodBar::kCashbook)),
      m_source(std::move(source)) {
    if (!permitted()) return;
    AccountingService* accounting = &m_context.books().accounting();
    if (!m_source)
        m_source = [accounting](const QDateTime& from, const QDateTime& to) {
            StatementLoad<Cashbook> load = StatementLoader(*accounting).cashbook(from, to);
            if (!load.ok()) throw AppException(load.error);
            return std::move(*load.value);
        };
    const QDateTime now = m_context.clock().now();
    m_searchToggle = new QToolButton(this);
    m_searchToggle->setObjectName(QStringLiteral("searchToggle"));
    m_searchToggle->setToolTip(QStringLiteral("Search"));
    connect(m_searchToggle, &QToolButton::clicked, this, &CashbookScreen::toggleSearch);
    addAppBar(QStringLiteral("Cashbook"), true, m_searchToggle);
    setAppBarLook(QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
                      .arg(tone::teal.name(), m_accent.name()),
                  tone::tealTint.name());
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
    runLoad(
        generation, [source = m_source, from = periodStart(), to = m_to] { return source(from, to); },
        [this](Cashbook* book) { m_book = book ? std::move(*book) : Cashbook(); });
}

void CashbookScreen::setFilter(CashbookFilter filter) {
    m_filter = filter;
    render();
}

void CashbookScreen::setSearch(const QString& text) {
    if (!shows(m_searchField, text)) return;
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
    std::vector<Row> out;
    double cash = m_book.openingCash();
    double bank = m_book.openingBank();
    for (CashbookEntry& e : m_book.filtered(m_filter, m_search)) {
        cash += e.cashDr - e.cashCr;
        bank += e.bankDr - e.bankCr;
        out.push_back({std::move(e), cash, bank});
    }
    return out;
}

// ---- the bars ----

QWidget* CashbookScreen::buildFilterRow() {
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    auto* column = new QVBoxLayout(m_filterRow);
    column->setContentsMargins(12, 4, 12, 4);
    m_searchField = searchField(m_filterRow, QStringLiteral("Search narration, type, account…"),
                                [this](const QString& text) { setSearch(text); });
    column->addWidget(m_searchField);
    auto* chips = new QHBoxLayout;
    for (CashbookFilter f :
         {CashbookFilter::All, CashbookFilter::Receipts, CashbookFilter::Payments, CashbookFilter::Contra}) {
        auto* chip = new QPushButton(m_filterRow);
        chip->setObjectName(QStringLiteral("filterChip"));
        chip->setFocusPolicy(Qt::NoFocus);
        connect(chip, &QPushButton::clicked, this, [this, f] { setFilter(f); });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    return m_filterRow;
}

void CashbookScreen::renderParts() {
    clearHolder(m_stripHolder);
    const bool ready = !isLoading() && loadError().isEmpty();
    m_stripHolder->setVisible(ready);
    if (ready) m_stripHolder->layout()->addWidget(summaryStrip());
    m_filterRow->setVisible(ready && viewMode() == ViewMode::cashbook);
    m_searchField->setVisible(m_showSearch);
    renderChips();
}

bool CashbookScreen::canExport() const { return !isLoading() && loadError().isEmpty() && !m_book.entries().empty(); }

void CashbookScreen::styleAppBar() {
    m_searchToggle->setText(m_showSearch ? QStringLiteral("🔍̸") : QStringLiteral("🔍"));
}

void CashbookScreen::renderBody() {
    if (isLoading()) {
        showLoading(QStringLiteral("Loading cashbook…"));
        return;
    }
    if (!loadError().isEmpty()) {
        m_bodyArea->setWidget(failedView(loadError()));
        return;
    }
    if (viewMode() != ViewMode::cashbook) {
        m_bodyArea->setWidget(periodicBody());
        return;
    }
    if (m_book.entries().empty()) {
        m_bodyArea->setWidget(emptyBody(QStringLiteral("📖"), QStringLiteral("No cash/bank transactions in this period"),
                                        QStringLiteral("Transactions appear here when sales, purchases,\nor expenses "
                                                       "involve cash or bank.")));
        return;
    }
    std::vector<Row> shown = rows();
    if (shown.empty()) {
        m_bodyArea->setWidget(
            emptyBody(QStringLiteral("⊘"), QStringLiteral("No entries match your filter"), QString()));
        return;
    }
    m_bodyArea->setWidget(entryList(std::move(shown), isWide()));
}

// ---- exports ----

StatementExport CashbookScreen::exportTables() const { return StatementExports::cashbook(m_book); }
