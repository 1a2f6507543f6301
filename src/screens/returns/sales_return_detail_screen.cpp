#include "screens/returns/sales_return_detail_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/returns/create_return_screen.h"
#include "services/billing/sales_return_service.h"
#include "services/documents/pdf_service.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "utils/money.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/glyph_icon.h"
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

QVBoxLayout* layoutOf(QFrame* frame) { return static_cast<QVBoxLayout*>(frame->layout()); }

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

QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

} // namespace

SalesReturnDetailScreen::SalesReturnDetailScreen(AppContext& context, SalesReturn salesReturn, QWidget* parent)
    : QWidget(parent), m_context(context), m_return(std::move(salesReturn)) {
    setObjectName(QStringLiteral("SalesReturnDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Return ") + m_return.returnNo, this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    bar->addWidget(title, 1);
    m_edit = new QPushButton(QStringLiteral("✎"), this);
    m_edit->setToolTip(QStringLiteral("Edit"));
    m_edit->setStyleSheet(QStringLiteral("color: #1565c0;"));
    m_delete = new QPushButton(QStringLiteral("🗑"), this);
    m_delete->setToolTip(QStringLiteral("Cancel Return"));
    m_delete->setStyleSheet(QStringLiteral("color: #c62828;"));
    bar->addWidget(m_edit);
    bar->addWidget(m_delete);
    // Changing a return needs the returns key, as the service checks it.
    const bool mayChange = m_context.auth().hasPermission(QStringLiteral("settings_sales_returns"));
    m_edit->setVisible(mayChange);
    m_delete->setVisible(mayChange);
    connect(m_edit, &QPushButton::clicked, this, &SalesReturnDetailScreen::editReturn);
    connect(m_delete, &QPushButton::clicked, this, &SalesReturnDetailScreen::deleteReturn);
    outer->addLayout(bar);

    m_pages = new QStackedWidget(this);
    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#ea580c")), 36, busy), 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    body->setMaximumWidth(800);
    m_body = new QVBoxLayout(body);
    scroll->setWidget(body);
    scroll->setAlignment(Qt::AlignHCenter);
    m_pages->addWidget(busy);
    m_pages->addWidget(scroll);
    outer->addWidget(m_pages, 1);

    SalesReturnService* service = &context.billing().salesReturns();
    const QString returnId = m_return.returnId;
    runAsync(
        this, [service, returnId] { return service->getReturnItems(returnId); },
        [this](AsyncResult<std::vector<SalesReturnLineItem>> result) {
            if (result.ok())
                m_lines = *result.value;
            else
                SnackBar::showError(this, result.message());
            build();
            setLoading(false);
            Q_EMIT settled();
        });
}

void SalesReturnDetailScreen::setLoading(bool loading) {
    m_loading = loading;
    m_pages->setCurrentIndex(loading ? 0 : 1);
}

QString SalesReturnDetailScreen::lineQuantity(int index) const {
    if (index < 0 || index >= int(m_lines.size())) return {};
    const SalesReturnLineItem& l = m_lines[size_t(index)];
    return NumberForms::shortestDecimal(l.quantity) + QLatin1Char(' ') + l.unit;
}

QString SalesReturnDetailScreen::lineDetail(int index) const {
    if (index < 0 || index >= int(m_lines.size())) return {};
    const SalesReturnLineItem& l = m_lines[size_t(index)];
    return QStringLiteral("Batch: ") + l.batchNumber + QStringLiteral(" • Rate: ") + rupees(l.rate);
}

std::vector<std::pair<QString, QString>> SalesReturnDetailScreen::summaryRows() const {
    std::vector<std::pair<QString, QString>> rows{{QStringLiteral("Subtotal"), rupees(m_return.subtotal)},
                                                  {QStringLiteral("CGST"), rupees(m_return.cgst)},
                                                  {QStringLiteral("SGST"), rupees(m_return.sgst)}};
    // An inter-state return shows its IGST, so the rows add up to the refund.
    if (m_return.igst > 0) rows.emplace_back(QStringLiteral("IGST"), rupees(m_return.igst));
    rows.emplace_back(QStringLiteral("TOTAL REFUND"), rupees(m_return.totalAmount));
    return rows;
}

void SalesReturnDetailScreen::build() {
    QWidget* host = m_body->parentWidget();
    const int margin = Responsive::isMobile(this) ? 12 : 32;
    m_body->setContentsMargins(margin, 16, margin, 16);

    QFrame* header = card(host);
    auto* top = new QHBoxLayout;
    top->addWidget(infoColumn(header, QStringLiteral("CUSTOMER"), m_return.customerName), 1);
    auto* status = new QLabel(m_return.status.toUpper(), header);
    status->setStyleSheet(QStringLiteral("background: #dcfce7; color: #166534; padding: 2px 8px; font-weight: 700;"));
    top->addWidget(status, 0, Qt::AlignTop);
    layoutOf(header)->addLayout(top);
    layoutOf(header)->addWidget(rule(header));
    auto* info = new QHBoxLayout;
    info->addWidget(infoColumn(header, QStringLiteral("Return No"), m_return.returnNo));
    info->addWidget(infoColumn(header, QStringLiteral("Date"), DateForms::day(m_return.returnDate)));
    info->addWidget(infoColumn(header, QStringLiteral("Original Invoice"), m_return.originalInvoiceNo));
    layoutOf(header)->addLayout(info);
    if (m_return.reason && !m_return.reason->isEmpty()) {
        layoutOf(header)->addWidget(rule(header));
        layoutOf(header)->addWidget(new QLabel(QStringLiteral("Reason: ") + *m_return.reason, header));
    }
    m_body->addWidget(header);

    QFrame* items = card(host);
    auto* itemsTitle = new QLabel(QStringLiteral("RETURNED ITEMS"), items);
    itemsTitle->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 11px; color: #6b7280;"));
    layoutOf(items)->addWidget(itemsTitle);
    layoutOf(items)->addWidget(rule(items));
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const SalesReturnLineItem& l = m_lines[size_t(i)];
        if (i > 0) layoutOf(items)->addWidget(rule(items));
        auto* row = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* name = new QLabel(l.productName, items);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        left->addWidget(name);
        left->addWidget(new QLabel(lineDetail(i), items));
        row->addLayout(left, 1);
        auto* right = new QVBoxLayout;
        auto* quantity = new QLabel(lineQuantity(i), items);
        quantity->setStyleSheet(QStringLiteral("font-weight: 700;"));
        right->addWidget(quantity, 0, Qt::AlignRight);
        auto* amount = new QLabel(rupees(l.amount), items);
        amount->setStyleSheet(QStringLiteral("color: #6b7280;"));
        right->addWidget(amount, 0, Qt::AlignRight);
        row->addLayout(right);
        layoutOf(items)->addLayout(row);
    }
    m_body->addWidget(items);

    QFrame* summary = card(host);
    for (const auto& [label, amount] : summaryRows()) {
        const bool total = label == QStringLiteral("TOTAL REFUND");
        if (total) layoutOf(summary)->addWidget(rule(summary));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(label, summary), 1);
        auto* value = new QLabel(amount, summary);
        if (total) value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #e65100;"));
        row->addWidget(value);
        layoutOf(summary)->addLayout(row);
    }
    m_body->addWidget(summary);
    m_print = new QPushButton(QStringLiteral("🖨 PRINT RETURN RECEIPT"), host);
    connect(m_print, &QPushButton::clicked, this, &SalesReturnDetailScreen::printReturn);
    m_body->addWidget(m_print);
    m_body->addStretch(1);
}

