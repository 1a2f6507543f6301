/*
 * Builds a four-tab form for one staff record, fills it from a record or from defaults, checks it
 * and hands the result to the staff service. textField and choiceField create the inputs and
 * register them by key in m_fields and m_choices; population, checks and saving then go through
 * those maps. A page is built after its fields, because page() notes which tab holds which field.
 * save() runs validate(), copies the inputs into a record, starts the service call and ends in
 * saveFinished(). m_saving keeps a second save from starting while one is running.
 */
#include "screens/staff/add_edit_staff_screen.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/staff_services.h"
#include "screens/staff/staff_texts.h"
#include "services/session/vendor_service.h"
#include "services/staff/staff_service.h"
#include "services/statutory/statutory_tables.h"
#include "utils/clock.h"
#include "widgets/back_button.h"
#include "widgets/day_picker.h"
#include "widgets/form_block.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

using Items = QList<std::pair<QString, QString>>;

// In these lists the first string of a pair is the key kept in the record and the second is the
// text shown. Changing a key changes what gets stored, and records holding the old key would then
// match no entry.
const Items kEmploymentTypes = {{"permanent", "Permanent"},
                                {"contract", "Contract"},
                                {"probation", "Probation"},
                                {"daily_wage", "Daily Wage"},
                                {"intern", "Intern"}};
const Items kSalaryTypes = {{"monthly_fixed", "Monthly Fixed (Components)"},
                            {"consolidated", "Consolidated (Lump Sum)"},
                            {"daily_wage", "Daily Wage"},
                            {"hourly", "Hourly Rate"},
                            {"piece_rate", "Piece Rate"}};

// Optional: only a professional-tax schedule that splits by it reads it.
const Items kGenders = {{"", "Not given"}, {"female", "Female"}, {"male", "Male"}};

// findData gives -1 for a key that is not in the list, and index -1 leaves the box without a
// choice. chosen() relies on this to tell a missing choice from a real one.
void select(QComboBox* box, const QString& key) { box->setCurrentIndex(box->findData(key)); }

} // namespace

// These names serve as both keys and labels of the state box, and loadShopState() and populate()
// match against them, so a respelled entry stops matching records stored under the old spelling.
const QStringList& AddEditStaffScreen::states() {
    // Built once, on the first call, and kept for the life of the program, so callers may hold on
    // to the returned reference.
    static const QStringList list = {
        "Andhra Pradesh", "Arunachal Pradesh", "Assam",     "Bihar",          "Chhattisgarh", "Delhi",
        "Goa",            "Gujarat",           "Haryana",   "Himachal Pradesh", "Jharkhand",  "Karnataka",
        "Kerala",         "Madhya Pradesh",    "Maharashtra", "Manipur",      "Meghalaya",    "Mizoram",
        "Nagaland",       "Odisha",            "Puducherry", "Punjab",   "Rajasthan",      "Sikkim",       "Tamil Nadu",
        "Telangana",      "Tripura",           "Uttar Pradesh", "Uttarakhand", "West Bengal"};
    return list;
}

