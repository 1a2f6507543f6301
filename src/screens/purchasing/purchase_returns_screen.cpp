#include "screens/purchasing/purchase_returns_screen.h"

#include <QDebug>
#include <QEvent>
#include <QFrame>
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
#include "providers/purchasing_services.h"
#include "services/documents/workbook.h"
#include "services/purchasing/purchase_return_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/export_helper.h"
#include "widgets/run_async.h"
#include "widgets/card_tap.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"

namespace {} // namespace

PurchaseReturnsScreen::PurchaseReturnsScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_service(context.purchasing().purchaseReturns()) {
    setObjectName(QStringLiteral("PurchaseReturnsScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Purchase Returns (Return Out)"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title, 1);
    m_excel = new QPushButton(QStringLiteral("Excel"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    for (QPushButton* b : {m_excel, m_pdf, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &PurchaseReturnsScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &PurchaseReturnsScreen::exportPdf);
    connect(refresh, &QPushButton::clicked, this, &PurchaseReturnsScreen::loadInitial);
    outer->addLayout(bar);

    m_content = new QStackedWidget(this);
    auto* busy = new QWidget(m_content);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 36, busy), 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(m_content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(m_scroll);
    m_cards = new QVBoxLayout(host);
    m_moreRow = new BusySpinner(QColor(QStringLiteral("#2563eb")), 24, host);
    m_cards->addWidget(m_moreRow, 0, Qt::AlignHCenter);
    m_cards->addStretch(1);
    m_scroll->setWidget(host);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new QLabel(QStringLiteral("No purchase returns recorded"), empty), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(new QLabel(QStringLiteral("Supplier returns will appear here once processed."), empty), 0,
                           Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->addWidget(busy);
    m_content->addWidget(m_scroll);
    m_content->addWidget(empty);
    outer->addWidget(m_content, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    auto* process = new QPushButton(QStringLiteral("Process Return Out"), this);
    foot->addWidget(process);
    outer->addLayout(foot);
    connect(process, &QPushButton::clicked, this, &PurchaseReturnsScreen::processReturnOut);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value < m_scroll->verticalScrollBar()->maximum() - 200 || m_loading || m_loadingMore || !m_hasMore) return;
        m_loadingMore = true;
        fetchPage();
    });
    loadInitial();
}

void PurchaseReturnsScreen::loadInitial() {
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    m_offset = 0;
    m_hasMore = true;
    m_returns.clear();
    showList();
    fetchPage();
}

void PurchaseReturnsScreen::fetchPage() {
    PurchaseReturnService* service = &m_service;
    const int offset = m_offset;
    const quint64 generation = m_generation;
    ++m_requests;
    runAsync(
        this, [service, offset] { return service->getAllReturns(offset); },
        [this, generation](AsyncResult<std::vector<PurchaseReturn>> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error fetching purchase returns: ") + result.message();
            } else {
                m_returns.insert(m_returns.end(), result.value->begin(), result.value->end());
                m_offset += int(result.value->size());
                m_hasMore = result.value->size() == size_t(PurchaseReturnService::kPageSize);
            }
            m_loading = false;
            m_loadingMore = false;
            showList();
            Q_EMIT loaded();
        });
}

QString PurchaseReturnsScreen::cardReference(int index) const {
    if (index < 0 || index >= int(m_returns.size())) return {};
    const PurchaseReturn& r = m_returns[size_t(index)];
    return QStringLiteral("Ref: ") + r.originalInvoiceNo.value_or(QStringLiteral("Manual Selection")) +
           QStringLiteral(" • ") + DateForms::day(r.returnDate);
}

bool PurchaseReturnsScreen::showsMoreRow() const { return m_content->currentIndex() == 1 && m_hasMore; }

void PurchaseReturnsScreen::showList() {
    m_excel->setEnabled(!m_returns.empty());
    m_pdf->setEnabled(!m_returns.empty());
    for (QWidget* w : m_cardWidgets) w->deleteLater();
    m_cardWidgets.clear();
    if (m_loading) {
        m_content->setCurrentIndex(0);
        return;
    }
    if (m_returns.empty()) {
        m_content->setCurrentIndex(2);
        return;
    }
    QWidget* host = m_moreRow->parentWidget();
    for (int i = 0; i < int(m_returns.size()); ++i) {
        const PurchaseReturn& r = m_returns[size_t(i)];
        auto* card = new QFrame(host);
        card->setObjectName(QStringLiteral("returnCard"));
        card->setStyleSheet(
            QStringLiteral("#returnCard { border: 1px solid #e5e7eb; border-radius: 8px; background: white; }"));
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* number = new QLabel(r.returnNo, card);
        number->setStyleSheet(QStringLiteral("font-weight: 700;"));
        top->addWidget(number, 1);
        top->addWidget(new QLabel(NumberForms::screenMoney(r.totalAmount), card));
        layout->addLayout(top);
        layout->addWidget(new QLabel(QStringLiteral("Supplier: ") + r.supplierName, card));
        layout->addWidget(new QLabel(cardReference(i), card));
        card->installEventFilter(new CardTap(card, [this, i] { openReturn(i); }));
        m_cards->insertWidget(i, card);
        m_cardWidgets.push_back(card);
    }
    m_moreRow->setVisible(m_hasMore);
    m_content->setCurrentIndex(1);
}

void PurchaseReturnsScreen::reopenOnTrue(const QString& path, std::any extra) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<PurchaseReturnsScreen> self(this);
    router->push(path, std::move(extra), [self](const std::any& result) {
        const auto* changed = std::any_cast<bool>(&result);
        if (self && changed && *changed) self->loadInitial();
    });
}

void PurchaseReturnsScreen::openReturn(int index) {
    if (index < 0 || index >= int(m_returns.size())) return;
    reopenOnTrue(QStringLiteral("/purchase-returns/detail"), m_returns[size_t(index)]);
}

void PurchaseReturnsScreen::processReturnOut() { reopenOnTrue(QStringLiteral("/purchase-returns/create"), {}); }

std::vector<QStringList> PurchaseReturnsScreen::pdfRows() const {
    std::vector<QStringList> rows;
    for (const PurchaseReturn& r : m_returns)
        rows.push_back({r.returnNo, r.supplierName, r.originalInvoiceNo.value_or(QString()),
                        DateForms::day(r.returnDate), r.status,
                        QStringLiteral("Rs. ") + QString::number(r.totalAmount, 'f', 2)});
    return rows;
}

QString PurchaseReturnsScreen::footer() const {
    double total = 0;
    for (const PurchaseReturn& r : m_returns) total += r.totalAmount;
    return QStringLiteral("Total Returns: %1  |  Total Amount: Rs. ").arg(m_returns.size()) +
           QString::number(total, 'f', 2);
}

void PurchaseReturnsScreen::exportPdf() {
    if (m_returns.empty()) return;
    QPointer<PurchaseReturnsScreen> self(this);
    ExportHelper::exportPdf(this, m_context, QStringLiteral("Purchase Returns"),
                            {QStringLiteral("Return No"), QStringLiteral("Supplier"), QStringLiteral("Invoice No"),
                             QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Total (Rs.)")},
                            pdfRows(), {1.2, 1.5, 1.2, 1.0, 0.8, 1.0}, QString(), footer(), [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void PurchaseReturnsScreen::exportExcel() {
    if (m_returns.empty()) return;
    std::vector<WorkbookRow> rows;
    for (const PurchaseReturn& r : m_returns)
        rows.push_back({r.returnNo, r.supplierName, r.originalInvoiceNo.value_or(QString()),
                        DateForms::day(r.returnDate), r.status, r.subtotal, r.cgst + r.sgst + r.igst, r.totalAmount,
                        r.reason.value_or(QString())});
    QPointer<PurchaseReturnsScreen> self(this);
    ExportHelper::exportExcel(this, m_context, QStringLiteral("Purchase Returns"),
                              {QStringLiteral("Return No"), QStringLiteral("Supplier"), QStringLiteral("Invoice No"),
                               QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Subtotal (Rs.)"),
                               QStringLiteral("GST (Rs.)"), QStringLiteral("Total (Rs.)"), QStringLiteral("Reason")},
                              rows, footer(), [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
