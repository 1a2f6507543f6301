/*
 * Adapts CodeScreen to a password reset that starts from a User ID rather than an email address.
 * The check in userIdProblem and the request built by codeRequest both trim and upper-case the
 * typed text, so what passes the check is what gets sent. The token of a verified code is then
 * handed to the reset route.
 */
#include "screens/session/forgot_password_screen.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "config/app_router.h"
#include "screens/session/session_routes.h"
#include "services/session/account_service.h"

ForgotPasswordScreen::ForgotPasswordScreen(AppContext& context, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("🔐"), QStringLiteral("Forgot Password?"),
                       QStringLiteral("Enter your User ID (e.g. ADM123456). The reset code will be sent to your "
                                      "shop's registered email address."),
                       QStringLiteral("Send Reset Code"), QStringLiteral("Verify Code")},
                 Input{QStringLiteral("User ID"), QStringLiteral("e.g. ADM123456"), QStringLiteral("🪪")}, parent) {
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    inputField()->setInputMethodHints(Qt::ImhUppercaseOnly);
}

// Case and outer blanks are forgiven: " adm123456 " is tested as "ADM123456" and passes, while
// "ADM12345" fails with its five characters after the prefix.
QString ForgotPasswordScreen::userIdProblem(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]{3}[A-Z0-9]{6}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Please enter your User ID");
    if (!pattern.match(trimmed.toUpper()).hasMatch())
        return QStringLiteral("User ID must be 9 characters (e.g. ADM123456)");
    return QString();
}

std::function<OtpSendResult(AccountService&)> ForgotPasswordScreen::codeRequest() const {
    const QString credential = inputField()->text().trimmed().toUpper();
    // The ID is captured by value, so running the request never touches the input field.
    return [credential](AccountService& accounts) {
        return accounts.requestOtp(OtpPurpose::passwordReset, std::nullopt, credential);
    };
}

QString ForgotPasswordScreen::lineAfterSend(const QString& maskedEmail) const {
    return QStringLiteral("A reset code was sent to the shop's registered email:\n") + maskedEmail;
}

void ForgotPasswordScreen::onRightCode(const OtpVerifyResult& result) {
    if (AppRouter* r = router()) r->replace(RouteTarget(kResetPasswordRoute, ResetExtra{result.token}));
}
