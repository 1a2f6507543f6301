#include "screens/returns/sales_returns_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "services/billing/sales_return_service.h"
#include "services/documents/workbook.h"
#include "utils/money.h"
#include "widgets/busy_spinner.h"
#include "widgets/export_helper.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/card_tap.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"

namespace {

enum Page { kBusy = 0, kList = 1, kEmpty = 2 };

} // namespace

SalesReturnsScreen::SalesReturnsScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_service(context.billing().salesReturns()) {
    setObjectName(QStringLiteral("SalesReturnsScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Sales Returns"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title, 1);
    m_excel = new QPushButton(QStringLiteral("▦"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(QStringLiteral("⟳"), this);
    refresh->setObjectName(QStringLiteral("refreshButton"));
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &SalesReturnsScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &SalesReturnsScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &SalesReturnsScreen::loadInitial);
    outer->addLayout(bar);

    m_content = new QStackedWidget(this);
    auto* busy = new QWidget(m_content);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#ea580c")), 36, busy), 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(m_scroll);
    m_cards = new QVBoxLayout(host);
    m_moreRow = new BusySpinner(QColor(QStringLiteral("#ea580c")), 24, host);
    m_cards->addWidget(m_moreRow, 0, Qt::AlignHCenter);
    m_cards->addStretch(1);
    m_scroll->setWidget(host);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* symbol = new QLabel(QStringLiteral("↩"), empty);
    symbol->setStyleSheet(QStringLiteral("font-size: 56px; color: #9ca3af;"));
    emptyLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(new QLabel(QStringLiteral("No sales returns recorded"), empty), 0, Qt::AlignHCenter);
    auto* hint = new QLabel(QStringLiteral("Customer returns will appear here once processed."), empty);
    hint->setStyleSheet(QStringLiteral("color: #6b7280;"));
    emptyLayout->addWidget(hint, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->addWidget(busy);
    m_content->addWidget(m_scroll);
    m_content->addWidget(empty);
    outer->addWidget(m_content, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_process = new QPushButton(QStringLiteral("↩ Process New Return"), this);
    m_process->setStyleSheet(QStringLiteral("QPushButton { background: #ea580c; color: white; padding: 10px 16px; "
                                            "border-radius: 18px; font-weight: 700; }"));
    foot->addWidget(m_process);
    outer->addLayout(foot);
    connect(m_process, &QPushButton::clicked, this, &SalesReturnsScreen::processNewReturn);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value < m_scroll->verticalScrollBar()->maximum() - 200 || m_loading || m_loadingMore || !m_hasMore) return;
        m_loadingMore = true;
        fetchPage();
    });
    loadInitial();
}

void SalesReturnsScreen::loadInitial() {
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_loadedOnce = false;
    m_offset = 0;
    m_hasMore = true;
    m_returns.clear();
    showList();
    fetchPage();
}

void SalesReturnsScreen::fetchPage() {
    SalesReturnService* service = &m_service;
    const int offset = m_offset;
    const quint64 generation = m_generation;
    ++m_requests;
    runAsync(
        this, [service, offset] { return service->getAllReturns(offset); },
        [this, generation](AsyncResult<std::vector<SalesReturn>> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                // The list stays as it was, and says why nothing more came.
                SnackBar::showError(this, result.message());
                m_hasMore = false;
            } else {
                m_returns.insert(m_returns.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(SalesReturnService::kPageSize);
                m_loadedOnce = true;
            }
            m_loading = false;
            m_loadingMore = false;
            showList();
            Q_EMIT loaded();
        });
}

QString SalesReturnsScreen::cardReference(int index) const {
    if (index < 0 || index >= int(m_returns.size())) return {};
    const SalesReturn& r = m_returns[size_t(index)];
    return QStringLiteral("Ref: ") + r.originalInvoiceNo + QStringLiteral(" • ") + DateForms::day(r.returnDate);
}

bool SalesReturnsScreen::showsMoreRow() const { return m_content->currentIndex() == kList && m_hasMore; }
bool SalesReturnsScreen::showsEmptyView() const { return m_content->currentIndex() == kEmpty; }

void SalesReturnsScreen::showList() {
    m_excel->setEnabled(!m_returns.empty());
    m_pdf->setEnabled(!m_returns.empty());
    for (QWidget* w : m_cardWidgets) w->deleteLater();
    m_cardWidgets.clear();
    if (m_loading) {
        m_content->setCurrentIndex(kBusy);
        return;
    }
    // "Nothing recorded" only after a load that succeeded.
    if (m_returns.empty() && m_loadedOnce) {
        m_content->setCurrentIndex(kEmpty);
        return;
    }
    QWidget* host = m_moreRow->parentWidget();
    for (int i = 0; i < int(m_returns.size()); ++i) {
        const SalesReturn& r = m_returns[size_t(i)];
        auto* card = new QFrame(host);
        card->setObjectName(QStringLiteral("returnCard"));
        card->setStyleSheet(
            QStringLiteral("#returnCard { border: 1px solid #e5e7eb; border-radius: 8px; background: white; }"));
        auto* row = new QHBoxLayout(card);
        auto* badge = new QLabel(QStringLiteral("⌫"), card);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(40, 40);
        badge->setStyleSheet(QStringLiteral("border-radius: 20px; background: #ffedd5; color: #e65100;"));
        row->addWidget(badge);
        auto* layout = new QVBoxLayout;
        auto* top = new QHBoxLayout;
        auto* number = new QLabel(r.returnNo, card);
        number->setStyleSheet(QStringLiteral("font-weight: 700;"));
        top->addWidget(number, 1);
        auto* total = new QLabel(NumberForms::screenMoney(r.totalAmount), card);
        total->setStyleSheet(QStringLiteral("font-weight: 900; color: #e65100;"));
        top->addWidget(total);
        layout->addLayout(top);
        layout->addWidget(new QLabel(QStringLiteral("Customer: ") + r.customerName, card));
        auto* reference = new QLabel(cardReference(i), card);
        reference->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
        layout->addWidget(reference);
        row->addLayout(layout, 1);
        row->addWidget(new QLabel(QStringLiteral("›"), card));
        card->installEventFilter(new CardTap(card, [this, i] { openReturn(i); }));
        m_cards->insertWidget(i, card);
        m_cardWidgets.push_back(card);
    }
    m_moreRow->setVisible(m_hasMore);
    m_content->setCurrentIndex(kList);
}

void SalesReturnsScreen::reloadOnTrue(const QString& path, std::any extra) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<SalesReturnsScreen> self(this);
    router->push(path, std::move(extra), [self](const std::any& result) {
        const auto* changed = std::any_cast<bool>(&result);
        if (self && changed && *changed) self->loadInitial();
    });
}

