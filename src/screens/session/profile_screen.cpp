/*
 * Shows the signed-in user's record in a card form and writes the edited record back through the
 * user administration service. The table kSlots ties each input to the part of User it edits, and
 * both load() and save() walk that same table, so a row added there is shown and stored without
 * further code. The constructor builds the header and form, fills them from the session's user and
 * only then starts watching the pincode. save() works on a copy of the user, and the header is
 * redrawn from the user handed back on success.
 */
#include "screens/session/profile_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/session/user_admin_service.h"
#include "widgets/theme_tones.h"
#include "widgets/point_label.h"

namespace {

const char* const kIdentity = "Basic Identity";
const char* const kStatutory = "Statutory Compliance";
const char* const kHome = "Residential Address";
const char* const kSalary = "Financial Settlement (Salary)";

// Each field's card and place, and what of the user it holds (none: the full name).
struct Slot {
    CardForm::Field field;
    // The full name is a plain QString while the other values are optional, so no pointer of this
    // type can reach it. Null marks that row, and load() and save() branch on it.
    std::optional<QString> User::*member;
};

// The label is also the key by which load() and save() find the input, so no two rows may share
// one.
const Slot kSlots[] = {
    {{kIdentity, "Full Name", true, 1}, nullptr},
    {{kIdentity, "Employee ID (Optional)", false, 1}, &User::employeeId},
    {{kIdentity, "Email Address", false, 2}, &User::email},
    {{kIdentity, "Contact Number", false, 2}, &User::phone},
    {{kStatutory, "Permanent Account Number (PAN)", false, 1}, &User::panNo},
    {{kStatutory, "Aadhar Number", false, 1}, &User::aadharNo},
    {{kHome, "Location/Street", false, 1}, &User::location},
    {{kHome, "Landmark", false, 1}, &User::landmark},
    {{kHome, "Pincode", false, 2}, &User::pincode},
    {{kHome, "District", false, 2}, &User::district},
    {{kHome, "State", false, 2}, &User::state},
    {{kSalary, "Account Holder Name", false, 1}, &User::accountHolderName},
    {{kSalary, "Account Number", false, 1}, &User::accountNo},
    {{kSalary, "IFSC Code", false, 2}, &User::ifscCode},
    {{kSalary, "Bank Name", false, 2}, &User::bankName},
};

} // namespace

ProfileScreen::ProfileScreen(AppContext& context, PincodeLookup lookup, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("profileScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pointLabel(QStringLiteral("Personal Profile"), 14, true));
    auto* header = new QFrame;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(pointLabel(QStringLiteral("👤"), 28), 0, Qt::AlignHCenter);
    m_name = pointLabel(QString(), 20, true);
    m_name->setObjectName(QStringLiteral("profileName"));
    headerLayout->addWidget(m_name, 0, Qt::AlignHCenter);
    m_role = pointLabel(QString(), 10, false, tone::inkMuted);
    m_role->setObjectName(QStringLiteral("profileRole"));
    headerLayout->addWidget(m_role, 0, Qt::AlignHCenter);
    outer->addWidget(header);

    std::vector<CardForm::Field> fields;
    for (const Slot& s : kSlots) fields.push_back(s.field);
    m_form = new CardForm(std::move(fields), QStringLiteral("profileCard"), 16, std::move(lookup), this);
    auto* saveButton = new QPushButton(QStringLiteral("SAVE PROFILE UPDATES"));
    saveButton->setObjectName(QStringLiteral("saveProfile"));
    if (!m_form->isNarrow()) saveButton->setFixedWidth(400);
    connect(saveButton, &QPushButton::clicked, this, &ProfileScreen::save);
    m_form->column()->addWidget(saveButton, 0, Qt::AlignHCenter);
    m_form->column()->addStretch(1);
    outer->addWidget(m_form, 1);

    load();
    // Watched after the fields are filled, so opening the screen looks nothing up.
    m_form->watchPincode();
}

void ProfileScreen::showHeader(const User& user) {
    m_name->setText(user.fullName);
    // A role "staff" with user id "U7" reads "STAFF • ID: U7".
    m_role->setText(user.role.toUpper() + QStringLiteral(" • ID: ") + user.userId);
}

void ProfileScreen::load() {
    const std::optional<User> user = m_context.auth().currentUser();
    // With nobody signed in the header and inputs stay blank, and save() stops at the same test.
    if (!user) return;
    showHeader(*user);
    for (const Slot& s : kSlots)
        field(QString::fromLatin1(s.field.label))
            ->setText(s.member ? ((*user).*s.member).value_or(QString()) : user->fullName);
}

void ProfileScreen::save() {
    // Called before the busy test, so the required check runs on each call, even while a save is
    // under way.
    const bool named = m_form->checkRequired();
    if (!named || isSaving()) return;
    std::optional<User> current = m_context.auth().currentUser();
    if (!current) return;
    // A copy: a failed save leaves the session's user as stored.
    User edited = *current;
    for (const Slot& s : kSlots) {
        // An emptied input is stored as an empty string, not as none; load() shows both as a blank
        // input.
        const QString value = m_form->text(s.field.label);
        if (s.member)
            edited.*s.member = value;
        else
            edited.fullName = value;
    }
    // The save's work captures this pointer alone and so needs nothing of the screen.
    UserAdminService* users = &m_context.session().userAdmin();
    m_form->save<User>(
        this, edited, [users](User& user) { users->updateUser(user); },
        QStringLiteral("Personal profile updated successfully"), [this](const User& user) { showHeader(user); });
}
