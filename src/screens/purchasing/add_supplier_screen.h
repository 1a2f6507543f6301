#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "utils/contact_checks.h"

class AuthService;
class PincodeLookup;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class SupplierService;
class SystemTime;
class VendorService;

// The supplier form: registers a new supplier or edits one. It checks the contact fields, offers
// the district and state of a six-digit pincode, warns before registering a supplier that looks
// like a stored one, and closes with the saved Supplier. A new supplier's balance field is its
// opening balance; an edited supplier's balance is shown and cannot be changed. One save at a time.
class AddSupplierScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    enum Field { Name, Phone, Email, Gst, Balance, Address, City, Pincode, District, State, kFieldCount };

    struct Services {
        SupplierService& suppliers;
        VendorService& vendors;
        PincodeLookup& pincode;
        AuthService& auth;
        SystemTime& systemTime;
    };

    static inline const QString kRequired = ContactChecks::kRequired;
    static inline const QString kBadPhone = ContactChecks::kBadPhone;
    static inline const QString kBadEmail = ContactChecks::kBadEmail;
    static inline const QString kBadGst = ContactChecks::kBadGst;
    static inline const QString kPincodeNotFound = QStringLiteral("Pincode not found. Please enter manually.");

    AddSupplierScreen(Services services, std::optional<Supplier> editing, QWidget* parent = nullptr);
    ~AddSupplierScreen() override;

    bool isEditing() const { return m_editing.has_value(); }
    bool isSaving() const { return m_saving; }
    bool isLookingUp() const { return m_lookingUp; }
    QLineEdit* field(Field f) const { return m_fields[f]; }
    QLabel* label(Field f) const { return m_labels[f]; }
    // The message under the field, empty when it passed.
    QString errorText(Field f) const;
    QPushButton* saveButton() const { return m_saveButton; }
    QLabel* titleLabel() const { return m_title; }

    bool allowPop() const override { return !m_saving; }

public Q_SLOTS:
    void save();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildForm();
    QWidget* card(const QString& title, QLayout* content);
    void applyWidth();
    void fetchShopLocation();
    void onPincodeChanged();
    void lookupPincode(const QString& pincode);
    void offerLocation(const QString& district, const QString& state);
    bool validate();
    void askAboutDuplicates(const std::vector<Supplier>& found);
    void store();
    void setSaving(bool saving);

    Services m_services;
    std::optional<Supplier> m_editing;
    std::array<QLineEdit*, kFieldCount> m_fields{};
    std::array<QLabel*, kFieldCount> m_labels{};
    std::array<QLabel*, kFieldCount> m_errors{};
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_saveButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::vector<QBoxLayout*> m_rows;
    bool m_saving = false;
    bool m_lookingUp = false;
    bool m_mobile = false;
};
