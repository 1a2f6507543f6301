#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/party.h"
#include "utils/contact_checks.h"

class AuthService;
class CustomerService;
class PincodeLookup;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SystemTime;
class VendorService;

// The customer form ("/customers/add", "/customers/edit"): enrols a new customer or edits a stored
// one. An edit works on the customer as stored, read again by its id, and changes only what the form
// shows. It checks the contact fields, fills a new customer's location from the shop's profile,
// offers the district and state of a six-digit pincode, warns before enrolling a customer that looks
// like a stored one, and closes with the saved Customer as its result. One save at a time; a failed
// save says why and keeps what was typed.
class AddCustomerScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    enum Field { Name, Phone, Email, Gst, CreditLimit, Address, City, Pincode, District, State, kFieldCount };

    struct Services {
        CustomerService& customers;
        VendorService& vendors;
        PincodeLookup& pincode;
        AuthService& auth;
        SystemTime& systemTime;
    };

    static inline const QString kPincodeNotFound = QStringLiteral("Pincode not found. Please enter manually.");
    static inline const QString kCreated = QStringLiteral("New customer profile created");
    static inline const QString kUpdated = QStringLiteral("Customer records updated");

    AddCustomerScreen(Services services, std::optional<Customer> editing, QWidget* parent = nullptr);
    ~AddCustomerScreen() override;

    bool isEditing() const { return m_editing.has_value(); }
    // An edit reads the stored customer first; the form shows once it is there.
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    bool isLookingUp() const { return m_lookingUp; }
    QLineEdit* field(Field f) const { return m_fields[f]; }
    QLabel* label(Field f) const { return m_labels[f]; }
    // The message under the field, empty when it passed.
    QString errorText(Field f) const;
    QPushButton* saveButton() const { return m_saveButton; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    // What stands instead of the form when the edited customer could not be read.
    QString notice() const;

    bool allowPop() const override { return !m_saving; }

public Q_SLOTS:
    void save();

Q_SIGNALS:
    // The edited customer was read (or found missing); tests wait on it.
    void ready();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* card(const QString& title, QLayout* content);
    void applyWidth();
    void loadStored();
    void fill(const std::optional<Customer>& customer);
    void fetchShopLocation();
    void onPincodeChanged();
    void lookupPincode(const QString& pincode);
    void offerLocation(const QString& district, const QString& state);
    bool validate();
    void askAboutDuplicates(const std::vector<Customer>& found);
    void store();
    void setSaving(bool saving);
    void showNotice(const QString& text);

    Services m_services;
    // The customer handed in, then the one stored under its id.
    std::optional<Customer> m_editing;
    std::array<QLineEdit*, kFieldCount> m_fields{};
    std::array<QLabel*, kFieldCount> m_labels{};
    std::array<QLabel*, kFieldCount> m_errors{};
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_notice = nullptr;
    QPushButton* m_saveButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<QBoxLayout*> m_rows;
    bool m_loading = false;
    bool m_saving = false;
    bool m_lookingUp = false;
    bool m_mobile = false;
};
