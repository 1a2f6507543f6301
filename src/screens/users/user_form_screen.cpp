/*
 * Holds the state of the user form and carries it from the stored user through the fields to the
 * services. The constructor copies role and permissions, builds the frame and both sections, and
 * only then connects the signals and draws the first state. makeField() registers each text field
 * with a pointer to the User member it stands for, and filling, validating and saving all walk
 * that one list. Reading the shop's users, looking up a pincode and saving run through runAsync,
 * whose callbacks update the flags and widgets. A save passes validate(), raises m_isSaving, and
 * ends either in closeForm() or in saveFailed(), which lowers the flag again.
 */
#include "screens/users/user_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QThreadPool>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "screens/users/user_roles.h"
#include "services/session/auth_service.h"
#include "services/session/staff_link.h"
#include "services/session/user_admin_service.h"
#include "services/shell/pincode_service.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/busy_button.h"
#include "widgets/busy_spinner.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

// A label is both the caption and the key of a field: field() and text() search by it, so these
// must equal the labels given to makeField() exactly.
const QString kFullName = QStringLiteral("Full Legal Name");
const QString kPassword = QStringLiteral("Account Password");
const QString kPincode = QStringLiteral("Pincode");

// The staff record of a new user, started without waiting: its outcome is only logged, and a
// failure leaves the user created.
void startStaffLink(StaffLink* link, const User& created, const QString& designation) {
    if (!link) {
        qDebug().noquote() << "UserFormScreen: [ACCESS CONTROL] No staff service registered; staff record for " +
                                  created.userId + " skipped";
        return;
    }
    // The task can outlast this call, so it takes its own copies of the texts instead of a
    // reference to `created`. `link` is copied only as a pointer, and the service must live until
    // the task ends. A user without a phone passes an empty text.
    QThreadPool::globalInstance()->start([link, userId = created.userId, name = created.fullName,
                                          phone = created.phone.value_or(QString()), designation] {
        try {
            link->createOrLinkStaffForUser(userId, name, phone, designation);
            qDebug().noquote() << "UserFormScreen: [ACCESS CONTROL] ✓ Staff record linked to " + userId;
        } catch (const std::exception& e) {
            // Caught inside the task because no caller waits for it: an exception leaving a pool
            // thread would end the program.
            qDebug().noquote() << "UserFormScreen: [ACCESS CONTROL] ✗ Staff record for " + userId +
                                      " failed: " + AppErrorHandler::toUserMessage(e);
        }
    });
}

} // namespace

UserFormScreen::UserFormScreen(AppContext& context, std::optional<User> user, const PincodeLookup* pincodes,
                               std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent), m_context(context), m_user(std::move(user)), m_pincodes(pincodes),
      m_onSaved(std::move(onSaved)) {
    setObjectName(QStringLiteral("userFormScreen"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, Role::page);
    // Role and permissions are working copies that the form changes freely while m_user stays as
    // stored. A new user starts as a cashier with no permission keys.
    m_role = m_user ? m_user->role : QStringLiteral("cashier");
    if (m_user) m_permissions = m_user->permissions;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildHeader());
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(buildSidebar());
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    right->addWidget(buildSectionStrip());
    m_sections = new QStackedWidget;
    m_sections->setObjectName(QStringLiteral("formSections"));
    // The pages go in by enum value, lowest first: inserting at 1 into an empty stack would put
    // that page at 0, and showSection() would then open the wrong one.
    m_sections->insertWidget(accessControl, buildAccessControlSection());
    m_sections->insertWidget(personalProfile, buildPersonalProfileSection());
    right->addWidget(m_sections, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);
    outer->addWidget(buildActionBar());

    // Installed after the fields are filled, so an edited user's pincode starts no look-up. The
    // texts feed only the side bar's preview and checklist.
    for (const QString& label : {kFullName, QStringLiteral("Email Address"), QStringLiteral("Contact Number"),
                                 kPassword, QStringLiteral("Location / Street"), QStringLiteral("Account Number")})
        if (QLineEdit* edit = field(label))
            connect(edit, &QLineEdit::textChanged, this, &UserFormScreen::refreshSidebar);
    // Unlike the labels in the loop above, which are skipped when the form has no such field, the
    // pincode field must exist by now: its pointer is used untested.
    connect(field(kPincode), &QLineEdit::textChanged, this, &UserFormScreen::onPincodeChanged);

    installShortcuts();
    showSection(accessControl);
    refresh();
    // Comes last because its answer ends in refresh(), which touches widgets from every part of
    // the form.
    checkSlots();
}

