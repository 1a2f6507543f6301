/*
 * Fills in the shared code screen for a new shop's e-mail address: its texts, the address check,
 * the code request and the step to the registration form. The field's text is trimmed both when
 * checked and when sent, so the address that passed is the one requested.
 */
#include "screens/session/email_verification_screen.h"

#include <QLineEdit>
#include <QRegularExpression>

#include "config/app_router.h"
#include "screens/session/session_routes.h"
#include "services/session/account_service.h"

EmailVerificationScreen::EmailVerificationScreen(AppContext& context, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("✉"), QStringLiteral("Verify Your Email"),
                       QStringLiteral("Enter your shop email address to receive a verification code."),
                       QStringLiteral("Send Verification Code"), QStringLiteral("Verify & Continue")},
                 Input{QStringLiteral("Shop Email Address"), QString(), QStringLiteral("✉")}, parent) {
    setObjectName(QStringLiteral("EmailVerificationScreen"));
    inputField()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
}

QString EmailVerificationScreen::emailProblem(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}$"));
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return QStringLiteral("Email is required");
    if (!pattern.match(trimmed).hasMatch()) return QStringLiteral("Enter a valid email address");
    return QString();
}

std::function<OtpSendResult(AccountService&)> EmailVerificationScreen::codeRequest() const {
    // Read now and captured by value, so the worker never touches the input field.
    const QString email = inputField()->text().trimmed();
    return [email](AccountService& accounts) { return accounts.requestOtp(OtpPurpose::registration, email); };
}

void EmailVerificationScreen::onRightCode(const OtpVerifyResult& result) {
    // Replaced, so that going back from the form does not return here.
    if (AppRouter* r = router())
        r->replace(RouteTarget(kRegisterRoute, RegistrationExtra{inputField()->text().trimmed(), result.token}));
}