// The order of the steps matters: fields first, then the pages that hold them, then default
// choices, then the record's values over the defaults, and last the lookup of the shop's state.
// Without a record the joining date starts as the current moment.
AddEditStaffScreen::AddEditStaffScreen(AppContext& context, std::optional<Staff> editing, QWidget* parent)
    : QWidget(parent), m_context(context), m_editing(std::move(editing)), m_joining(context.clock().now()) {
    setObjectName(QStringLiteral("AddEditStaffScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton(this));
    auto* titles = new QVBoxLayout;
    titles->addWidget(
        pageTitle(isEdit() ? QStringLiteral("Edit Staff Member") : QStringLiteral("Add Staff Member"), this));
    titles->addWidget(label(isEdit() ? QStringLiteral("Update profile & compliance info")
                                     : QStringLiteral("Complete all required sections"),
                            this, "subtitle"));
    bar->addLayout(titles, 1);
    m_save = staff_texts::barButton(this, bar, QStringLiteral("Save"), QStringLiteral("save"), [this] { save(); });
    outer->addLayout(bar);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("staffTabs"));
    outer->addWidget(m_tabs, 1);

    // The textField calls are arguments, so they have run and filled m_fields before page() starts
    // to look through that map.
    m_tabs->addTab(page(QStringLiteral("Personal Details"),
                        new FormBlock({textField("name", "Full Name *", {}, true),
                                       textField("phone", "Phone Number *", {}, true),
                                       textField("email", "Email Address")})),
                   QStringLiteral("Personal"));
    // Input hints only steer an on-screen keyboard. They reject nothing that is typed or pasted,
    // and validate() checks the phone only for being empty.
    m_fields["phone"]->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_fields["email"]->setInputMethodHints(Qt::ImhEmailCharactersOnly);

    m_joiningButton = new QPushButton(this);
    m_joiningButton->setObjectName(QStringLiteral("joiningDate"));
    connect(m_joiningButton, &QPushButton::clicked, this, [this] {
        // The picker runs from 1 January 2000 to today, read from the context's clock at the
        // moment of the click, and opens on the current joining date. Cancelling returns no day
        // and leaves the date alone; a picked day is stored at midnight.
        const DayPick pick{QStringLiteral("Joining Date"), QDate(2000, 1, 1), m_context.clock().now().date(),
                           m_joining.date()};
        if (const std::optional<QDate> day = pickDay(this, pick)) setJoiningDate(QDateTime(*day, QTime(0, 0)));
    });
    Items states;
    for (const QString& s : AddEditStaffScreen::states()) states.append({s, s});
    // The new regime's label is the current year's table.
    const Items regimes = {
        {"new_regime", statutory::newRegimeLabel(statutory::FinancialYear::of(m_context.clock().now().date()))},
        {"old_regime", "Old Regime (With deductions)"}};

    // This block is filled in steps because subheadings stand between its fields. It must be
    // complete before page() is called below: a text field added later would have no entry in
    // m_fieldPage, and validate() could not open its tab.
    auto* employment = new FormBlock({textField("designation", "Designation *", {}, true),
                                      textField("department", "Department"),
                                      {QStringLiteral("joiningDate"), QStringLiteral("📅 Joining Date"), m_joiningButton}});
    employment->addWidget(label(QStringLiteral("Compensation Setup"), this));
    employment->add(choiceField("employmentType", "Employment Type", kEmploymentTypes));
    employment->add(choiceField("salaryType", "Salary Type", kSalaryTypes));
    employment->addWidget(label(QStringLiteral("Identity Documents"), this));
    for (const FormEntry& entry : {textField("pan", "PAN Number", "ABCDE1234F"),
                                      textField("aadhar", "Aadhar Number", "Last 4 digits stored only"),
                                      textField("pf", "UAN / PF Account No", "Universal Account Number"),
                                      textField("esi", "ESI Number")})
        employment->add(entry);
    m_tabs->addTab(page(QStringLiteral("Position & Role"), employment), QStringLiteral("Employment"));
    m_tabs->addTab(page(QStringLiteral("Tax & Compliance"),
                        new FormBlock({choiceField("state", "State (Professional Tax)", states),
                                       choiceField("gender", "Gender (where a state's professional tax differs)", kGenders),
                                       choiceField("taxRegime", "Income Tax Regime (TDS)", regimes)}),
                        QStringLiteral("📊 PT slabs are auto-applied per state during payroll. TDS is projected "
                                       "annually and deducted monthly.")),
                   QStringLiteral("Statutory"));
    m_tabs->addTab(page(QStringLiteral("Bank Account"),
                        new FormBlock({textField("bankName", "Bank Name"), textField("holder", "Account Holder Name"),
                                       textField("accountNo", "Account Number"),
                                       textField("ifsc", "IFSC Code", "SBIN0001234")}),
                        QStringLiteral("🔒 Bank details are encrypted at rest. Used only for salary disbursement. "
                                       "Verify IFSC and account number carefully.")),
                   QStringLiteral("Bank"));

    // Defaults come before populate(), so that an edited record overrides them. In the other order
    // an edit would open with these values and save them over the record's own.
    select(m_choices["employmentType"], QStringLiteral("permanent"));
    select(m_choices["salaryType"], QStringLiteral("consolidated"));
    select(m_choices["state"], m_defaultState);
    select(m_choices["taxRegime"], QStringLiteral("new_regime"));
    select(m_choices["gender"], QString());
    if (m_editing) populate(*m_editing);
    // populate() changes only m_joining, so this call is what puts the date on the button, for a
    // new member and an edited one alike.
    setJoiningDate(m_joining);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so the
    // selections made in code leave m_stateChosen false. With currentIndexChanged instead, a
    // selection made in code would count as the user's.
    connect(m_choices["state"], &QComboBox::activated, this, [this] { m_stateChosen = true; });
    loadShopState();
}

void AddEditStaffScreen::loadShopState() {
    // A member's own state stays; a new member, or one with none the payroll knows, takes the shop's.
    if (m_editing && states().contains(m_editing->state)) return;
    // The lookup is given the service pointer alone and touches no widget; the form is changed in
    // the second callback, which receives the result.
    VendorService* vendors = &m_context.vendors();
    runAsync(
        this,
        [vendors] {
            // No vendor gives an empty string, which equals none of the states, so the default
            // stays as it was.
            const std::optional<Vendor> shop = vendors->getCurrentVendor();
            return shop ? shop->state.trimmed() : QString();
        },
        [this](AsyncResult<QString> result) {
            if (result.ok()) {
                for (const QString& s : states()) {
                    // Case is ignored but the list's own spelling is used: a shop state of "tamil
                    // nadu" selects and later stores "Tamil Nadu". A name that matches nothing
                    // changes nothing.
                    if (s.compare(*result.value, Qt::CaseInsensitive) != 0) continue;
                    // The default is updated even when the user has already picked a state,
                    // because chosen() falls back on it in save(). Only the visible selection
                    // respects the user's pick.
                    m_defaultState = s;
                    if (!m_stateChosen) select(m_choices["state"], s);
                }
            }
            // Sent after a failed lookup or an unmatched name too, so a listener is not left
            // waiting. It is not sent when loadShopState() returned early for a record with a
            // listed state.
            Q_EMIT shopStateLoaded();
        });
}

// Wraps a block of fields in a titled card inside a scroll area and returns that scroll area,
// which the caller must add to m_tabs as it is: validate() compares the pointers noted here with
// the tab widget's current page.
QWidget* AddEditStaffScreen::page(const QString& title, FormBlock* fields, const QString& note) {
    QScrollArea* scroll = scrollPage(nullptr, this);
    QWidget* host = scroll->widget();
    auto* centre = new QHBoxLayout(host);
    auto* column = new QWidget(host);
    column->setMaximumWidth(720);
    auto* rowsLayout = new QVBoxLayout(column);
    auto* section = new QFrame(column);
    section->setObjectName(QStringLiteral("section"));
    theme::setRole(section, Role::card);
    auto* sectionRows = new QVBoxLayout(section);
    auto* heading = label(title, section);
    theme::setRole(heading, Role::strong, tone::indigo);
    sectionRows->addWidget(heading);
    fields->setParent(section);
    sectionRows->addWidget(fields);
    // Every field placed on this page remembers it, so a failed check can show its tab.
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        if (it.value()->parentWidget() == fields) m_fieldPage[it.key()] = scroll;
    rowsLayout->addWidget(section);
    if (!note.isEmpty()) {
        auto* n = label(note, column, "note");
        n->setWordWrap(true);
        rowsLayout->addWidget(n);
    }
    rowsLayout->addStretch(1);
    centre->addStretch(1);
    // The stretch of 100 against 1 on either side gives the column nearly the whole width until it
    // reaches its maximum of 720. Beyond that the side stretches share the rest: with 1020 to
    // fill, about 150 is left on each side.
    centre->addWidget(column, 100);
    centre->addStretch(1);
    return scroll;
}

// Creates an input and registers it under its key, which must be unique, since a second field with
// the same key would replace the first in m_fields. The required flag only stores the message; the
// keys that are checked are listed in validate(), so a new required field needs both.
FormEntry AddEditStaffScreen::textField(const QString& key, const QString& labelText, const QString& hint,
                                            bool required) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(key);
    edit->setPlaceholderText(hint);
    m_fields[key] = edit;
    if (required) m_required[key] = labelText + QStringLiteral(" is required");
    return {key, labelText, edit};
}

