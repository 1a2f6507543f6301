#include "screens/session/reset_password_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "services/session/account_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

using namespace sign_in_form;

ResetPasswordScreen::ResetPasswordScreen(AppContext& context, ResetExtra extra, QWidget* parent)
    : GradientCardScreen(800, 440, 0.9, parent), m_accounts(&context.session().accounts()), m_extra(std::move(extra)) {
    setObjectName(QStringLiteral("ResetPasswordScreen"));
    QVBoxLayout* column = cardLayout();
    QWidget* host = card();
    auto* icon =
        text(QStringLiteral("🔒"), Role::symbol, host);
    theme::setRole(icon, Role::symbol, tone::primary);
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    column->addWidget(title(QStringLiteral("Set New Password"), host));
    column->addWidget(muted(QStringLiteral("Create a strong password for your account."), host));
    column->addSpacing(12);

    // A password field under its caption, with its eye and its error line.
    const auto passwordField = [column, host](const QString& label, const QString& name, QLabel*& error) {
        column->addWidget(caption(label, host));
        QLineEdit* edit = field(name, QStringLiteral("⚷"), host);
        column->addWidget(edit);
        error = fieldError(host);
        column->addWidget(error);
        return edit;
    };
    m_password = passwordField(QStringLiteral("New Password"), QStringLiteral("newPasswordField"), m_passwordError);
    m_passwordToggle = addPasswordToggle(m_password);
    column->addSpacing(6);
    m_confirmation = passwordField(QStringLiteral("Confirm New Password"), QStringLiteral("confirmPasswordField"),
                                   m_confirmationError);
    addPasswordToggle(m_confirmation);
    column->addSpacing(10);

    m_reset = new BusyButton(QStringLiteral("Reset Password"), host);
    m_reset->setObjectName(QStringLiteral("resetPasswordButton"));
    makeMainButton(m_reset);
    connect(m_reset, &QPushButton::clicked, this, &ResetPasswordScreen::handleReset);
    column->addWidget(m_reset);
    column->addStretch();
}

QString ResetPasswordScreen::passwordProblem(const QString& password) {
    // Counted as typed: blanks are characters of the password.
    if (password.isEmpty()) return QStringLiteral("Password is required");
    if (password.size() < 6) return QStringLiteral("At least 6 characters required");
    return QString();
}

QString ResetPasswordScreen::confirmationProblem(const QString& password, const QString& confirmation) {
    if (confirmation.isEmpty()) return QStringLiteral("Please confirm your password");
    if (confirmation != password) return QStringLiteral("Passwords do not match");
    return QString();
}

void ResetPasswordScreen::setSubmitting(bool submitting) {
    m_submitting = submitting;
    m_reset->setBusy(submitting);
}

void ResetPasswordScreen::handleReset() {
    if (m_submitting) return;
    const QString password = m_password->text();
    const bool passwordOk = showFieldError(m_passwordError, passwordProblem(password));
    const bool confirmationOk =
        showFieldError(m_confirmationError, confirmationProblem(password, m_confirmation->text()));
    if (!passwordOk || !confirmationOk) return;
    setSubmitting(true);
    AccountService* accounts = m_accounts;
    const QString token = m_extra.token;
    runAsync(
        this, [accounts, password, token] { accounts->resetPassword(password, token); },
        [this](AsyncResult<void> result) {
            if (!stillShown()) return;
            setSubmitting(false);
            if (!result.ok()) {
                SnackBar::showError(this, result.message());
                return;
            }
            SnackBar::show(this, QStringLiteral("Password reset successfully. Please login."), SnackBar::Kind::success,
                           4000);
            if (AppRouter* r = router()) r->go(QStringLiteral("/login"));
        });
}
