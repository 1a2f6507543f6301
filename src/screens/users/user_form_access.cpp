// The two sections of the user form: ACCESS CONTROL (credentials, role cards, the permission grid
// and the role defaults) and PERSONAL PROFILE.
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "models/permissions.h"
#include "widgets/flow_layout.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_roles.h"
#include "screens/users/users_look.h"
#include "services/session/user_admin_service.h"
#include "widgets/app_theme.h"
#include "widgets/glyph_icon.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

using users_look::plain;

// A white rounded card under a group title.
QFrame* groupCard(const QString& glyph, const QString& title, QVBoxLayout** content) {
    // The caller gets the card's own layout through `content` and adds its rows there, below the
    // heading. The card has no parent until the caller puts it in a layout.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("formCard"));
    theme::setRole(card, Role::card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 18);
    layout->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->addWidget(plain(glyph, Role::iconSquare));
    head->addWidget(plain(title.toUpper(), Role::strong));
    head->addStretch();
    layout->addLayout(head);
    *content = layout;
    return card;
}

// Keeps at most one opacity effect per widget: it is made on first need, reused for later values
// and taken off at full opacity, so a plain widget is not drawn through an effect. The widget owns
// the effect, and setGraphicsEffect(nullptr) deletes it, so `effect` must not be used after that.
void setOpacity(QWidget* w, double opacity) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    if (opacity >= 1.0) {
        if (effect) w->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(w);
        w->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}

} // namespace

// Each cell gets stretch 1, so the cells share the row's width. The layout is also kept in
// `m_rows`, to be reached after building; it belongs to the row widget and goes with it.
QWidget* UserFormScreen::fieldRow(const std::vector<QWidget*>& cells) {
    auto* row = new QWidget;
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight, row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (QWidget* cell : cells) layout->addWidget(cell, 1);
    m_rows.push_back(layout);
    return row;
}

// Builds the widgets once and mostly without their changing state. The handlers set here alter
// `m_role` or `m_permissions` and then call `refresh`, so the look follows those two members and
// not the widgets.
QWidget* UserFormScreen::buildAccessControlSection() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessControlSection"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(16);

    QVBoxLayout* content = nullptr;
    column->addWidget(groupCard(QStringLiteral("🔑"), QStringLiteral("LOGIN CREDENTIALS"), &content));
    QWidget* nameCell = nullptr;
    // Name and password pass nullptr where the profile's fields pass the User member they stand
    // for. The finished cell comes back through the last argument.
    makeField(QStringLiteral("Full Legal Name"), nullptr, QStringLiteral("👤"), false, true, &nameCell);
    std::vector<QWidget*> cells{nameCell};
    // The password field exists only on the form for a new user, so whatever reads it has to allow
    // for its absence when editing.
    if (!isEditing()) {
        QWidget* passwordCell = nullptr;
        makeField(QStringLiteral("Account Password"), nullptr, QStringLiteral("🔒"), true, true, &passwordCell);
        cells.push_back(passwordCell);
    }
    content->addWidget(fieldRow(cells));

    column->addWidget(groupCard(QStringLiteral("🏷"), QStringLiteral("ORGANIZATIONAL ROLE"), &content));
    content->addWidget(
        plain(QStringLiteral("Determines the user's base capabilities and menu access."), Role::muted));
    content->addWidget(buildRoleSelector());

    column->addWidget(groupCard(QStringLiteral("🛡"), QStringLiteral("GRANULAR ACCESS PERMISSIONS"), &content));
    // The edited user's stored role decides, not the role chosen: a new user made administrator
    // still sees the grid.
    if (editsAdministrator()) {
        // This branch makes no grid, defaults row or buttons. `refreshPermissions` takes an unset
        // `m_grid` as the sign of that and leaves the other pointers alone.
        auto* notice = new QFrame;
        notice->setObjectName(QStringLiteral("noticeBox"));
        theme::setRole(notice, Role::tintCard, tone::warning);
        auto* noticeRow = new QHBoxLayout(notice);
        noticeRow->addWidget(plain(QStringLiteral("ⓘ"), Role::mark, tone::warning));
        QLabel* unrestricted = plain(UserAdminService::kAdministratorUnrestricted, Role::toneText, tone::warning);
        unrestricted->setObjectName(QStringLiteral("administratorNotice"));
        unrestricted->setWordWrap(true);
        noticeRow->addWidget(unrestricted, 1);
        content->addWidget(notice);
    } else {
        content->addWidget(plain(QStringLiteral("Toggle individual permissions. Disabling VIEW removes all "
                                                "sub-permissions."),
                                 Role::muted));
        m_defaultsRow = new QWidget;
        m_defaultsRow->setObjectName(QStringLiteral("roleDefaults"));
        auto* defaults = new QHBoxLayout(m_defaultsRow);
        defaults->setContentsMargins(0, 0, 0, 0);
        m_applyDefaults = new QPushButton;
        m_applyDefaults->setObjectName(QStringLiteral("applyDefaults"));
        m_applyDefaults->setIcon(glyphIcon(QStringLiteral("🪄"), AppTheme::primary));
        theme::setRole(m_applyDefaults, Role::secondaryAction, AppTheme::primary);
        connect(m_applyDefaults, &QPushButton::clicked, this, [this] {
            // Replaces the granted keys instead of adding to them, so keys granted by hand outside
            // the defaults are lost. `m_role` is read at the click and is thus the role chosen
            // last.
            m_permissions = User::roleDefaultPermissions(m_role);
            refresh();
        });
        defaults->addWidget(m_applyDefaults, 1);
        m_clearAll = new QPushButton(QStringLiteral("Clear All"));
        m_clearAll->setObjectName(QStringLiteral("clearAll"));
        m_clearAll->setIcon(glyphIcon(QStringLiteral("⌫"), AppTheme::error));
        theme::setRole(m_clearAll, Role::secondaryAction, AppTheme::error);
        connect(m_clearAll, &QPushButton::clicked, this, [this] {
            m_permissions.clear();
            refresh();
        });
        defaults->addWidget(m_clearAll);
        content->addWidget(m_defaultsRow);
        // Must stay in the same branch as the row and buttons above: once `m_grid` is set,
        // `refreshPermissions` uses `m_defaultsRow`, `m_applyDefaults` and `m_clearAll` without
        // testing them.
        content->addWidget(buildPermissionGrid());
    }
    // Takes up the spare height, so the cards stay at the top on a tall window.
    column->addStretch(1);
    return scrollPage(page);
}

