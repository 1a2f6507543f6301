#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "models/bank_account.h"
#include "models/vendor.h"
#include "screens/session/card_form.h"
#include "utils/location_source.h"

class AppContext;
class QDialog;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// "Business Profile": the administrator keeps the shop's legal and contact details, its address (a
// six-digit pincode fills district and state), its map position (typed or from the device's
// location service) and its bank accounts. Only the signed-in active administrator saves; the
// shop service refuses anyone else too.
class EditVendorScreen : public QWidget {
    Q_OBJECT
public:
    using PincodeLookup = CardForm::PincodeLookup;

    EditVendorScreen(AppContext& context, PincodeLookup lookup, std::shared_ptr<LocationSource> location,
                     QWidget* parent = nullptr);

    QLineEdit* field(const QString& label) const { return m_form->field(label); }
    // The "Required" mark under a field.
    QLabel* requiredMark(const QString& label) const { return m_form->requiredMark(label); }
    bool isLoading() const { return m_form->isBusy(); }
    QStringList accountRows() const;

    void reload();
    void save();
    void fetchCoordinates();
    // The Add Bank Account dialog (open while it is shown).
    QDialog* openAddBankDialog();

    // "location, [landmark, ]pincode, district, state".
    static QString composeAddress(const QString& location, const QString& landmark, const QString& pincode,
                                  const QString& district, const QString& state);
    // A trimmed decimal, or none when empty or not a number.
    static std::optional<double> coordinate(const QString& text);

private:
    void buildForm();
    void showLoaded(const std::optional<Vendor>& vendor, const std::vector<BankAccount>& accounts);
    void showAccounts();
    void setBusy(bool busy);
    QString text(const char* label) const { return m_form->text(label); }

    AppContext& m_context;
    std::shared_ptr<LocationSource> m_location;
    CardForm* m_form = nullptr;
    std::optional<Vendor> m_vendor;
    std::vector<BankAccount> m_accounts;
    QVBoxLayout* m_accountList = nullptr;
};
