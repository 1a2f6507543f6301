/*
 * Runs one form for entering or editing a customer or a supplier; a PartyFormKind supplies the
 * words, limits and functions in which the two differ. The constructor builds the fields, then
 * either reads the stored party again or fills the form from what it was given. Saving goes from
 * save through validate and, for a new party, a duplicate check, to store, which closes the form
 * with the result. The loading pane's state and m_saving together decide whether a save may start.
 * Slow work goes through runAsync or the pane's load, with copies handed to the work and the
 * results applied to the widgets afterwards.
 */
#include "screens/customers/party_form_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>

#include "services/customers/customer_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/pincode_service.h"
#include "utils/contact_checks.h"
#include "utils/error_handler.h"
#include "widgets/app_theme.h"
#include "widgets/form_block.h"
#include "widgets/loading_pane.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "utils/paired_texts.h"

namespace {

using F = PartyFormField;

// Turns a field into its index in the arrays for fields, labels, limits and texts, which all share
// the enumerators' order.
constexpr size_t at(F f) { return size_t(f); }

// The two forms side by side: customers, then suppliers.
const PairedText<PartyFormKind> kWords[] = {
    {&PartyFormKind::objectName, "AddCustomerScreen", "AddSupplierScreen"},
    {&PartyFormKind::newTitle, "KYC Enrollment", "Supplier Registration"},
    {&PartyFormKind::editTitle, "Update Client", "Edit Supplier"},
    {&PartyFormKind::hint, "⌘ Ctrl+S · Esc", "Ctrl+S · Esc"},
    {&PartyFormKind::newHeader, "👥 New Client Onboarding", "Add New Supplier"},
    {&PartyFormKind::editHeader, "👥 Manage Client Data", "Modify Supplier Profile"},
    {&PartyFormKind::newSubtitle, "Establish a new relationship in your business database",
     "Create a new entry for your procurement chain"},
    {&PartyFormKind::editSubtitle, "Review and adjust the details of ", "Adjust contact or tax details for "},
    {&PartyFormKind::newVerb, "FINALIZE ENROLLMENT", "REGISTER SUPPLIER"},
    {&PartyFormKind::editVerb, "COMMIT UPDATES", "UPDATE SUPPLIER"},
    {&PartyFormKind::noun, "customer", "supplier"},
    {&PartyFormKind::duplicateTitle, "Possible Duplicate Customer", "Possible Duplicate Supplier"},
    {&PartyFormKind::created, "New customer profile created", "New supplier profile created"},
    {&PartyFormKind::updated, "Customer records updated", "Supplier records updated"},
};

// Each field's wide and narrow labels on both forms, and the customers' limit on its length.
struct FieldWords {
    const char* customerWide;
    const char* customerMobile;
    const char* supplierWide;
    const char* supplierMobile;
    // Used for customers; suppliers get 0 instead, which buildForm takes as no limit.
    int customerMaxLength;
};

// The rows must stand in the order of PartyFormField, since the table is read by the field's
// number. A row out of place would give a field another one's label and limit.
const FieldWords kFields[kPartyFormFields] = {
    {"Customer Full Legal Name", "Full Name", "Business / Supplier Legal Name", "Supplier Name", 100},
    {"Primary Phone", "Primary Phone", "Contact Phone", "Contact Phone", 15},
    {"Email Address", "Email Address", "Email Address", "Email Address", 100},
    {"GSTIN Number (Optional)", "GSTIN Number", "GSTIN Number (Optional)", "GSTIN Number", 15},
    {"Approved Credit Limit", "Approved Credit Limit", "Current Outstanding Balance", "Opening Balance", 12},
    {"Building, Street and Area", "Street Address", "Building, Street and Area", "Office Address", 200},
    {"City", "City", "City", "City", 50},
    {"Pincode", "Pincode", "Pincode", "Pincode", 6},
    {"District", "District", "District", "District", 50},
    {"State", "State", "State", "State", 50},
};

// One row per card, in the order of m_forms: contact, tax and money, address. The first column is
// for customers, the second for suppliers.
const char* const kCards[3][2] = {
    {"Personal & Contact Profile", "Business & Contact Information"},
    {"Financial & Tax Identity", "Financial & Tax Registration"},
    {"Residential / Office Address", "Primary Location Address"},
};

// Separates "not given" from a value: "  Pune " becomes "Pune", while "   " becomes nullopt and
// not an empty string.
std::optional<QString> present(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

} // namespace

// Fills in the words, limits and flags but does not set the functions texts, duplicates, store and
// readStored. The screen tests readStored before using it and calls the other three without a
// test, so they have to be in place before the kind is handed over.
PartyFormKind PartyFormKind::of(PartySide side) {
    const bool customers = side == PartySide::customers;
    const auto pick = [customers](const char* c, const char* s) { return QString::fromUtf8(customers ? c : s); };
    PartyFormKind kind;
    applyPairedTexts(kind, kWords, customers);
    for (int f = 0; f < kPartyFormFields; ++f) {
        kind.labels[size_t(f)] = {pick(kFields[f].customerWide, kFields[f].supplierWide),
                                  pick(kFields[f].customerMobile, kFields[f].supplierMobile)};
        kind.maxLengths[size_t(f)] = customers ? kFields[f].customerMaxLength : 0;
    }
    for (int c = 0; c < 3; ++c) kind.cards[size_t(c)] = pick(kCards[c][0], kCards[c][1]);
    // A customer's credit limit may change on an edit; a supplier's balance follows its money records.
    kind.banded = customers;
    // Takes effect when a party is edited; on a new supplier the amount can still be typed as the
    // opening balance.
    kind.amountEditable = customers;
    kind.saveHeight = customers ? 56 : 60;
    kind.lastFieldSaves = !customers;
    kind.savedKind = customers ? SnackBar::Kind::info : SnackBar::Kind::success;
    if (customers) kind.notFound = CustomerService::kNotFound;
    // The cast names the exact signature of toUserMessage, so that both branches of the
    // conditional have one function pointer type.
    kind.failureText = customers ? &asyncErrorMessage
                                 : static_cast<QString (*)(const std::exception_ptr&)>(&AppErrorHandler::toUserMessage);
    return kind;
}

double partyFormAmount(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

PartyFormScreen::PartyFormScreen(PartyFormKind kind, VendorService& vendors, PincodeLookup& pincode,
                                 std::optional<std::any> editing, QWidget* parent)
    : QWidget(parent), m_kind(std::move(kind)), m_vendors(vendors), m_pincode(pincode),
      m_editing(std::move(editing)) {
    setObjectName(m_kind.objectName);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 10, 16, 10);
    m_title = plainLabel(isEditing() ? m_kind.editTitle : m_kind.newTitle, this, Role::title);
    m_hint = plainLabel(m_kind.hint, this, Role::caption);
    bar->addWidget(m_title);
    bar->addStretch(1);
    bar->addWidget(m_hint);
    outer->addLayout(bar);

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    // buildForm creates the fields, labels and save button, so it has to run before anything below
    // that fills, focuses or resizes them.
    m_pages->setContent(buildForm());
    m_pages->showContent();
    // Not found, or not read: the form is never shown over a party it could not read.
    auto* notFound = plainLabel(m_kind.notFound, nullptr, Role::notice);
    notFound->setAlignment(Qt::AlignCenter);
    m_pages->setEmptyPage(notFound);
    theme::setRole(m_pages->failureLabel(), Role::notice);
    // Reports how a load ended. ready is sent after a failure or a missing party as well, so a
    // listener cannot take it to mean that the fields are filled.
    connect(m_pages, &LoadingPane::settled, this, [this] {
        if (m_pages->state() == LoadingPane::State::failed) SnackBar::showError(this, m_pages->failureText());
        if (m_pages->state() == LoadingPane::State::content) m_fields[at(F::Name)]->setFocus();
        Q_EMIT ready();
    });
    outer->addWidget(m_pages, 1);

    // The shortcut works while the focus is in this form or one of its children.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, this, &PartyFormScreen::save,
                  Qt::WidgetWithChildrenShortcut);

