// The home screen's actions: its keyboard shortcuts, the global search, and the quick-open screens
// it pushes (bills, purchases, products, money) with what a save in them refreshes.
#include <QDebug>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "providers/app_context.h"
#include "providers/dashboard_notifier.h"
#include "providers/home_services.h"
#include "screens/home/home_screen.h"
#include "widgets/transaction_recording_extra.h"
#include "services/session/auth_service.h"
#include "services/common/sync_gateway.h"
#include "widgets/snack_bar.h"

// ---- shortcuts ----

void HomeScreen::addShortcut(const QKeySequence& keys, void (HomeScreen::*action)()) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    shortcut->setAutoRepeat(true);
    connect(shortcut, &QShortcut::activated, this, action);
}

void HomeScreen::installShortcuts() {
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), &HomeScreen::openNewInvoice);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &HomeScreen::openNewPurchase);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), &HomeScreen::openAddProduct);
    auto focusSearch = [this] {
        if (m_searchFrame->isVisible()) m_search->setFocus(Qt::ShortcutFocusReason);
    };
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::ALT | Qt::Key_S)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, focusSearch);
    }
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &HomeScreen::openRecordReceipt);
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_D), &HomeScreen::openRecordPayment);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &HomeScreen::openRefundIn);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), &HomeScreen::openRefundOut);
    addShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), &HomeScreen::openDues);
    const std::pair<QKeySequence, int> pages[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_1), 0}, {QKeySequence(Qt::CTRL | Qt::Key_2), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_3), 2}, {QKeySequence(Qt::CTRL | Qt::Key_4), 3},
        {QKeySequence(Qt::CTRL | Qt::Key_5), 5}, {QKeySequence(Qt::CTRL | Qt::Key_Comma), 6},
        {QKeySequence(Qt::Key_F1), 7},
    };
    for (const auto& [keys, index] : pages) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const int target = index;
        connect(shortcut, &QShortcut::activated, this, [this, target] { navigateTo(target); });
    }
}

// ---- search ----

void HomeScreen::handleGlobalSearch(const QString& query) {
    m_search->clear();
    m_search->clearFocus();
    m_globalSearchQuery = query;
    navigateTo(1);
    passArguments();
    SnackBar::show(this, QStringLiteral("Searching for: ") + query, SnackBar::Kind::info, 2000);
}

// ---- quick-open actions ----

void HomeScreen::raiseRefreshCounter() {
    ++m_refreshCounter;
    qDebug().noquote()
        << QStringLiteral("HomeScreen: [UI REBUILD] State re-rendered. RefreshCounter: %1").arg(m_refreshCounter);
    passArguments();
}

void HomeScreen::afterSavedQuickOpen(bool saved, bool nudge) {
    if (!saved) return;
    raiseRefreshCounter();
    if (!nudge) return;
    m_context.home().dashboard().refresh();
    if (SyncGateway* gateway = m_context.syncGateway()) gateway->broadcastPeerSyncRequest();
}

void HomeScreen::pushQuickOpen(const QString& permission, const QString& route, bool nudge) {
    if (!m_context.auth().hasPermission(permission) || !m_router) return;
    QPointer<HomeScreen> self(this);
    // Any of the quick screens may answer, each with its own result: only whether it saved counts.
    m_router->push(route, [self, nudge](const std::any& result) {
        if (!self) return;
        const bool* flag = std::any_cast<bool>(&result);
        // A screen closed without saving gives nothing; a save gives true or the saved record.
        const bool saved = result.has_value() && !(flag && !*flag);
        self->afterSavedQuickOpen(saved, nudge);
    });
}

void HomeScreen::openNewInvoice() {
    pushQuickOpen(QStringLiteral("sales_add_invoice"), QStringLiteral("/create-invoice"), true);
}
void HomeScreen::openNewPurchase() {
    pushQuickOpen(QStringLiteral("procurement_add"), QStringLiteral("/purchase-entry"), true);
}
void HomeScreen::openAddProduct() {
    pushQuickOpen(QStringLiteral("inventory_add"), QStringLiteral("/add-product"), true);
}

void HomeScreen::openTransaction(const QString& permission, FinancialTransactionType type) {
    if (!m_context.auth().hasPermission(permission) || !m_router) return;
    QPointer<HomeScreen> self(this);
    m_router->push(kTransactionRecordingRoute, TransactionRecordingExtra{type, std::nullopt},
                   [self](std::optional<bool> saved) {
                       if (self && saved.value_or(false)) self->afterSavedQuickOpen(true, false);
                   });
}

void HomeScreen::openRecordReceipt() {
    openTransaction(QStringLiteral("financials_payment_receipt"), FinancialTransactionType::paymentReceived);
}
void HomeScreen::openRecordPayment() {
    openTransaction(QStringLiteral("financials_payment_made"), FinancialTransactionType::paymentMade);
}
void HomeScreen::openRefundIn() {
    openTransaction(QStringLiteral("financials_refund_received"), FinancialTransactionType::refundReceived);
}
void HomeScreen::openRefundOut() {
    openTransaction(QStringLiteral("financials_refund_given"), FinancialTransactionType::refundGiven);
}
void HomeScreen::openDues() {
    if (m_router) m_router->push(QStringLiteral("/dues"));
}