UserFormScreen::~UserFormScreen() = default;

// Asks for the stored role, not m_role, so the answer stays the same when another role is picked
// on the form.
bool UserFormScreen::editsAdministrator() const { return m_user && m_user->role == QLatin1String("admin"); }

// Builds one labelled field, fills it from the edited user and adds it to m_fields. `member` is
// null for the full name and the password, which the saves handle by name. The finished box is
// handed back through `cell`, which must not be null, for the caller to place; the return value is
// the line edit inside it.
QLineEdit* UserFormScreen::makeField(const QString& label, std::optional<QString> User::*member, const QString& glyph,
                                     bool isPassword, bool required, QWidget** cell) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    theme::setRole(caption, Role::overline);
    column->addWidget(caption);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* icon = new QLabel(glyph);
    theme::setRole(icon, Role::faint);
    line->addWidget(icon);
    auto* edit = new QLineEdit;
    edit->setObjectName(label);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(label);
    theme::setRole(edit, Role::formField);
    line->addWidget(edit, 1);
    if (isPassword) {
        edit->setEchoMode(QLineEdit::Password);
        m_passwordEye = new QPushButton(QStringLiteral("👁"));
        m_passwordEye->setObjectName(QStringLiteral("togglePassword"));
        m_passwordEye->setToolTip(QStringLiteral("Show password"));
        m_passwordEye->setFlat(true);
        m_passwordEye->setFocusPolicy(Qt::NoFocus);
        // m_showPassword is the one source for echo mode, glyph and tooltip, so the three change
        // together. There is a single flag and a single button pointer, which allows for one
        // password field in a form.
        connect(m_passwordEye, &QPushButton::clicked, this, [this, edit] {
            m_showPassword = !m_showPassword;
            edit->setEchoMode(m_showPassword ? QLineEdit::Normal : QLineEdit::Password);
            m_passwordEye->setText(m_showPassword ? QStringLiteral("🙈") : QStringLiteral("👁"));
            m_passwordEye->setToolTip(m_showPassword ? QStringLiteral("Hide password")
                                                     : QStringLiteral("Show password"));
        });
        line->addWidget(m_passwordEye);
    }
    if (label == kPincode) {
        // The limit matches the six digits onPincodeChanged() looks for. The hint only steers
        // on-screen keyboards and letters can still be typed, hence the test there.
        edit->setMaxLength(6);
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        m_pincodeSpinner = new BusySpinner(AppTheme::primary, 16);
        m_pincodeSpinner->hide();
        line->addWidget(m_pincodeSpinner);
    }
    column->addLayout(line);
    // A null `required` pointer is what marks a field as optional: validate() skips those.
    TextField f{label, member, edit, nullptr};
    if (required) {
        f.required = new QLabel(QStringLiteral("Required"));
        f.required->setObjectName(QStringLiteral("requiredMark"));
        theme::setRole(f.required, Role::errorText);
        f.required->hide();
        column->addWidget(f.required);
    }
    // The password is never filled in. A null member here means the full name, and a member
    // without a value shows as an empty field.
    if (m_user && !isPassword) edit->setText(member ? ((*m_user).*member).value_or(QString()) : m_user->fullName);
    m_fields.push_back(f);
    *cell = box;
    return edit;
}

QLineEdit* UserFormScreen::field(const QString& label) const {
    for (const TextField& f : m_fields)
        if (f.label == label) return f.edit;
    return nullptr;
}

// A missing field and an empty one both give an empty text, so callers need no null test but
// cannot tell the two apart.
QString UserFormScreen::text(const QString& label) const {
    const QLineEdit* edit = field(label);
    return edit ? edit->text() : QString();
}

int UserFormScreen::section() const { return m_sections->currentIndex(); }

