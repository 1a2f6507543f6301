#include "screens/purchasing/purchase_return_detail_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "services/documents/pdf_service.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/session/vendor_service.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"

namespace {

QString rupees(double value) { return NumberForms::screenMoney(value); }

QFrame* card(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("returnDetailCard"));
    frame->setStyleSheet(
        QStringLiteral("#returnDetailCard { background: white; border: 1px solid #e5e7eb; border-radius: 10px; }"));
    new QVBoxLayout(frame);
    return frame;
}

QWidget* infoColumn(QWidget* parent, const QString& caption, const QString& value) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    auto* c = new QLabel(caption, box);
    c->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    auto* v = new QLabel(value, box);
    v->setStyleSheet(QStringLiteral("font-weight: 700;"));
    layout->addWidget(c);
    layout->addWidget(v);
    return box;
}

} // namespace

PurchaseReturnDetailScreen::PurchaseReturnDetailScreen(AppContext& context, PurchaseReturn purchaseReturn,
                                                       QWidget* parent)
    : QWidget(parent), m_context(context), m_return(std::move(purchaseReturn)) {
    setObjectName(QStringLiteral("PurchaseReturnDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Return ") + m_return.returnNo, this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title, 1);
    m_edit = new QPushButton(QStringLiteral("Edit"), this);
    m_delete = new QPushButton(QStringLiteral("Cancel Return"), this);
    bar->addWidget(m_edit);
    bar->addWidget(m_delete);
    connect(m_edit, &QPushButton::clicked, this, &PurchaseReturnDetailScreen::editReturn);
    connect(m_delete, &QPushButton::clicked, this, &PurchaseReturnDetailScreen::deleteReturn);
    outer->addLayout(bar);

    m_pages = new QStackedWidget(this);
    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 36, busy), 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setMaximumWidth(800);
    m_body = new QVBoxLayout(body);
    scroll->setWidget(body);
    m_pages->addWidget(busy);
    m_pages->addWidget(scroll);
    outer->addWidget(m_pages, 1);

    PurchaseReturnService* service = &context.purchasing().purchaseReturns();
    const QString returnId = m_return.returnId;
    runAsync(
        this, [service, returnId] { return service->getReturnItems(returnId); },
        [this](AsyncResult<std::vector<PurchaseReturnLineItem>> result) {
            // Lines that cannot be read show an empty items card.
            if (result.ok()) m_lines = *result.value;
            build();
            setLoading(false);
        });
}

void PurchaseReturnDetailScreen::setLoading(bool loading) {
    m_loading = loading;
    m_pages->setCurrentIndex(loading ? 0 : 1);
}

QString PurchaseReturnDetailScreen::referenceText() const {
    return m_return.originalInvoiceNo.value_or(QStringLiteral("N/A"));
}

QString PurchaseReturnDetailScreen::lineQuantity(int index) const {
    if (index < 0 || index >= int(m_lines.size())) return {};
    const PurchaseReturnLineItem& l = m_lines[size_t(index)];
    return NumberForms::shortestDecimal(l.quantity) + QLatin1Char(' ') + l.unit;
}

std::vector<std::pair<QString, QString>> PurchaseReturnDetailScreen::summaryRows() const {
    // An inter-state return's IGST shows only inside the total.
    return {{QStringLiteral("Subtotal"), rupees(m_return.subtotal)},
            {QStringLiteral("CGST"), rupees(m_return.cgst)},
            {QStringLiteral("SGST"), rupees(m_return.sgst)},
            {QStringLiteral("TOTAL DEBIT"), rupees(m_return.totalAmount)}};
}