    // With readStored set, an edit starts from a fresh read and not from the copy passed in.
    // Otherwise the form is filled at once, from that copy or with a new party's defaults.
    if (m_editing && m_kind.readStored) {
        loadStored();
    } else {
        fill(m_editing);
        // A new party alone is offered the shop's location; an edited one keeps its own blanks.
        if (!m_editing) fetchShopLocation();
    }
    m_fields[at(F::Name)]->setFocus();
    // The labels and the save button have no text until this runs.
    applyWidth();
}

PartyFormScreen::~PartyFormScreen() {
    // A look-up that answers after the form has gone changes nothing.
    if (m_fields[at(F::Pincode)]) disconnect(m_fields[at(F::Pincode)], nullptr, this, nullptr);
}

// Works in a fixed order: heading, line edits, blocks that lay the edits out, cards around the
// blocks, then the save button and the Enter chain. The edits come before the blocks because each
// entry hands over an existing field.
QWidget* PartyFormScreen::buildForm() {
    auto* scroll = scrollPage(nullptr, this);
    auto* page = new QWidget(scroll);
    QWidget* body = page;
    // The customers' form gets an inner body at most 900 wide; for suppliers the page itself is
    // the body and uses the full width.
    if (m_kind.banded) {
        auto* centre = new QHBoxLayout(page);
        body = new QWidget(page);
        body->setMaximumWidth(900);
        centre->addWidget(body, 1);
    }
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);

    // The heading goes straight into the column unless the form is banded, in which case both
    // pointers move to a panel of its own.
    QWidget* heading = body;
    QVBoxLayout* headingLayout = column;
    if (m_kind.banded) {
        auto* band = new QFrame(body);
        band->setObjectName(QStringLiteral("band"));
        theme::setRole(band, Role::panel);
        headingLayout = new QVBoxLayout(band);
        column->addWidget(band);
        heading = band;
    }
    auto* header = plainLabel(isEditing() ? m_kind.editHeader : m_kind.newHeader, heading, Role::title);
    header->setObjectName(QStringLiteral("header"));
    auto* subtitle = new QLabel(heading);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    headingLayout->addWidget(header);
    headingLayout->addWidget(subtitle);

    for (int f = 0; f < kPartyFormFields; ++f) {
        m_fields[size_t(f)] = new QLineEdit(body);
        // The object name is also the key under which the form block knows the field, so label and
        // errorText can find it by number.
        m_fields[size_t(f)]->setObjectName(fieldKey(f));
        if (const int most = m_kind.maxLengths[size_t(f)]) m_fields[size_t(f)]->setMaxLength(most);
    }
    // A hint for on-screen keyboards; it does not stop letters typed on a real one.
    for (F f : {F::Phone, F::Amount, F::Pincode}) m_fields[at(f)]->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // A card a block of the form; the labels get their words from the width (applyWidth).
    const auto entry = [this](F f) { return FormEntry{fieldKey(int(f)), QString(), m_fields[at(f)]}; };
    // Taken by reference so that the new blocks are stored in the array itself.
    for (FormBlock*& form : m_forms) form = new FormBlock(body);
    m_forms[0]->add(entry(F::Name));
    // The returned row layouts are kept so that applyWidth can turn them between side by side and
    // stacked.
    m_rows.push_back(m_forms[0]->addRow({entry(F::Phone), entry(F::Email)}));
    m_rows.push_back(m_forms[1]->addRow({entry(F::Gst), entry(F::Amount)}));
    m_forms[2]->add(entry(F::Address));
    m_rows.push_back(m_forms[2]->addRow({entry(F::City), entry(F::Pincode), entry(F::District), entry(F::State)}));
    for (size_t c = 0; c < m_forms.size(); ++c) column->addWidget(card(m_kind.cards[c], m_forms[c]));

    m_saveButton = new QPushButton(body);
    m_saveButton->setObjectName(QStringLiteral("save"));
    m_saveButton->setMinimumHeight(m_kind.saveHeight);
    connect(m_saveButton, &QPushButton::clicked, this, &PartyFormScreen::save);
    column->addWidget(m_saveButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Enter moves on to the next field, the last one to the save button (or saves).
    for (int f = 0; f + 1 < kPartyFormFields; ++f) {
        // The loop stops one short of the last field, State, which has no next field and is
        // connected separately below.
        QLineEdit* next = m_fields[size_t(f) + 1];
        connect(m_fields[size_t(f)], &QLineEdit::returnPressed, next, [next] { next->setFocus(); });
    }
    if (m_kind.lastFieldSaves)
        connect(m_fields[at(F::State)], &QLineEdit::returnPressed, this, &PartyFormScreen::save);
    else
        connect(m_fields[at(F::State)], &QLineEdit::returnPressed, m_saveButton, [this] { m_saveButton->setFocus(); });
    // While editing, the subtitle follows the name as it is typed. Connected before fill runs, so
    // putting the stored name into the field completes the subtitle too.
    connect(m_fields[at(F::Name)], &QLineEdit::textChanged, subtitle, [this, subtitle](const QString& name) {
        if (isEditing()) subtitle->setText(m_kind.editSubtitle + name);
    });
    subtitle->setText(isEditing() ? m_kind.editSubtitle : m_kind.newSubtitle);
    scroll->setWidget(page);
    return scroll;
}

