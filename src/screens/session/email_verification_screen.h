#pragma once

#include "screens/session/code_screen.h"

// The first step of registering a new shop: the shop's e-mail receives a code of purpose
// "REGISTRATION", and a right code leads on to the registration form with the verified address.
class EmailVerificationScreen : public CodeScreen {
    Q_OBJECT
public:
    explicit EmailVerificationScreen(AppContext& context, QWidget* parent = nullptr);

    // The field's message, or empty when the address may be sent.
    static QString emailProblem(const QString& text);

protected:
    QString validateInput(const QString& text) const override { return emailProblem(text); }
    std::function<OtpSendResult(AccountService&)> codeRequest() const override;
    void onRightCode(const OtpVerifyResult& result) override;
};
