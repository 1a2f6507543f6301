#pragma once

#include "screens/session/code_screen.h"

// The first step of a password reset: a code of purpose "PASSWORD_RESET" goes to the shop's
// registered address for the typed user id, and a right code leads on to the new password.
class ForgotPasswordScreen : public CodeScreen {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(AppContext& context, QWidget* parent = nullptr);

    // The field's message, or empty when the user id may be sent.
    static QString userIdProblem(const QString& text);

protected:
    QString validateInput(const QString& text) const override { return userIdProblem(text); }
    std::function<OtpSendResult(AccountService&)> codeRequest() const override;
    void onRightCode(const OtpVerifyResult& result) override;
    QString lineAfterSend(const QString& maskedEmail) const override;
};
