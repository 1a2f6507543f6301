/*
 * Shows a shop's record and bank accounts in an editable form and writes changes back through the
 * vendor service. The constructor lays out the form and calls reload(), whose result goes through
 * showLoaded() into the fields and into m_vendor and m_accounts. save() overlays the typed text on
 * a copy of m_vendor, so a record has to be loaded before it does anything. Loading, location and
 * bank account calls go through runAsync: the first function does the slow call and the second
 * updates the widgets. The form's busy flag is raised during a load or a position fetch, and
 * save() refuses to start while it is set.
 */
#include "screens/session/edit_vendor_screen.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "utils/clock.h"
#include "utils/error_handler.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "utils/unique_time.h"
#include "widgets/app_theme.h"
#include "widgets/point_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

// These titles assign fields to cards in the constructor. kGps is used again in buildForm() to
// find the card that receives the GPS button, so both places share the one constant.
const char* const kLegal = "Legal & Contact Information";
const char* const kAddress = "Operational Address";
const char* const kGps = "GPS Coordinates";

QString orEmpty(const std::optional<QString>& v) { return v.value_or(QString()); }

} // namespace

// Only the landmark is left out when empty; the other parts keep their separators. With "MG Road",
// no landmark, "560001", "Bengaluru" and "Karnataka" the result is "MG Road, 560001, Bengaluru,
// Karnataka".
QString EditVendorScreen::composeAddress(const QString& location, const QString& landmark, const QString& pincode,
                                         const QString& district, const QString& state) {
    QString address = location + QStringLiteral(", ");
    if (!landmark.isEmpty()) address += landmark + QStringLiteral(", ");
    return address + pincode + QStringLiteral(", ") + district + QStringLiteral(", ") + state;
}