// Makes a card for every role option, offered or not. `refreshRoles` finds them again by id in
// `m_roleCards` and decides which are visible, enabled and selected, so a change of role needs no
// new widgets.
QWidget* UserFormScreen::buildRoleSelector() {
    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("roleSelector"));
    m_roleFlow = new FlowLayout(host, 12);
    for (const RoleOption& option : user_roles::options()) {
        auto* card = new QPushButton;
        card->setObjectName(QStringLiteral("roleCard_") + option.id);
        card->setAccessibleName(option.label);
        // A click flips the check mark by itself. The refresh that follows sets it again from
        // `m_role`, so clicking the chosen card a second time leaves it chosen.
        card->setCheckable(true);
        card->setCursor(Qt::PointingHandCursor);
        card->setMinimumHeight(64);
        // A copy for the handler, which runs long after the loop's `option` reference has gone.
        const QString id = option.id;
        connect(card, &QPushButton::clicked, this, [this, id] {
            // Choosing a role leaves the granted keys as they are.
            m_role = id;
            refresh();
        });
        m_roleFlow->addWidget(card);
        m_roleCards.insert(option.id, card);
    }
    return host;
}

void UserFormScreen::refreshRoles() {
    // The edited user's stored role goes in beside the two flags, so the answer can depend on it;
    // for a new user it is an empty string.
    const QStringList offered = user_roles::offered(m_adminExists, m_managerExists, m_user ? m_user->role : QString());
    const bool desktop = Responsive::isDesktop(this);
    m_roleFlow->setFillWidth(!desktop);
    for (const RoleOption& option : user_roles::options()) {
        QPushButton* card = m_roleCards.value(option.id);
        card->setVisible(offered.contains(option.id));
        const bool selected = m_role == option.id;
        // When the stored role is administrator, only the "admin" card can be clicked; the others
        // stay in place but are disabled and faded to 0.45.
        const bool tappable = !editsAdministrator() || option.id == QLatin1String("admin");
        card->setEnabled(tappable);
        card->setChecked(selected);
        setOpacity(card, tappable ? 1.0 : 0.45);
        if (desktop)
            card->setFixedWidth(220);
        else {
            // setFixedWidth sets both the minimum and the maximum, so both have to be released
            // here, or a card once shown at desktop width would stay 220 wide on a smaller window.
            card->setMinimumWidth(0);
            card->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        // Qt takes a single & in a button's text for a shortcut mark, so "Stock & Sales" is passed
        // as "Stock && Sales". The description is copied first because replace() changes the
        // string it is called on.
        card->setText(option.glyph + QStringLiteral("  ") + option.label +
                      (selected ? QStringLiteral("   ✓") : QString()) + QStringLiteral("\n") +
                      QString(option.desc).replace(u'&', QStringLiteral("&&"))); // shown as written
        if (selected)
            theme::setRole(card, Role::choiceTileSelected, option.color);
        else
            theme::setRole(card, Role::choiceTile);
    }
}

QWidget* UserFormScreen::buildPermissionGrid() {
    m_grid = new QWidget;
    m_grid->setObjectName(QStringLiteral("permissionGrid"));
    auto* column = new QVBoxLayout(m_grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Adds to `m_modules` without clearing it, so a second call would list each module twice. The
    // view key is worked out once here and kept for every later refresh.
    for (const auto& [name, keys] : User::groupedPermissions())
        m_modules.push_back(ModuleCard{name, keys, permissions::viewKey(keys), nullptr, {}});
    // Passed by reference to the stored element, because `buildModuleCard` writes the counter and
    // chips into it; filling a copy would leave `refreshPermissions` with nothing to update.
    for (ModuleCard& module : m_modules) column->addWidget(buildModuleCard(module));
    return m_grid;
}

QWidget* UserFormScreen::buildModuleCard(ModuleCard& module) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("moduleCard"));
    card->setAccessibleName(module.name);
    theme::setRole(card, Role::card);
    auto* layout = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    head->addWidget(plain(QStringLiteral("🛡")));
    head->addWidget(plain(module.name.toUpper(), Role::strong));
    head->addStretch();
    // Counter and chips are left without text here; `refreshPermissions` fills them in, so it has
    // to run before the grid is readable.
    module.counter = plain(QString());
    module.counter->setObjectName(QStringLiteral("moduleCounter"));
    head->addWidget(module.counter);
    layout->addLayout(head);
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8);
    for (const QString& key : module.keys) {
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("chip_") + key);
        chip->setAccessibleName(permissions::label(key));
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, key] { tapChip(key); });
        flow->addWidget(chip);
        // The chips must keep the order and number of `module.keys`, since `refreshPermissions`
        // pairs chips[i] with keys[i].
        module.chips.push_back(chip);
    }
    layout->addWidget(chips);
    return card;
}

