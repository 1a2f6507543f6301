/*
 * Prices the lines of one bill, keeps them in a state that is replaced as a whole, and stores the
 * bill. A change copies the current lines, alters the copy and hands it to setState, which signals
 * the screen. Reads and writes run on the global thread pool with copied data, and their results
 * come back through a watcher owned by the cart. Before a save, checkBeforeSave settles whether
 * the tax is inter-state; saveInvoice then sends a snapshot, with isLoading blocking a second save
 * until the first ends.
 */
#include "providers/invoice_creation_notifier.h"

#include <QFutureWatcher>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "services/billing/sale_rules.h"
#include "services/gst/gst_places.h"
#include "services/inventory/gst_rate_rules.h"

namespace {

// The start value is below 2^31, so at least 2^31 numbers follow before the 32-bit counter wraps.
// It is atomic, so calls from several threads still get different numbers.
std::atomic<quint32>& lineCounter() {
    static std::atomic<quint32> counter{QRandomGenerator::system()->bounded(quint32(1) << 31)};
    return counter;
}

} // namespace

InvoiceCreationNotifier::InvoiceCreationNotifier(Dependencies dependencies, std::optional<Invoice> existing,
                                                 QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // The fields are set without a signal, as nothing can be connected yet. isLoading is set
    // before the read starts, so canSave() refuses until the stored lines have arrived.
    if (existing) {
        m_state.customerName = existing->customerName;
        m_state.customerId = existing->customerId;
        m_state.customerPhone = existing->customerPhone;
        m_state.paymentMode = existing->paymentMode;
        m_state.invoiceType = existing->invoiceType;
        m_state.isLoading = true;
        m_state.existingInvoice = existing;
        loadExistingItems(existing->invoiceId);
    }
}

QString InvoiceCreationNotifier::newLineItemId(const QDateTime& now) {
    // Lines made within the same millisecond share the time part and differ by the running number.
    return QStringLiteral("LI") + QString::number(now.toMSecsSinceEpoch()) + u'_' +
           QString::number(lineCounter().fetch_add(1));
}

QString InvoiceCreationNotifier::rateNoteOf(const InvoiceLineItem& line) const {
    return GstRateRules::staleNote(line.gstRate, m_deps.now().date());
}

bool InvoiceCreationNotifier::holdsRateNotInForce() const {
    for (const InvoiceLineItem& line : m_state.items)
        if (!rateNoteOf(line).isEmpty()) return true;
    return false;
}

