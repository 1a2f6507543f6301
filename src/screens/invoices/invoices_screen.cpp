#include "screens/invoices/invoices_screen.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "screens/invoices/invoices_routes.h"
#include "models/stored_enum.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "services/billing/invoice_service.h"
#include "services/documents/workbook.h"
#include "services/session/auth_service.h"
#include "utils/money.h"
#include "widgets/busy_spinner.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/card_tap.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/bill_parts.h"

namespace {

enum Body { kBodyBusy, kBodyCards, kBodyEmpty, kBodyFailed };

const QString kDefaultSort = QStringLiteral("invoiceDate");
const QString kAllModes = QStringLiteral("All");

QString day(const QDate& date, const QString& format) { return QLocale(QLocale::English).toString(date, format); }

QString dateTime(const QDateTime& at, const QString& format) {
    return QLocale(QLocale::English).toString(at.toLocalTime(), format);
}

QColor statusColour(InvoiceStatus status) {
    if (status == InvoiceStatus::completed) return tone::success;
    if (status == InvoiceStatus::cancelled) return tone::danger;
    return tone::warning;
}

QString paymentIcon(const QString& mode) {
    const QString m = mode.toLower();
    if (m == QStringLiteral("cash")) return QStringLiteral("💵");
    if (m == QStringLiteral("card")) return QStringLiteral("💳");
    if (m == QStringLiteral("upi")) return QStringLiteral("▦");
    return QStringLiteral("👛");
}

// Opens its invoice when the card is clicked.

struct FirstPage {
    double total = 0;
    bool totalFailed = false;
    std::vector<Invoice> page;
};

// The search the list's filters stand for.
InvoiceSearchFilters filtersOf(const InvoicesScreen& screen) {
    InvoiceSearchFilters filters;
    filters.status = screen.status();
    filters.paymentMode = screen.paymentMode();
    if (const auto range = screen.dateRange())
        filters.dateRange = InvoiceSearchFilters::DateRange{QDateTime(range->first, QTime(0, 0)),
                                                            QDateTime(range->second, QTime(0, 0))};
    filters.minAmount = screen.minAmount();
    filters.maxAmount = screen.maxAmount();
    return filters;
}

} // namespace

