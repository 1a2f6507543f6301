/*
 * Lets the user choose a supplier, step a return quantity for each of its batches, and hands the
 * base screen a job that saves the result. A new return starts at the look-up page and loads
 * through selectSupplier, an edit loads through loadExisting, and both end in showBatches. The
 * order of m_batches ties cards, detail labels and steppers together by index, while quantities
 * and held units are keyed by batch id. Each accepted step refreshes the figures, and saveFor
 * turns the quantities into lines.
 */
#include "screens/purchasing/create_purchase_return_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "providers/app_context.h"
#include "providers/purchasing_services.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/purchasing/purchase_return_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/gst/gst_rules.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

constexpr int kMessageMs = 4000;

QString rupees(double amount) { return NumberForms::screenMoney(amount); }

// A return mirrors its purchase: it is taxed at the rate stored with the batch when it was received,
// the product's present rate only for a batch without one.
double returnRate(const ProductBatch& batch, const Product* product) {
    if (batch.gstRate) return *batch.gstRate;
    // A missing product and a product without a rate both count as 0%.
    return product ? product->gstRate.value_or(0) : 0;
}

// A plain decimal with at least one digit after the point: 12 → "12.0", 12.5 → "12.5".
QString plainDecimal(double value) {
    // Fifteen significant digits hide binary rounding noise. Very large or small values come out
    // with an exponent, and those must not gain a ".0" at the end.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

QString normalisedState(const std::optional<QString>& state) { return state ? state->trimmed().toLower() : QString(); }

} // namespace

CreatePurchaseReturnScreen::CreatePurchaseReturnScreen(AppContext& context, std::optional<PurchaseReturnEdit> edit,
                                                       QWidget* parent)
    : ReturnEntryScreen(context, ReturnEntryKind::of(ReturnDirection::purchase), edit.has_value(), parent),
      m_edit(std::move(edit)) {
    connect(searchButton(), &QPushButton::clicked, this, &CreatePurchaseReturnScreen::openSupplierSearch);
    if (m_edit) {
        // Adds up what the stored return already holds of each batch; room() allows these units on
        // top of the available stock.
        for (const PurchaseReturnLineItem& line : m_edit->lines)
            if (!line.batchId.isEmpty()) m_held[line.batchId] += line.quantity;
        m_reason->setText(m_edit->purchaseReturn.reason.value_or(QString()));
        m_reference->setText(m_edit->purchaseReturn.originalInvoiceNo.value_or(QString()));
        loadExisting();
    } else {
        setPage(kLookup);
    }
}

double CreatePurchaseReturnScreen::quantity(const QString& batchId) const {
    const auto it = m_quantities.find(batchId);
    return it == m_quantities.end() ? 0 : it->second;
}

// The highest quantity the batch may reach on this screen. With 4 available and 3 held by the
// return being edited, the limit is 7; for a new return nothing is held and it is 4.
int CreatePurchaseReturnScreen::room(const ProductBatch& batch) const {
    const auto held = m_held.find(batch.batchId);
    return batch.quantityAvailable + (held == m_held.end() ? 0 : int(std::llround(held->second)));
}

double CreatePurchaseReturnScreen::purchaseValue() const {
    double sum = 0;
    for (const ProductBatch& b : m_batches) sum += quantity(b.batchId) * b.costPrice;
    return sum;
}

// Worked out batch by batch because rates can differ: 2 units at cost 100 and 18% add 36. Without
// a supplier, or with an unregistered one, claimsCredit is false and the tax is 0.
double CreatePurchaseReturnScreen::gst() const {
    double sum = 0;
    for (const ProductBatch& b : m_batches) {
        const double q = quantity(b.batchId);
        if (q <= 0) continue;
        const auto p = m_products.find(b.productId);
        const double rate = claimsCredit() ? returnRate(b, p == m_products.end() ? nullptr : &p->second) : 0.0;
        sum += q * b.costPrice * rate / 100;
    }
    return sum;
}

bool CreatePurchaseReturnScreen::claimsCredit() const {
    // Stock from a supplier without a GSTIN holds its tax in its cost: there is no credit to reverse.
    return m_supplier && GstRules::isRegistered(m_supplier->gstNumber);
}

// States are compared trimmed and in lower case, so " Kerala" matches "kerala". A blank supplier
// state is taken as the shop's own, which makes the return a local one.
bool CreatePurchaseReturnScreen::isInterState(const QString& shopState, const std::optional<QString>& supplierState) {
    const QString shop = shopState.trimmed().toLower();
    const QString supplier =
        supplierState && !supplierState->trimmed().isEmpty() ? normalisedState(supplierState) : shop;
    return !supplier.isEmpty() && supplier != shop;
}

