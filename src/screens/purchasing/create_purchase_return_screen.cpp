#include "screens/purchasing/create_purchase_return_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/vendor_service.h"
#include "utils/error_handler.h"
#include "utils/system_time.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "utils/number_forms.h"

namespace {

constexpr int kMessageMs = 4000;

QString rupees(double amount) { return NumberForms::screenMoney(amount); }

// A return mirrors its purchase: it is taxed at the rate stored with the batch when it was received,
// the product's present rate only for a batch without one.
double returnRate(const ProductBatch& batch, const Product* product) {
    if (batch.gstRate) return *batch.gstRate;
    return product ? product->gstRate.value_or(0) : 0;
}

// A plain decimal with at least one digit after the point: 12 → "12.0", 12.5 → "12.5".
QString plainDecimal(double value) {
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

QString normalisedState(const std::optional<QString>& state) { return state ? state->trimmed().toLower() : QString(); }

QLabel* summaryRow(QVBoxLayout* into, const QString& label, QWidget* parent) {
    auto* row = new QHBoxLayout;
    auto* name = new QLabel(label, parent);
    name->setStyleSheet(QStringLiteral("color: #64748b;"));
    auto* value = new QLabel(parent);
    row->addWidget(name);
    row->addStretch(1);
    row->addWidget(value);
    into->addLayout(row);
    return value;
}

} // namespace

CreatePurchaseReturnScreen::CreatePurchaseReturnScreen(AppContext& context, std::optional<PurchaseReturnEdit> edit,
                                                       QWidget* parent)
    : QWidget(parent), m_context(context), m_edit(std::move(edit)) {
    setObjectName(QStringLiteral("CreatePurchaseReturnScreen"));
    if (m_edit)
        for (const PurchaseReturnLineItem& line : m_edit->lines)
            if (!line.batchId.isEmpty()) m_held[line.batchId] += line.quantity;

    auto* outer = new QVBoxLayout(this);
    auto* appBar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    auto* title = new QLabel(QStringLiteral("Return Out Terminal"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    m_changeSupplier = new QPushButton(QStringLiteral("⟳ Change Supplier"), this);
    m_changeSupplier->hide();
    appBar->addWidget(back);
    appBar->addWidget(title, 1);
    appBar->addWidget(m_changeSupplier);
    outer->addLayout(appBar);

    m_pages = new QStackedWidget(this);
    // Loading.
    auto* busy = new QWidget(m_pages);
    (new QVBoxLayout(busy))
        ->addWidget(new BusySpinner(QColor(QStringLiteral("#2563eb")), 32, busy), 0, Qt::AlignCenter);
    // Supplier lookup.
    auto* lookup = new QWidget(m_pages);
    auto* lookupOuter = new QVBoxLayout(lookup);
    auto* panel = new QWidget(lookup);
    panel->setMaximumWidth(600);
    auto* panelLayout = new QVBoxLayout(panel);
    auto* icon = new QLabel(QStringLiteral("🚚"), panel);
    icon->setStyleSheet(QStringLiteral("font-size: 40px;"));
    auto* heading = new QLabel(QStringLiteral("Purchase Return Entry"), panel);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* line =
        new QLabel(QStringLiteral("Select a supplier to view their active stock batches and process a return."), panel);
    line->setWordWrap(true);
    m_searchButton = new QPushButton(QStringLiteral("SEARCH SUPPLIER"), panel);
    panelLayout->addWidget(icon, 0, Qt::AlignHCenter);
    panelLayout->addWidget(heading, 0, Qt::AlignHCenter);
    panelLayout->addWidget(line, 0, Qt::AlignHCenter);
    panelLayout->addWidget(m_searchButton);
    lookupOuter->addStretch(1);
    lookupOuter->addWidget(panel, 0, Qt::AlignHCenter);
    lookupOuter->addStretch(1);
    // Batches with the summary.
    m_split = new QWidget(m_pages);
    auto* split = new QBoxLayout(QBoxLayout::LeftToRight, m_split);
    m_batchArea = new QWidget(m_split);
    auto* area = new QVBoxLayout(m_batchArea);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("🏢"), m_batchArea));
    auto* names = new QVBoxLayout;
    m_supplierName = new QLabel(m_batchArea);
    m_supplierName->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    m_supplierId = new QLabel(m_batchArea);
    names->addWidget(m_supplierName);
    names->addWidget(m_supplierId);
    header->addLayout(names, 1);
    area->addLayout(header);
    auto* divider = new QFrame(m_batchArea);
    divider->setFrameShape(QFrame::HLine);
    area->addWidget(divider);
    m_empty = new QLabel(QStringLiteral("No active stock found for this supplier"), m_batchArea);
    m_empty->setAlignment(Qt::AlignCenter);
    area->addWidget(m_empty);
    auto* scroll = new QScrollArea(m_batchArea);
    scroll->setWidgetResizable(true);
    m_cardsHost = new QWidget(scroll);
    m_cards = new QVBoxLayout(m_cardsHost);
    m_cards->addStretch(1);
    scroll->setWidget(m_cardsHost);
    area->addWidget(scroll, 1);
    m_summary = new QFrame(m_split);
    m_summary->setObjectName(QStringLiteral("returnSummary"));
    auto* summary = new QVBoxLayout(m_summary);
    auto* summaryTitle = new QLabel(QStringLiteral("RETURN OUT SUMMARY"), m_summary);
    summaryTitle->setStyleSheet(QStringLiteral("font-weight: 700; letter-spacing: 1px;"));
    summary->addWidget(summaryTitle);
    m_value = summaryRow(summary, QStringLiteral("Purchase Value"), m_summary);
    m_gst = summaryRow(summary, QStringLiteral("GST Adjustment"), m_summary);
    auto* rule = new QFrame(m_summary);
    rule->setFrameShape(QFrame::HLine);
    summary->addWidget(rule);
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("TOTAL DEBIT"), m_summary));
    totalRow->addStretch(1);
    m_total = new QLabel(m_summary);
    m_total->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 700;"));
    totalRow->addWidget(m_total);
    summary->addLayout(totalRow);
    summary->addWidget(new QLabel(QStringLiteral("Ref. Purchase Invoice No (Optional)"), m_summary));
    m_reference = new QLineEdit(m_summary);
    summary->addWidget(m_reference);
    summary->addWidget(new QLabel(QStringLiteral("Reason for Return"), m_summary));
    m_reason = new QLineEdit(m_summary);
    m_reason->setPlaceholderText(QStringLiteral("e.g. Near Expiry, Damaged, Wrong Supply"));
    summary->addWidget(m_reason);
    summary->addStretch(1);
    m_confirm = new QPushButton(QStringLiteral("CONFIRM RETURN OUT"), m_summary);
    summary->addWidget(m_confirm);
    split->addWidget(m_batchArea, 1);
    split->addWidget(m_summary);
    // A failed read of the return being edited.
    auto* failed = new QWidget(m_pages);
    auto* failedLayout = new QVBoxLayout(failed);
    m_failure = new QLabel(failed);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry"), failed);
    failedLayout->addStretch(1);
    failedLayout->addWidget(m_failure);
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch(1);

    m_pages->addWidget(busy);
    m_pages->addWidget(lookup);
    m_pages->addWidget(m_split);
    m_pages->addWidget(failed);
    outer->addWidget(m_pages, 1);

    connect(back, &QPushButton::clicked, this, [this] { leave(false); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { leave(false); });
    connect(m_searchButton, &QPushButton::clicked, this, &CreatePurchaseReturnScreen::openSupplierSearch);
    connect(m_changeSupplier, &QPushButton::clicked, this, &CreatePurchaseReturnScreen::changeSupplier);
    connect(m_confirm, &QPushButton::clicked, this, &CreatePurchaseReturnScreen::submitReturn);
    connect(retry, &QPushButton::clicked, this, &CreatePurchaseReturnScreen::loadExisting);

    if (m_edit) {
        m_reason->setText(m_edit->purchaseReturn.reason.value_or(QString()));
        m_reference->setText(m_edit->purchaseReturn.originalInvoiceNo.value_or(QString()));
        loadExisting();
    } else {
        setView(View::lookup);
    }
}

