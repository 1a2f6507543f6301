#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <any>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/party.h"
#include "screens/customers/party_list_screen.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "utils/system_time.h"
#include "screens/customers/party_form_dialogs.h"
#include "widgets/snack_bar.h"

class FormBlock;
class LoadingPane;
class PincodeLookup;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class VendorService;

// The form's fields in their order; the fifth is the party's amount (a customer's credit limit, a
// supplier's opening balance).
enum class PartyFormField { Name, Phone, Email, Gst, Amount, Address, City, Pincode, District, State };
constexpr int kPartyFormFields = 10;
using PartyFormTexts = std::array<QString, kPartyFormFields>;

// What sets one party form apart from the other: its words and the calls to its party's service.
struct PartyFormKind {
    struct Label {
        QString wide;
        QString mobile;
    };

    QString objectName;
    QString newTitle;
    QString editTitle;
    QString hint;
    QString newHeader;
    QString editHeader;
    // Customers' forms set their heading on a band, centred at most 900 wide.
    bool banded = false;
    QString newSubtitle;
    // Followed by the party's name.
    QString editSubtitle;
    std::array<Label, kPartyFormFields> labels;
    // No limit where 0.
    std::array<int, kPartyFormFields> maxLengths{};
    // The three cards' headings.
    std::array<QString, 3> cards;
    QString newVerb;
    QString editVerb;
    int saveHeight = 56;
    // Enter on the last field saves, instead of moving on to the save button.
    bool lastFieldSaves = false;
    // An edit may change the amount; otherwise it is shown read-only.
    bool amountEditable = false;
    // The party's word in lower case, and the duplicate question's title.
    QString noun;
    QString duplicateTitle;
    QString created;
    QString updated;
    SnackBar::Kind savedKind = SnackBar::Kind::info;
    QString notFound;
    QString (*failureText)(const std::exception_ptr&) = nullptr;

    // All on a worker. The stored party of the one handed in (none when it is gone); without it the
    // form edits the copy it was given.
    std::function<std::optional<std::any>(const std::any& editing)> readStored;
    std::function<QStringList(const QString& name, const std::optional<QString>& phone)> duplicates;
    // Stores the form's texts as a new party or over the edited one, and gives the party saved.
    std::function<std::any(const std::optional<std::any>& editing, const PartyFormTexts& text,
                           const PartyContact& contact)>
        store;
    // On the GUI thread: what the fields show of a party.
    std::function<PartyFormTexts(const std::any& party)> texts;

    // The words of that side's form, without its service.
    static PartyFormKind of(PartySide side);
};

// The services a party form works with, its party's first.
template <class Service>
struct PartyFormServices {
    Service& parties;
    VendorService& vendors;
    PincodeLookup& pincode;
    AuthService& auth;
    SystemTime& systemTime;
};

// Text that is not a finite number is none at all.
double partyFormAmount(const QString& text);

// The party form: enrols a new party or edits a stored one, changing only what the form shows. It
// checks the contact fields, fills a new party's location from the shop's profile, offers the
// district and state of a six-digit pincode, warns before storing a party that looks like a stored
// one, and closes with the saved party as its result. One save at a time; a failed save says why
// and keeps what was typed.
class PartyFormScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    static inline const QString kPincodeNotFound = QStringLiteral("Pincode not found. Please enter manually.");

    PartyFormScreen(PartyFormKind kind, VendorService& vendors, PincodeLookup& pincode,
                    std::optional<std::any> editing, QWidget* parent = nullptr);
    ~PartyFormScreen() override;

    bool isEditing() const { return m_editing.has_value(); }
    // An edit that reads the stored party first shows the form once it is there.
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    bool isLookingUp() const { return m_lookingUp; }
    // By the field's place in PartyFormField (a form's own Field names the same places).
    QLineEdit* field(int f) const { return m_fields[size_t(f)]; }
    QLabel* label(int f) const;
    // The message under the field, empty when it passed.
    QString errorText(int f) const;
    QLabel* titleLabel() const { return m_title; }
    // What stands instead of the form when the edited party could not be read.
    QString notice() const;

    bool allowPop() const override { return !m_saving; }