// Looks up the module that holds the key because `toggle` is given all of that module's keys, so
// one tap can affect its siblings. The first module with the key is taken. An unknown key changes
// no permission, though the form is still refreshed.
void UserFormScreen::tapChip(const QString& key) {
    for (const ModuleCard& module : m_modules)
        if (module.keys.contains(key)) {
            user_roles::toggle(m_permissions, module.keys, key);
            break;
        }
    refresh();
}

// Redraws the whole grid from `m_role` and `m_permissions` and changes neither, so it can be
// called after any change to them.
void UserFormScreen::refreshPermissions() {
    if (!m_grid) return;
    const QStringList defaults = User::roleDefaultPermissions(m_role);
    // A role without defaults hides the whole row, and Clear All with it, since both buttons sit
    // there.
    m_defaultsRow->setVisible(!defaults.isEmpty());
    m_applyDefaults->setText(QStringLiteral("Apply ") + user_roles::displayName(m_role) +
                             QStringLiteral(" defaults (") + QString::number(defaults.size()) +
                             QStringLiteral(" permissions)"));
    m_clearAll->setEnabled(!m_permissions.isEmpty());
    for (const ModuleCard& module : m_modules) {
        // With 2 of a module's 5 keys granted the counter reads "2 / 5 ACTIVE"; at 0 it takes the
        // grey role colour instead of the primary one.
        const int on = user_roles::grantedCount(m_permissions, module.keys);
        module.counter->setText(QString::number(on) + QStringLiteral(" / ") + QString::number(module.keys.size()) +
                                QStringLiteral(" ACTIVE"));
        theme::setRole(module.counter, Role::overline, on == 0 ? user_roles::kOtherRoleColor : AppTheme::primary);
        // A module without a view key never counts as switched off, so its chips are not faded.
        const bool viewOff = !module.viewKey.isEmpty() && !m_permissions.contains(module.viewKey);
        for (int i = 0; i < module.keys.size(); ++i) {
            const QString& key = module.keys[i];
            QPushButton* chip = module.chips[size_t(i)];
            const bool granted = m_permissions.contains(key);
            // The tick comes first: a granted view key shows the tick, and the eye appears only
            // while it is not granted.
            const QString mark = granted                 ? QStringLiteral("✔")
                                 : key == module.viewKey ? QStringLiteral("👁")
                                                         : QStringLiteral("⊕");
            chip->setIcon(glyphIcon(mark, granted ? tone::surface : user_roles::kOtherRoleColor, 14));
            chip->setText(permissions::label(key));
            chip->setProperty("granted", granted);
            if (granted)
                theme::setRole(chip, Role::outlineChipSelected, AppTheme::primary);
            else
                theme::setRole(chip, Role::outlineChip);
            // Fading is only a matter of look; the chip stays enabled and a tap still reaches
            // `tapChip`. In a module of 4 keys with view off, the other 3 drop to 0.35 while the
            // view chip stays clear, ready to be switched on.
            const bool faded = viewOff && key != module.viewKey;
            chip->setProperty("faded", faded);
            setOpacity(chip, faded ? 0.35 : 1.0);
        }
    }
}