CreatePurchaseReturnScreen::View CreatePurchaseReturnScreen::view() const { return View(m_pages->currentIndex()); }

void CreatePurchaseReturnScreen::setView(View view) {
    m_loading = view == View::loading;
    m_pages->setCurrentIndex(int(view));
    // An edited return keeps its supplier.
    m_changeSupplier->setVisible(!m_edit && view == View::batches && m_supplier);
    if (view == View::batches) {
        const bool desktop = Responsive::isDesktop(this);
        auto* split = static_cast<QBoxLayout*>(m_split->layout());
        split->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        if (desktop)
            m_summary->setFixedWidth(400);
        else {
            m_summary->setMinimumWidth(0);
            m_summary->setMaximumWidth(QWIDGETSIZE_MAX);
        }
    }
}

double CreatePurchaseReturnScreen::quantity(const QString& batchId) const {
    const auto it = m_quantities.find(batchId);
    return it == m_quantities.end() ? 0 : it->second;
}

int CreatePurchaseReturnScreen::room(const ProductBatch& batch) const {
    const auto held = m_held.find(batch.batchId);
    return batch.quantityAvailable + (held == m_held.end() ? 0 : int(std::llround(held->second)));
}

double CreatePurchaseReturnScreen::purchaseValue() const {
    double sum = 0;
    for (const ProductBatch& b : m_batches) sum += quantity(b.batchId) * b.costPrice;
    return sum;
}