void SalesReturnsScreen::openReturn(int index) {
    if (index < 0 || index >= int(m_returns.size())) return;
    reloadOnTrue(QStringLiteral("/sales-returns/detail"), m_returns[size_t(index)]);
}

void SalesReturnsScreen::processNewReturn() { reloadOnTrue(QStringLiteral("/sales-returns/create"), {}); }

std::vector<QStringList> SalesReturnsScreen::pdfRows() const {
    std::vector<QStringList> rows;
    for (const SalesReturn& r : m_returns)
        rows.push_back({r.returnNo, r.originalInvoiceNo, r.customerName, DateForms::day(r.returnDate), r.status,
                        QStringLiteral("Rs. ") + Money::of(r.totalAmount).toString()});
    return rows;
}

QString SalesReturnsScreen::footer() const {
    Money total;
    for (const SalesReturn& r : m_returns) total += Money::of(r.totalAmount);
    return QStringLiteral("Total Returns: %1  |  Total Amount: Rs. ").arg(m_returns.size()) + total.toString();
}

void SalesReturnsScreen::exportPdf() {
    if (m_returns.empty()) return;
    QPointer<SalesReturnsScreen> self(this);
    ExportHelper::exportPdf(this, m_context, QStringLiteral("Sales Returns"),
                            {QStringLiteral("Return No"), QStringLiteral("Invoice No"), QStringLiteral("Customer"),
                             QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Total (Rs.)")},
                            pdfRows(), {1.2, 1.2, 1.5, 1.0, 0.8, 1.0}, QString(), footer(), [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void SalesReturnsScreen::exportExcel() {
    if (m_returns.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const SalesReturn& r : m_returns)
        rows.push_back({r.returnNo, r.originalInvoiceNo, r.customerName, DateForms::day(r.returnDate), r.status,
                        r.subtotal, r.cgst + r.sgst + r.igst, r.totalAmount, r.reason.value_or(QString())});
    QPointer<SalesReturnsScreen> self(this);
    ExportHelper::exportExcel(this, m_context, QStringLiteral("Sales Returns"),
                              {QStringLiteral("Return No"), QStringLiteral("Invoice No"), QStringLiteral("Customer"),
                               QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Subtotal (Rs.)"),
                               QStringLiteral("GST (Rs.)"), QStringLiteral("Total (Rs.)"), QStringLiteral("Reason")},
                              rows, footer(), [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