void SalesReturnDetailScreen::printReturn() {
    setLoading(true);
    AppContext* context = &m_context;
    const SalesReturn ret = m_return;
    const std::vector<SalesReturnLineItem> lines = m_lines;
    runAsync(
        this,
        [context, ret, lines] {
            const std::optional<Vendor> shop = context->vendors().getCurrentVendor();
            context->pdf().printSalesReturn(lines, ret, shop);
        },
        [this](AsyncResult<void> result) {
            setLoading(false);
            if (!result.ok()) SnackBar::showError(this, QStringLiteral("Error printing: ") + result.message());
            Q_EMIT settled();
        });
}

void SalesReturnDetailScreen::editReturn() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<SalesReturnDetailScreen> self(this);
    router->push(QStringLiteral("/sales-returns/create"), SalesReturnEdit{m_return, m_lines},
                 [self](const std::any& result) {
                     const auto* changed = std::any_cast<bool>(&result);
                     if (!self || !changed || !*changed) return;
                     if (AppRouter* r = AppRouter::of(self)) r->maybePop(std::any(true));
                 });
}

void SalesReturnDetailScreen::deleteReturn() {
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Cancel Sales Return");
    ask.message =
        QStringLiteral("This will revert stock and all related financial changes. This action cannot be undone.");
    ask.confirmLabel = QStringLiteral("Yes, Cancel Return");
    ask.cancelLabel = QStringLiteral("No");
    ask.variant = ConfirmDialogVariant::warning;
    ask.icon = glyphIcon(QStringLiteral("↶"), ConfirmationDialog::accentColor(ConfirmDialogVariant::warning), 28);
    if (!ConfirmationDialog::show(this, ask)) return;
    setLoading(true);
    SalesReturnService* service = &m_context.billing().salesReturns();
    const QString returnId = m_return.returnId;
    runAsync(
        this, [service, returnId] { service->deleteReturn(returnId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) {
                setLoading(false);
                SnackBar::show(this, result.message());
                Q_EMIT settled();
                return;
            }
            if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(true));
        });
}
