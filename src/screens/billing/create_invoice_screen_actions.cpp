// The billing screen's actions: the shortcut table, the line keys and the selection they move, the
// steps of other screens it opens, and the save.

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/billing/billing_flows.h"
#include "screens/billing/create_invoice_screen.h"
#include "widgets/finalize_invoice_dialog.h"
#include "widgets/invoice_printing.h"
#include "services/gst/gst_places.h"
#include "services/session/auth_service.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

const QString kCredit = QStringLiteral("Credit");

} // namespace

// ---- keys ----

void CreateInvoiceScreen::bindShortcuts() {
    const auto bind = [this](const QKeySequence& keys, auto action) {
        // Only while the keyboard focus is on this screen: a page, a dialog or a search above it
        // keeps its keys to itself.
        (new QShortcut(keys, this, this, action, Qt::WidgetWithChildrenShortcut))->setAutoRepeat(true);
    };
    bind(QKeySequence(Qt::Key_F1), [this] { addProduct(); });
    bind(QKeySequence(Qt::Key_F2), [this] { selectCustomer(); });
    bind(QKeySequence(Qt::Key_F3), [this] { newCustomer(); });
    bind(QKeySequence(Qt::Key_F4), [this] { editCustomer(); });
    bind(QKeySequence(Qt::Key_F5), [this] { walkIn(); });
    bind(QKeySequence(Qt::Key_F6), [this] { scanBarcode(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_M), [this] { cyclePaymentMode(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveInvoice(true); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { saveInvoice(false); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { saveInvoice(false); });
}

bool CreateInvoiceScreen::ownsKeyTarget(QObject* watched) const {
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A dialog over the screen is a window of its own, so its keys are never taken here.
    return widget == this || isAncestorOf(widget);
}

bool CreateInvoiceScreen::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, event);
    if (!ownsKeyTarget(watched)) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The line keys are seen before the shortcut table: claiming the override keeps any shortcut
    // from firing, and the key press that follows is acted on here.
    if (type == QEvent::ShortcutOverride) {
        if (!handleLineKey(*key, false)) return QWidget::eventFilter(watched, event);
        event->accept();
        return true;
    }
    return handleLineKey(*key, true);
}

bool CreateInvoiceScreen::handleLineKey(const QKeyEvent& key, bool act) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_Down:
        if (act) navigateItems(+1);
        return true;
    case Qt::Key_Up:
        if (act) navigateItems(-1);
        return true;
    case Qt::Key_Delete:
        if (act) removeSelected();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (act) adjustQty(+1);
        return true;
    case Qt::Key_Minus:
        if (act) adjustQty(-1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int n = int(m_cart->state().items.size());
        if (mods.testFlag(Qt::ControlModifier) || m_selected < 0 || m_selected >= n) return false;
        if (act) editSelectedQty();
        return true;
    }
    case Qt::Key_Escape:
        // Closing the screen, as its back button does; only Escape alone.
        if (mods != Qt::NoModifier) return false;
        if (act) goBack();
        return true;
    default: return false;
    }
}

// ---- the selection ----

void CreateInvoiceScreen::setSelectedIndex(int index) {
    const int n = int(m_cart->state().items.size());
    const int next = index >= 0 && index < n ? index : -1;
    if (next == m_selected) return;
    m_selected = next;
    refresh();
}

void CreateInvoiceScreen::navigateItems(int step) {
    const int n = int(m_cart->state().items.size());
    if (n == 0) return;
    if (m_selected < 0)
        setSelectedIndex(step > 0 ? 0 : n - 1);
    else
        setSelectedIndex(qBound(0, m_selected + step, n - 1));
}

void CreateInvoiceScreen::adjustQty(int step) {
    const auto& items = m_cart->state().items;
    if (m_selected < 0 || size_t(m_selected) >= items.size()) return;
    m_cart->updateItemQuantity(items[size_t(m_selected)].lineItemId, step);
}

void CreateInvoiceScreen::removeSelected() {
    const auto& items = m_cart->state().items;
    if (m_selected < 0 || size_t(m_selected) >= items.size()) return;
    const QString id = items[size_t(m_selected)].lineItemId;
    m_selected -= 1;
    m_cart->removeItem(id);
}

