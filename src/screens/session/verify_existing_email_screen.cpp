/*
 * Fills in CodeScreen's steps for confirming an account's e-mail with a code. codeRequest() and
 * afterRightCode() hand back functions that work on the AccountService given to them, while
 * onRightCode() and goBack() act on the screen itself and both lead to "/login".
 */
#include "screens/session/verify_existing_email_screen.h"

#include "config/app_router.h"
#include "services/session/account_service.h"
#include "widgets/snack_bar.h"

VerifyExistingEmailScreen::VerifyExistingEmailScreen(AppContext& context, QString username, QWidget* parent)
    : CodeScreen(context,
                 Texts{QStringLiteral("✉"), QStringLiteral("Verify Your Email"),
                       QStringLiteral("Your account requires email verification. An OTP will be sent to your shop's "
                                      "registered email address."),
                       QStringLiteral("Send Verification Code"), QStringLiteral("Verify & Continue")},
                 std::nullopt, parent),
      m_username(std::move(username)) {
    setObjectName(QStringLiteral("VerifyExistingEmailScreen"));
}

std::function<OtpSendResult(AccountService&)> VerifyExistingEmailScreen::codeRequest() const {
    // The name as the sign-in gave it: the cloud knows the account by it.
    const QString credential = m_username;
    // Captures a copy of the name rather than `this`, so the function can run without touching the
    // screen.
    return [credential](AccountService& accounts) {
        return accounts.requestOtp(OtpPurpose::emailVerification, std::nullopt, credential);
    };
}

std::function<void(AccountService&, const OtpVerifyResult&)> VerifyExistingEmailScreen::afterRightCode() const {
    // The token comes from the check of the code, so this step cannot run before that has
    // succeeded.
    return [](AccountService& accounts, const OtpVerifyResult& result) { accounts.verifyEmail(result.token); };
}

void VerifyExistingEmailScreen::onRightCode(const OtpVerifyResult&) {
    SnackBar::show(this, QStringLiteral("Email verified! You can now log in."), SnackBar::Kind::success, 4000);
    // Without a router the message still shows and the screen stays where it is.
    if (AppRouter* r = router()) r->go(QStringLiteral("/login"));
}

void VerifyExistingEmailScreen::goBack() {
    if (AppRouter* r = router()) r->go(QStringLiteral("/login"));
}
