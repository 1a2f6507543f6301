/*
 * Shows one purchased batch with its product, supplier and shop, and offers to cancel the
 * purchase, print it or export it. The constructor lays out the bar with its buttons hidden and
 * starts one look-up on the pool; when that settles, its callback stores the records, reveals the
 * permitted buttons and has build() fill the body. Figures, the cancel check and the exports all
 * read m_batch as it was handed in, which is not reloaded here. A successful cancellation finishes
 * the screen with true, while printing and exporting leave it open.
 */
#include "screens/purchasing/purchase_batch_detail_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "services/documents/procurement_audit_report.h"
#include "utils/system_time.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "services/documents/workbook.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "widgets/loading_pane.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

QString rupees(double value) { return NumberForms::screenMoney(value); }

// Carries the three look-ups from the pool to the screen in one piece, so they are stored together
// or, when one of them throws, not at all.
struct Details {
    std::optional<Product> product;
    std::optional<Supplier> supplier;
    std::optional<Vendor> shop;
};

// Matches without regard to case; a status outside these three, such as "cancelled", gets the
// muted tone.
QColor statusColour(const QString& status) {
    const QString s = status.toLower();
    if (s == QStringLiteral("active")) return tone::success;
    if (s == QStringLiteral("expired")) return tone::danger;
    if (s == QStringLiteral("recalled")) return tone::warning;
    return tone::inkMuted;
}

// The frame's layout is a QVBoxLayout in every case, which detailRow() and build() rely on when
// they cast it. An empty title adds no heading, as the header card does.
QFrame* card(QWidget* parent, const QString& title) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("detailCard"));
    theme::setRole(frame, Role::card);
    auto* layout = new QVBoxLayout(frame);
    if (!title.isEmpty()) {
        auto* heading = plainLabel(title, frame, Role::sectionHeading);
        layout->addWidget(heading);
    }
    return frame;
}

// The frame must come from card(), because its layout is cast to QVBoxLayout without a check. The
// default QColor() is invalid and means no tone, so bold alone then decides the value's role.
void detailRow(QFrame* frame, const QString& label, const QString& value, bool bold = false,
               const QColor& colour = QColor()) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, frame), 1);
    auto* v = new QLabel(value, frame);
    if (colour.isValid())
        theme::setRole(v, bold ? Role::strong : Role::toneText, colour);
    else if (bold)
        theme::setRole(v, Role::strong);
    row->addWidget(v);
    static_cast<QVBoxLayout*>(frame->layout())->addLayout(row);
}

} // namespace

