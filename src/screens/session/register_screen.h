#pragma once

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <array>

#include "screens/session/gradient_card_screen.h"
#include "services/session/one_time_codes.h"

class AccountService;
class AppContext;
class AuthService;
class BusyButton;
class FormBlock;
class PincodeLookup;
class TerminologyService;

// The second step of registering a new shop, after its e-mail was verified: the shop's name,
// contact, address and tax numbers and the administrator's password go to the cloud, the new
// administrator's user id is shown, and "Complete Registration" signs the administrator in.
// From a window of 900 pixels on the form stands in two columns, else in one.
class RegisterScreen : public GradientCardScreen {
    Q_OBJECT
public:
    static constexpr int kTwoColumnsFrom = 900;

    enum class Field {
        shopName,
        email,
        mobile,
        password,
        gstin,
        tradeLicense,
        location,
        landmark,
        pincode,
        district,
        state,
    };
    static constexpr int kFieldCount = 11;

    RegisterScreen(AppContext& context, RegistrationExtra extra, QWidget* parent = nullptr);

    // The message a field shows for `text` on submit; empty when it passes.
    static QString fieldProblem(Field field, const QString& text);

    // ---- view state, for tests ----
    bool isTwoColumns() const { return m_twoColumns; }
    bool isRegistering() const { return m_registering; }
    bool isLookingUpPincode() const { return m_lookingUp; }
    QLineEdit* field(Field field) const { return m_fields[size_t(field)].edit; }
    // The success dialog while it is open.
    QDialog* successDialog() const { return m_dialog; }

protected:
    void windowWidthChanged(int width) override;

private:
    struct Block {
        FormBlock* box = nullptr;
        QLineEdit* edit = nullptr;
    };

    void buildBlocks();
    void arrange(bool twoColumns);
    QWidget* section(const QString& title, QWidget* parent) const;
    QWidget* pincodeRow(QWidget* parent);
    QString text(Field f) const;
    bool validate();
    void handleRegister();
    void onPincodeChanged();
    void showSuccess(const QJsonObject& data);
    void completeRegistration(const QJsonObject& data, const QString& password);
    void refreshHeader();

    AccountService* m_accounts;
    AuthService* m_auth;
    TerminologyService* m_terms;
    PincodeLookup* m_pincodes;
    RegistrationExtra m_extra;
    bool m_twoColumns = false;
    bool m_arranged = false;
    bool m_registering = false;
    bool m_lookingUp = false;

    std::array<Block, kFieldCount> m_fields{};
    QLabel* m_headerLine = nullptr;
    QWidget* m_form = nullptr;
    QWidget* m_submitArea = nullptr;
    BusyButton* m_register = nullptr;
    QPointer<QDialog> m_dialog;
};
