// The home screen's actions: its keyboard shortcuts, the global search, and the quick-open screens
// it pushes (bills, purchases, products, money) with what a save in them refreshes.
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <functional>

#include "config/app_router.h"
#include "screens/billing/billing_routes.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/purchasing/purchasing_routes.h"
#include "providers/app_context.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "screens/home/home_screen.h"
#include "widgets/transaction_recording_extra.h"
#include "services/session/auth_service.h"
#include "services/common/sync_gateway.h"
#include "widgets/snack_bar.h"

// ---- shortcuts ----

void HomeScreen::installShortcuts() {
    using T = FinancialTransactionType;
    // Returns the action for a money shortcut. The inner function keeps the pointer, not a copy of
    // the text, so permission has to be a string literal or otherwise outlive the screen.
    const auto money = [this](const char* permission, T type) {
        return [this, permission, type] { openTransaction(QString::fromLatin1(permission), type); };
    };
    const auto page = [this](int index) { return [this, index] { navigateTo(index); }; };
    const auto focusSearch = [this] {
        // On narrow windows the search box is hidden, and the shortcut then does nothing.
        if (m_searchFrame->isVisible()) m_search->setFocus(Qt::ShortcutFocusReason);
    };
    // The digits follow the side menu, not the page numbers: Ctrl+1 to Ctrl+4 open pages 0 to 3,
    // and Ctrl+5 opens page 5. The keys for the invoice, purchase and product actions are also
    // spelled out in updateFloatingButton.
    const std::pair<QKeySequence, std::function<void()>> shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_I), [this] { openNewInvoice(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_P), [this] { openNewPurchase(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_E), [this] { openAddProduct(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_F), focusSearch},
        {QKeySequence(Qt::ALT | Qt::Key_S), focusSearch},
        {QKeySequence(Qt::CTRL | Qt::Key_R), money("financials_payment_receipt", T::paymentReceived)},
        {QKeySequence(Qt::CTRL | Qt::Key_D), money("financials_payment_made", T::paymentMade)},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), money("financials_refund_received", T::refundReceived)},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), money("financials_refund_given", T::refundGiven)},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
         [this] {
             if (m_router) m_router->push(QStringLiteral("/dues"));
         }},
        {QKeySequence(Qt::CTRL | Qt::Key_1), page(0)},
        {QKeySequence(Qt::CTRL | Qt::Key_2), page(1)},
        {QKeySequence(Qt::CTRL | Qt::Key_3), page(2)},
        {QKeySequence(Qt::CTRL | Qt::Key_4), page(3)},
        {QKeySequence(Qt::CTRL | Qt::Key_5), page(5)},
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), page(6)},
        {QKeySequence(Qt::Key_F1), page(7)},
    };
    for (const auto& [keys, action] : shortcuts) {
        // The screen owns each shortcut and deletes it with itself. The action is copied into the
        // connection, so it outlives this local array. The context limits the keys to focus inside
        // this screen.
        new QShortcut(keys, this, this, action, Qt::WidgetWithChildrenShortcut);
    }
}

// ---- search ----

void HomeScreen::handleGlobalSearch(const QString& query) {
    m_search->clear();
    m_search->clearFocus();
    // Must be stored before navigateTo, because a products page built by that call takes the query
    // in its constructor.
    m_globalSearchQuery = query;
    navigateTo(1);
    // Needed when page 1 is already current: setting the index to the same value need not lead to
    // showPage, and the page would miss the new text.
    passArguments();
    SnackBar::show(this, QStringLiteral("Searching for: ") + query, SnackBar::Kind::info, 2000);
}

// ---- quick-open actions ----

void HomeScreen::raiseRefreshCounter() {
    // The number itself means nothing to the pages; a value different from the last one is what
    // tells them to reload.
    ++m_refreshCounter;
    qDebug().noquote()
        << QStringLiteral("HomeScreen: [UI REBUILD] State re-rendered. RefreshCounter: %1").arg(m_refreshCounter);
    passArguments();
}

// Runs after a quick screen closes. Without a save nothing is refreshed; with nudge the dashboard
// is refreshed and peers are asked to sync as well.
void HomeScreen::afterSavedQuickOpen(bool saved, bool nudge) {
    if (!saved) return;
    raiseRefreshCounter();
    if (!nudge) return;
    m_context.home().dashboard().refresh();
    // There may be no sync gateway, and the local refresh above works without one.
    if (SyncGateway* gateway = m_context.syncGateway()) gateway->broadcastPeerSyncRequest();
}

// Opens a quick screen if the user has the permission and a router exists, and otherwise returns
// silently. The template can live here because its callers are in this file too.
template <class Arg, class Result>
void HomeScreen::pushQuickOpen(const QString& permission, const Route<Arg, Result>& route, bool nudge) {
    if (!m_context.auth().hasPermission(permission) || !m_router) return;
    // The screen can be destroyed while the quick screen is open, so the callback must not capture
    // a bare this.
    QPointer<HomeScreen> self(this);
    // Each quick screen answers with its own result: only whether it saved counts.
    m_router->push(route, [self, nudge](std::optional<Result> result) {
        if (!self) return;
        // A screen closed without saving gives nothing (or false); a save gives true or the saved record.
        bool saved = result.has_value();
        // A bool result needs a second look, since false is also a value: no result and false both
        // count as not saved, true as saved. Other result types count as saved by being there.
        if constexpr (std::is_same_v<Result, bool>) saved = saved && *result;
        self->afterSavedQuickOpen(saved, nudge);
    });
}

void HomeScreen::openNewInvoice() {
    pushQuickOpen(QStringLiteral("sales_add_invoice"), kCreateInvoiceRoute, true);
}
void HomeScreen::openNewPurchase() {
    pushQuickOpen(QStringLiteral("procurement_add"), kPurchaseEntryRoute, true);
}
void HomeScreen::openAddProduct() {
    pushQuickOpen(QStringLiteral("inventory_add"), kAddProductRoute, true);
}

// Shares the checks of pushQuickOpen but passes the transaction type along with the route, so that
// one recording screen serves all four money shortcuts.
void HomeScreen::openTransaction(const QString& permission, FinancialTransactionType type) {
    if (!m_context.auth().hasPermission(permission) || !m_router) return;
    QPointer<HomeScreen> self(this);
    m_router->push(kTransactionRecordingRoute, TransactionRecordingExtra{type, std::nullopt},
                   [self](std::optional<bool> saved) {
                       // An absent answer counts as false. After a save the pages get a new
                       // counter, but nudge is false, so this path requests neither a dashboard
                       // refresh nor a peer sync.
                       if (self && saved.value_or(false)) self->afterSavedQuickOpen(true, false);
                   });
}
