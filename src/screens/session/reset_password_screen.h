#pragma once

#include <QString>

#include "screens/session/gradient_card_screen.h"
#include "services/session/one_time_codes.h"

class AccountService;
class AppContext;
class BusyButton;
class FormBlock;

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

private:
    void handleReset();
    void setSubmitting(bool submitting);

    AccountService* m_accounts;
    ResetExtra m_extra;
    bool m_submitting = false;
    FormBlock* m_fields = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_confirmation = nullptr;
    BusyButton* m_reset = nullptr;
};
