#include "screens/session/login_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>

#include "config/app_router.h"
#include "screens/session/session_routes.h"
#include "providers/app_context.h"
#include "providers/connectivity_notifier.h"
#include "screens/session/gradient_card_screen.h"
#include "screens/session/session_unlock_dialog.h"
#include "screens/session/system_health_bar.h"
#include "services/shell/terminology_service.h"
#include "utils/preferences.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/glyph_icon.h"
#include "widgets/plain_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

QString domainGlyph(DomainType domain) {
    switch (domain) {
    case DomainType::healthcare: return QStringLiteral("⚕");
    case DomainType::technical: return QStringLiteral("⚙");
    case DomainType::retail: return QStringLiteral("⚖");
    case DomainType::industrial: return QStringLiteral("⚒");
    case DomainType::services: return QStringLiteral("☁");
    case DomainType::universal: break;
    }
    return QStringLiteral("⌂");
}

// What follows a successful sign-in, run on the worker right after it: the session change moves the
// router off this screen before the result reaches the GUI thread, and the identifier and the shop's
// wording must follow the sign-in all the same. Failures are only logged: the user is signed in.
void completeSignIn(Preferences* preferences, TerminologyService* terms, const QString& identifier) {
    try {
        preferences->setString(LoginScreen::kLastIdentifierKey, identifier);
    } catch (const std::exception& e) {
        qDebug() << "LoginScreen: the last identifier was not saved:" << e.what();
    }
    try {
        terms->updateDomain();
    } catch (const std::exception& e) {
        qDebug() << "LoginScreen: the shop's domain was not read:" << e.what();
    }
}

const QString kIdentifierKey = QStringLiteral("identifier");
const QString kPasswordKey = QStringLiteral("password");

} // namespace

LoginScreen::Layout LoginScreen::layoutFor(int windowWidth) {
    if (windowWidth < 800) return Layout::mobile;
    if (windowWidth < 1100) return Layout::desktopEven;
    return Layout::desktopWide;
}

int LoginScreen::cardWidthFor(int windowWidth) {
    switch (layoutFor(windowWidth)) {
    case Layout::mobile: return int(windowWidth * 0.9);
    case Layout::desktopEven: return 800;
    case Layout::desktopWide: break;
    }
    return 1000;
}

void LoginScreen::prepareIcons() {
    prepareGlyphIcons({QStringLiteral("☺"), QStringLiteral("⚷"), QStringLiteral("◉"), QStringLiteral("⊘")},
                      tone::inkMuted);
}

LoginScreen::LoginScreen(AppContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_auth(context.auth()), m_terms(&context.terminology()) {
    setObjectName(QStringLiteral("LoginScreen"));
    // A click beside the fields takes the focus out of them; the first field has it when the
    // screen shows (showEvent).
    setFocusPolicy(Qt::ClickFocus);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each part is made inside its parent: a finished part put into another is styled over again.
    auto* centre = new QWidget(scroll->viewport());
    centre->setObjectName(QStringLiteral("loginCentre"));
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 24, 0, 24);

    m_card = new QFrame(centre);
    m_card->setObjectName(QStringLiteral("loginCard"));
    theme::setRole(m_card, Role::floatingCard);
    m_card->setMinimumHeight(600);
    m_panels = new QHBoxLayout(m_card);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(0);
    m_brandPanel = buildDesktopLayout();
    m_formPanel = buildMobileLayout();
    m_panels->addWidget(m_brandPanel);
    m_panels->addWidget(m_formPanel);

    centreLayout->addStretch();
    centreLayout->addWidget(m_card, 0, Qt::AlignHCenter);
    centreLayout->addStretch();
    // The panels of the window's width are settled before the scroll area measures the card, so
    // that the ones hidden at this width are never laid out (nor their fonts made) for the first frame.
    applyLayout();
    scroll->setWidget(centre);
    // The scroll area and its page are see-through, so the window's backdrop shows round the card:
    // neither fills its ground (a sheet of the screen's own would style its whole tree again).
    scroll->viewport()->setAutoFillBackground(false);
    centre->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(QKeySequence(key), m_password, this, [this] {
            if (!m_busy) handleLogin();
        }, Qt::WidgetShortcut);
    }

    refreshDomain();
    loadLastIdentifier();
    // With nobody signed in this settles on the universal wording; the brand follows when it ends.
    sign_in_form::updateDomain(this, m_terms, [this] { refreshDomain(); });
}

LoginScreen::~LoginScreen() {
    if (m_scrim) delete m_scrim;
}