QWidget* PartyFormScreen::card(const QString& title, QWidget* content) {
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("card"));
    theme::setRole(frame, Role::card);
    auto* layout = new QVBoxLayout(frame);
    auto* heading = plainLabel(title.toUpper(), frame, Role::sectionHeading);
    heading->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(heading);
    layout->addWidget(content);
    return frame;
}

// Fits words and layout to the current width. It runs from the constructor and on every show and
// resize, so each property it changes has to be set in both the narrow and the wide case.
void PartyFormScreen::applyWidth() {
    m_mobile = Responsive::isMobile(this);
    for (int f = 0; f < kPartyFormFields; ++f)
        label(f)->setText(m_mobile ? m_kind.labels[size_t(f)].mobile : m_kind.labels[size_t(f)].wide);
    for (QBoxLayout* r : m_rows) r->setDirection(m_mobile ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_hint->setVisible(!m_mobile);
    const QString verb = isEditing() ? m_kind.editVerb : m_kind.newVerb;
    m_saveButton->setText(m_mobile ? verb : verb + QStringLiteral(" (Ctrl+S)"));
    // setFixedWidth pins both the minimum and the maximum to 400. Both have to be released here,
    // or a form narrowed after being wide would keep the 400 pixel button.
    if (m_mobile) {
        m_saveButton->setMinimumWidth(0);
        m_saveButton->setMaximumWidth(QWIDGETSIZE_MAX);
        m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        m_saveButton->setFixedWidth(400);
    }
}

void PartyFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void PartyFormScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Measured again on show, since the size known in the constructor may not be the one the form
    // appears with.
    applyWidth();
    // Leaves the focus alone when it is already inside the form; no focus widget at all counts as
    // outside.
    if (!isAncestorOf(QApplication::focusWidget())) m_fields[at(F::Name)]->setFocus();
}