double CreatePurchaseReturnScreen::gst() const {
    double sum = 0;
    for (const ProductBatch& b : m_batches) {
        const double q = quantity(b.batchId);
        if (q <= 0) continue;
        const auto p = m_products.find(b.productId);
        const double rate = returnRate(b, p == m_products.end() ? nullptr : &p->second);
        sum += q * b.costPrice * rate / 100;
    }
    return sum;
}

bool CreatePurchaseReturnScreen::isInterState(const QString& shopState, const std::optional<QString>& supplierState) {
    const QString shop = shopState.trimmed().toLower();
    const QString supplier =
        supplierState && !supplierState->trimmed().isEmpty() ? normalisedState(supplierState) : shop;
    return !supplier.isEmpty() && supplier != shop;
}

std::vector<PurchaseReturnLineItem> CreatePurchaseReturnScreen::linesFor(bool interState) const {
    std::vector<PurchaseReturnLineItem> lines;
    for (const ProductBatch& b : m_batches) {
        const double q = quantity(b.batchId);
        if (q <= 0) continue;
        const auto p = m_products.find(b.productId);
        const Product* product = p == m_products.end() ? nullptr : &p->second;
        PurchaseReturnLineItem line(m_context.systemTime().now());
        line.productId = b.productId;
        line.productName = product ? product->name : b.productId;
        line.batchId = b.batchId;
        line.batchNumber = b.batchNumber;
        line.quantity = q;
        line.unit = product ? product->unit : QString();
        line.costRate = b.costPrice;
        line.amount = b.costPrice * q;
        line.gstRate = returnRate(b, product);
        if (interState) {
            line.igst = line.gstRate / 100 * line.amount;
        } else {
            line.cgst = line.gstRate / 100 * line.amount / 2;
            line.sgst = line.cgst;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

QPushButton* CreatePurchaseReturnScreen::plusButton(int index) const {
    return index >= 0 && size_t(index) < m_cardWidgets.size() ? m_cardWidgets[size_t(index)].plus : nullptr;
}

QPushButton* CreatePurchaseReturnScreen::minusButton(int index) const {
    return index >= 0 && size_t(index) < m_cardWidgets.size() ? m_cardWidgets[size_t(index)].minus : nullptr;
}

QStringList CreatePurchaseReturnScreen::summaryTexts() const {
    return {m_value->text(), m_gst->text(), m_total->text()};
}

QString CreatePurchaseReturnScreen::batchLine(int index) const {
    return index >= 0 && size_t(index) < m_cardWidgets.size() ? m_cardWidgets[size_t(index)].details->text()
                                                              : QString();
}

QString CreatePurchaseReturnScreen::emptyText() const { return m_empty->isVisible() ? m_empty->text() : QString(); }

QString CreatePurchaseReturnScreen::failureText() const {
    return view() == View::failed ? m_failure->text() : QString();
}

void CreatePurchaseReturnScreen::openSupplierSearch() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CreatePurchaseReturnScreen> self(this);
    router->push(QStringLiteral("/purchase-returns/create/suppliers"), {}, [self](const std::any& result) {
        const auto* supplier = std::any_cast<Supplier>(&result);
        if (supplier && self) self->selectSupplier(*supplier);
    });
}

void CreatePurchaseReturnScreen::selectSupplier(const Supplier& supplier) {
    setView(View::loading);
    const quint64 generation = ++m_generation;
    PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
    const QString supplierId = supplier.supplierId;
    struct Loaded {
        std::vector<ProductBatch> batches;
        std::map<QString, Product> products;
    };
    runAsync(
        this,
        [returns, supplierId] {
            Loaded loaded;
            loaded.batches = returns->getSupplierBatches(supplierId);
            loaded.products = returns->getProductsForBatches(loaded.batches);
            return loaded;
        },
        [this, supplier, generation](AsyncResult<Loaded> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                SnackBar::show(this, AppErrorHandler::toUserMessage(result.error), SnackBar::Kind::error, kMessageMs);
                setView(m_supplier ? View::batches : View::lookup);
                return;
            }
            m_supplier = supplier;
            m_batches = std::move(result.value->batches);
            m_products = std::move(result.value->products);
            m_quantities.clear();
            for (const ProductBatch& b : m_batches) m_quantities[b.batchId] = 0;
            showBatches();
        });
}

void CreatePurchaseReturnScreen::changeSupplier() {
    if (m_edit) return;
    m_supplier.reset();
    m_batches.clear();
    setView(View::lookup);
}

void CreatePurchaseReturnScreen::loadExisting() {
    if (!m_edit) return;
    setView(View::loading);
    const quint64 generation = ++m_generation;
    PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
    SupplierService* suppliers = &m_context.purchasing().suppliers();
    const PurchaseReturn stored = m_edit->purchaseReturn;
    const std::vector<PurchaseReturnLineItem> held = m_edit->lines;
    struct Loaded {
        Supplier supplier{QDateTime()};
        std::vector<ProductBatch> batches;
        std::map<QString, Product> products;
    };
    runAsync(
        this,
        [returns, suppliers, stored, held] {
            Loaded loaded;
            // The return keeps its supplier: read it by id. One no longer stored still names the
            // batches by its id, so the stored name stands in for it.
            if (const auto found = suppliers->getSupplierById(stored.supplierId)) {
                loaded.supplier = *found;
            } else {
                loaded.supplier.supplierId = stored.supplierId;
                loaded.supplier.name = stored.supplierName;
                loaded.supplier.vendorId = stored.vendorId;
            }
            loaded.batches = returns->getBatchesForEdit(stored.supplierId, held);
            loaded.products = returns->getProductsForBatches(loaded.batches);
            return loaded;
        },
        [this, generation](AsyncResult<Loaded> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                m_failure->setText(QStringLiteral("Could not load this return: ") +
                                   AppErrorHandler::toUserMessage(result.error));
                setView(View::failed);
                return;
            }
            m_supplier = std::move(result.value->supplier);
            m_batches = std::move(result.value->batches);
            m_products = std::move(result.value->products);
            m_quantities.clear();
            for (const ProductBatch& b : m_batches) m_quantities[b.batchId] = 0;
            // A later line of the same batch replaces an earlier one.
            for (const PurchaseReturnLineItem& line : m_edit->lines)
                if (m_quantities.count(line.batchId)) m_quantities[line.batchId] = line.quantity;
            showBatches();
        });
}

