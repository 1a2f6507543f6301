#pragma once

#include <QString>

#include "screens/session/gradient_card_screen.h"
#include "services/session/one_time_codes.h"

class AccountService;
class AppContext;
class BusyButton;
class QAction;

// The second step of a password reset: the new password twice, sent with the token of the verified
// code. A refused reset keeps the fields and the token, so the user can send again.
class ResetPasswordScreen : public GradientCardScreen {
    Q_OBJECT
public:
    ResetPasswordScreen(AppContext& context, ResetExtra extra, QWidget* parent = nullptr);

    // The fields' messages; empty where a field passes.
    static QString passwordProblem(const QString& password);
    static QString confirmationProblem(const QString& password, const QString& confirmation);

    // ---- view state, for tests ----
    bool isSubmitting() const { return m_submitting; }
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* confirmationField() const { return m_confirmation; }
    QLabel* passwordError() const { return m_passwordError; }
    QLabel* confirmationError() const { return m_confirmationError; }
    QAction* passwordToggle() const { return m_passwordToggle; }
    BusyButton* resetButton() const { return m_reset; }

private:
    void handleReset();
    void setSubmitting(bool submitting);

    AccountService* m_accounts;
    ResetExtra m_extra;
    bool m_submitting = false;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmation = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_confirmationError = nullptr;
    QAction* m_passwordToggle = nullptr;
    BusyButton* m_reset = nullptr;
};