void CreateInvoiceScreen::removeLineAt(int index) {
    const auto& items = m_cart->state().items;
    if (index < 0 || size_t(index) >= items.size()) return;
    const QString id = items[size_t(index)].lineItemId;
    if (index == m_selected) m_selected = index == 0 ? -1 : 0;
    m_cart->removeItem(id);
}

void CreateInvoiceScreen::editSelectedQty() {
    const auto& items = m_cart->state().items;
    if (m_selected < 0 || size_t(m_selected) >= items.size()) return;
    if (m_flows) m_flows->showQtyEditDialog(items[size_t(m_selected)].lineItemId);
}

void CreateInvoiceScreen::onCartChanged() {
    const InvoiceCreationState& s = m_cart->state();
    const size_t n = s.items.size();
    const size_t before = m_lineCount;
    m_lineCount = n;
    // A new line is selected, and a selection past the end pulls back, once the new cart is drawn.
    QPointer<CreateInvoiceScreen> self(this);
    if (n > before) {
        QTimer::singleShot(0, this, [self] {
            if (self) self->setSelectedIndex(int(self->m_cart->state().items.size()) - 1);
        });
    } else if (n < before && m_selected >= int(n)) {
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            const int count = int(self->m_cart->state().items.size());
            if (self->m_selected >= count) self->setSelectedIndex(count - 1);
        });
    }
    if (s.loadError && !m_reportedLoadError) {
        m_reportedLoadError = true;
        SnackBar::showError(this, *s.loadError);
    }
    refresh();
}

// ---- steps of other screens ----

// Without registered steps (makeBillingFlows said so) their keys do nothing.
void CreateInvoiceScreen::runStep(void (BillingFlows::*step)()) {
    if (m_flows) (m_flows.get()->*step)();
}
void CreateInvoiceScreen::addProduct() { runStep(&BillingFlows::addProduct); }
void CreateInvoiceScreen::selectCustomer() { runStep(&BillingFlows::selectCustomer); }
void CreateInvoiceScreen::newCustomer() { runStep(&BillingFlows::newCustomer); }
void CreateInvoiceScreen::editCustomer() { runStep(&BillingFlows::editCustomer); }
void CreateInvoiceScreen::walkIn() { runStep(&BillingFlows::walkIn); }
void CreateInvoiceScreen::scanBarcode() { runStep(&BillingFlows::scanBarcode); }

void CreateInvoiceScreen::cyclePaymentMode() { m_cart->setPaymentMode(nextPaymentMode(m_cart->state().paymentMode)); }

void CreateInvoiceScreen::openAiScan() {
    if (!m_context.auth().hasPermission(QStringLiteral("ai_assistant"))) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CreateInvoiceScreen> self(this);
    router->push(kAiScanRoute, [self](std::optional<std::vector<AiMatchedItem>> matched) {
        if (self && matched) self->m_cart->addMatchedItems(*matched);
    });
}