// Every change of the state after construction passes through here. The signal follows the
// replacement, so a directly connected slot that reads state() sees the new bill.
void InvoiceCreationNotifier::setState(InvoiceCreationState next) {
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Acts only on an inter-state bill; otherwise the line keeps the split its last calculation gave
// it. Passing the line's own timestamp keeps the time of that calculation instead of reading the
// clock again.
void InvoiceCreationNotifier::splitTaxes(InvoiceLineItem& line, bool interState) const {
    if (interState) line.recalculateTaxesByState(true, line.lastModifiedAt);
}

// Unlike splitTaxes, this recalculates in both directions, because lines already taxed as
// inter-state must also be able to go back.
void InvoiceCreationNotifier::setInterState(std::vector<InvoiceLineItem>& items, bool interState) const {
    for (InvoiceLineItem& line : items) line.recalculateTaxesByState(interState, m_deps.now());
}

QString InvoiceCreationNotifier::addItem(const Product& product, const ProductBatch& batch, int quantity,
                                         int refillDays) {
    const QDateTime now = m_deps.now();
    // Checked before the search for an existing line, so raising the quantity of an expired batch
    // is refused just like a first sale.
    if (const auto refusal = SaleRules::expiredBatchRefusal(product.name, product.isPrescriptionRequired,
                                                            product.scheduleType, batch, now))
        return *refusal;
    std::vector<InvoiceLineItem> items = m_state.items;
    for (InvoiceLineItem& line : items) {
        if (line.productId == product.productId && line.batchId == batch.batchId) {
            // A fractional quantity is cut before the addition: a line of 2.5 raised by 1 becomes
            // 3. The method returns right after the state is set, since the vector being looped
            // over has been moved away.
            recompute(line, std::trunc(line.orderedQuantity) + quantity, product);
            setState(m_state.copyWith({.items = std::move(items)}));
            return {};
        }
    }
    // The price includes GST, so dividing by 1 + g gives the net price. At 12% GST a price of 112
    // is net 100 and an MRP of 123.20 is net 110, so unitDiscount is 10. With 5% off from 10
    // units, selling 10 gives q = 5, a rate of 95 and a bulkDiscount of 50. A missing GST rate
    // counts as 0.
    const double price = SaleRules::unitPriceFor(product, batch);
    const double g = product.gstRate.value_or(0) / 100;
    const double net = price / (1 + g);
    // A minimum quantity below 1 means the product has no quantity discount.
    const DiscountPolicy& policy = product.discountPolicy;
    const double q =
        policy.minQuantity >= 1 && quantity >= policy.minQuantity ? policy.discountPercentage * net / 100 : 0.0;
    InvoiceLineItem::CreateArgs a;
    a.lineItemId = newLineItemId(now);
    a.invoiceId = m_state.existingInvoice ? m_state.existingInvoice->invoiceId : QString();
    a.vendorId = m_deps.vendorId ? m_deps.vendorId() : QString();
    a.productId = product.productId;
    a.productName = product.name;
    a.genericName = product.genericName.value_or(QString());
    a.hsnCode = product.hsnCode.value_or(QString());
    a.unit = product.unit;
    a.gstRate = product.gstRate;
    a.mrp = batch.mrp;
    a.orderedQuantity = quantity;
    a.rate = net - q;
    a.unitDiscount = batch.mrp / (1 + g) - net;
    a.bulkDiscount = q * quantity;
    a.returnPeriodDays = product.returnPeriodDays;
    a.refundPercentage = product.refundPercentage;
    a.warrantyPeriodMonths = product.warrantyPolicy.warrantyPeriodMonths;
    a.warrantyConditions = product.warrantyPolicy.warrantyConditions;
    InvoiceLineItem line = InvoiceLineItem::create(a, now);
    line.batchId = batch.batchId;
    line.batchNumber = batch.batchNumber;
    line.expiryDate = batch.expiryDate;
    line.packSize = product.packSize;
    line.packSizeUnit = product.packSizeUnit;
    line.durationDays = refillDays;
    // Two packs of 15 for 30 refill days give a dosage of 1 a day. Without refill days the
    // product's default is used, which also avoids a division by zero.
    line.dosagePerDay = refillDays > 0 ? quantity * product.packSize / refillDays : product.defaultDosagePerDay;
    splitTaxes(line, m_state.isInterState);
    items.push_back(std::move(line));
    setState(m_state.copyWith({.items = std::move(items)}));
    return {};
}

// Goes through addItem, so two matches of the same product and batch end up as one line, and each
// addition signals separately. A batch that addItem refuses adds no line.
void InvoiceCreationNotifier::addMatchedItems(const std::vector<AiMatchedItem>& matched) {
    for (const AiMatchedItem& m : matched) {
        if (!m.product || m.product->totalStock < 1 || !m.batch) continue;
        addItem(*m.product, *m.batch, m.quantity, 0);
    }
}

// Recovers the undiscounted price from the line itself, as the stored rate already has the
// quantity discount taken off. A line of 10 at rate 95 with bulkDiscount 50 gives c = 5 and base =
// 100; cut to 4, below a minimum of 10, it gets rate 100 and no discount. Without a product the
// per-unit discount c is kept. The tax split comes last because it works on the amounts just
// calculated.
void InvoiceCreationNotifier::recompute(InvoiceLineItem& line, double quantity,
                                        const std::optional<Product>& product) const {
    const double c = line.orderedQuantity > 0 ? line.bulkDiscount / line.orderedQuantity : 0.0;
    const double base = line.rate + c;
    double e = c;
    if (product) {
        const DiscountPolicy& policy = product->discountPolicy;
        e = policy.minQuantity >= 1 && quantity >= policy.minQuantity ? policy.discountPercentage * base / 100 : 0.0;
    }
    line.rate = base - e;
    line.bulkDiscount = e * quantity;
    line.orderedQuantity = quantity;
    line.calculateAmounts(m_deps.now());
    splitTaxes(line, m_state.isInterState);
}

void InvoiceCreationNotifier::withProductOf(const QString& lineItemId,
                                            std::function<void(const std::optional<Product>&)> then) {
    QString productId;
    for (const InvoiceLineItem& line : m_state.items)
        if (line.lineItemId == lineItemId) productId = line.productId;
    // An id without a line, or a line without a product id, ends here and `then` is not called.
    if (productId.isEmpty()) return;
    // The cart is the watcher's parent, so destroying the cart drops the callback while the pool
    // task may still run. That is why the task captures copies and must not use `this`. The signal
    // is connected before setFuture so that a quick finish is not missed.
    auto* watcher = new QFutureWatcher<std::optional<Product>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, then = std::move(then)] {
        const std::optional<Product> product = watcher->result();
        watcher->deleteLater();
        then(product);
    });
    watcher->setFuture(QtConcurrent::run([read = m_deps.readProduct, productId]() -> std::optional<Product> {
        try {
            return read ? read(productId) : std::nullopt;
        } catch (const std::exception& e) {
            // The line keeps its own per-unit discount when its product cannot be read.
            qDebug() << "InvoiceCreationNotifier: product not read:" << e.what();
            return std::nullopt;
        }
    }));
}