PurchaseBatchDetailScreen::PurchaseBatchDetailScreen(AppContext& context, ProductBatch batch, QWidget* parent)
    : QWidget(parent), m_context(context), m_batch(std::move(batch)) {
    setObjectName(QStringLiteral("PurchaseBatchDetailScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = plainLabel(QStringLiteral("Procurement Details"), this, Role::title);
    bar->addWidget(title, 1);
    // Read once here and copied into the look-up's callback, so both export buttons follow the
    // permission as it was when the screen opened.
    const bool canExport = context.auth().hasPermission(QStringLiteral("procurement_export"));
    m_excelButton = new QPushButton(QStringLiteral("Excel"), this);
    m_excelButton->setToolTip(QStringLiteral("Export Excel"));
    m_pdfButton = new QPushButton(QStringLiteral("PDF"), this);
    m_pdfButton->setToolTip(QStringLiteral("Export PDF"));
    m_printButton = new QPushButton(QStringLiteral("Print"), this);
    m_printButton->setObjectName(QStringLiteral("print"));
    m_printButton->setToolTip(QStringLiteral("Print Details"));
    m_cancelButton = new QPushButton(QStringLiteral("Cancel Purchase"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelPurchase"));
    m_cancelButton->setToolTip(QStringLiteral("Cancel Purchase"));
    theme::setRole(m_cancelButton, Role::secondaryAction, tone::danger);
    // The buttons stay hidden until the look-up settles, since a print or export started earlier
    // would go out without the product and supplier names.
    for (QPushButton* b : {m_excelButton, m_pdfButton, m_printButton, m_cancelButton}) {
        b->hide();
        bar->addWidget(b);
    }
    connect(m_excelButton, &QPushButton::clicked, this, &PurchaseBatchDetailScreen::exportExcel);
    connect(m_pdfButton, &QPushButton::clicked, this, &PurchaseBatchDetailScreen::exportPdf);
    connect(m_printButton, &QPushButton::clicked, this, &PurchaseBatchDetailScreen::printDetail);
    connect(m_cancelButton, &QPushButton::clicked, this, &PurchaseBatchDetailScreen::confirmCancel);
    outer->addLayout(bar);

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    auto* scroll = scrollPage(nullptr, m_pages);
    auto* body = new QWidget(scroll);
    body->setMaximumWidth(900);
    m_body = new QVBoxLayout(body);
    scroll->setWidget(body);
    m_pages->setContent(scroll);
    outer->addWidget(m_pages, 1);

    ProductService* products = &context.inventory().products();
    SupplierService* suppliers = &context.purchasing().suppliers();
    VendorService* vendors = &context.vendors();
    // The ids are copied and the services taken as pointers so that the pool job does not reach
    // into the screen, which belongs to the GUI thread and may close first.
    const QString productId = m_batch.productId;
    const QString supplierId = m_batch.supplierId;
    runAsync(
        this,
        [products, suppliers, vendors, productId, supplierId] {
            Details d;
            d.product = products->getProduct(productId);
            d.supplier = suppliers->getSupplierById(supplierId);
            d.shop = vendors->getCurrentVendor();
            return d;
        },
        [this, canExport](AsyncResult<Details> result) {
            // A failed look-up stores none of them: the fallbacks show.
            if (result.ok()) {
                m_product = result.value->product;
                m_supplier = result.value->supplier;
                m_shop = result.value->shop;
            }
            // This runs after a failed look-up too: the batch itself is known, so it can still be
            // shown, printed and cancelled.
            m_excelButton->setVisible(canExport);
            m_pdfButton->setVisible(canExport);
            m_printButton->show();
            // Two conditions must both hold: the batch is untouched and the user may delete
            // procurements.
            m_cancelButton->setVisible(canCancel(m_batch) &&
                                       m_context.auth().hasPermission(QStringLiteral("procurement_delete")));
            build();
            m_pages->showContent();
        });
}

bool PurchaseBatchDetailScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

// The last comparison catches units that left without being sold or reserved. With 100 received,
// 100 available and none sold or reserved the purchase can be cancelled; with 98 available it
// cannot, even if the sold count is 0.
bool PurchaseBatchDetailScreen::canCancel(const ProductBatch& b) {
    return !b.isDeleted && b.status != QStringLiteral("cancelled") && b.quantitySold == 0 && b.quantityReserved == 0 &&
           b.quantityAvailable == b.quantityReceived;
}

// The percentage is profit over cost, not over MRP: 10 units with cost 80 and MRP 100 cost 800 and
// bring a profit of 200, which gives "25.0%". A cost of zero is replaced by 1 as divisor, so a
// batch with nothing received gives "0.0%" instead of a division by zero.
QString PurchaseBatchDetailScreen::marginText(const ProductBatch& b) {
    const double cost = b.costPrice * b.quantityReceived;
    const double profit = b.mrp * b.quantityReceived - cost;
    return QString::number(profit / (cost > 0 ? cost : 1) * 100, 'f', 1) + QStringLiteral("%");
}

QString PurchaseBatchDetailScreen::headerTitle() const {
    return m_product ? m_product->name.toUpper() : QStringLiteral("UNKNOWN PRODUCT");
}

QString PurchaseBatchDetailScreen::supplierTitle() const {
    return m_supplier ? m_supplier->name : QStringLiteral("Unknown Supplier");
}

// Appends to m_body without clearing it, so it must run only once, and only after the look-up has
// settled, because the titles are read from the stored records here.
void PurchaseBatchDetailScreen::build() {
    const ProductBatch& b = m_batch;
    QWidget* host = m_body->parentWidget();

    QFrame* header = card(host, QString());
    auto* top = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    auto* heading = plainLabel(headerTitle(), header, Role::title);
    names->addWidget(heading);
    names->addWidget(new QLabel(QStringLiteral("BATCH: ") + b.batchNumber, header));
    top->addLayout(names, 1);
    auto* badge = plainLabel(b.status.toUpper(), header, Role::strong, statusColour(b.status));
    badge->setObjectName(QStringLiteral("statusBadge"));
    top->addWidget(badge);
    static_cast<QVBoxLayout*>(header->layout())->addLayout(top);
    auto* facts = new QHBoxLayout;
    // The English locale is fixed so that the month reads the same whatever the system language;
    // an expiry in March shows as MAR and the year.
    const QString expiry =
        b.expiryDate ? QLocale(QLocale::English).toString(b.expiryDate->date(), QStringLiteral("MMM yyyy")).toUpper()
                     : QStringLiteral("N/A");
    for (const auto& [label, value] :
         std::vector<std::pair<QString, QString>>{{QStringLiteral("MRP"), rupees(b.mrp)},
                                                  {QStringLiteral("COST PRICE"), rupees(b.costPrice)},
                                                  {QStringLiteral("EXPIRY"), expiry}})
        facts->addWidget(new QLabel(label + QStringLiteral("\n") + value, header));
    static_cast<QVBoxLayout*>(header->layout())->addLayout(facts);
    m_body->addWidget(header);

    QFrame* stock = card(host, QStringLiteral("STOCK QUANTITIES"));
    auto* figures = new QHBoxLayout;
    for (const auto& [label, value] :
         std::vector<std::pair<QString, int>>{{QStringLiteral("Initial Received"), b.quantityReceived},
                                              {QStringLiteral("Current Available"), b.quantityAvailable},
                                              {QStringLiteral("Reserved"), b.quantityReserved},
                                              {QStringLiteral("Total Sold"), b.quantitySold}})
        figures->addWidget(new QLabel(QString::number(value) + QStringLiteral("\n") + label, stock));
    static_cast<QVBoxLayout*>(stock->layout())->addLayout(figures);
    auto* fill = new QProgressBar(stock);
    // The upper end is kept at 1 or more because a QProgressBar whose range is 0 to 0 shows a busy
    // animation instead of an empty bar.
    fill->setRange(0, qMax(1, b.quantityReceived));
    // Stock outside the range is clamped, so 120 available of 100 received fills the bar. A
    // received count below 1 is handled first, as a negative one would give qBound an upper limit
    // under its lower one.
    fill->setValue(b.quantityReceived < 1 ? 0 : qBound(0, b.quantityAvailable, b.quantityReceived));
    fill->setTextVisible(false);
    stock->layout()->addWidget(fill);
    // The cast to double avoids an integer division, which would turn 45 of 60 into 0 instead of
    // 75.0%. Unlike the bar this figure is not clamped: 120 of 100 reads 120.0%.
    stock->layout()->addWidget(new QLabel(
        QString::number(double(b.quantityAvailable) / (b.quantityReceived < 1 ? 1 : b.quantityReceived) * 100, 'f', 1) +
            QStringLiteral("% stock remaining in this batch"),
        stock));

    QFrame* money = card(host, QStringLiteral("FINANCIAL ANALYSIS"));
    // Both totals count the units received, not those still available, so sales from the batch do
    // not change the analysis.
    const double cost = b.costPrice * b.quantityReceived;
    const double mrpValue = b.mrp * b.quantityReceived;
    detailRow(money, QStringLiteral("Unit Cost Price"), rupees(b.costPrice));
    detailRow(money, QStringLiteral("Unit MRP"), rupees(b.mrp));
    detailRow(money, QStringLiteral("Total Procurement Cost"), rupees(cost), true);
    detailRow(money, QStringLiteral("Total MRP Value"), rupees(mrpValue));
    detailRow(money, QStringLiteral("Potential Profit"), rupees(mrpValue - cost), false, tone::success);
    detailRow(money, QStringLiteral("Profit Margin"), marginText(b), true);
    // findChildren() lists the labels in the order they were created, and detailRow() creates the
    // value after its caption, so the last one is the margin's value. A row added between these
    // two lines would take the name instead.
    money->findChildren<QLabel*>().last()->setObjectName(QStringLiteral("margin"));

    QFrame* source = card(host, QStringLiteral("SUPPLY SOURCE"));
    auto* supplierName = plainLabel(supplierTitle(), source, Role::strong);
    source->layout()->addWidget(supplierName);
    source->layout()->addWidget(new QLabel(QStringLiteral("ID: ") + b.supplierId, source));
    // Invoice and purchase order are optional, and a batch without one gets no row for it rather
    // than an empty one.
    if (b.invoiceNumber) detailRow(source, QStringLiteral("Vendor Invoice"), *b.invoiceNumber);
    if (b.purchaseOrderId) detailRow(source, QStringLiteral("Purchase Order"), *b.purchaseOrderId);
    detailRow(source, QStringLiteral("Vendor ID"), b.vendorId);

    QFrame* timeline = card(host, QStringLiteral("BATCH TIMELINE"));
    detailRow(timeline, QStringLiteral("Received on"), DateForms::day(b.receivedDate));
    if (b.manufacturingDate) detailRow(timeline, QStringLiteral("Manufactured"), DateForms::day(*b.manufacturingDate));
    if (b.expiryDate) detailRow(timeline, QStringLiteral("Expiry Date"), DateForms::day(*b.expiryDate));
    detailRow(timeline, QStringLiteral("Created By"), b.createdBy);
    detailRow(timeline, QStringLiteral("Created At"),
              QLocale(QLocale::English).toString(b.createdAt, QStringLiteral("dd MMM yyyy HH:mm")));

    // The layout is chosen once, while building. A mobile screen stacks the four cards in the
    // order listed; otherwise stock and money share a left column twice as wide as the right one.
    if (Responsive::isMobile(this)) {
        for (QFrame* f : {stock, money, source, timeline}) m_body->addWidget(f);
    } else {
        auto* columns = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        auto* right = new QVBoxLayout;
        left->addWidget(stock);
        left->addWidget(money);
        right->addWidget(source);
        right->addWidget(timeline);
        columns->addLayout(left, 2);
        columns->addLayout(right, 1);
        m_body->addLayout(columns);
    }
    // Takes up the spare height, so the cards keep to the top instead of being spread over a tall
    // window.
    m_body->addStretch(1);
}

// ---- cancel, print, exports ----

void PurchaseBatchDetailScreen::confirmCancel() {
    // The box is allocated on the heap and opened without blocking, so this method returns before
    // the user answers; WA_DeleteOnClose frees it once it is closed.
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("cancelPurchaseDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Cancel this purchase?"));
    box->setText(QStringLiteral("Cancel this purchase?"));
    box->setInformativeText(
        QStringLiteral("This voids the entire receipt of batch %1: the %2 received unit(s) are removed "
                       "from stock and the supplier credit is reversed. Only possible while no unit "
                       "has been sold or reserved. This cannot be undone.")
            .arg(m_batch.batchNumber)
            .arg(m_batch.quantityReceived));
    QPushButton* keep = box->addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel Purchase"), QMessageBox::DestructiveRole);
    // Makes Escape and the box's close button count as Keep, so dismissing the question does not
    // void the receipt.
    box->setEscapeButton(keep);
    // The clicked button is compared because the number that finished() delivers is not a
    // dependable answer for buttons added with addButton().
    connect(box, &QMessageBox::finished, this, [this, box, cancel](int) {
        if (box->clickedButton() == cancel) cancelPurchase();
    });
    box->open();
}

// m_cancelling lets one cancellation run at a time, whichever way this is called, and the disabled
// button shows it. Both are undone before the result is looked at, so a failure reports its
// message and leaves the screen open for another try.
void PurchaseBatchDetailScreen::cancelPurchase() {
    if (m_cancelling) return;
    m_cancelling = true;
    m_cancelButton->setEnabled(false);
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    const QString batchId = m_batch.batchId;
    runAsync(
        this, [batches, batchId] { batches->cancelPurchase(batchId); },
        [this](AsyncResult<void> result) {
            m_cancelling = false;
            m_cancelButton->setEnabled(true);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                return;
            }
            SnackBar::showSuccess(this, QStringLiteral("Purchase cancelled and stock reversed."));
            // Reached only when the service has returned without an error, so true tells the
            // opener that the purchase really was cancelled.
            finish(true);
        });
}

void PurchaseBatchDetailScreen::printDetail() {
    if (m_printing) return;
    // A terminal may have no printing service. This is checked before m_printing is set, since
    // returning later would leave the flag on and block further prints.
    PrintingService* printing = m_context.printingService();
    if (!printing) {
        SnackBar::showError(this, QStringLiteral("Printing failed: no printer service on this terminal."));
        return;
    }
    m_printing = true;
    m_printButton->setEnabled(false);
    // The report's input and the time are put together before the job starts, so the print carries
    // the moment it was asked for, in local time, not the moment the pool got to it.
    const ProcurementAuditReport::Input input{m_batch, m_product, m_supplier, m_shop};
    const QDateTime now = m_context.systemTime().now().toLocalTime();
    runAsync(
        this, [printing, input, now] { ProcurementAuditReport::print(*printing, input, now); },
        [this](AsyncResult<void> result) {
            m_printing = false;
            m_printButton->setEnabled(true);
            // Success is silent here; only a failure is reported, and the button is usable again
            // in both cases.
            if (!result.ok()) SnackBar::showError(this, QStringLiteral("Printing failed: ") + result.message());
        });
}

// The rows both exports open with: what the batch is and where it came from.
std::vector<QStringList> PurchaseBatchDetailScreen::headRows() const {
    const ProductBatch& b = m_batch;
    // When a look-up found nothing, product and supplier fall back to their ids, so an exported
    // sheet can still be traced, whereas the screen shows "UNKNOWN PRODUCT" and "Unknown
    // Supplier".
    return {{QStringLiteral("Product"), m_product ? m_product->name : b.productId},
            {QStringLiteral("Batch No"), b.batchNumber},
            {QStringLiteral("Supplier"), m_supplier ? m_supplier->name : b.supplierId},
            {QStringLiteral("Invoice No"), b.invoiceNumber.value_or(QString())},
            {QStringLiteral("Received Date"), DateForms::day(b.receivedDate)},
            {QStringLiteral("Expiry Date"), b.expiryDate ? DateForms::day(*b.expiryDate) : QStringLiteral("No expiry")}};
}

// Prices carry "Rs. " in the value here, while excelRows() puts the unit in the caption and leaves
// the cell a bare figure.
std::vector<QStringList> PurchaseBatchDetailScreen::pdfRows() const {
    const ProductBatch& b = m_batch;
    std::vector<QStringList> rows = headRows();
    rows.insert(rows.end(), {{QStringLiteral("Qty Received"), QString::number(b.quantityReceived)},
                             {QStringLiteral("Qty Available"), QString::number(b.quantityAvailable)},
                             {QStringLiteral("Cost Price"), QStringLiteral("Rs. ") + QString::number(b.costPrice, 'f', 2)},
                             {QStringLiteral("MRP"), QStringLiteral("Rs. ") + QString::number(b.mrp, 'f', 2)},
                             {QStringLiteral("Status"), b.status}});
    return rows;
}

// Total Value counts the units still available, unlike the procurement cost on the screen: at cost
// 80 with 10 received and 4 left it is 320.00, not 800.00.
std::vector<QStringList> PurchaseBatchDetailScreen::excelRows() const {
    const ProductBatch& b = m_batch;
    std::vector<QStringList> rows = headRows();
    rows.insert(rows.end(),
                {{QStringLiteral("Mfg Date"),
                  b.manufacturingDate ? DateForms::day(*b.manufacturingDate) : QStringLiteral("N/A")},
                 {QStringLiteral("Qty Received"), QString::number(b.quantityReceived)},
                 {QStringLiteral("Qty Available"), QString::number(b.quantityAvailable)},
                 {QStringLiteral("Qty Sold"), QString::number(b.quantitySold)},
                 {QStringLiteral("Cost Price (Rs.)"), QString::number(b.costPrice, 'f', 2)},
                 {QStringLiteral("MRP (Rs.)"), QString::number(b.mrp, 'f', 2)},
                 {QStringLiteral("Total Value (Rs.)"), QString::number(b.costPrice * b.quantityAvailable, 'f', 2)},
                 {QStringLiteral("Status"), b.status}});
    return rows;
}

void PurchaseBatchDetailScreen::exportPdf() {
    QPointer<PurchaseBatchDetailScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Procurement Detail"),
                            {QStringLiteral("Field"), QStringLiteral("Value")}, pdfRows(), {1.0, 2.0},
                            QStringLiteral("Batch: ") + m_batch.batchNumber, std::nullopt, [self] {
                                // The export may end after the screen has closed, so the signal is
                                // sent only if the weak pointer still finds it.
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void PurchaseBatchDetailScreen::exportExcel() {
    std::vector<WorkbookRow> rows;
    // Reads exactly two cells from each row, so every row added to headRows() or excelRows() must
    // hold a caption and a value.
    for (const QStringList& r : excelRows()) rows.push_back({r[0], r[1]});
    QPointer<PurchaseBatchDetailScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(),
                              QStringLiteral("Procurement Detail - ") + m_batch.batchNumber,
                              {QStringLiteral("Field"), QStringLiteral("Value")}, rows, std::nullopt, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