// Builds one line for each batch with a quantity above 0, using the same rate rule as gst() so the
// lines agree with the tax on show. For 2 units at cost 100 and 18% the amount is 200: between
// states igst is 36, within one state cgst and sgst are 18 each.
std::vector<PurchaseReturnLineItem> CreatePurchaseReturnScreen::linesFor(bool interState) const {
    std::vector<PurchaseReturnLineItem> lines;
    for (const ProductBatch& b : m_batches) {
        const double q = quantity(b.batchId);
        if (q <= 0) continue;
        const auto p = m_products.find(b.productId);
        const Product* product = p == m_products.end() ? nullptr : &p->second;
        PurchaseReturnLineItem line(m_context.systemTime().now());
        line.productId = b.productId;
        // A batch whose product was not loaded still gets a line, with the product id standing in
        // for its name.
        line.productName = product ? product->name : b.productId;
        line.batchId = b.batchId;
        line.batchNumber = b.batchNumber;
        line.quantity = q;
        line.unit = product ? product->unit : QString();
        line.costRate = b.costPrice;
        line.amount = b.costPrice * q;
        line.gstRate = claimsCredit() ? returnRate(b, product) : 0.0;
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

QString CreatePurchaseReturnScreen::batchLine(int index) const {
    return index >= 0 && size_t(index) < m_details.size() ? m_details[size_t(index)]->text() : QString();
}

// isVisible is also false while a parent is hidden, so the text is given only when the label is
// really on show.
QString CreatePurchaseReturnScreen::emptyText() const { return m_empty->isVisible() ? m_empty->text() : QString(); }

void CreatePurchaseReturnScreen::openSupplierSearch() {
    openSearch<Supplier>(kPurchaseReturnSupplierSearchRoute,
                         [this](const Supplier& supplier) { selectSupplier(supplier); });
}

void CreatePurchaseReturnScreen::selectSupplier(const Supplier& supplier) {
    setPage(kLoading);
    // The number marks this load. If isCurrent no longer accepts it when the answer arrives, the
    // answer is dropped, so a slow load cannot overwrite a later one.
    const quint64 generation = nextGeneration();
    PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
    const QString supplierId = supplier.supplierId;
    // Carries both reads from the job to the callback. The job uses only its own copies, and the
    // screen's members change in the callback once both reads have succeeded.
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
            if (!isCurrent(generation)) return;
            if (!result.ok()) {
                SnackBar::show(this, AppErrorHandler::toUserMessage(result.error), SnackBar::Kind::error, kMessageMs);
                // Nothing has been replaced yet, so the items of a supplier chosen earlier can be
                // shown again; without one the look-up page returns.
                setPage(m_supplier ? kItems : kLookup);
                return;
            }
            m_supplier = supplier;
            m_batches = std::move(result.value->batches);
            m_products = std::move(result.value->products);
            // Quantities of the previous supplier's batches must go before each new batch starts
            // at 0.
            m_quantities.clear();
            for (const ProductBatch& b : m_batches) m_quantities[b.batchId] = 0;
            showBatches();
        });
}

// Products and quantities may stay behind: the sums and lines walk m_batches, now empty, and the
// next selection replaces both.
void CreatePurchaseReturnScreen::changeParty() {
    m_supplier.reset();
    m_batches.clear();
    setPage(kLookup);
}

void CreatePurchaseReturnScreen::loadExisting() {
    setPage(kLoading);
    const quint64 generation = nextGeneration();
    PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
    SupplierService* suppliers = &m_context.purchasing().suppliers();
    // The job gets copies of the stored return and its lines, so it does not read the screen while
    // it runs.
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
            if (!isCurrent(generation)) return;
            if (!result.ok()) {
                // No items were on show before this load, so there is no earlier page to go back
                // to as in selectSupplier.
                showFailure(QStringLiteral("Could not load this return: ") + AppErrorHandler::toUserMessage(result.error));
                return;
            }
            m_supplier = std::move(result.value->supplier);
            m_batches = std::move(result.value->batches);
            m_products = std::move(result.value->products);
            // Each loaded batch starts at 0 and then takes its stored quantity. A stored line
            // whose batch was not loaded is skipped, so the map holds loaded batches only.
            m_quantities.clear();
            for (const ProductBatch& b : m_batches) m_quantities[b.batchId] = 0;
            // A later line of the same batch replaces an earlier one.
            for (const PurchaseReturnLineItem& line : m_edit->lines)
                if (m_quantities.count(line.batchId)) m_quantities[line.batchId] = line.quantity;
            showBatches();
        });
}

