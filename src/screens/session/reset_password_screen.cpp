/*
 * Lets a user who holds a reset token choose a new password and sends both to the account service.
 * The constructor builds two password inputs inside one FormBlock, which also holds their error
 * messages. handleReset() checks both inputs, locks the button through setSubmitting() and runs
 * the request asynchronously. Success leads to the login page, since a reset does not sign anybody
 * in; a failure shows its message and leaves the screen ready for another try.
 */
#include "screens/session/reset_password_screen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "services/session/account_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/form_block.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

using namespace sign_in_form;

namespace {
// The same keys register the inputs in the block and address their errors in handleReset(), so the
// two uses must agree.
const QString kPasswordKey = QStringLiteral("password");
const QString kConfirmationKey = QStringLiteral("confirmation");
} // namespace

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

    m_fields = fieldBlock(QStringLiteral("resetFields"), host);
    m_password = field(QStringLiteral("newPasswordField"), QStringLiteral("⚷"), m_fields);
    addPasswordToggle(m_password);
    m_fields->add({kPasswordKey, QStringLiteral("New Password"), m_password});
    m_confirmation = field(QStringLiteral("confirmPasswordField"), QStringLiteral("⚷"), m_fields);
    addPasswordToggle(m_confirmation);
    m_fields->add({kConfirmationKey, QStringLiteral("Confirm New Password"), m_confirmation});
    column->addWidget(m_fields);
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
    // Tested before the comparison, so two empty inputs ask for a confirmation instead of passing
    // as equal.
    if (confirmation.isEmpty()) return QStringLiteral("Please confirm your password");
    // Compared exactly, with case and blanks: "Secret1" and "Secret1 " do not match.
    if (confirmation != password) return QStringLiteral("Passwords do not match");
    return QString();
}

void ResetPasswordScreen::setSubmitting(bool submitting) {
    // The flag stops handleReset() from running twice and the button shows the state; both change
    // only here so that they cannot drift apart.
    m_submitting = submitting;
    m_reset->setBusy(submitting);
}

void ResetPasswordScreen::handleReset() {
    if (m_submitting) return;
    // Read once, so the password that is checked, compared and sent is the same one.
    const QString password = m_password->text();
    // Both errors are set before either is judged, so both inputs can be marked at once, and an
    // empty message clears a mark from the last try.
    m_fields->setError(kPasswordKey, passwordProblem(password));
    m_fields->setError(kConfirmationKey, confirmationProblem(password, m_confirmation->text()));
    if (m_fields->hasErrors()) return;
    setSubmitting(true);
    AccountService* accounts = m_accounts;
    // Copied with the service pointer, so the request itself uses nothing of the screen.
    const QString token = m_extra.token;
    runAsync(
        this, [accounts, password, token] { accounts->resetPassword(password, token); },
        [this](AsyncResult<void> result) {
            if (!stillShown()) return;
            // Done before the result is examined, so that the button also works again after a
            // failure.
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