void UserFormScreen::showSection(int index) {
    m_sections->setCurrentIndex(index);
    // Both tabs are set each time, since Ctrl+1 and Ctrl+2 arrive here without a click on either.
    for (int i = 0; i < 2; ++i) m_tabs[i]->setChecked(i == index);
}

// ---- the shop's administrator and manager ----

void UserFormScreen::checkSlots() {
    UserAdminService* admin = &m_context.session().userAdmin();
    runAsync(
        this,
        [admin] {
            // First stands for the administrator, second for the manager: a shop with one manager
            // and two cashiers gives {false, true}.
            std::pair<bool, bool> taken{false, false};
            for (const User& user : admin->getShopUsers()) {
                if (user.role == QLatin1String("admin")) taken.first = true;
                if (user.role == QLatin1String("manager")) taken.second = true;
            }
            return taken;
        },
        [this](AsyncResult<std::pair<bool, bool>> r) {
            // Set before the result is looked at, so a failed read counts as checked too. Both
            // slots then keep their initial false and nothing is redrawn.
            m_slotsChecked = true;
            if (!r.ok()) {
                qDebug().noquote()
                    << "UserFormScreen: [ACCESS CONTROL] [LOCAL DB] ✗ Reading the shop's users failed: " + r.message();
                return;
            }
            m_adminExists = r.value->first;
            m_managerExists = r.value->second;
            refresh();
        });
}

// ---- pincode ----

void UserFormScreen::onPincodeChanged() {
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    const QString pincode = text(kPincode).trimmed();
    // Runs on each change of the text, but only a full code goes further: "12345" does nothing,
    // "123456" starts a look-up. The trim comes first, so a blank and five digits do not pass as
    // six characters.
    if (sixDigits.match(pincode).hasMatch()) lookUpPincode(pincode);
}

void UserFormScreen::lookUpPincode(const QString& pincode) {
    // One look-up at a time: a code typed while one runs is not looked up.
    if (m_pincodeLoading || !m_pincodes) return;
    m_pincodeLoading = true;
    m_pincodeSpinner->show();
    const PincodeLookup* pincodes = m_pincodes;
    runAsync(
        this, [pincodes, pincode] { return pincodes->lookup(pincode); },
        [this](AsyncResult<std::optional<PincodeData>> r) {
            m_pincodeLoading = false;
            m_pincodeSpinner->hide();
            // A failed look-up and an unknown code both leave district and state as they are; a
            // hit overwrites whatever was typed there. ok() is tested first because the value is
            // only read after a success.
            if (!r.ok() || !*r.value) return;
            field(QStringLiteral("District"))->setText((*r.value)->district);
            field(QStringLiteral("State"))->setText((*r.value)->state);
        });
}

// ---- saving ----

bool UserFormScreen::validate() {
    // Tested as typed: a name of blanks is a name.
    bool valid = true;
    // Goes through all the fields without stopping at the first empty one, so a single attempt
    // shows every missing mark and hides those since filled.
    for (const TextField& f : m_fields) {
        if (!f.required) continue;
        const bool empty = f.edit->text().isEmpty();
        f.required->setVisible(empty);
        if (empty) valid = false;
    }
    return valid;
}

void UserFormScreen::save() {
    // The button and Ctrl+S both lead here; the flag keeps a second press from creating the user
    // twice while the first save runs.
    if (m_isSaving) return;
    if (!validate()) {
        // The fields at fault are on the other section: show them.
        if (section() != accessControl) showSection(accessControl);
        return;
    }
    // Raised before refresh(), which passes it to the save button. Only saveFailed() lowers it; a
    // successful save goes on to close the form.
    m_isSaving = true;
    refresh();
    if (m_user)
        saveEdited();
    else
        saveNew();
}

