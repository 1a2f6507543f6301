/*
 * Takes a bill's product and customer steps from a key press to a change of the cart, as a chain
 * of callbacks instead of blocking dialogs. A product from the search page or a barcode goes
 * through showBatchSelection and onBatchChosen to the quantity dialog, whose answer calls addItem.
 * The customer pages share one handler that stores the record and sets it on the cart. The screen
 * may be hidden or destroyed while a page or look-up is pending, so those answers are checked with
 * shown() before the next step opens.
 */
#include "screens/billing/cart_flows.h"

#include <QDialog>
#include <QLocale>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/invoice_creation_notifier.h"
#include "screens/billing/batch_choice.h"
#include "screens/billing/batch_sheet.h"
#include "screens/billing/camera_scan.h"
#include "screens/billing/customer_search_delegate.h"
#include "screens/billing/quantity_dialog.h"
#include "screens/billing/quantity_edit_dialog.h"
#include "services/billing/sale_rules.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "utils/clock.h"
#include "utils/system_time.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace billing {

// m_parent reads the member m_host, not the moved-from argument, so m_host has to stay declared
// before it.
CartFlows::CartFlows(BillingFlowHost host) : m_host(std::move(host)), m_parent(m_host.parent) {}

// The dialog is parented to the screen's widget, so it would not be deleted with this object. It
// is disconnected first so that no signal sent during its deletion reaches a half-destroyed
// receiver. The pointer is already null if the dialog has closed and deleted itself.
CartFlows::~CartFlows() {
    if (m_dialog) {
        m_dialog->disconnect(this);
        delete m_dialog.data();
    }
}

// open() returns at once, so answers arrive by signal and callers have to connect before they call
// this. m_dialog follows the dialog presented last.
void CartFlows::present(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    dialog->open();
}

// The parent is checked before the host's callback is asked; without a callback, the parent's own
// visibility decides.
bool CartFlows::shown() const {
    if (!m_parent) return false;
    return m_host.isShown ? m_host.isShown() : m_parent->isVisible();
}

AppRouter* CartFlows::router() const { return m_parent ? AppRouter::of(m_parent) : nullptr; }

void CartFlows::tell(const QString& message, bool failure, int durationMs) const {
    if (m_parent) SnackBar::show(m_parent, message, failure ? SnackBar::Kind::error : SnackBar::Kind::info, durationMs);
}

// ---- a product onto the bill ----

void CartFlows::addProduct() { showProductSearch(); }

void CartFlows::showProductSearch() {
    AppRouter* r = router();
    if (!r) return;
    QPointer<CartFlows> self(this);
    r->push(kProductSearchRoute, [self](std::optional<Product> product) {
        // An empty product means the page was closed without a choice.
        if (!self || !product || !self->shown()) return;
        self->showBatchSelection(*product);
    });
}

// On a desktop layout the scanner acts as a keyboard, so the search page is opened to receive its
// typing; on other layouts the camera page reads the code.
void CartFlows::scanBarcode() {
    if (!m_parent) return;
    if (Responsive::isDesktop(m_parent)) {
        // The keyboard-wedge scanner types the code into the search page's query.
        showProductSearch();
        tell(QStringLiteral("Scanner Ready: Please scan the product barcode now."), false, 2000);
        return;
    }
    QPointer<CartFlows> self(this);
    // Taken out here so that the look-up, which runs on another thread, touches only the service
    // and the code and not this object.
    ProductService* products = &m_host.context->inventory().products();
    const auto failed = [self] {
        if (self && self->shown()) self->tell(QStringLiteral("Failed to access camera."), true);
    };
    scanWithCamera(
        m_parent,
        [self, products, failed](const QString& code) {
            if (!self || !self->shown()) return;
            runAsync(
                self.data(), [products, code] { return products->getProductByBarcode(code); },
                [self, failed](AsyncResult<std::optional<Product>> found) {
                    if (!self->shown()) return;
                    if (!found.ok()) return failed();
                    // Two layers are unpacked: ok() tells whether the read worked, and the inner
                    // optional is empty when no product has the code.
                    if (!*found.value) return self->tell(QStringLiteral("Product not found!"));
                    self->showBatchSelection(**found.value);
                });
        },
        failed);
}

void CartFlows::showBatchSelection(const Product& product) {
    BatchExpiryService* batches = &m_host.context->inventory().batchExpiry();
    // Copied because the look-up runs after this call has returned, when the caller's `product`
    // may be gone.
    const QString productId = product.productId;
    runAsync(
        this, [batches, productId] { return batches->getBatchesForProduct(productId); },
        [this, product](AsyncResult<std::vector<ProductBatch>> read) {
            if (!shown()) return;
            if (!read.ok()) return tell(read.message(), true);
            std::vector<ProductBatch> offered = batchesToOffer(std::move(*read.value));
            // Tests what batchesToOffer returned, so a product whose batches were all left out
            // there gets the same message as one without batches.
            if (offered.empty()) return tell(QStringLiteral("No stock available for this product!"));
            auto* sheet = new BatchSheet(product, std::move(offered), m_host.context->clock().now(),
                                         Responsive::isDesktop(m_parent), m_parent);
            connect(sheet, &BatchSheet::chosen, this,
                    [this, product](const ProductBatch& batch) { onBatchChosen(product, batch); });
            present(sheet);
        });
}