std::optional<double> EditVendorScreen::coordinate(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

EditVendorScreen::EditVendorScreen(AppContext& context, PincodeLookup lookup, std::shared_ptr<LocationSource> location,
                                   QWidget* parent)
    : QWidget(parent), m_context(context), m_location(std::move(location)) {
    setObjectName(QStringLiteral("editVendorScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pointLabel(QStringLiteral("Business Profile"), 14, true));
    auto* header = new QVBoxLayout;
    header->addWidget(pointLabel(QStringLiteral("🏪 Store Configuration"), 18, true), 0, Qt::AlignHCenter);
    header->addWidget(pointLabel(QStringLiteral("Configure your business legal and banking info")), 0,
                      Qt::AlignHCenter);
    outer->addLayout(header);
    // The labels double as keys: field() and text() find an input by its label. Renaming one here
    // needs the same change in showLoaded(), save() and, for the coordinates, fetchCoordinates().
    m_form = new CardForm(
        {
            {kLegal, "Registered Business Name", true, 1, "Business Name"},
            {kLegal, "GSTIN Number", true, 1},
            {kLegal, "Trade License Number", false, 2},
            {kLegal, "Contact Phone", true, 2},
            {kLegal, "Email Address", false, 3},
            {kLegal, "Website URL", false, 3},
            {kAddress, "Location/Area", true, 1},
            {kAddress, "Landmark (Optional)", false, 1},
            {kAddress, "Pincode", true, 2},
            {kAddress, "District", true, 2},
            {kAddress, "State", true, 2},
            {kGps, "Latitude", false, 1},
            {kGps, "Longitude", false, 1},
        },
        QStringLiteral("vendorCard"), 0, std::move(lookup), this);
    // Needs m_form, and has to come before reload(), because showAccounts() fills the
    // m_accountList layout that is created in there.
    buildForm();
    outer->addWidget(m_form, 1);
    connect(m_form, &CardForm::retryRequested, this, &EditVendorScreen::reload);
    // Watching begins before the first load, so the pincode that showLoaded() writes is noticed
    // like a typed one.
    m_form->watchPincode();
    reload();
}

void EditVendorScreen::buildForm() {
    auto* gps = new QPushButton(QStringLiteral("FETCH COORDINATES VIA GPS"));
    gps->setObjectName(QStringLiteral("fetchCoordinates"));
    connect(gps, &QPushButton::clicked, this, &EditVendorScreen::fetchCoordinates);
    m_form->card(kGps)->addWidget(gps, 0, Qt::AlignLeft);

    // Carries the same object name that was handed to CardForm, so a style or search by that name
    // covers this frame too.
    auto* bank = new QFrame;
    bank->setObjectName(QStringLiteral("vendorCard"));
    auto* bankLayout = new QVBoxLayout(bank);
    auto* bankHeader = new QHBoxLayout;
    bankHeader->addWidget(pointLabel(QStringLiteral("BANK ACCOUNTS"), 11, true), 1);
    auto* add = new QPushButton(QStringLiteral("ADD NEW"));
    add->setObjectName(QStringLiteral("addBankAccount"));
    connect(add, &QPushButton::clicked, this, [this] { openAddBankDialog(); });
    bankHeader->addWidget(add);
    bankLayout->addLayout(bankHeader);
    // Kept as a member because showAccounts() empties and refills this layout on each load, while
    // the header above it stays.
    m_accountList = new QVBoxLayout;
    bankLayout->addLayout(m_accountList);
    m_form->column()->addWidget(bank);

    auto* save = new QPushButton(QStringLiteral("SAVE PROFILE UPDATES"));
    save->setObjectName(QStringLiteral("saveVendor"));
    if (!m_form->isNarrow()) save->setFixedWidth(400);
    connect(save, &QPushButton::clicked, this, &EditVendorScreen::save);
    m_form->column()->addWidget(save, 0, Qt::AlignHCenter);
    m_form->column()->addStretch(1);
}

void EditVendorScreen::setBusy(bool busy) { m_form->setBusy(busy); }

// Built from m_accounts, not from the widgets. A default account reads "Bank A | 123 • IFSC1 |
// DEFAULT"; others end after the code.
QStringList EditVendorScreen::accountRows() const {
    QStringList rows;
    for (const BankAccount& a : m_accounts)
        rows << a.bankName + QStringLiteral(" | ") + a.accountNumber + QStringLiteral(" • ") + a.ifscCode +
                    (a.isDefault ? QStringLiteral(" | DEFAULT") : QString());
    return rows;
}

void EditVendorScreen::reload() {
    setBusy(true);
    // The worker gets the service pointer and not the screen, so it touches no widget.
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this,
        [vendors] {
            // Both reads belong to one job: if either throws, neither result is applied and the
            // failure view appears, whose retry signal calls reload() again.
            std::optional<Vendor> vendor = vendors->getCurrentVendor();
            std::vector<BankAccount> accounts = vendors->getBankAccounts();
            return std::make_pair(std::move(vendor), std::move(accounts));
        },
        [this](AsyncResult<std::pair<std::optional<Vendor>, std::vector<BankAccount>>> r) {
            if (!r.ok()) {
                m_form->showFailure(AppErrorHandler::toUserMessage(r.error));
                return;
            }
            showLoaded(r.value->first, r.value->second);
        });
}

void EditVendorScreen::showLoaded(const std::optional<Vendor>& vendor, const std::vector<BankAccount>& accounts) {
    setBusy(false);
    // With no shop record the fields, m_vendor and m_accounts keep what they had. After a first
    // load that means an empty account list, and save() stays without effect because m_vendor is
    // unset.
    if (!vendor) {
        showAccounts();
        return;
    }
    m_vendor = vendor;
    m_accounts = accounts;
    const auto set = [this](const char* name, const QString& value) {
        field(QString::fromLatin1(name))->setText(value);
    };
    set("Registered Business Name", vendor->businessName);
    set("GSTIN Number", vendor->gstNumber);
    set("Contact Phone", vendor->phone);
    set("Email Address", orEmpty(vendor->email));
    set("Trade License Number", orEmpty(vendor->tradeLicense));
    set("Location/Area", vendor->location);
    set("Landmark (Optional)", vendor->landmark);
    set("District", vendor->district);
    set("State", vendor->state);
    set("Website URL", orEmpty(vendor->website));
    set("Latitude", vendor->latitude ? NumberForms::shortestDecimal(*vendor->latitude) : QString());
    set("Longitude", vendor->longitude ? NumberForms::shortestDecimal(*vendor->longitude) : QString());
    // Last: a stored six-digit pincode is looked up once, and its answer replaces the district and state.
    set("Pincode", vendor->pincode);
    showAccounts();
}

void EditVendorScreen::showAccounts() {
    // takeAt() hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here. The labels inside a row are children of the row widget and
    // go with it.
    while (QLayoutItem* item = m_accountList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_accounts.empty()) {
        QLabel* none = pointLabel(QStringLiteral("No bank accounts configured yet"), 10, false, tone::inkFaint);
        none->setObjectName(QStringLiteral("noBankAccounts"));
        m_accountList->addWidget(none);
        return;
    }
    for (const BankAccount& a : m_accounts) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        auto* texts = new QVBoxLayout;
        texts->addWidget(pointLabel(a.bankName, 10, true));
        texts->addWidget(pointLabel(a.accountNumber + QStringLiteral(" • ") + a.ifscCode, 9));
        layout->addLayout(texts, 1);
        if (a.isDefault) layout->addWidget(pointLabel(QStringLiteral("DEFAULT"), 8, true, AppTheme::tertiary));
        m_accountList->addWidget(row);
    }
}

void EditVendorScreen::fetchCoordinates() {
    setBusy(true);
    // The worker holds its own shared pointer, which keeps the location source alive until the
    // call ends even if the screen is destroyed first.
    std::shared_ptr<LocationSource> location = m_location;
    runAsync(
        this,
        [location] {
            // A missing source is reported by throwing, so it reaches the same message path below
            // as a failed position request.
            if (!location) throw AppException(QStringLiteral("Location services are disabled."));
            return location->currentPosition(15000);
        },
        [this](AsyncResult<LocationSource::Position> r) {
            setBusy(false);
            if (!r.ok()) {
                SnackBar::showError(this, QStringLiteral("Error fetching location: ") + r.message());
                return;
            }
            // Fills the fields only; the position enters the record when save() reads them back.
            // An accuracy of 12.34 is shown as "±12.3m".
            field(QStringLiteral("Latitude"))->setText(NumberForms::shortestDecimal(r.value->latitude));
            field(QStringLiteral("Longitude"))->setText(NumberForms::shortestDecimal(r.value->longitude));
            SnackBar::show(this, QStringLiteral("Coordinates fetched (Accuracy: ±") +
                                     QString::number(r.value->accuracyMeters, 'f', 1) + QStringLiteral("m)"));
        });
}

void EditVendorScreen::save() {
    // Called on its own line ahead of the other tests, so the required fields are checked even
    // when no record is loaded or the form is busy.
    const bool complete = m_form->checkRequired();
    if (!complete || !m_vendor || isLoading()) return;
    if (!m_context.auth().isActiveAdministrator()) {
        SnackBar::showError(this, VendorService::kProfileDenied);
        return;
    }
    // Starting from the loaded record keeps what the form has no field for, such as vendorId.
    Vendor edited = *m_vendor;
    edited.businessName = text("Registered Business Name");
    edited.gstNumber = text("GSTIN Number");
    edited.tradeLicense = text("Trade License Number");
    edited.phone = text("Contact Phone");
    edited.email = text("Email Address");
    edited.location = text("Location/Area");
    edited.landmark = text("Landmark (Optional)");
    edited.pincode = text("Pincode");
    edited.district = text("District");
    edited.state = text("State");
    edited.website = text("Website URL");
    // An emptied field yields none, so clearing it removes the stored coordinate.
    edited.latitude = coordinate(text("Latitude"));
    edited.longitude = coordinate(text("Longitude"));
    // Has to follow the assignments above, since it joins the edited parts and not the loaded
    // ones.
    edited.address = composeAddress(edited.location, edited.landmark, edited.pincode, edited.district, edited.state);
    VendorService* vendors = &m_context.vendors();
    // The last function stores the record it is handed as m_vendor, which becomes the base for the
    // next save.
    m_form->save<Vendor>(
        this, edited, [vendors](Vendor& vendor) { vendors->updateVendor(vendor); },
        QStringLiteral("Business profile updated successfully"), [this](const Vendor& vendor) { m_vendor = vendor; });
}

QDialog* EditVendorScreen::openAddBankDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("addBankDialog"));
    dialog->setWindowTitle(QStringLiteral("Add Bank Account"));
    // The dialog deletes itself once closed, so the returned pointer must not be kept past that;
    // the handlers below watch it through a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(pointLabel(QStringLiteral("Add Bank Account"), 13, true));
    // Filled in the order of the names below, and the add handler relies on those positions: 0
    // bank, 1 holder, 2 number, 3 IFSC code.
    std::vector<QLineEdit*> edits;
    for (const char* name : {"Bank Name", "Account Holder Name", "Account Number", "IFSC Code"}) {
        layout->addWidget(pointLabel(QString::fromLatin1(name), 9, true));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        layout->addWidget(edit);
        edits.push_back(edit);
    }
    auto* isDefault = new QCheckBox(QStringLiteral("Set as Default Account"));
    isDefault->setObjectName(QStringLiteral("setDefault"));
    // Ticked beforehand when the shop has no account yet, so the first one becomes the default
    // unless the user unticks it.
    isDefault->setChecked(m_accounts.empty());
    layout->addWidget(isDefault);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("CANCEL"));
    auto* add = new QPushButton(QStringLiteral("ADD ACCOUNT"));
    add->setObjectName(QStringLiteral("addAccount"));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QPointer<QDialog> guard(dialog);
    connect(add, &QPushButton::clicked, this, [this, guard, edits, isDefault] {
        // The guard is tested first because the edits are raw pointers that die with the dialog.
        // Without a bank name or account number the click does nothing and the dialog stays open;
        // the holder name and IFSC code may be empty.
        if (!guard || edits[0]->text().isEmpty() || edits[2]->text().isEmpty()) return;
        BankAccount::CreateArgs args;
        args.accountId =
            QStringLiteral("ACC-") + QString::number(UniqueMillis::process().next(m_context.clock().now()));
        args.bankName = edits[0]->text();
        args.accountHolderName = edits[1]->text();
        args.accountNumber = edits[2]->text();
        args.ifscCode = edits[3]->text();
        args.isDefault = isDefault->isChecked();
        args.vendorId = m_vendor ? m_vendor->vendorId : QString();
        // Noted here so that the worker does not read m_vendor, which belongs to the screen.
        const bool loaded = m_vendor.has_value();
        BankAccount account = BankAccount::create(args, m_context.systemTime().now());
        VendorService* vendors = &m_context.vendors();
        runAsync(
            guard.data(),
            [vendors, account, loaded]() mutable {
                // Thrown inside the job so that a missing record ends in the same error message as
                // a failed call, before the empty vendorId can reach the service.
                if (!loaded) throw std::runtime_error("no shop record loaded");
                vendors->addBankAccount(account);
            },
            [this, guard](AsyncResult<void> r) {
                // The dialog is a child of the screen, so a live guard also means that the screen
                // captured as this still exists.
                if (!guard) return;
                if (!r.ok()) {
                    SnackBar::showError(this, AppErrorHandler::toUserMessage(r.error));
                    return;
                }
                guard->accept();
                // Reads the accounts back from the service instead of appending to m_accounts, so
                // the list shows what was stored.
                reload();
                SnackBar::showSuccess(this, QStringLiteral("Bank account added successfully"));
            });
    });
    // open() returns at once, unlike exec(), so the result arrives through the handlers above.
    dialog->open();
    return dialog;
}