void UserFormScreen::saveNew() {
    NewUserInput input;
    input.password = text(kPassword);
    input.role = m_role;
    input.vendorId = m_context.auth().currentVendorId();
    input.fullName = text(kFullName);
    input.permissions = m_permissions;
    // Every text as typed: an empty field goes as an empty text.
    User typed{QDateTime()};
    // A scratch User lets the member pointers gather the texts without naming each field. Full
    // name and password have no member and were taken by label above.
    for (const TextField& f : m_fields)
        if (f.member) typed.*f.member = f.edit->text();
    input.phone = typed.phone;
    input.email = typed.email;
    input.employeeId = typed.employeeId;
    input.panNo = typed.panNo;
    input.aadharNo = typed.aadharNo;
    input.location = typed.location;
    input.landmark = typed.landmark;
    input.pincode = typed.pincode;
    input.district = typed.district;
    input.state = typed.state;
    input.bankName = typed.bankName;
    input.accountHolderName = typed.accountHolderName;
    input.accountNo = typed.accountNo;
    input.ifscCode = typed.ifscCode;
    const QString designation = user_roles::displayName(m_role);
    const QString typedName = text(kFullName);
    UserAdminService* users = &m_context.session().userAdmin();
    SessionServices* session = &m_context.session();
    // The work and its callback can outlive the form, so they hold copies and this guarded
    // pointer, which turns null when the form is deleted. Each use of the form in the callback
    // tests it first.
    QPointer<UserFormScreen> self(this);
    AppRouter* router = AppRouter::of(this);
    // Reported on the router, which outlives the form: a form closed during the save still has the
    // list reloaded.
    runAsync(
        router ? static_cast<QObject*>(router) : this,
        [users, session, input, designation] {
            User created = users->createUser(input);
            // Tests the role of the user as created and leaves administrators without a staff
            // record. The link is started only after createUser() has returned, so a failed
            // creation starts none.
            if (created.role != QLatin1String("admin")) startStaffLink(session->staffLink(), created, designation);
            return created;
        },
        [self, onSaved = m_onSaved, typedName](AsyncResult<User> r) {
            if (!r.ok()) {
                if (self) self->saveFailed(r.message());
                return;
            }
            qDebug().noquote() << "UserFormScreen: [ACCESS CONTROL] ✓ Provisioned " + r.value->userId;
            if (self)
                SnackBar::showSuccess(self, QStringLiteral("User \"") + typedName +
                                                QStringLiteral("\" provisioned successfully"));
            // The callback was copied into the lambda and so works without the form. It runs
            // before closeForm(), and `self` is tested again after it in case the form is gone by
            // then.
            if (onSaved) onSaved();
            if (self) self->closeForm();
        });
}

void UserFormScreen::saveEdited() {
    // A copy: the record the users screen holds changes only with a save that succeeded.
    User edited = *m_user;
    edited.fullName = text(kFullName);
    edited.role = m_role;
    edited.permissions = m_permissions;
    // Every field is written back as typed, so a member that had no value and was left blank is
    // sent as an empty text.
    for (const TextField& f : m_fields)
        if (f.member) edited.*f.member = f.edit->text();
    UserAdminService* users = &m_context.session().userAdmin();
    QPointer<UserFormScreen> self(this);
    AppRouter* router = AppRouter::of(this);
    runAsync(
        router ? static_cast<QObject*>(router) : this, [users, edited]() mutable { users->updateUser(edited); },
        [self, onSaved = m_onSaved](AsyncResult<void> r) {
            if (!r.ok()) {
                if (self) self->saveFailed(r.message());
                return;
            }
            if (onSaved) onSaved();
            if (self) self->closeForm();
        });
}

void UserFormScreen::saveFailed(const QString& message) {
    qDebug().noquote() << "UserFormScreen: [ACCESS CONTROL] ✗ Save failed: " + message;
    // Lowered before refresh() so that the button leaves its busy state and save() accepts another
    // try. The form stays open with everything typed still in its fields.
    m_isSaving = false;
    refresh();
    SnackBar::showError(this, QStringLiteral("Failed to save user: ") + message);
}

void UserFormScreen::discard() { closeForm(); }

void UserFormScreen::closeForm() {
    // Pops only while this form is the top screen; otherwise the pop would close whichever screen
    // lies above it, so nothing happens. A form with no router is closed as a plain widget.
    if (AppRouter* router = AppRouter::of(this); router && router->currentScreen() == this) {
        router->maybePop();
        return;
    }
    if (!AppRouter::of(this)) close();
}