// Ends in one of three ways: a refusal with its message, the quantity dialog at once, or a
// question first. A batch that is refused never reaches the question, so "Sell Anyway" can't
// override the refusal.
void CartFlows::onBatchChosen(const Product& product, const ProductBatch& batch) {
    // Read once, so that the refusal and the expiry test judge the batch at the same moment.
    const QDateTime now = m_host.context->systemTime().now();
    // Expired stock that needs a prescription, or is not sold over the counter, is never sold.
    if (const auto refusal = SaleRules::expiredBatchRefusal(product.name, product.isPrescriptionRequired,
                                                            product.scheduleType, batch, now))
        return tell(*refusal, true);
    // A batch without an expiry date counts as unexpired. This also guarantees a date for the
    // message below, which dereferences it.
    if (!batch.expiryDate || !batch.isExpired(now)) {
        if (shown()) showQuantityDialog(product, batch);
        return;
    }
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Expired batch");
    // The C locale keeps the month name in English, like the rest of the sentence, whatever the
    // system's language.
    ask.message = QStringLiteral("Batch ") + batch.batchNumber + QStringLiteral(" expired on ") +
                  QLocale::c().toString(batch.expiryDate->date(), QStringLiteral("dd MMM yyyy")) +
                  QStringLiteral(". Selling expired stock is not recommended. Continue anyway?");
    ask.confirmLabel = QStringLiteral("Sell Anyway");
    ask.cancelLabel = QStringLiteral("Cancel");
    ask.variant = ConfirmDialogVariant::danger;
    auto* dialog = new ConfirmationDialog(m_parent, ask);
    dialog->setObjectName(QStringLiteral("expiredBatchQuestion"));
    // finished comes for every way of closing, so the answer is tested. Product and batch are
    // captured by value because the references end with this call.
    connect(dialog, &QDialog::finished, this, [this, product, batch](int answer) {
        if (answer == QDialog::Accepted && shown()) showQuantityDialog(product, batch);
    });
    present(dialog);
}

void CartFlows::showQuantityDialog(const Product& product, const ProductBatch& batch) {
    auto* dialog = new QuantityDialog(product, batch, m_parent);
    connect(dialog, &QuantityDialog::refused, this, [this](const QString& message) { tell(message, true); });
    connect(dialog, &QuantityDialog::submitted, this, [this, product, batch](int quantity, int refillDays) {
        // addItem answers with an empty string when the line was taken, otherwise with the reason
        // to show.
        const QString refusal = m_host.cart->addItem(product, batch, quantity, refillDays);
        if (!refusal.isEmpty()) tell(refusal, true);
    });
    present(dialog);
}

// Finds the line by id at the moment of the call; an id no longer on the bill opens nothing. The
// dialog's answer carries an id too, so it does not depend on the line's position.
void CartFlows::showQtyEditDialog(const QString& lineItemId) {
    if (!m_parent) return;
    for (const InvoiceLineItem& line : m_host.cart->state().items) {
        if (line.lineItemId != lineItemId) continue;
        auto* dialog = new QuantityEditDialog(line, m_parent);
        connect(dialog, &QuantityEditDialog::updated, this,
                [this](const QString& id, int quantity) { m_host.cart->setItemQuantity(id, quantity); });
        connect(dialog, &QuantityEditDialog::refused, this, [this](const QString& message) { tell(message, true); });
        present(dialog);
        return;
    }
}

// ---- the bill's customer ----

void CartFlows::selectCustomer() {
    if (AppRouter* r = router()) r->push(kCustomerSearchRoute, customerTaker());
}

void CartFlows::newCustomer() {
    if (AppRouter* r = router()) r->push(kNewCustomerRoute, customerTaker());
}

void CartFlows::editCustomer() {
    // Only a customer chosen on this screen is opened: an edited bill's own customer is known to
    // the cart by name and id alone.
    if (!m_selectedCustomer) return;
    if (AppRouter* r = router()) r->push(kEditCustomerRoute, *m_selectedCustomer, customerTaker());
}

// Forgetting the record makes editCustomer do nothing until another customer is chosen.
// clearSelection is optional, and calling an empty std::function would throw.
void CartFlows::walkIn() {
    m_selectedCustomer.reset();
    if (m_host.clearSelection) m_host.clearSelection();
    m_host.cart->resetCustomer(QStringLiteral("Walk-in ") + m_host.context->terminology().getString(TermKey::customer));
}

// Shared by the search, new and edit pages. Closing one without a customer leaves the bill's
// customer as it was.
PopHandler<Customer> CartFlows::customerTaker() {
    QPointer<CartFlows> self(this);
    return [self](std::optional<Customer> chosen) {
        if (!self || !chosen || !self->shown()) return;
        self->takeCustomer(*chosen);
    };
}

// The full record is kept beside the cart because editCustomer has to hand it to the form; both
// are set together so that F4 opens the customer on the bill.
void CartFlows::takeCustomer(const Customer& customer) {
    m_selectedCustomer = customer;
    m_host.cart->setCustomer(customer);
}

} // namespace billing