QWidget* LoginScreen::buildDesktopLayout() {
    auto* panel = new QFrame(m_card);
    panel->setObjectName(QStringLiteral("brandPanel"));
    theme::setRole(panel, Role::signInBrand);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    column->addStretch();
    m_brandIcon = plainLabel(QString(), panel, Role::symbol);
    m_brandIcon->setAlignment(Qt::AlignCenter);
    column->addWidget(m_brandIcon);
    auto* title = plainLabel(QStringLiteral("Quarno Terminal"), panel, Role::headline);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_brandLine = plainLabel(QString(), panel);
    m_brandLine->setObjectName(QStringLiteral("brandLine"));
    m_brandLine->setWordWrap(true);
    m_brandLine->setAlignment(Qt::AlignCenter);
    column->addWidget(m_brandLine);
    column->addSpacing(16);
    column->addWidget(buildFeatureItem(QStringLiteral("✔"), QStringLiteral("Secure Data Management"), panel));
    column->addWidget(buildFeatureItem(QStringLiteral("⟳"), QStringLiteral("Real-time Syncing"), panel));
    column->addWidget(buildFeatureItem(QStringLiteral("▦"), QStringLiteral("Advanced Analytics"), panel));
    column->addStretch();
    return panel;
}

QWidget* LoginScreen::buildMobileLayout() {
    // The form panel: in the mobile layout the brand panel is hidden and this panel heads the form
    // with the smaller domain icon and the greeting.
    auto* panel = new QWidget(m_card);
    panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(40, 36, 40, 28);
    column->setSpacing(0);
    m_mobileHeader = new QWidget(panel);
    auto* header = new QVBoxLayout(m_mobileHeader);
    header->setContentsMargins(0, 0, 0, 16);
    m_mobileIcon = plainLabel(QString(), m_mobileHeader, Role::symbol);
    m_mobileIcon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_mobileIcon);
    auto* heading = plainLabel(QStringLiteral("Welcome Back"), m_mobileHeader);
    heading->setObjectName(QStringLiteral("mobileHeading"));
    theme::setRole(heading, Role::headline, tone::primary);
    heading->setAlignment(Qt::AlignCenter);
    header->addWidget(heading);
    column->addWidget(m_mobileHeader);
    column->addWidget(buildLoginForm(panel));
    return panel;
}

QWidget* LoginScreen::buildFeatureItem(const QString& iconGlyph, const QString& text, QWidget* panel) {
    auto* item = new QWidget(panel);
    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(24, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(plainLabel(iconGlyph, item, Role::mark));
    row->addWidget(plainLabel(text, item), 1);
    return item;
}

QWidget* LoginScreen::buildLoginForm(QWidget* parent) {
    auto* form = new QWidget(parent);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    column->addWidget(plainLabel(QStringLiteral("Login"), form, Role::headline));
    column->addWidget(plainLabel(QStringLiteral("Enter your credentials to access your account"), form, Role::muted));
    // Why the last session ended when nobody here ended it; filled each time the screen shows.
    m_signOutNotice = plainLabel(QString(), form, Role::noticeBox);
    m_signOutNotice->setObjectName(QStringLiteral("signOutNotice"));
    m_signOutNotice->setWordWrap(true);
    m_signOutNotice->hide();
    column->addSpacing(10);
    column->addWidget(m_signOutNotice);
    column->addSpacing(8);

    // Each field is made inside the block and styled before its marks are added, so that it is
    // styled once.
    m_fields = new FormBlock(form);
    m_fields->setObjectName(QStringLiteral("loginFields"));
    m_identifier = new QLineEdit(m_fields);
    m_identifier->setObjectName(QStringLiteral("identifierField"));
    theme::setRole(m_identifier, Role::formField);
    m_identifier->setPlaceholderText(QStringLiteral("e.g. ADM123456"));
    m_identifier->addAction(glyphIcon(QStringLiteral("☺"), tone::inkMuted), QLineEdit::LeadingPosition);
    m_fields->add({kIdentifierKey, QStringLiteral("Username, Email or ID"), m_identifier});
    m_password = new QLineEdit(m_fields);
    m_password->setObjectName(QStringLiteral("passwordField"));
    theme::setRole(m_password, Role::formField);
    m_password->addAction(glyphIcon(QStringLiteral("⚷"), tone::inkMuted), QLineEdit::LeadingPosition);
    sign_in_form::addPasswordToggle(m_password);
    m_fields->add({kPasswordKey, QStringLiteral("Password"), m_password});
    column->addWidget(m_fields);

    auto* forgot = sign_in_form::linkButton(QStringLiteral("Forgot Password?"), form);
    forgot->setObjectName(QStringLiteral("forgotPasswordButton"));
    connect(forgot, &QPushButton::clicked, this,
            [this] { navigate(QStringLiteral("/forgot-password"), true); });
    column->addWidget(forgot, 0, Qt::AlignRight);
    column->addSpacing(8);

    m_loginButton = new BusyButton(QStringLiteral("Login to Dashboard"), form);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setMinimumHeight(48);
    theme::setRole(m_loginButton, Role::mainAction);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginScreen::handleLogin);
    column->addWidget(m_loginButton);
    column->addSpacing(10);

    auto* createRow = new QHBoxLayout;
    createRow->setSpacing(0);
    createRow->addStretch();
    createRow->addWidget(
        plainLabel(QStringLiteral("New Business? "), form, Role::muted));
    auto* create = sign_in_form::linkButton(QStringLiteral("Create Account"), form);
    create->setObjectName(QStringLiteral("createAccountButton"));
    connect(create, &QPushButton::clicked, this, [this] { navigate(QStringLiteral("/verify-email"), true); });
    createRow->addWidget(create);
    createRow->addStretch();
    column->addLayout(createRow);
    column->addSpacing(14);

    // The probe goes where the shop's databases live, which is what the sign-in needs.
    auto* healthBar = new SystemHealthBar(m_context.cloudSettings().apiBase, m_context.dataFolder(), form);
    column->addWidget(healthBar);
    connect(&m_context.connectivity(), &ConnectivityNotifier::changed, healthBar,
            &SystemHealthBar::connectivityChanged);
    column->addStretch();
    return form;
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QString notice = m_auth.signOutNotice();
    m_signOutNotice->setText(notice);
    m_signOutNotice->setVisible(!notice.isEmpty());
    applyLayout();
    // A cashier signs in by typing: the first field is ready for it without a click. The screen
    // itself may hold the focus (given to it by the router while the window was not yet shown);
    // that is no field's.
    QWidget* focused = focusWidget();
    if (!focused || focused == this || focused->window() != window() || !isAncestorOf(focused))
        m_identifier->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    if (m_scrim) m_scrim->setGeometry(window()->rect());
}