QString PartyFormScreen::fieldKey(int f) { return QStringLiteral("field%1").arg(f); }

// Looks for the block that knows the field's key. label and errorText use the result without a
// null test, so every field must be added to one of the blocks in buildForm.
FormBlock* PartyFormScreen::formOf(int f) const {
    for (FormBlock* form : m_forms)
        if (form->label(fieldKey(f))) return form;
    return nullptr;
}

QLabel* PartyFormScreen::label(int f) const { return formOf(f)->label(fieldKey(f)); }

QString PartyFormScreen::errorText(int f) const { return formOf(f)->error(fieldKey(f)); }

// A missing party and a failed read are separate states of the pane, each with its own text.
QString PartyFormScreen::notice() const {
    return m_pages->state() == LoadingPane::State::empty ? m_kind.notFound : m_pages->failureText();
}

// The pane is busy during a save too; m_saving tells that apart from reading the party.
bool PartyFormScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy && !m_saving; }

// ---- the stored party ----

void PartyFormScreen::loadStored() {
    // The read gets copies of the function and the party, so it does not reach into the screen's
    // members.
    const auto read = m_kind.readStored;
    const std::any editing = *m_editing;
    m_pages->load([read, editing] { return read(editing); },
                  [this](std::optional<std::any> stored) {
                      // A party that is no longer stored leaves the fields unfilled and m_editing
                      // as it was.
                      if (!stored) return false;
                      // What another terminal or a sale changed since the copy was made shows, and stays.
                      m_editing = std::move(*stored);
                      fill(m_editing);
                      return true;
                  });
}