void InvoiceCreationNotifier::setItemQuantity(const QString& lineItemId, int quantity) {
    if (quantity <= 0) return;
    withProductOf(lineItemId, [this, lineItemId, quantity](const std::optional<Product>& product) {
        applyQuantity(
            lineItemId, [quantity](double) { return quantity; }, product);
    });
}

void InvoiceCreationNotifier::applyQuantity(const QString& lineItemId, const std::function<int(double)>& quantityFor,
                                            const std::optional<Product>& product) {
    // Starts from the lines as they are when the read returns, not when it was asked for. A line
    // removed in the meantime is not found, and nothing changes.
    std::vector<InvoiceLineItem> items = m_state.items;
    for (InvoiceLineItem& line : items) {
        if (line.lineItemId != lineItemId) continue;
        const int quantity = quantityFor(line.orderedQuantity);
        if (quantity <= 0) return;
        recompute(line, quantity, product);
        setState(m_state.copyWith({.items = std::move(items)}));
        return;
    }
}

void InvoiceCreationNotifier::updateItemQuantity(const QString& lineItemId, int change) {
    const InvoiceLineItem* line = nullptr;
    for (const InvoiceLineItem& l : m_state.items)
        if (l.lineItemId == lineItemId) line = &l;
    if (!line) return;
    // Steps given while the line's product is being read (a held key) wait for that read and are
    // then added in the order given, each to the quantity the one before left, so none is lost.
    if (const auto pending = m_pendingSteps.find(lineItemId); pending != m_pendingSteps.end()) {
        pending->push_back(change);
        return;
    }
    // Turns down a first step that would leave less than 1 before any read starts: 1 with a change
    // of −1 stays 1.
    if (std::trunc(line->orderedQuantity + change) < 1) return;
    // The entry marks a read as under way, so it must exist before the read starts. take() removes
    // it before the new state is signalled, so a later step begins a fresh read.
    m_pendingSteps.insert(lineItemId, {change});
    withProductOf(lineItemId, [this, lineItemId](const std::optional<Product>& product) {
        const std::vector<int> steps = m_pendingSteps.take(lineItemId);
        applyQuantity(
            lineItemId,
            [&steps](double current) {
                double quantity = current;
                // A step that would go below 1 is skipped and the next ones still count: from 2,
                // the steps −1, −1, +1 give 1, 1, 2.
                for (int step : steps)
                    if (const double next = std::trunc(quantity + step); next >= 1) quantity = next;
                return int(quantity);
            },
            product);
    });
}