void LoginScreen::paintEvent(QPaintEvent*) { sign_in_form::paintBackdrop(this); }

void LoginScreen::applyLayout() {
    const int width = window()->width();
    m_layout = layoutFor(width);
    const bool mobile = m_layout == Layout::mobile;
    m_brandPanel->setVisible(!mobile);
    m_mobileHeader->setVisible(mobile);
    m_card->setFixedWidth(cardWidthFor(width));
    if (m_layout == Layout::desktopWide) {
        m_panels->setStretch(0, 6);
        m_panels->setStretch(1, 4);
    } else {
        m_panels->setStretch(0, 5);
        m_panels->setStretch(1, 5);
    }
    m_formPanel->layout()->setContentsMargins(mobile ? 24 : 40, 36, mobile ? 24 : 40, 28);
}

std::pair<int, int> LoginScreen::panelStretch() const { return {m_panels->stretch(0), m_panels->stretch(1)}; }

void LoginScreen::refreshDomain() {
    const QString glyph = domainGlyph(m_terms->currentDomain());
    m_brandIcon->setText(glyph);
    m_mobileIcon->setText(glyph);
    m_brandLine->setText(m_terms->getString(TermKey::pharmacyManagement) +
                         QStringLiteral(". Elevate your business with our comprehensive ERP solution."));
}

void LoginScreen::loadLastIdentifier() {
    Preferences* preferences = &m_context.preferences();
    runAsync(
        this, [preferences] { return preferences->getString(kLastIdentifierKey); },
        [this](AsyncResult<std::optional<QString>> result) {
            if (!result.ok() || !*result.value || !stillShown()) return;
            // What was typed before the stored id arrived stays. The id comes in selected, so the
            // next user's typing replaces it instead of being added to its end.
            if (!m_identifier->text().isEmpty()) return;
            m_identifier->setText(**result.value);
            m_identifier->selectAll();
        });
}

bool LoginScreen::validate() {
    // The password is taken as typed: blanks are a password.
    m_fields->setError(kIdentifierKey,
                       m_identifier->text().trimmed().isEmpty() ? QStringLiteral("Please enter username") : QString());
    m_fields->setError(kPasswordKey, m_password->text().isEmpty() ? QStringLiteral("Please enter password") : QString());
    return !m_fields->hasErrors();
}

void LoginScreen::setBusy(bool busy) {
    m_busy = busy;
    m_loginButton->setBusy(busy);
}

void LoginScreen::handleLogin() {
    if (m_busy || !validate()) return;
    const QString identifier = m_identifier->text().trimmed();
    const QString password = m_password->text();
    attemptSignIn([identifier, password](AuthService& auth) { return auth.login(identifier, password); }, identifier,
                  false);
}