InvoicesScreen::InvoicesScreen(AppContext& context, int refreshCounter, QWidget* parent)
    : QWidget(parent), m_context(context), m_refreshCounter(refreshCounter) {
    setObjectName(QStringLiteral("InvoicesScreen"));
    AuthService& auth = context.auth();
    if (!auth.hasPermission(QStringLiteral("sales_view"))) {
        buildDenied();
        return;
    }
    m_service = &context.billing().invoices();
    m_canSearch = auth.hasPermission(QStringLiteral("sales_search_filter"));
    m_canExport = auth.hasPermission(QStringLiteral("sales_export"));
    m_canSeeDrafts = auth.hasPermission(QStringLiteral("sales_view_draft"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->addWidget(buildHeader());
    outer->addWidget(buildSearchRow());

    m_filterBar = new QFrame(this);
    m_filterBar->setObjectName(QStringLiteral("activeFilters"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 4, 0, 4);
    auto* caption = new QLabel(QStringLiteral("ACTIVE FILTERS"), m_filterBar);
    caption->setStyleSheet(BillParts::smallCaptionStyle());
    bar->addWidget(caption);
    auto* chipScroll = new QScrollArea(m_filterBar);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(34);
    auto* chipHost = new QWidget(chipScroll);
    m_chips = new QHBoxLayout(chipHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    chipScroll->setWidget(chipHost);
    bar->addWidget(chipScroll, 1);
    auto* clearAll = new QPushButton(QStringLiteral("CLEAR ALL"), m_filterBar);
    connect(clearAll, &QPushButton::clicked, this, &InvoicesScreen::resetFilters);
    bar->addWidget(clearAll);
    outer->addWidget(m_filterBar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* bodyHost = new QWidget(m_scroll);
    auto* column = new QVBoxLayout(bodyHost);
    column->setContentsMargins(0, 8, 0, 16);
    m_body = new QStackedWidget(bodyHost);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 36, busy), 0, Qt::AlignCenter);
    auto* cards = new QWidget(m_body);
    m_grid = new QGridLayout(cards);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(20);
    auto* empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new QLabel(QStringLiteral("🧾"), empty), 0, Qt::AlignHCenter);
    m_emptyText = new QLabel(kEmpty, empty);
    m_emptyText->setStyleSheet(AppTheme::css(u"font-size: 16px; font-weight: 600; color: @inkMuted;"));
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    m_emptyClear = new QPushButton(QStringLiteral("Clear Filters"), empty);
    connect(m_emptyClear, &QPushButton::clicked, this, &InvoicesScreen::resetFilters);
    emptyLayout->addWidget(m_emptyClear, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    // A first load that failed: nothing is known, so no "No sales records found".
    auto* failed = new QLabel(m_body);
    failed->setObjectName(QStringLiteral("failedText"));
    failed->setAlignment(Qt::AlignCenter);
    failed->setWordWrap(true);
    m_body->addWidget(busy);
    m_body->addWidget(cards);
    m_body->addWidget(empty);
    m_body->addWidget(failed);
    column->addWidget(m_body);
    m_moreSpinner = new BusySpinner(tone::action, 24, bodyHost);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    column->addStretch(1);
    m_scroll->setWidget(bodyHost);
    outer->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &InvoicesScreen::onScroll);

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, &InvoicesScreen::loadInitial);

    m_panel = buildFilterPanel();
    m_panel->hide();

    refreshFilterViews();
    loadInitial();
}

void InvoicesScreen::buildDenied() {
    m_denied = true;
    m_loading = false;
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(new QLabel(QStringLiteral("🔒"), this), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Access Denied"), this);
    heading->setObjectName(QStringLiteral("deniedTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    layout->addWidget(heading, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("You do not have permission to view sales records."), this), 0,
                      Qt::AlignHCenter);
    layout->addStretch(1);
}

QWidget* InvoicesScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    auto* badge = new QLabel(QStringLiteral("SALES TERMINAL"), header);
    badge->setStyleSheet(AppTheme::css(u"font-size: 10px; font-weight: 700; color: @action;"));
    auto* caption = new QLabel(QStringLiteral("TRANSACTION LEDGER"), header);
    caption->setStyleSheet(AppTheme::css(u"font-size: 10px; color: @inkMuted;"));
    auto* title = new QLabel(QStringLiteral("Sales History"), header);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    titles->addWidget(badge);
    titles->addWidget(caption);
    titles->addWidget(title);
    row->addLayout(titles, 1);
    m_excel = new QPushButton(QStringLiteral("▦"), header);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), header);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    connect(m_excel, &QPushButton::clicked, this, &InvoicesScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &InvoicesScreen::exportPdf);
    row->addWidget(m_excel);
    row->addWidget(m_pdf);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &InvoicesScreen::loadInitial);
    row->addWidget(refresh);
    m_totalBox = new QFrame(header);
    m_totalBox->setObjectName(QStringLiteral("totalBox"));
    m_totalBox->setStyleSheet(
        AppTheme::css(u"#totalBox { border: 1px solid @accentSoft; border-radius: 8px; background: @accentFaint; }"));
    auto* box = new QVBoxLayout(m_totalBox);
    auto* boxCaption = new QLabel(QStringLiteral("TOTAL REVENUE"), m_totalBox);
    boxCaption->setStyleSheet(BillParts::smallCaptionStyle());
    m_totalLabel = new QLabel(m_totalBox);
    m_totalLabel->setObjectName(QStringLiteral("totalRevenue"));
    m_totalLabel->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    box->addWidget(boxCaption);
    box->addWidget(m_totalLabel);
    row->addWidget(m_totalBox);
    return header;
}