void PurchaseReturnDetailScreen::build() {
    QWidget* host = m_body->parentWidget();
    m_body->setContentsMargins(Responsive::isMobile(this) ? 16 : 32, 16, Responsive::isMobile(this) ? 16 : 32, 16);
    QFrame* header = card(host);
    auto* top = new QHBoxLayout;
    top->addWidget(infoColumn(header, QStringLiteral("SUPPLIER"), m_return.supplierName), 1);
    top->addWidget(new QLabel(m_return.status.toUpper(), header));
    static_cast<QVBoxLayout*>(header->layout())->addLayout(top);
    auto* info = new QHBoxLayout;
    info->addWidget(infoColumn(header, QStringLiteral("Return No"), m_return.returnNo));
    info->addWidget(infoColumn(header, QStringLiteral("Date"), DateForms::day(m_return.returnDate)));
    info->addWidget(infoColumn(header, QStringLiteral("Ref Invoice"), referenceText()));
    static_cast<QVBoxLayout*>(header->layout())->addLayout(info);
    if (m_return.reason && !m_return.reason->isEmpty())
        header->layout()->addWidget(new QLabel(QStringLiteral("Reason: ") + *m_return.reason, header));
    m_body->addWidget(header);

    QFrame* items = card(host);
    items->layout()->addWidget(new QLabel(QStringLiteral("RETURNED ITEMS (OUT)"), items));
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const PurchaseReturnLineItem& l = m_lines[size_t(i)];
        auto* row = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* name = new QLabel(l.productName, items);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        left->addWidget(name);
        left->addWidget(new QLabel(
            QStringLiteral("Batch: ") + l.batchNumber + QStringLiteral(" • Cost: ") + rupees(l.costRate), items));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel(lineQuantity(i), items), 0, Qt::AlignRight);
        right->addWidget(new QLabel(rupees(l.amount), items), 0, Qt::AlignRight);
        row->addLayout(right);
        static_cast<QVBoxLayout*>(items->layout())->addLayout(row);
    }
    m_body->addWidget(items);

    QFrame* summary = card(host);
    for (const auto& [label, amount] : summaryRows()) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, summary), 1);
        row->addWidget(new QLabel(amount, summary));
        static_cast<QVBoxLayout*>(summary->layout())->addLayout(row);
    }
    m_body->addWidget(summary);
    m_print = new QPushButton(QStringLiteral("PRINT PURCHASE RETURN"), host);
    connect(m_print, &QPushButton::clicked, this, &PurchaseReturnDetailScreen::printReturn);
    m_body->addWidget(m_print);
    m_body->addStretch(1);
}

void PurchaseReturnDetailScreen::printReturn() {
    setLoading(true);
    AppContext* context = &m_context;
    const PurchaseReturn ret = m_return;
    const std::vector<PurchaseReturnLineItem> lines = m_lines;
    runAsync(
        this,
        [context, ret, lines] {
            const std::optional<Vendor> shop = context->vendors().getCurrentVendor();
            context->pdf().printPurchaseReturn(lines, ret, shop);
        },
        [this](AsyncResult<void> result) {
            setLoading(false);
            if (!result.ok()) SnackBar::showError(this, QStringLiteral("Error printing: ") + result.message());
        });
}

void PurchaseReturnDetailScreen::editReturn() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<PurchaseReturnDetailScreen> self(this);
    router->push(QStringLiteral("/purchase-returns/create"), PurchaseReturnEdit{m_return, m_lines},
                 [self](const std::any& result) {
                     const auto* changed = std::any_cast<bool>(&result);
                     if (!self || !changed || !*changed) return;
                     if (AppRouter* r = AppRouter::of(self)) r->maybePop(std::any(true));
                 });
}

void PurchaseReturnDetailScreen::deleteReturn() {
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Cancel Purchase Return");
    ask.message =
        QStringLiteral("This will increase stock and revert all related financial changes. This action cannot be "
                       "undone.");
    ask.confirmLabel = QStringLiteral("Yes, Cancel Return");
    ask.cancelLabel = QStringLiteral("No");
    ask.variant = ConfirmDialogVariant::warning;
    if (!ConfirmationDialog::show(this, ask)) return;
    setLoading(true);
    PurchaseReturnService* service = &m_context.purchasing().purchaseReturns();
    const QString returnId = m_return.returnId;
    runAsync(
        this, [service, returnId] { service->deletePurchaseReturn(returnId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) {
                setLoading(false);
                SnackBar::showError(this, AppErrorHandler::toUserMessage(result.error));
                return;
            }
            if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(true));
        });
}