void CreateInvoiceScreen::goBack() {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

bool CreateInvoiceScreen::allowPop() const {
    // While the bill is being written the screen stays, so its outcome is seen.
    if (m_saving && m_cart->state().isLoading) return false;
    if (m_leaving || m_cart->state().items.empty()) return true;
    // A bill of many lines is too much to lose to a stray key: the question comes once the router
    // has finished refusing, and the screen closes only on its "Discard".
    QMetaObject::invokeMethod(const_cast<CreateInvoiceScreen*>(this), &CreateInvoiceScreen::askToDiscard,
                              Qt::QueuedConnection);
    return false;
}

void CreateInvoiceScreen::askToDiscard() {
    if (m_discardQuestion || m_leaving || m_saving) return;
    ConfirmationDialog::Options options;
    options.title = kDiscardTitle;
    const size_t lines = m_cart->state().items.size();
    options.message = QStringLiteral("The %1 on this bill will be lost.")
                          .arg(lines == 1 ? QStringLiteral("item") : QStringLiteral("%1 items").arg(lines));
    options.confirmLabel = kDiscard;
    options.cancelLabel = kKeepBill;
    options.variant = ConfirmDialogVariant::warning;
    auto* dialog = new ConfirmationDialog(this, options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_discardQuestion = dialog;
    connect(dialog, &QDialog::finished, this, [this](int answer) {
        if (answer != QDialog::Accepted) return;
        m_leaving = true;
        goBack();
    });
    dialog->open();
    // Enter on the focused button presses it: keeping the bill is the answer a stray key gives.
    dialog->cancelButton()->setDefault(true);
    dialog->cancelButton()->setFocus(Qt::OtherFocusReason);
}

// ---- saving ----

void CreateInvoiceScreen::saveInvoice(bool draft) {
    // The guard is taken on the first press, before anything is read: a second press or click while
    // this save runs (or waits for the cashier) does nothing.
    if (m_saving) return;
    const InvoiceCreationState& s = m_cart->state();
    if (s.items.empty() || !s.canSave()) return;
    m_saving = true;
    refresh();
    QPointer<CreateInvoiceScreen> self(this);
    m_cart->checkBeforeSave([self, draft](const InvoiceCreationNotifier::SaveCheck& check) {
        if (self) self->afterSaveCheck(draft, check);
    });
}

void CreateInvoiceScreen::afterSaveCheck(bool draft, const InvoiceCreationNotifier::SaveCheck& check) {
    const auto blank = [](const std::optional<QString>& text) { return text.value_or(QString()).trimmed().isEmpty(); };
    const bool business = check.customer && !blank(check.customer->gstNumber);
    // A buyer with a GSTIN but no state is in the state the GSTIN's first two digits name.
    const bool statesMissing =
        business && (blank(GstPlaces::buyerState(check.customer->state, check.customer->gstNumber)) || !check.shop ||
                     check.shop->state.trimmed().isEmpty());
    const auto proceed = [this, draft] {
        if (draft)
            store(true, std::nullopt);
        else
            askForPayment();
    };
    if (check.readFailed || !statesMissing) {
        proceed();
        return;
    }
    ConfirmationDialog::Options options;
    options.title = kMissingStateTitle;
    options.message = QStringLiteral("Customer or vendor state is not set. Tax calculation will default to intra-state "
                                     "(CGST + SGST 50-50). Proceed?");
    options.confirmLabel = QStringLiteral("Proceed");
    options.variant = ConfirmDialogVariant::warning;
    auto* dialog = new ConfirmationDialog(this, options);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, proceed](int answer) {
        if (answer == QDialog::Accepted)
            proceed();
        else
            endSave();
    });
    dialog->open();
}

void CreateInvoiceScreen::askForPayment() {
    const InvoiceCreationState& s = m_cart->state();
    auto* dialog =
        new FinalizeInvoiceDialog(s.roundedTotal(), m_context.vendors(), s.paymentMode, s.paymentMode != kCredit, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        const std::optional<FinalizeInvoiceResult> payment = dialog->payment();
        if (!payment) {
            endSave();
            return;
        }
        store(false, payment);
    });
    dialog->open();
}

void CreateInvoiceScreen::store(bool draft, const std::optional<FinalizeInvoiceResult>& payment) {
    QPointer<CreateInvoiceScreen> self(this);
    if (!draft) m_hubWaitPoll->start();
    const bool started = m_cart->saveInvoice(draft, payment, [self, draft](std::exception_ptr error) {
        if (!self) return;
        self->endSave();
        if (error) {
            // The service's own words: short stock, a walk-in bill not paid in full, a credit limit.
            SnackBar::showError(self, asyncErrorMessage(error));
            return;
        }
        SnackBar::showSuccess(self, draft ? kDraftSaved : kFinalized);
        AppRouter* router = AppRouter::of(self);
        // "FINALIZE & PRINT" prints the stored bill once it stands; the screen closes meanwhile, so a
        // print failure is told in the window's snack bar and the sale is not touched.
        if (!draft)
            if (const std::optional<QString> saved = self->m_cart->savedInvoiceId()) {
                AppContext& context = self->m_context;
                InvoicePrinting::printStored({context.pdf(), context.billing().invoices(), context.vendors()},
                                             router ? router->view() : self->window(), *saved);
            }
        self->m_leaving = true;
        self->finish(true);
    });
    if (!started) endSave();
}

void CreateInvoiceScreen::endSave() {
    m_saving = false;
    m_hubWaitPoll->stop();
    m_hubWait->hide();
    refresh();
    if (isVisible() && !isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
}
