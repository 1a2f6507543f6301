#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "screens/session/session_unlock_dialog.h"
#include "services/session/auth_service.h"

class RouteTarget;
class AppContext;
class BusyButton;
class FormBlock;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class TerminologyService;

// The first screen whenever nobody is signed in: an identifier and a password signed in through the
// session, with the ways to password recovery and to the registration of a new shop, and a bar
// that tells whether the cloud and local storage are there. Its layout follows the window's width.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // The trimmed identifier of the last successful sign-in on this terminal.
    static inline const QString kLastIdentifierKey = QStringLiteral("last_login_identifier");

    enum class Layout { mobile, desktopEven, desktopWide };
    static Layout layoutFor(int windowWidth);
    static int cardWidthFor(int windowWidth);
    // Draws the marks of the screen's fields ahead of it, on any thread (see prepareGlyphIcons).
    static void prepareIcons();

    explicit LoginScreen(AppContext& context, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // ---- view state, for tests ----
    bool isBusy() const { return m_busy; }
    Layout layout() const { return m_layout; }
    // The stretch of the brand panel and of the form panel in the desktop layouts.
    std::pair<int, int> panelStretch() const;
    // The unlock dialog while one is open.
    SessionUnlockDialog* unlockDialog() const { return m_unlockDialog; }

Q_SIGNALS:
    // A sign-in from this screen has completed (the identifier is saved and the shop's wording
    // applies), just before the screen leads to "/".
    void signedIn(const QString& identifier);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadLastIdentifier();
    void handleLogin();
    // Runs `attempt` on a worker behind the busy button and acts on its result; after `restoring` a
    // damaged file, a refusal is only told.
    void attemptSignIn(std::function<LoginResult(AuthService&)> attempt, const QString& identifier, bool restoring);
    void onLoginSuccess(const QString& identifier);
    void showSessionUnlockDialog(const LoginResult& result);
    // The shop's file here is damaged: asks whether to restore it from the cloud into a new file.
    // `offer` is the sign-in's text: the damage, and what of the file not yet uploaded is carried over.
    void offerRestore(const QString& identifier, const QString& offer);
    QWidget* buildDesktopLayout();
    QWidget* buildMobileLayout();
    QWidget* buildLoginForm(QWidget* parent);
    QWidget* buildFeatureItem(const QString& iconGlyph, const QString& text, QWidget* panel);
    bool validate();
    void setBusy(bool busy);
    void applyLayout();
    void refreshDomain();
    bool stillShown() const;
    void navigate(const RouteTarget& target, bool push);

    AppContext& m_context;
    AuthService& m_auth;
    TerminologyService* m_terms;
    bool m_busy = false;
    Layout m_layout = Layout::desktopWide;

    QFrame* m_card = nullptr;
    QHBoxLayout* m_panels = nullptr;
    QWidget* m_brandPanel = nullptr;
    QWidget* m_mobileHeader = nullptr;
    QWidget* m_formPanel = nullptr;
    QLabel* m_brandIcon = nullptr;
    QLabel* m_mobileIcon = nullptr;
    QLabel* m_brandLine = nullptr;
    QLineEdit* m_identifier = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_signOutNotice = nullptr;
    FormBlock* m_fields = nullptr;
    BusyButton* m_loginButton = nullptr;
    QPointer<SessionUnlockDialog> m_unlockDialog;
    QPointer<QWidget> m_scrim;
};