// Builds the page from the table below: a group becomes a card, an inner list becomes one row, and
// a cell becomes one field. A new field needs a cell here and a member of User to stand for.
QWidget* UserFormScreen::buildPersonalProfileSection() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("personalProfileSection"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 18, 24, 24);
    column->setSpacing(16);
    struct Cell {
        const char* label;
        // A pointer to member names the field without needing a user at hand. Its type admits only
        // std::optional<QString> members, so a plain QString in the table does not compile.
        std::optional<QString> User::*member;
        const char* glyph;
    };
    struct Group {
        const char* glyph;
        const char* title;
        // Rows on the outside, the cells of a row on the inside; the braces of the table below
        // follow this nesting.
        std::vector<std::vector<Cell>> rows;
    };
    const std::vector<Group> groups{
        {"✉", "COMMUNICATION DETAILS", {{{"Email Address", &User::email, "✉"}, {"Contact Number", &User::phone, "☎"}}}},
        {"🪪",
         "STATUTORY COMPLIANCE",
         {{{"Employee ID", &User::employeeId, "#"}, {"PAN Number", &User::panNo, "🪪"}},
          {{"Aadhar Number", &User::aadharNo, "🪪"}}}},
        {"🏠",
         "RESIDENTIAL ADDRESS",
         {{{"Location / Street", &User::location, "📍"}},
          {{"Landmark", &User::landmark, "🚩"}, {"Pincode", &User::pincode, "📮"}},
          {{"District", &User::district, "🏙"}, {"State", &User::state, "🗺"}}}},
        {"🏦",
         "FINANCIAL SETTLEMENT (SALARY)",
         {{{"Account Holder Name", &User::accountHolderName, "👤"}},
          {{"Account Number", &User::accountNo, "🔢"},
           {"IFSC Code", &User::ifscCode, "🏦"},
           {"Bank Name", &User::bankName, "🏦"}}}},
    };
    for (const Group& group : groups) {
        QVBoxLayout* content = nullptr;
        column->addWidget(groupCard(QString::fromUtf8(group.glyph), QString::fromUtf8(group.title), &content));
        for (const auto& row : group.rows) {
            // The cells listed together share a row's width: "Landmark" and "Pincode" are two to a
            // row, the account number, IFSC code and bank name three, and "Aadhar Number" has a
            // row to itself.
            std::vector<QWidget*> cells;
            for (const Cell& c : row) {
                QWidget* cell = nullptr;
                makeField(QString::fromUtf8(c.label), c.member, QString::fromUtf8(c.glyph), false, false, &cell);
                cells.push_back(cell);
            }
            content->addWidget(fieldRow(cells));
        }
    }
    column->addStretch(1);
    return scrollPage(page);
}
