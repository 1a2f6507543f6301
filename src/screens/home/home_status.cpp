// The home screen's status and account elements: the online pill, the sync banner, the chat badge,
// the user panel and sign-out.

#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/connectivity_notifier.h"
#include "providers/navigation_provider.h"
#include "screens/home/home_screen.h"
#include "screens/home/user_panel.h"
#include "services/session/auth_service.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

// A count of zero or less gives an empty text, which updateChatBadge reads as the sign to hide the
// badge. 99 is still written out, while 100 and above become "99+", so the text has at most three
// characters.
QString HomeScreen::badgeText(int unread) {
    if (unread <= 0) return {};
    return unread >= 100 ? QStringLiteral("99+") : QString::number(unread);
}

void HomeScreen::updateOnlinePill() {
    struct Pill {
        QString text;
        QString tip;
        QColor tone;
    };
    // The pill says what failed: the network interface, or the cloud behind a working network.
    const bool online = m_context.connectivity().current() != ConnectivityKind::None;
    // Only looked at while a network is up, so a lost connection is reported as such and not
    // blamed on the cloud.
    const bool cloudDown = online && m_context.home().sync().status().cloudUnreachable;
    // The live pill is the starting value, and the first matching check below replaces it. The
    // order runs from the network to the cloud to the session, so the tip names the outermost
    // cause.
    Pill pill{kLivePill, QString(), tone::success};
    if (!online)
        pill = {kOfflinePill, QStringLiteral("No network connection. Check the Wi-Fi or the cable."), tone::danger};
    else if (cloudDown)
        pill = {kCloudDownPill,
                QStringLiteral("The network is up but the cloud server does not answer. Bills and the shop's other "
                               "counters keep working; changes upload when it answers."),
                tone::warningDeep};
    else if (!m_context.auth().hasCloudSession())
        // The cloud answers, but not this session (signed in offline, or refused): never "LIVE".
        pill = {kOfflineSessionPill,
                QStringLiteral("This counter signed in without the cloud. Bills and the shop's other counters keep "
                               "working; sign in again online to upload the changes."),
                tone::warningDeep};
    m_online->setText(pill.text);
    m_online->setToolTip(pill.tip);
    theme::setRole(m_online, Role::pill, pill.tone);
}

void HomeScreen::updateSyncBanner() {
    const std::optional<User> user = m_context.auth().currentUser();
    const QString role = user ? user->role.toLower() : QString();
    const auto show = [this](const QString& text, const QColor& colour, const QString& kind) {
        m_bannerText->setText(text);
        theme::setRole(m_banner, Role::tintPanel, colour);
        m_banner->setProperty("kind", kind);
        m_banner->show();
    };
    // The role is empty when nobody is signed in, so that case hides the banner too. It was
    // lowered above, so "Admin" and "admin" count the same.
    if (role != QLatin1String("admin") && role != QLatin1String("manager")) {
        m_banner->hide();
        return;
    }
    const HomeSync::Status status = m_context.home().sync().status();
    // Running work goes before the warning about pending records: this branch returns before the
    // count is looked at.
    if (status.isSyncing || status.isRestoringArchive) {
        QString text = status.syncStatusMessage;
        // The sync engine's own message wins. The fallback names the restore when both flags are
        // set.
        if (text.isEmpty())
            text = status.isRestoringArchive ? QStringLiteral("Loading historical records in background…")
                                             : QStringLiteral("Syncing with cloud…");
        show(text, tone::accent, QStringLiteral("syncing"));
        return;
    }
    const bool offline = m_context.connectivity().current() == ConnectivityKind::None;
    // Both conditions are needed: pending records hide the banner while a network is up, and so
    // does an offline counter below kPendingWarningAt.
    if (offline && status.pendingRecordCount >= kPendingWarningAt)
        show(QString::number(status.pendingRecordCount) +
                 QStringLiteral(" records pending upload — connect to the internet to prevent data loss."),
             tone::warning, QStringLiteral("pending"));
    else
        m_banner->hide();
}

void HomeScreen::updateChatBadge() {
    // Null on a terminal without chat; the count is then 0 and the badge stays hidden.
    HomeChat* chat = m_context.home().chat();
    const QString text = badgeText(chat ? chat->unreadCount() : 0);
    m_chatBadge->setText(text);
    m_chatBadge->adjustSize();
    m_chatBadge->setVisible(!text.isEmpty());
}

void HomeScreen::showUserPanel() {
    if (m_panel) m_panel->deleteLater();
    QPointer<HomeScreen> self(this);
    // Runs inside a click on one of the panel's own buttons, so the panel is deleted later: the
    // button has to outlive its signal. The guarded pointer covers a home screen that has gone
    // meanwhile.
    auto close = [self] {
        if (self && self->m_panel) self->m_panel->deleteLater();
    };
    UserPanel::Callbacks callbacks;
    callbacks.onOpenGuide = [self, close] {
        close();
        if (self) self->navigateTo(7);
    };
    callbacks.onOpenSettings = [self, close] {
        close();
        if (self) self->navigateTo(6);
    };
    callbacks.onLogout = [self, close] {
        close();
        // After the panel's click has returned: the question waits in its own loop.
        if (self) QMetaObject::invokeMethod(self.data(), &HomeScreen::handleLogout, Qt::QueuedConnection);
    };
    m_panel = new UserPanel(m_context, std::move(callbacks), this);
    m_panel->show();
    // With the focus on the panel, Escape reaches its key handler and closes it.
    m_panel->setFocus(Qt::PopupFocusReason);
}

void HomeScreen::handleLogout() {
    if (m_loggingOut) return;
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Logout");
    ask.message = kLogoutMessage;
    ask.confirmLabel = QStringLiteral("Logout");
    ask.variant = ConfirmDialogVariant::neutral;
    if (!ConfirmationDialog::show(this, ask)) return;
    // Set only after the user has agreed, so a declined question leaves sign-out available. From
    // here on a second request is dropped at the top.
    m_loggingOut = true;
    HomeSync* sync = &m_context.home().sync();
    AuthNotifier* auth = &m_context.authState();
    // The upload first, then the timer, then the session: once nobody is signed in the router leads
    // to the sign-in screen by itself.
    runAsync(
        this,
        [sync, auth] {
            sync->triggerLogoutSync();
            sync->stopAutoSync();
            try {
                auth->logout();
            } catch (const std::exception& e) {
                // Logged here because the result handler below does not look at the error; the
                // rethrow still ends the job as failed.
                qWarning().noquote() << QStringLiteral("Logout error: ") + QString::fromUtf8(e.what());
                throw;
            }
        },
        [this](AsyncResult<void>) {
            // Cleared whatever the result was, so a sign-out that failed can be tried again.
            m_loggingOut = false;
        });
}