QWidget* InvoicesScreen::buildSearchRow() {
    m_searchRow = new QWidget(this);
    auto* row = new QHBoxLayout(m_searchRow);
    row->setContentsMargins(0, 8, 0, 0);
    m_search = new QLineEdit(m_searchRow);
    m_search->setPlaceholderText(QStringLiteral("Search invoice, customer or phone..."));
    m_clearSearch = new QPushButton(QStringLiteral("✕"), m_searchRow);
    m_clearSearch->setToolTip(QStringLiteral("Clear"));
    m_clearSearch->hide();
    m_filterButton = new QPushButton(QStringLiteral("FILTERS"), m_searchRow);
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    row->addWidget(m_search, 1);
    row->addWidget(m_clearSearch);
    row->addWidget(m_filterButton);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_pause->start();
    });
    connect(m_clearSearch, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(m_filterButton, &QPushButton::clicked, this, &InvoicesScreen::openFilters);
    m_searchRow->setVisible(m_canSearch);
    return m_searchRow;
}

// ---- arguments ----

void InvoicesScreen::setRefreshCounter(int counter) {
    if (m_denied || m_refreshCounter == counter) return;
    m_refreshCounter = counter;
    loadInitial();
}

QString InvoicesScreen::statusText(InvoiceStatus status) { return storedEnumName(status).toUpper(); }

QString InvoicesScreen::indian(double value) { return QLocale(QStringLiteral("en_IN")).toString(value, 'f', 2); }

// ---- loading ----

void InvoicesScreen::loadInitial() {
    if (m_denied) return;
    m_pause->stop();
    // A load started now makes the pages of every earlier one stale.
    const quint64 generation = ++m_generation;
    const std::vector<Invoice> previous = m_invoices;
    m_loading = true;
    m_loadingMore = false;
    m_invoices.clear();
    m_offset = 0;
    m_hasMore = true;
    m_total = 0;
    m_totalFailed = false;
    showBody();

    const InvoiceSearchFilters filters = filtersOf(*this);
    InvoiceSearchPage page{m_sortBy, m_ascending, 0};
    const QString query = m_search->text();
    InvoiceService* service = m_service;
    ++m_pageRequests;
    runAsync(
        this,
        [service, query, filters, page] {
            FirstPage first;
            try {
                first.total = service->getTotalRevenue(query, filters);
            } catch (const std::exception& e) {
                qDebug().noquote() << QStringLiteral("Error fetching total revenue: ") + QString::fromUtf8(e.what());
                first.totalFailed = true;
            }
            first.page = service->searchInvoices(query, filters, page);
            return first;
        },
        [this, generation, previous](AsyncResult<FirstPage> result) {
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error fetching invoices: ") + result.message();
                SnackBar::showError(this, result.message());
                // What was shown stays shown, and more of it may still be asked for.
                m_invoices = previous;
                m_offset = int(m_invoices.size());
                m_hasMore = m_everLoaded;
                if (auto* failed = m_body->findChild<QLabel*>(QStringLiteral("failedText")))
                    failed->setText(result.message());
            } else {
                m_everLoaded = true;
                m_total = result.value->total;
                m_totalFailed = result.value->totalFailed;
                m_invoices = std::move(result.value->page);
                m_offset = int(m_invoices.size());
                m_hasMore = m_invoices.size() == size_t(kPageSize);
            }
            showBody();
            Q_EMIT loaded();
        });
}

void InvoicesScreen::fetchPage() {
    const InvoiceSearchFilters filters = filtersOf(*this);
    const InvoiceSearchPage page{m_sortBy, m_ascending, m_offset};
    const QString query = m_search->text();
    const quint64 generation = m_generation;
    InvoiceService* service = m_service;
    ++m_pageRequests;
    runAsync(
        this, [service, query, filters, page] { return service->searchInvoices(query, filters, page); },
        [this, generation](AsyncResult<std::vector<Invoice>> result) {
            // A page asked for before the list was reloaded belongs to the old list.
            if (generation != m_generation) return;
            m_loadingMore = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error fetching invoices: ") + result.message();
                SnackBar::showError(this, result.message());
            } else {
                m_invoices.insert(m_invoices.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(kPageSize);
            }
            showBody();
            Q_EMIT loaded();
        });
}

void InvoicesScreen::loadMore() {
    if (m_denied || m_loading || m_loadingMore || !m_hasMore) return;
    m_loadingMore = true;
    m_moreSpinner->show();
    fetchPage();
}

void InvoicesScreen::onScroll() {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (bar->value() >= bar->maximum() - kLoadMoreDistance) loadMore();
}

