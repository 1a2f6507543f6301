#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "services/session/auth_service.h"
#include "screens/session/session_unlock_dialog.h"

class RouteTarget;
class AppContext;
class BusyButton;
class QAction;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SystemHealthBar;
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
    QLineEdit* identifierField() const { return m_identifier; }
    QLineEdit* passwordField() const { return m_password; }
    QLabel* identifierError() const { return m_identifierError; }
    QLabel* passwordError() const { return m_passwordError; }
    QLabel* signOutNotice() const { return m_signOutNotice; }
    QAction* passwordToggle() const { return m_passwordToggle; }
    BusyButton* loginButton() const { return m_loginButton; }
    QPushButton* forgotPasswordButton() const { return m_forgotButton; }
    QPushButton* createAccountButton() const { return m_createButton; }
    SystemHealthBar* healthBar() const { return m_healthBar; }
    QFrame* card() const { return m_card; }
    QWidget* brandPanel() const { return m_brandPanel; }
    QLabel* mobileHeading() const { return m_mobileHeading; }
    QLabel* brandLine() const { return m_brandLine; }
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
    void onLoginSuccess(const QString& identifier);
    void showSessionUnlockDialog(const LoginResult& result);
    // The shop's file here is damaged: asks whether to restore it from the cloud into a new file.
    void offerRestore(const QString& identifier);
    QWidget* buildDesktopLayout();
    QWidget* buildMobileLayout();
    QWidget* buildLoginForm(QWidget* parent);
    QWidget* buildFeatureItem(const QString& iconGlyph, const QString& text, QWidget* panel);
    bool validate();
    void setBusy(bool busy);
    void setPasswordHidden(bool hidden);
    void applyLayout();
    void refreshDomain();
    bool stillShown() const;
    void navigate(const RouteTarget& target, bool push);

    AppContext& m_context;
    AuthService& m_auth;
    TerminologyService* m_terms;
    bool m_busy = false;
    bool m_passwordHidden = true;
    Layout m_layout = Layout::desktopWide;

    QFrame* m_card = nullptr;
    QHBoxLayout* m_panels = nullptr;
    QWidget* m_brandPanel = nullptr;
    QWidget* m_mobileHeader = nullptr;
    QWidget* m_formPanel = nullptr;
    QLabel* m_brandIcon = nullptr;
    QLabel* m_mobileIcon = nullptr;
    QLabel* m_brandLine = nullptr;
    QLabel* m_mobileHeading = nullptr;
    QLineEdit* m_identifier = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_identifierError = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_signOutNotice = nullptr;
    QAction* m_passwordToggle = nullptr;
    BusyButton* m_loginButton = nullptr;
    QPushButton* m_forgotButton = nullptr;
    QPushButton* m_createButton = nullptr;
    SystemHealthBar* m_healthBar = nullptr;
    QPointer<SessionUnlockDialog> m_unlockDialog;
    QPointer<QWidget> m_scrim;
};