void LoginScreen::attemptSignIn(std::function<LoginResult(AuthService&)> attempt, const QString& identifier,
                                bool restoring) {
    setBusy(true);
    AuthService* auth = &m_auth;
    Preferences* preferences = &m_context.preferences();
    TerminologyService* terms = m_terms;
    runAsync(
        this,
        [auth, preferences, terms, identifier, attempt = std::move(attempt)] {
            LoginResult result = attempt(*auth);
            if (result.success) completeSignIn(preferences, terms, identifier);
            return result;
        },
        [this, identifier, restoring](AsyncResult<LoginResult> outcome) {
            if (!stillShown()) return;
            setBusy(false);
            if (!outcome.ok()) {
                // The sign-in reports every failure in its result; this is a fault of the step after it.
                SnackBar::showError(this, outcome.message());
                return;
            }
            const LoginResult& result = *outcome.value;
            if (result.success) {
                // Shown in this turn, it stays over the screen the sign-in opens.
                if (!result.notice.isEmpty()) SnackBar::showError(this, result.notice);
                // After a restore, the home screen's sign-in restore fills the new file, showing its progress.
                onLoginSuccess(identifier);
            } else if (restoring) {
                SnackBar::showError(this, result.message);
            } else if (result.restoreOffered) {
                offerRestore(identifier, result.message);
            } else if (result.sessionConflict) {
                showSessionUnlockDialog(result);
            } else if (result.needsVerification) {
                const QString name = result.username && !result.username->isEmpty() ? *result.username : identifier;
                navigate(RouteTarget(kVerifyExistingEmailRoute, name), true);
            } else {
                SnackBar::showError(this, result.message);
            }
        });
}

void LoginScreen::onLoginSuccess(const QString& identifier) {
    // The identifier and the shop's domain were stored with the sign-in itself (completeSignIn).
    refreshDomain();
    Q_EMIT signedIn(identifier);
    if (stillShown()) navigate(QStringLiteral("/"), false);
}

void LoginScreen::offerRestore(const QString& identifier, const QString& offer) {
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(AuthService::kRestoreOfferTitle);
    box->setText(offer);
    QPushButton* restore = box->addButton(QStringLiteral("Restore from the cloud"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
    box->setDefaultButton(restore);
    box->setEscapeButton(box->buttons().constLast());
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [this, box, restore, identifier] {
        if (box->clickedButton() != restore) {
            m_auth.declineRestoreOffer();
            SnackBar::showError(this, QStringLiteral("The shop's file stays damaged: nothing is written into it."));
            return;
        }
        attemptSignIn([](AuthService& signIn) { return signIn.acceptRestoreOffer(); }, identifier, true);
    });
    box->open();
}

void LoginScreen::showSessionUnlockDialog(const LoginResult& result) {
    const QString identifier = m_identifier->text().trimmed();
    auto* dialog =
        new SessionUnlockDialog(m_auth, m_context.systemTime(), result, identifier, m_password->text(), this);
    Preferences* preferences = &m_context.preferences();
    TerminologyService* terms = m_terms;
    dialog->setAfterSignIn(
        [preferences, terms, identifier](const LoginResult&) { completeSignIn(preferences, terms, identifier); });
    m_unlockDialog = dialog;

    auto* scrim = new QWidget(window());
    scrim->setObjectName(QStringLiteral("unlockScrim"));
    scrim->setAttribute(Qt::WA_StyledBackground, true);
    // Darker than the theme's scrim: the sign-in's card falls back well behind the unlock's steps.
    scrim->setStyleSheet(AppTheme::css(u"#unlockScrim { background: @scrim/0.5; }"));
    scrim->setGeometry(window()->rect());
    scrim->show();
    scrim->raise();
    m_scrim = scrim;

    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_scrim) m_scrim->deleteLater();
        const std::optional<LoginResult> unlocked = dialog->signInResult();
        m_unlockDialog = nullptr;
        dialog->deleteLater();
        if (!unlocked || !stillShown()) return;
        if (unlocked->success)
            onLoginSuccess(m_identifier->text().trimmed());
        else if (unlocked->restoreOffered)
            offerRestore(m_identifier->text().trimmed(), unlocked->message);
    });
    dialog->open();
}

bool LoginScreen::stillShown() const {
    // A screen pushed over this one does not close it; leaving the sign-in routes does.
    if (const AppRouter* router = AppRouter::of(this)) return router->view() && router->view()->indexOf(this) >= 0;
    return isVisible();
}

void LoginScreen::navigate(const RouteTarget& target, bool push) {
    AppRouter* router = AppRouter::of(this);
    if (!router) {
        qDebug().noquote() << "LoginScreen: no router to open" << target.location();
        return;
    }
    if (push)
        router->push(target);
    else
        router->go(target);
}
