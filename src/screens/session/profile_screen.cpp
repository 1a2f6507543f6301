#include "screens/session/profile_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/session_services.h"
#include "services/session/auth_service.h"
#include "services/session/user_admin_service.h"
#include "utils/error_handler.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

namespace {

QLabel* text(const QString& value, int pointSize = 0, bool bold = false, const QColor& color = QColor()) {
    auto* l = new QLabel(value);
    l->setTextFormat(Qt::PlainText);
    QFont font = l->font();
    if (pointSize > 0) font.setPointSize(pointSize);
    font.setBold(bold);
    l->setFont(font);
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

const char* const kCards[] = {"Basic Identity", "Statutory Compliance", "Residential Address",
                              "Financial Settlement (Salary)"};

} // namespace

ProfileScreen::ProfileScreen(AppContext& context, PincodeLookup lookup, QWidget* parent)
    : QWidget(parent), m_context(context), m_lookup(std::move(lookup)) {
    setObjectName(QStringLiteral("profileScreen"));
    m_fields = {
        {kCards[0], "Full Name", nullptr, 1},
        {kCards[0], "Employee ID (Optional)", &User::employeeId, 1},
        {kCards[0], "Email Address", &User::email, 2},
        {kCards[0], "Contact Number", &User::phone, 2},
        {kCards[1], "Permanent Account Number (PAN)", &User::panNo, 1},
        {kCards[1], "Aadhar Number", &User::aadharNo, 1},
        {kCards[2], "Location/Street", &User::location, 1},
        {kCards[2], "Landmark", &User::landmark, 1},
        {kCards[2], "Pincode", &User::pincode, 2},
        {kCards[2], "District", &User::district, 2},
        {kCards[2], "State", &User::state, 2},
        {kCards[3], "Account Holder Name", &User::accountHolderName, 1},
        {kCards[3], "Account Number", &User::accountNo, 1},
        {kCards[3], "IFSC Code", &User::ifscCode, 2},
        {kCards[3], "Bank Name", &User::bankName, 2},
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(text(QStringLiteral("Personal Profile"), 14, true));
    auto* header = new QFrame;
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(text(QStringLiteral("👤"), 28), 0, Qt::AlignHCenter);
    m_name = text(QString(), 20, true);
    m_name->setObjectName(QStringLiteral("profileName"));
    headerLayout->addWidget(m_name, 0, Qt::AlignHCenter);
    m_role = text(QString(), 10, false, QColor(0x60, 0x7D, 0x8B));
    m_role->setObjectName(QStringLiteral("profileRole"));
    headerLayout->addWidget(m_role, 0, Qt::AlignHCenter);
    outer->addWidget(header);

    m_stack = new QStackedWidget;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildForm());
    m_stack->addWidget(scroll);
    auto* busy = new QWidget;
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new BusySpinner(AppTheme::primary, 32), 0, Qt::AlignCenter);
    m_stack->addWidget(busy);
    outer->addWidget(m_stack, 1);

    load();
    // Installed after the fields are filled, so opening the screen looks nothing up.
    connect(field(QStringLiteral("Pincode")), &QLineEdit::textChanged, this, &ProfileScreen::onPincodeChanged);
}

QWidget* ProfileScreen::buildForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(16);
    const bool narrow = Responsive::isMobile(this);
    for (const char* cardName : kCards) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("profileCard"));
        card->setStyleSheet(QStringLiteral("QFrame#profileCard { background: white; border: 1px solid #E0E6EA; "
                                           "border-radius: 12px; }"));
        auto* cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(text(QString::fromLatin1(cardName).toUpper(), 11, true));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        int row = 0, lastWide = 0, col = 0;
        for (Field& f : m_fields) {
            if (QLatin1String(f.card) != QLatin1String(cardName)) continue;
            if (narrow) {
                row += 1;
                col = 0;
            } else if (f.wideRow != lastWide) {
                row += 1;
                col = 0;
                lastWide = f.wideRow;
            }
            auto* cell = new QVBoxLayout;
            cell->addWidget(text(QString::fromLatin1(f.label), 9, true));
            f.edit = new QLineEdit;
            f.edit->setObjectName(QString::fromLatin1(f.label));
            f.edit->setAccessibleName(QString::fromLatin1(f.label));
            cell->addWidget(f.edit);
            if (!f.member) {
                m_required = text(QStringLiteral("Required"), 9, false, AppTheme::error);
                m_required->setObjectName(QStringLiteral("requiredMark"));
                m_required->hide();
                cell->addWidget(m_required);
            }
            grid->addLayout(cell, row, col++);
        }
        cardLayout->addLayout(grid);
        column->addWidget(card);
    }
    m_save = new QPushButton(QStringLiteral("SAVE PROFILE UPDATES"));
    m_save->setObjectName(QStringLiteral("saveProfile"));
    if (!narrow) m_save->setFixedWidth(400);
    connect(m_save, &QPushButton::clicked, this, &ProfileScreen::save);
    column->addWidget(m_save, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return form;
}

QLineEdit* ProfileScreen::field(const QString& label) const {
    for (const Field& f : m_fields)
        if (QLatin1String(f.label) == label) return f.edit;
    return nullptr;
}

bool ProfileScreen::isSaving() const { return m_stack->currentIndex() == 1; }

void ProfileScreen::showHeader(const User& user) {
    m_name->setText(user.fullName);
    m_role->setText(user.role.toUpper() + QStringLiteral(" • ID: ") + user.userId);
}

void ProfileScreen::load() {
    const std::optional<User> user = m_context.auth().currentUser();
    if (!user) return;
    showHeader(*user);
    for (Field& f : m_fields) f.edit->setText(f.member ? ((*user).*f.member).value_or(QString()) : user->fullName);
}

void ProfileScreen::onPincodeChanged() {
    const QString pincode = field(QStringLiteral("Pincode"))->text().trimmed();
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!m_lookup || m_lookingUp || !sixDigits.match(pincode).hasMatch()) return;
    m_lookingUp = true;
    runAsync(
        this, [lookup = m_lookup, pincode] { return lookup(pincode); },
        [this](AsyncResult<std::optional<std::pair<QString, QString>>> r) {
            m_lookingUp = false;
            if (!r.ok() || !*r.value) return;
            field(QStringLiteral("District"))->setText((*r.value)->first);
            field(QStringLiteral("State"))->setText((*r.value)->second);
        });
}

void ProfileScreen::save() {
    const bool blank = field(QStringLiteral("Full Name"))->text().trimmed().isEmpty();
    m_required->setVisible(blank);
    if (blank || isSaving()) return;
    std::optional<User> current = m_context.auth().currentUser();
    if (!current) return;
    // A copy: a failed save leaves the session's user as stored.
    User edited = *current;
    for (const Field& f : m_fields) {
        const QString value = f.edit->text().trimmed();
        if (f.member)
            edited.*f.member = value;
        else
            edited.fullName = value;
    }
    m_stack->setCurrentIndex(1);
    UserAdminService* users = &m_context.session().userAdmin();
    runAsync(
        this,
        [users, edited]() mutable {
            users->updateUser(edited);
            return edited;
        },
        [this](AsyncResult<User> r) {
            m_stack->setCurrentIndex(0);
            if (!r.ok()) {
                SnackBar::showError(this, AppErrorHandler::toUserMessage(r.error));
                return;
            }
            showHeader(*r.value);
            SnackBar::showSuccess(this, QStringLiteral("Personal profile updated successfully"));
            if (AppRouter* router = AppRouter::of(this)) router->maybePop();
        });
}