void InvoiceCreationNotifier::removeItem(const QString& lineItemId) {
    std::vector<InvoiceLineItem> kept;
    for (const InvoiceLineItem& line : m_state.items)
        if (line.lineItemId != lineItemId) kept.push_back(line);
    setState(m_state.copyWith({.items = std::move(kept)}));
}

void InvoiceCreationNotifier::setPaymentMode(const QString& mode) { setState(m_state.copyWith({.paymentMode = mode})); }

// The new customer and the re-split lines go into one state, so listeners do not see the new
// customer with the old customer's tax.
void InvoiceCreationNotifier::setCustomer(const Customer& customer) {
    const bool interState =
        InvoiceLineItem::isInterStateSale(m_deps.shopState, GstPlaces::buyerState(customer.state, customer.gstNumber));
    std::vector<InvoiceLineItem> items = m_state.items;
    setInterState(items, interState);
    setState(m_state.copyWith({.items = std::move(items),
                               .customerName = customer.name,
                               .customerId = customer.customerId,
                               .customerPhone = std::optional<QString>(customer.phone),
                               .isInterState = interState}));
}

void InvoiceCreationNotifier::resetCustomer(const QString& walkInName) {
    std::vector<InvoiceLineItem> items = m_state.items;
    // A walk-in sale is taken as made within the shop's state, so IGST lines are split again.
    setInterState(items, false);
    setState(m_state.copyWith({.items = std::move(items),
                               .customerName = walkInName,
                               .customerId = InvoiceCreationState::kWalkInCustomerId,
                               .customerPhone = std::optional<QString>(),
                               .isInterState = false}));
}

void InvoiceCreationNotifier::setLoading(bool loading) { setState(m_state.copyWith({.isLoading = loading})); }

void InvoiceCreationNotifier::loadExistingItems(const QString& invoiceId) {
    using Loaded = std::optional<std::vector<InvoiceLineItem>>;
    auto* watcher = new QFutureWatcher<Loaded>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const Loaded lines = watcher->result();
        watcher->deleteLater();
        if (!lines) {
            // The cart has no method that clears loadError, so canSave() stays false for its
            // lifetime and the unread lines cannot be overwritten by an empty or partial bill.
            setState(m_state.copyWith({.isLoading = false, .loadError = std::optional<QString>(kLoadFailedMessage)}));
            return;
        }
        // The stored tax decides here, as the customer is not read: one line with IGST makes the
        // bill inter-state. A bill whose lines carry no IGST loads as not inter-state until
        // checkBeforeSave decides from the states.
        bool interState = false;
        for (const InvoiceLineItem& l : *lines) interState = interState || l.igst > 0;
        setState(m_state.copyWith({.items = *lines, .isLoading = false, .isInterState = interState}));
    });
    watcher->setFuture(QtConcurrent::run([read = m_deps.readLines, invoiceId]() -> Loaded {
        try {
            if (!read) return std::nullopt;
            return read(invoiceId);
        } catch (const std::exception& e) {
            qDebug() << "InvoiceCreationNotifier: lines of" << invoiceId << "not read:" << e.what();
            return std::nullopt;
        }
    }));
}

// Lines already in the cart keep their split; no state is signalled.
void InvoiceCreationNotifier::setShopState(const QString& shopState) { m_deps.shopState = shopState; }

void InvoiceCreationNotifier::checkBeforeSave(std::function<void(const SaveCheck&)> done) {
    auto* watcher = new QFutureWatcher<SaveCheck>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        const SaveCheck check = watcher->result();
        watcher->deleteLater();
        // After a failed read both the known shop state and the present split are kept. Otherwise
        // the split is settled before `done` runs, so the callback reads final totals and can go
        // on to save.
        if (!check.readFailed) {
            const QString shopState = check.shop ? check.shop->state : QString();
            m_deps.shopState = shopState;
            const bool interState = InvoiceLineItem::isInterStateSale(
                shopState, check.customer ? GstPlaces::buyerState(check.customer->state, check.customer->gstNumber)
                                          : std::optional<QString>());
            if (interState != m_state.isInterState) {
                std::vector<InvoiceLineItem> items = m_state.items;
                setInterState(items, interState);
                setState(m_state.copyWith({.items = std::move(items), .isInterState = interState}));
            }
        }
        if (done) done(check);
    });
    const QString customerId = m_state.customerId;
    watcher->setFuture(
        QtConcurrent::run([readCustomer = m_deps.readCustomer, readShop = m_deps.readShop, customerId]() -> SaveCheck {
            SaveCheck check;
            try {
                if (readCustomer && customerId != InvoiceCreationState::kWalkInCustomerId)
                    check.customer = readCustomer(customerId);
                if (readShop) check.shop = readShop();
            } catch (const std::exception& e) {
                qDebug() << "InvoiceCreationNotifier: customer or shop not read before the save:" << e.what();
                // Drops a customer that was read before the shop read failed, so the caller does
                // not get half a result.
                check = SaveCheck{};
                check.readFailed = true;
            }
            return check;
        }));
}