void CreatePurchaseReturnScreen::showBatches() {
    m_partyName->setText(m_supplier ? m_supplier->name : QString());
    m_partyLine->setText(QStringLiteral("Supplier ID: ") + (m_supplier ? m_supplier->supplierId : QString()));
    // Deleting a child at once would change the list being walked, so the widgets are removed
    // later. The layout items are separate objects, and deleting them does not delete the widgets.
    for (QObject* child : m_cardsHost->children())
        if (auto* w = qobject_cast<QWidget*>(child)) w->deleteLater();
    while (m_cards->count() > 0) delete m_cards->takeAt(0);
    // Steppers and detail labels are cleared together and refilled in one loop, which keeps their
    // indexes equal to those of m_batches.
    clearSteppers();
    m_details.clear();
    for (size_t i = 0; i < m_batches.size(); ++i) {
        const ProductBatch& b = m_batches[i];
        const auto p = m_products.find(b.productId);
        const Product* product = p == m_products.end() ? nullptr : &p->second;
        auto* card = new QFrame(m_cardsHost);
        card->setObjectName(QStringLiteral("batchReturnCard"));
        theme::setRole(card, Role::card);
        auto* layout = new QVBoxLayout(card);
        auto* top = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        auto* name = plainLabel(product ? product->name : b.productId, card, Role::strong);
        auto* details = new QLabel(QStringLiteral("Batch: ") + b.batchNumber + QStringLiteral(" • Cost: ") +
                                       NumberForms::screenMoney(b.costPrice) + QStringLiteral(" • GST: ") +
                                       plainDecimal(returnRate(b, product)) + u'%',
                                   card);
        text->addWidget(name);
        text->addWidget(details);
        top->addLayout(text, 1);
        // This is the stock figure alone. In an edit the stepper can go above it by the units the
        // return already holds.
        top->addWidget(new QLabel(QStringLiteral("Available: ") + QString::number(b.quantityAvailable), card));
        layout->addLayout(top);
        addStepper(card, layout, int(i));
        m_cards->addWidget(card);
        m_details.push_back(details);
    }
    m_cards->addStretch(1);
    m_empty->setVisible(m_batches.empty());
    refreshFigures();
    setPage(kItems);
}

// A step outside 0 to room() is refused, not clamped: with room for 7, a step of 1 from 7 changes
// nothing. An index without a batch is ignored too.
void CreatePurchaseReturnScreen::step(int index, int by) {
    if (index < 0 || size_t(index) >= m_batches.size()) return;
    const ProductBatch& b = m_batches[size_t(index)];
    const double next = quantity(b.batchId) + by;
    if (next < 0 || next > room(b)) return;
    m_quantities[b.batchId] = next;
    refreshFigures();
}

// Needs one stepper per batch in the same order, since both lists are read with one index. The
// buttons follow the limits of step(): minus is off at 0 and plus is off once room() is reached.
void CreatePurchaseReturnScreen::refreshFigures() {
    for (size_t i = 0; i < steppers().size(); ++i) {
        const ProductBatch& b = m_batches[i];
        const double q = quantity(b.batchId);
        steppers()[i].quantity->setText(QString::number(std::llround(q)));
        steppers()[i].minus->setEnabled(q > 0);
        steppers()[i].plus->setEnabled(q < room(b));
    }
    const double value = purchaseValue();
    const double tax = gst();
    // The last argument is true only when the total is above 0.
    showFigures(rupees(value), rupees(tax), rupees(value + tax), value + tax > 0);
}

// Must be called with a supplier set, as m_supplier is read without a test. Fields and members are
// copied here and the returned job does not refer to the screen, only to the service, which must
// outlive it. With no quantity above 0 an empty function is returned.
std::function<void()> CreatePurchaseReturnScreen::saveFor(const QString& shopState) {
    const std::vector<PurchaseReturnLineItem> lines = linesFor(isInterState(shopState, m_supplier->state));
    if (lines.empty()) return {};
    PurchaseReturnService* returns = &m_context.purchasing().purchaseReturns();
    const QString reason = m_reason->text().trimmed();
    // An edit passes the stored return along with the new lines and reason; the reference field is
    // read only for a new return.
    if (m_edit) {
        const PurchaseReturn stored = m_edit->purchaseReturn;
        return [returns, stored, lines, reason] { returns->updatePurchaseReturn(stored, lines, reason); };
    }
    const QString reference = m_reference->text().trimmed();
    // A blank reference is passed as no invoice number, not as an empty one.
    const std::optional<QString> invoiceNo = reference.isEmpty() ? std::nullopt : std::optional<QString>(reference);
    const Supplier supplier = *m_supplier;
    return [returns, lines, invoiceNo, reason, supplier] {
        returns->processPurchaseReturn(lines, invoiceNo, reason, supplier.supplierId, supplier.name);
    };
}