// ---- showing ----

int InvoicesScreen::columns() const {
    switch (Responsive::layoutFor(window()->width(), true)) {
    case Responsive::Layout::mobile: return 1;
    case Responsive::Layout::tablet: return 2;
    case Responsive::Layout::desktop: return 3;
    }
    return 1;
}

QString InvoicesScreen::bodyText() const {
    if (!m_body) return {};
    if (m_body->currentIndex() == kBodyEmpty) return m_emptyText->text();
    if (m_body->currentIndex() == kBodyFailed) return static_cast<QLabel*>(m_body->currentWidget())->text();
    return {};
}

QWidget* InvoicesScreen::card(int index) const {
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)] : nullptr;
}

void InvoicesScreen::showBody() {
    const bool wide = !Responsive::isMobile(this);
    m_excel->setVisible(m_canExport && wide);
    m_pdf->setVisible(m_canExport && wide);
    m_excel->setEnabled(!m_invoices.empty());
    m_pdf->setEnabled(!m_invoices.empty());
    m_totalBox->setVisible(wide);
    // A total that could not be read is not a total of nothing.
    m_totalLabel->setText(m_totalFailed ? QStringLiteral("₹ —") : NumberForms::screenMoney(m_total));
    m_moreSpinner->setVisible(m_loadingMore);
    m_emptyClear->setVisible(activeFilterCount() > 0);

    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
    m_laidColumns = 0;
    if (m_loading) {
        m_body->setCurrentIndex(kBodyBusy);
        return;
    }
    if (m_invoices.empty()) {
        m_body->setCurrentIndex(m_everLoaded ? kBodyEmpty : kBodyFailed);
        return;
    }
    for (int i = 0; i < int(m_invoices.size()); ++i) m_cards.push_back(makeCard(i));
    layoutCards();
    m_body->setCurrentIndex(kBodyCards);
}

void InvoicesScreen::layoutCards() {
    const int wanted = columns();
    const int available = m_scroll->viewport()->width();
    while (m_grid->count() > 0) delete m_grid->takeAt(0);
    m_laidColumns = wanted;
    // The grids keep their cells in proportion: 1.5 wide to 1 high in two columns, 1.7 in three.
    const double ratio = wanted == 3 ? 1.7 : 1.5;
    const int cellWidth = std::max(1, (available - 20 * (wanted - 1)) / wanted);
    for (int i = 0; i < int(m_cards.size()); ++i) {
        QWidget* c = m_cards[size_t(i)];
        if (wanted > 1) {
            c->setFixedHeight(std::max(120, int(cellWidth / ratio)));
        } else {
            c->setMinimumHeight(0);
            c->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        m_grid->addWidget(c, i / wanted, i % wanted);
    }
}

void InvoicesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_denied) return;
    placePanel();
    if (!m_cards.empty()) layoutCards();
    const bool wide = !Responsive::isMobile(this);
    m_excel->setVisible(m_canExport && wide);
    m_pdf->setVisible(m_canExport && wide);
    m_totalBox->setVisible(wide);
}