bool InvoiceCreationNotifier::saveInvoice(bool draft, const std::optional<FinalizeInvoiceResult>& payment,
                                          std::function<void(std::exception_ptr)> done) {
    if (m_state.items.empty() || !m_state.canSave()) return false;
    // A finished bill is never stored without the cashier's word on how it was paid.
    if (!draft && !payment) return false;
    // The worker sees only this snapshot and a copy of the dependencies, so later changes in the
    // cart do not reach the save in progress.
    const InvoiceCreationState snapshot = m_state;
    setState(m_state.copyWith({.isLoading = true}));
    // The stored invoice's id on success, else the failure.
    using Outcome = std::pair<std::optional<QString>, std::exception_ptr>;
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, done = std::move(done)] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        // Set before the signal, so listeners can already read the id. A failed save leaves the
        // previous id in place. `done` runs after isLoading is cleared, so it may start another
        // save.
        if (!outcome.second) m_savedInvoiceId = outcome.first;
        setState(m_state.copyWith({.isLoading = false}));
        if (done) done(outcome.second);
    });
    watcher->setFuture(QtConcurrent::run([deps = m_deps, snapshot, draft, payment]() -> Outcome {
        try {
            if (!snapshot.existingInvoice) {
                InvoiceService::NewInvoice bill;
                bill.customerId = snapshot.customerId;
                bill.customerName = snapshot.customerName;
                bill.customerPhone = snapshot.customerPhone;
                bill.items = snapshot.items;
                bill.status = draft ? InvoiceStatus::draft : InvoiceStatus::completed;
                bill.invoiceType = snapshot.invoiceType;
                if (draft) {
                    bill.paymentMode = snapshot.paymentMode;
                } else {
                    bill.paymentMode = payment->paymentMode;
                    bill.paidAmount = payment->paidAmount;
                    bill.bankAccountId = payment->bankAccountId;
                    bill.bankAccountName = payment->bankAccountName;
                }
                if (!deps.createInvoice) throw std::logic_error("the cart has no invoice service");
                return {deps.createInvoice(bill), nullptr};
            }
            // Starting from the stored invoice keeps the fields the cart does not edit. The
            // payment mode is written only for a draft; otherwise the payment goes to
            // finalizeInvoice.
            Invoice invoice = *snapshot.existingInvoice;
            invoice.customerName = snapshot.customerName;
            invoice.customerId = snapshot.customerId;
            invoice.customerPhone = snapshot.customerPhone;
            invoice.invoiceType = snapshot.invoiceType;
            if (draft) invoice.paymentMode = snapshot.paymentMode;
            // Both functions are checked before either is called, so a missing one cannot stop the
            // save between rewriting and finalizing.
            if (!deps.updateInvoice || !deps.finalizeInvoice) throw std::logic_error("the cart has no invoice service");
            deps.updateInvoice(invoice, snapshot.items);
            if (!draft) deps.finalizeInvoice(invoice.invoiceId, *payment);
            return {invoice.invoiceId, nullptr};
        } catch (...) {
            // Catches everything, so whatever was thrown reaches `done` on the cart's thread.
            return {std::nullopt, std::current_exception()};
        }
    }));
    // True means that the save has started; its outcome comes through `done`.
    return true;
}