void CreatePurchaseReturnScreen::showBatches() {
    m_supplierName->setText(m_supplier ? m_supplier->name : QString());
    m_supplierId->setText(QStringLiteral("Supplier ID: ") + (m_supplier ? m_supplier->supplierId : QString()));
    for (QObject* child : m_cardsHost->children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->deleteLater();
    while (m_cards->count() > 0) delete m_cards->takeAt(0);
    m_cardWidgets.clear();
    for (size_t i = 0; i < m_batches.size(); ++i) {
        const ProductBatch& b = m_batches[i];
        const auto p = m_products.find(b.productId);
        const Product* product = p == m_products.end() ? nullptr : &p->second;
        auto* card = new QFrame(m_cardsHost);
        card->setObjectName(QStringLiteral("batchReturnCard"));
        card->setStyleSheet(QStringLiteral("#batchReturnCard { border: 1px solid #e5e7eb; border-radius: 8px; }"));
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        auto* name = new QLabel(product ? product->name : b.productId, card);
        name->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* details = new QLabel(QStringLiteral("Batch: ") + b.batchNumber + QStringLiteral(" • Cost: ₹") +
                                       plainDecimal(b.costPrice) + QStringLiteral(" • GST: ") +
                                       plainDecimal(returnRate(b, product)) + u'%',
                                   card);
        text->addWidget(name);
        text->addWidget(details);
        top->addLayout(text, 1);
        top->addWidget(new QLabel(QStringLiteral("Available: ") + QString::number(b.quantityAvailable), card));
        layout->addLayout(top);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Return Quantity: "), card));
        auto* minus = new QPushButton(QStringLiteral("−"), card);
        auto* quantityLabel = new QLabel(card);
        auto* plus = new QPushButton(QStringLiteral("+"), card);
        row->addWidget(minus);
        row->addWidget(quantityLabel);
        row->addWidget(plus);
        row->addStretch(1);
        layout->addLayout(row);
        const int index = int(i);
        connect(minus, &QPushButton::clicked, this, [this, index] { step(index, -1); });
        connect(plus, &QPushButton::clicked, this, [this, index] { step(index, +1); });
        m_cards->addWidget(card);
        m_cardWidgets.push_back({quantityLabel, details, minus, plus});
    }
    m_cards->addStretch(1);
    m_empty->setVisible(m_batches.empty());
    refreshFigures();
    setView(View::batches);
}

void CreatePurchaseReturnScreen::step(int index, int by) {
    if (index < 0 || size_t(index) >= m_batches.size()) return;
    const ProductBatch& b = m_batches[size_t(index)];
    const double next = quantity(b.batchId) + by;
    if (next < 0 || next > room(b)) return;
    m_quantities[b.batchId] = next;
    refreshFigures();
}

void CreatePurchaseReturnScreen::refreshFigures() {
    for (size_t i = 0; i < m_cardWidgets.size(); ++i) {
        const ProductBatch& b = m_batches[i];
        const double q = quantity(b.batchId);
        m_cardWidgets[i].quantity->setText(QString::number(std::llround(q)));
        m_cardWidgets[i].minus->setEnabled(q > 0);
        m_cardWidgets[i].plus->setEnabled(q < room(b));
    }
    const double value = purchaseValue();
    const double tax = gst();
    m_value->setText(rupees(value));
    m_gst->setText(rupees(tax));
    m_total->setText(rupees(value + tax));
    m_confirm->setEnabled(value + tax > 0);
}

void CreatePurchaseReturnScreen::submitReturn() {
    if (!m_supplier || m_loading) return;
    setView(View::loading);
    const quint64 generation = ++m_generation;
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this, generation](AsyncResult<std::optional<Vendor>> profile) {
            if (generation != m_generation) return;
            const QString shopState =
                profile.ok() && *profile.value ? (*profile.value)->state.trimmed().toLower() : QString();
            if (shopState.isEmpty()) {
                SnackBar::show(this,
                               QStringLiteral("Error: Vendor state not configured. Cannot determine tax treatment."),
                               SnackBar::Kind::error, kMessageMs);
                setView(View::batches);
                return;
            }
            const std::vector<PurchaseReturnLineItem> lines = linesFor(isInterState(shopState, m_supplier->state));
            if (lines.empty()) {
                SnackBar::show(this, QStringLiteral("Please select at least one item to return"), SnackBar::Kind::error,
                               kMessageMs);
                setView(View::batches);
                return;
            }
            PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
            const QString reason = m_reason->text().trimmed();
            const bool editing = m_edit.has_value();
            std::function<void()> save;
            if (editing) {
                const PurchaseReturn stored = m_edit->purchaseReturn;
                save = [returns, stored, lines, reason] { returns->updatePurchaseReturn(stored, lines, reason); };
            } else {
                const QString reference = m_reference->text().trimmed();
                const std::optional<QString> invoiceNo =
                    reference.isEmpty() ? std::nullopt : std::optional<QString>(reference);
                const Supplier supplier = *m_supplier;
                save = [returns, lines, invoiceNo, reason, supplier] {
                    returns->processPurchaseReturn(lines, invoiceNo, reason, supplier.supplierId, supplier.name);
                };
            }
            runAsync(
                this,
                [save] {
                    save();
                    return true;
                },
                [this, editing](AsyncResult<bool> result) {
                    if (!result.ok()) {
                        SnackBar::show(this, AppErrorHandler::toUserMessage(result.error), SnackBar::Kind::error,
                                       kMessageMs);
                        setView(View::batches);
                        return;
                    }
                    SnackBar::show(this,
                                   editing ? QStringLiteral("Purchase return updated successfully")
                                           : QStringLiteral("Purchase return processed. Stock decreased successfully."),
                                   SnackBar::Kind::info, kMessageMs);
                    leave(true);
                });
        });
}

void CreatePurchaseReturnScreen::leave(bool saved) {
    if (AppRouter* router = AppRouter::of(this)) saved ? router->maybePop(std::any(true)) : router->maybePop();
}
