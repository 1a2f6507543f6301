#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "screens/session/gradient_card_screen.h"
#include "services/session/one_time_codes.h"

class AccountService;
class AppContext;
class BusyButton;
class FormBlock;
class OtpCodeStep;

// The design the three one-time-code screens share: a first step that asks for a code to be
// e-mailed (with an input field on two of them) and a second that takes the six digits, checks
// them and offers a new code after 60 s. Each screen says what it sends and what a right code
// leads to. Codes, tokens and the session id stay in memory and go to the calls only.
class CodeScreen : public GradientCardScreen {
    Q_OBJECT
public:
    struct Texts {
        QString iconGlyph;
        QString title;
        QString lineBeforeSend;
        QString sendButton;
        QString verifyButton;
    };
    // The input field of the first step, on the screens that have one.
    struct Input {
        QString label;
        QString hint;
        QString iconGlyph;
    };

    // ---- view state, for tests ----
    bool codeSent() const { return m_codeSent; }
    bool isSending() const { return m_sending; }
    bool isVerifying() const { return m_verifying; }
    QLineEdit* inputField() const { return m_input; }

protected:
    CodeScreen(AppContext& context, const Texts& texts, std::optional<Input> input, QWidget* parent = nullptr);

    // The input's message when it cannot be sent, checked before each send; none passes.
    virtual QString validateInput(const QString&) const { return QString(); }
    // The request of a code, run on a worker; it captures what it sends, never the screen.
    virtual std::function<OtpSendResult(AccountService&)> codeRequest() const = 0;
    // Work after a right code, on the same worker (none by default).
    virtual std::function<void(AccountService&, const OtpVerifyResult&)> afterRightCode() const { return {}; }
    // A right code and its after-work succeeded; the screen is still shown.
    virtual void onRightCode(const OtpVerifyResult& result) = 0;
    // The line under the title once a code was sent.
    virtual QString lineAfterSend(const QString& maskedEmail) const;
    // "Back to Login".
    virtual void goBack();

    AppContext& context() const { return m_context; }

private:
    void sendCode();
    void verifyCode();
    void setSending(bool sending);
    void setVerifying(bool verifying);
    void enterCodeStep();

    AppContext& m_context;
    AccountService* m_accounts;
    bool m_sending = false;
    bool m_verifying = false;
    bool m_codeSent = false;
    std::optional<QString> m_sessionId;
    std::optional<QString> m_maskedEmail;

    QLabel* m_line = nullptr;
    FormBlock* m_fields = nullptr;
    QLineEdit* m_input = nullptr;
    BusyButton* m_send = nullptr;
    OtpCodeStep* m_step = nullptr;
};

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