FormEntry AddEditStaffScreen::choiceField(const QString& key, const QString& labelText, const Items& items) {
    auto* box = new QComboBox(this);
    box->setObjectName(key);
    // The key travels as item data beside the visible text. select() searches that data and
    // chosen() returns it, so labels can be reworded without touching stored values.
    for (const auto& [value, text] : items) box->addItem(text, value);
    m_choices[key] = box;
    return {key, labelText, box};
}

// Copies a record into the inputs. It needs the fields and choices to exist already, as the
// lookups by key are used without a null check.
void AddEditStaffScreen::populate(const Staff& s) {
    m_fields["name"]->setText(s.name);
    m_fields["phone"]->setText(s.phone);
    m_fields["designation"]->setText(s.designation);
    // Pairs each key with a pointer to the record's optional value, so one loop can fill them. The
    // pointers lead into s and are used only within this call.
    const std::pair<const char*, const std::optional<QString>*> optional[] = {
        {"email", &s.email},         {"department", &s.department}, {"pan", &s.panNo},
        {"aadhar", &s.aadharNo},     {"pf", &s.pfAccountNo},        {"esi", &s.esiNo},
        {"bankName", &s.bankName},   {"holder", &s.accountHolderName}, {"accountNo", &s.accountNo},
        {"ifsc", &s.ifscCode}};
    for (const auto& [key, value] : optional) m_fields[QString::fromLatin1(key)]->setText(value->value_or(QString()));
    // A value outside a list shows no choice there; the save then keeps the record's own value.
    select(m_choices["employmentType"], s.employmentType);
    select(m_choices["salaryType"], s.salaryType);
    select(m_choices["taxRegime"], s.taxRegime);
    select(m_choices["gender"], s.gender.value_or(QString()));
    // Unlike the other choices, a state outside the list is replaced by the default rather than
    // shown as no choice, and loadShopState() may then replace it with the shop's state.
    select(m_choices["state"], states().contains(s.state) ? s.state : m_defaultState);
    m_joining = s.joiningDate;
}