QWidget* InvoicesScreen::makeCard(int index) {
    const Invoice& invoice = m_invoices[size_t(index)];
    auto* card = new QFrame(m_grid->parentWidget());
    card->setObjectName(QStringLiteral("invoiceCard"));
    static const QString cardStyle = BillParts::cardStyle(u"invoiceCard", 12);
    card->setStyleSheet(cardStyle);
    card->setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    auto* number = new QLabel(card);
    number->setObjectName(QStringLiteral("number"));
    number->setStyleSheet(QStringLiteral("font-weight: 700;"));
    number->setText(number->fontMetrics().elidedText(invoice.invoiceNo, Qt::ElideRight, 200));
    number->setToolTip(invoice.invoiceNo);
    auto* chip = new QLabel(statusText(invoice.status), card);
    chip->setObjectName(QStringLiteral("status"));
    static const QString chipStyle = AppTheme::css(
        u"color: @surface; background: %1; border-radius: 4px; padding: 1px 6px; font-size: 10px; font-weight: 700;");
    chip->setStyleSheet(chipStyle.arg(statusColour(invoice.status).name()));
    top->addWidget(number, 1);
    top->addWidget(chip);
    layout->addLayout(top);
    auto* customer = new QLabel(invoice.customerName.toUpper(), card);
    customer->setObjectName(QStringLiteral("customer"));
    layout->addWidget(customer);
    auto* date = new QLabel(
        QStringLiteral("📅 ") + dateTime(invoice.invoiceDate, QStringLiteral("dd MMM yyyy, hh:mm AP")).toUpper(), card);
    date->setObjectName(QStringLiteral("date"));
    layout->addWidget(date);
    auto* bottom = new QHBoxLayout;
    auto* mode = new QLabel(paymentIcon(invoice.paymentMode) + u' ' + invoice.paymentMode.toUpper(), card);
    mode->setObjectName(QStringLiteral("mode"));
    auto* amount = new QLabel(NumberForms::screenMoney(invoice.totalAmount), card);
    amount->setObjectName(QStringLiteral("amount"));
    amount->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    bottom->addWidget(mode, 1);
    bottom->addWidget(amount);
    layout->addLayout(bottom);
    card->installEventFilter(new CardTap(card, [this, index] { openInvoice(index); }));
    return card;
}

// ---- actions ----

void InvoicesScreen::openInvoice(int index) {
    if (index < 0 || index >= int(m_invoices.size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<InvoicesScreen> self(this);
    router->push(kInvoiceDetailRoute, m_invoices[size_t(index)], [self](std::optional<bool> changed) {
        if (self && changed.value_or(false)) self->loadInitial();
    });
}

QString InvoicesScreen::dateSubtitle() const {
    if (!m_range) return QStringLiteral("All Time");
    return day(m_range->first, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" — ") +
           day(m_range->second, QStringLiteral("dd MMM yyyy"));
}

double InvoicesScreen::loadedTotal() const {
    Money sum;
    for (const Invoice& i : m_invoices) sum += Money::of(i.totalAmount);
    return sum.rupees();
}

void InvoicesScreen::exportPdf() {
    if (m_invoices.empty()) return;
    std::vector<QStringList> rows;
    for (const Invoice& i : m_invoices)
        rows.push_back({i.invoiceNo, i.customerName, i.customerPhone.value_or(QString()),
                        dateTime(i.invoiceDate, QStringLiteral("dd MMM yyyy")), statusText(i.status), i.paymentMode,
                        indian(i.totalAmount), indian(i.paidAmount), indian(i.balanceAmount)});
    const QString footer =
        QStringLiteral("Invoices: %1  |  Total Revenue: Rs.%2").arg(m_invoices.size()).arg(indian(loadedTotal()));
    QPointer<InvoicesScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Sales History"),
                            {QStringLiteral("Invoice No"), QStringLiteral("Customer"), QStringLiteral("Phone"),
                             QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Mode"),
                             QStringLiteral("Total"), QStringLiteral("Paid"), QStringLiteral("Balance")},
                            rows, {1.2, 2.0, 1.2, 1.2, 0.9, 0.9, 1.0, 1.0, 1.0}, dateSubtitle(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void InvoicesScreen::exportExcel() {
    if (m_invoices.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const Invoice& i : m_invoices)
        rows.push_back({i.invoiceNo, i.customerName, i.customerPhone.value_or(QString()),
                        dateTime(i.invoiceDate, QStringLiteral("dd MMM yyyy HH:mm")), statusText(i.status),
                        i.paymentMode, i.totalAmount, i.paidAmount, i.balanceAmount});
    const QString summary = QStringLiteral("Period: %1  |  Invoices: %2  |  Total Revenue: Rs.%3")
                                .arg(dateSubtitle())
                                .arg(m_invoices.size())
                                .arg(indian(loadedTotal()));
    QPointer<InvoicesScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Sales History"),
                              {QStringLiteral("Invoice No"), QStringLiteral("Customer"), QStringLiteral("Phone"),
                               QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Payment Mode"),
                               QStringLiteral("Total (Rs.)"), QStringLiteral("Paid (Rs.)"),
                               QStringLiteral("Balance (Rs.)")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