public Q_SLOTS:
    void save();

Q_SIGNALS:
    // The edited party was read (or found missing); tests wait on it.
    void ready();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Closes the form with the party its kind stored, as the side's own record.
    virtual void closeWithSaved(const std::any& saved) = 0;

private:
    QWidget* buildForm();
    QWidget* card(const QString& title, QWidget* content);
    // The key the form blocks know field `f` by, its object name too.
    static QString fieldKey(int f);
    FormBlock* formOf(int f) const;
    void applyWidth();
    void loadStored();
    void fill(const std::optional<std::any>& party);
    void fetchShopLocation();
    void onPincodeChanged();
    void lookupPincode(const QString& pincode);
    bool validate();
    void askAboutDuplicates(const QStringList& found);
    void store();
    void setSaving(bool saving);

    const PartyFormKind m_kind;
    VendorService& m_vendors;
    PincodeLookup& m_pincode;
    // The party handed in, then the one stored under its id.
    std::optional<std::any> m_editing;
    std::array<QLineEdit*, kPartyFormFields> m_fields{};
    // The three cards' blocks: who, tax and money, where.
    std::array<FormBlock*, 3> m_forms{};
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QPushButton* m_saveButton = nullptr;
    LoadingPane* m_pages = nullptr;
    std::vector<QBoxLayout*> m_rows;
    bool m_saving = false;
    bool m_lookingUp = false;
    bool m_mobile = false;
};

// That side's form over its party service. `stored` reads a party by its id (none: the form edits
// the copy it is given); `id` and `amount` are the party's id and the amount its fifth field edits.
template <class Service, class Party>
PartyFormKind partyFormKind(PartySide side, PartyFormServices<Service> services,
                            std::optional<Party> (Service::*stored)(const QString&),
                            std::vector<Party> (Service::*duplicates)(const QString&, const std::optional<QString>&),
                            QString (Service::*newId)(), void (Service::*save)(Party&), QString Party::*id,
                            double Party::*amount) {
    PartyFormKind kind = PartyFormKind::of(side);
    Service* s = &services.parties;
    if (stored)
        kind.readStored = [s, stored, id](const std::any& editing) -> std::optional<std::any> {
            if (std::optional<Party> found = (s->*stored)(std::any_cast<const Party&>(editing).*id)) return *found;
            return std::nullopt;
        };
    kind.duplicates = [s, duplicates](const QString& name, const std::optional<QString>& phone) {
        return duplicateLines((s->*duplicates)(name, phone));
    };
    AuthService* auth = &services.auth;
    SystemTime* clock = &services.systemTime;
    const bool amountEditable = kind.amountEditable;
    kind.store = [s, newId, save, amount, auth, clock, amountEditable](const std::optional<std::any>& editing,
                                                                       const PartyFormTexts& text,
                                                                       const PartyContact& contact) {
        const QString name = text[size_t(PartyFormField::Name)].trimmed();
        Party party = editing ? std::any_cast<const Party&>(*editing) : Party(clock->now());
        if (editing) {
            setNameAndContact(party, name, contact);
        } else {
            party = Party::create({(s->*newId)(), name, auth->currentVendorId(), auth->currentUserId(), contact},
                                  clock->now());
        }
        if (!editing || amountEditable) party.*amount = partyFormAmount(text[size_t(PartyFormField::Amount)]);
        (s->*save)(party);
        return std::any(party);
    };
    kind.texts = [amount](const std::any& any) {
        const Party& p = std::any_cast<const Party&>(any);
        const auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
        return PartyFormTexts{p.name,          text(p.phone), text(p.email),   text(p.gstNumber),
                              NumberForms::shortestDecimal(p.*amount),
                              text(p.address), text(p.city),  text(p.pincode), text(p.district),
                              text(p.state)};
    };
    return kind;
}
