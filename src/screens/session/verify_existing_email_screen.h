#pragma once

#include "screens/session/code_screen.h"

// An account whose sign-in was refused for an unverified e-mail: a code of purpose
// "EMAIL_VERIFICATION" goes to the shop's registered address for the user name, and a right code
// marks the address verified and leads back to the sign-in.
class VerifyExistingEmailScreen : public CodeScreen {
    Q_OBJECT
public:
    VerifyExistingEmailScreen(AppContext& context, QString username, QWidget* parent = nullptr);

    QString username() const { return m_username; }

protected:
    std::function<OtpSendResult(AccountService&)> codeRequest() const override;
    std::function<void(AccountService&, const OtpVerifyResult&)> afterRightCode() const override;
    void onRightCode(const OtpVerifyResult& result) override;
    void goBack() override;

private:
    QString m_username;
};