// Puts a party's texts into the fields, or a new party's starting amount, and only then listens to
// the pincode. The unique connection keeps a second call from attaching the slot twice, which
// would handle each change two times.
void PartyFormScreen::fill(const std::optional<std::any>& party) {
    if (party) {
        const PartyFormTexts texts = m_kind.texts(*party);
        for (int f = 0; f < kPartyFormFields; ++f) m_fields[size_t(f)]->setText(texts[size_t(f)]);
        // Read-only for a supplier being edited; a new party does not come through this branch.
        m_fields[at(F::Amount)]->setReadOnly(!m_kind.amountEditable);
    } else {
        m_fields[at(F::Amount)]->setText(QStringLiteral("0"));
    }
    // Attached only now, so an edited party's stored pincode starts no look-up.
    connect(m_fields[at(F::Pincode)], &QLineEdit::textChanged, this, &PartyFormScreen::onPincodeChanged,
            Qt::UniqueConnection);
}

// ---- the shop's location and the pincode ----

void PartyFormScreen::fetchShopLocation() {
    // The work captures the service and not the screen, so the service has to outlive the call.
    VendorService* vendors = &m_vendors;
    runAsync(
        this, [vendors] { return vendors->getCurrentVendor(); },
        [this](AsyncResult<std::optional<Vendor>> result) {
            // A failure is logged and not shown, and the form stays usable with its location
            // fields as they are.
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Failed to fetch vendor location: ") + result.message();
                return;
            }
            // The outer optional is the call's result, the inner one says whether there is a
            // current vendor.
            if (!*result.value) return;
            const Vendor& shop = **result.value;
            // What the user typed meanwhile stays.
            const auto fillIn = [this](F f, const QString& value) {
                if (!value.isEmpty() && m_fields[at(f)]->text().isEmpty()) m_fields[at(f)]->setText(value);
            };
            fillIn(F::State, shop.state);
            // fill has already connected the pincode field, so setting a six-digit shop pincode
            // here starts a look-up just as typing it would.
            fillIn(F::Pincode, shop.pincode);
            fillIn(F::District, shop.district);
        });
}

void PartyFormScreen::onPincodeChanged() {
    // This runs on every change of the text: "41100" starts nothing and "411001" starts a look-up.
    // The anchors also rule out longer numbers, which matter for suppliers because their field has
    // no length limit.
    static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
    const QString code = m_fields[at(F::Pincode)]->text().trimmed();
    if (sixDigits.match(code).hasMatch()) lookupPincode(code);
}

void PartyFormScreen::lookupPincode(const QString& pincode) {
    // A second pincode while one is being looked up is dropped, not queued.
    if (m_lookingUp) return;
    // Set before the call and cleared first in the handler, ahead of its early returns. Were it
    // left set after a failure, no later pincode could be looked up.
    m_lookingUp = true;
    PincodeLookup* lookup = &m_pincode;
    runAsync(
        this, [lookup, pincode] { return lookup->lookup(pincode); },
        [this](AsyncResult<std::optional<PincodeData>> result) {
            m_lookingUp = false;
            if (!result.ok()) {
                SnackBar::show(this, QStringLiteral("Pincode lookup failed: ") + result.message(),
                               SnackBar::Kind::error, 2000);
                return;
            }
            // The look-up itself worked but knows no such pincode, which is shown as information
            // and not as an error.
            if (!*result.value) {
                SnackBar::show(this, kPincodeNotFound, SnackBar::Kind::info, 2000);
                return;
            }
            // Nothing is written here; the district and state change only if the user accepts the
            // offer.
            offerPincodeLocation(this, m_fields[at(F::District)], m_fields[at(F::State)], (*result.value)->district,
                                 (*result.value)->state);
        });
}

// ---- checks ----

bool PartyFormScreen::validate() {
    // All four checks run before anything is reported, so the user sees every problem at once. The
    // name is required; the remaining fields, such as amount and address, get no check here.
    std::array<std::optional<QString>, kPartyFormFields> problems{};
    problems[at(F::Name)] = ContactChecks::required(m_fields[at(F::Name)]->text());
    problems[at(F::Phone)] = ContactChecks::phone(m_fields[at(F::Phone)]->text());
    problems[at(F::Email)] = ContactChecks::email(m_fields[at(F::Email)]->text());
    problems[at(F::Gst)] = ContactChecks::gst(m_fields[at(F::Gst)]->text());
    bool ok = true;
    for (size_t f = 0; f < problems.size(); ++f) {
        // Called for fields without a problem too, with an empty text, which clears a message left
        // by an earlier attempt.
        formOf(int(f))->setError(fieldKey(int(f)), problems[f].value_or(QString()));
        ok = ok && !problems[f];
    }
    return ok;
}