// The one place that changes the date and the button text together. It needs m_joiningButton, so
// the constructor calls it only after the button is made.
void AddEditStaffScreen::setJoiningDate(const QDateTime& date) {
    m_joining = date;
    m_joiningButton->setText(staff_texts::date(date));
}

// An unknown key gives a null pointer, so a caller unsure of the key must check.
QLineEdit* AddEditStaffScreen::field(const QString& key) const { return m_fields.value(key); }
QString AddEditStaffScreen::fieldError(const QString& key) const {
    // The contains test comes first because an unknown key would give a null field, and asking
    // that for its parent would crash. Such a key yields an empty message instead.
    const FormBlock* block = m_fields.contains(key) ? qobject_cast<FormBlock*>(m_fields[key]->parentWidget()) : nullptr;
    return block ? block->error(key) : QString();
}

// Surrounding spaces are dropped, so a name of blanks counts as empty in validate(). The key must
// be one registered by textField, since the pointer is used unchecked.
QString AddEditStaffScreen::text(const QString& key) const { return m_fields.value(key)->text().trimmed(); }

// Empty or blank input becomes no value rather than an empty string. With upper set, as for "pan"
// and "ifsc", the input " abcde1234f " is stored as "ABCDE1234F".
std::optional<QString> AddEditStaffScreen::optionalText(const QString& key, bool upper) const {
    const QString t = text(key);
    if (t.isEmpty()) return std::nullopt;
    return upper ? t.toUpper() : t;
}

// The fallback is used only when the box has no choice at all. An entry whose key is empty, such
// as "Not given", is a choice and returns its empty key.
QString AddEditStaffScreen::chosen(const QString& key, const QString& fallback) const {
    const QComboBox* box = m_choices.value(key);
    return box->currentIndex() < 0 ? fallback : box->currentData().toString();
}

// Sets or clears the message of the three required fields on each run, so one corrected since the
// last attempt loses its message. It goes through them without stopping early, so the user sees
// what is missing on both tabs at once.
bool AddEditStaffScreen::validate() {
    bool ok = true;
    QWidget* firstPage = nullptr;
    for (const char* key : {"name", "phone", "designation"}) {
        const QString name = QString::fromLatin1(key);
        const bool empty = text(name).isEmpty();
        qobject_cast<FormBlock*>(m_fields[name]->parentWidget())->setError(name, empty ? m_required[name] : QString());
        if (empty && !firstPage) firstPage = m_fieldPage.value(QString::fromLatin1(key));
        ok = ok && !empty;
    }
    // The required fields sit on two tabs: stay on the tab shown when it holds a message, else
    // show the first tab that does.
    if (firstPage) {
        // firstPage alone can't decide this, since the shown tab may hold a later error. With name
        // and designation both empty and Employment shown, firstPage is the Personal tab, but the
        // form stays on Employment. From the Bank tab it would move to Personal.
        bool shownHasError = false;
        for (const char* key : {"name", "phone", "designation"})
            if (text(QString::fromLatin1(key)).isEmpty() &&
                m_fieldPage.value(QString::fromLatin1(key)) == m_tabs->currentWidget())
                shownHasError = true;
        if (!shownHasError) m_tabs->setCurrentWidget(firstPage);
    }
    return ok;
}

// Inputs are read here, before the service call starts, and the call gets its own copy of the
// record, so typing during a save doesn't alter what is stored. A call made while another save
// runs returns at once and emits no saveEnded.
void AddEditStaffScreen::save() {
    if (m_saving) return;
    if (!validate()) {
        SnackBar::show(this, QStringLiteral("Please fix the errors before saving"), SnackBar::Kind::error, 4000);
        Q_EMIT saveEnded();
        return;
    }
    m_saving = true;
    staff_texts::showSaving(m_save, true);

    StaffService* service = &m_context.staff().staff();
    const std::optional<QString> aadhaar = staff_texts::aadhaarToStore(text(QStringLiteral("aadhar")));
    // A new record and an edited one take the form's fields alike; only the choices left empty fall
    // back apart. Field by field, so that an emptied optional field is stored as none.
    const auto fill = [&](auto& r, const QString& employment, const QString& salary, const QString& regime) {
        r.name = text("name");
        r.phone = text("phone");
        r.designation = text("designation");
        r.joiningDate = m_joining;
        r.email = optionalText("email");
        r.department = optionalText("department");
        r.employmentType = chosen("employmentType", employment);
        r.salaryType = chosen("salaryType", salary);
        r.panNo = optionalText("pan", true);
        r.aadharNo = aadhaar;
        r.pfAccountNo = optionalText("pf");
        r.esiNo = optionalText("esi");
        r.bankName = optionalText("bankName");
        r.accountHolderName = optionalText("holder");
        r.accountNo = optionalText("accountNo");
        r.ifscCode = optionalText("ifsc", true);
        r.state = chosen("state", m_defaultState);
        r.taxRegime = chosen("taxRegime", regime);
        // An empty key means no gender was given and is stored as no value, in line with the
        // optional text fields.
        const QString gender = chosen("gender", QString());
        r.gender = gender.isEmpty() ? std::nullopt : std::optional<QString>(gender);
    };
    if (!isEdit()) {
        StaffService::NewStaff m;
        fill(m, QStringLiteral("permanent"), QStringLiteral("consolidated"), QStringLiteral("new_regime"));
        runAsync(this, [service, m] { return service->createStaff(m); }, [this](AsyncResult<Staff> result) {
            saveFinished(result.ok(), result.ok() ? QString() : result.message(), QStringLiteral("Staff added successfully"));
        });
        return;
    }
    // Starting from a copy of the record keeps the members that the form doesn't show, which a
    // freshly made Staff would lose.
    Staff s = *m_editing;
    // The fallbacks refer to members of s while fill writes to s. That works because each is read
    // by chosen(), which returns a string of its own, before its member is assigned.
    fill(s, s.employmentType, s.salaryType, s.taxRegime);
    runAsync(this, [service, s] { service->updateStaff(s); }, [this](AsyncResult<void> result) {
        saveFinished(result.ok(), result.ok() ? QString() : result.message(), QStringLiteral("Staff updated successfully"));
    });
}

// Clears the saving state first, so after a failure the form is still open with its input and can
// be saved again. On success finish(true) comes last, after the snack and the signal, because it
// closes the screen.
void AddEditStaffScreen::saveFinished(bool stored, const QString& error, const QString& success) {
    m_saving = false;
    staff_texts::showSaving(m_save, false);
    if (!stored) {
        SnackBar::showError(this, QStringLiteral("Error: ") + error);
        Q_EMIT saveEnded();
        return;
    }
    SnackBar::showSuccess(this, success);
    Q_EMIT saveEnded();
    finish(true);
}