// ---- saving ----

void PartyFormScreen::setSaving(bool saving) {
    m_saving = saving;
    // The busy page takes the form's place during a save, and showContent brings it back with the
    // typed text still in the fields.
    saving ? m_pages->showBusy() : m_pages->showContent();
}

// Entry point for the button, Ctrl+S and, on the suppliers' form, Enter in the last field. It goes
// on to store directly for an edit, and by way of the duplicate check for a new party.
void PartyFormScreen::save() {
    // A second press during a save does nothing, nor does one while the party is loading, missing
    // or unreadable.
    if (m_saving || m_pages->state() != LoadingPane::State::content) return;
    if (!validate()) return;
    // Set before any work starts and held across the duplicate check and the question. Each way
    // out has to end in setSaving(false), or the form would stay busy.
    setSaving(true);
    if (isEditing()) {
        store();
        return;
    }
    const QString name = m_fields[at(F::Name)]->text().trimmed();
    // A blank phone is passed as no phone, so the check does not compare empty numbers.
    const std::optional<QString> phone = present(m_fields[at(F::Phone)]->text());
    const auto duplicates = m_kind.duplicates;
    runAsync(
        this, [duplicates, name, phone] { return duplicates(name, phone); },
        [this](AsyncResult<QStringList> result) {
            if (!result.ok()) {
                // Brings the form back before the message, so the user can correct or try again.
                setSaving(false);
                SnackBar::showError(this, m_kind.failureText(result.error));
                return;
            }
            if (result.value->empty()) {
                store();
                return;
            }
            // The form remains in its saving state while the question is open, so another save
            // cannot start behind it.
            askAboutDuplicates(*result.value);
        });
}

void PartyFormScreen::askAboutDuplicates(const QStringList& found) {
    // The answer comes after this method has returned, and the screen may be gone by then. The
    // guarded pointer turns that case into no action.
    QPointer<PartyFormScreen> self(this);
    askAboutDuplicateParty(this, m_kind.noun, m_kind.duplicateTitle, found, [self](bool create) {
        if (!self) return;
        if (create)
            self->store();
        else
            self->setSaving(false);
    });
}

// Writes the party, new or edited. It takes a snapshot of the fields first, so the work reads no
// widgets, and expects setSaving(true) to have been called already.
void PartyFormScreen::store() {
    PartyFormTexts text;
    for (int f = 0; f < kPartyFormFields; ++f) text[size_t(f)] = m_fields[size_t(f)]->text();
    VendorService* vendors = &m_vendors;
    const auto storeParty = m_kind.store;
    // Empty for a new party; storeParty receives it as it is and can tell an edit from a new entry
    // by it.
    const std::optional<std::any> editing = m_editing;
    runAsync(
        this,
        [vendors, storeParty, text, editing]() {
            // Read afresh for each save, because the shop's state may be needed as the default
            // below.
            const std::optional<Vendor> shop = vendors->getCurrentVendor();
            PartyContact contact;
            contact.phone = present(text[at(F::Phone)]);
            contact.email = present(text[at(F::Email)]);
            // Stored in capitals whatever was typed: "27abc" becomes "27ABC".
            contact.gstNumber = present(text[at(F::Gst)].toUpper());
            contact.address = present(text[at(F::Address)]);
            contact.city = present(text[at(F::City)]);
            contact.district = present(text[at(F::District)]);
            contact.pincode = present(text[at(F::Pincode)]);
            // A blank state is the shop's own.
            contact.state = present(text[at(F::State)]);
            // The shop's state goes through present as well, so a blank one leaves the contact
            // without a state and not with an empty text.
            if (!contact.state && shop) contact.state = present(shop->state);
            return storeParty(editing, text, contact);
        },
        [this](AsyncResult<std::any> result) {
            // Runs first for success and failure alike, so after an error the form is back with
            // its text for another attempt.
            setSaving(false);
            if (!result.ok()) {
                SnackBar::showError(this, m_kind.failureText(result.error));
                return;
            }
            SnackBar::show(this, isEditing() ? m_kind.updated : m_kind.created, m_kind.savedKind);
            // Passes on what storeParty returned, not the texts in the fields, and is reached on
            // success alone.
            closeWithSaved(*result.value);
        });
}
