/*
 * Builds a panel over the lower part of its parent, with the signed-in user and the action buttons
 * on top and the team list below. The constructor notes the user's id and the live peers' ids,
 * then starts loadUsers, which fetches and sorts the users through the loading pane and hands them
 * to showUsers. A retry from the pane takes the same path with the same ids, so it renews the list
 * but not the live marks. An event filter on the parent keeps the panel in place when the parent
 * is resized.
 */
#include "screens/home/user_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/app_context.h"
#include "providers/home_services.h"
#include "providers/session_services.h"
#include "screens/home/key_button.h"
#include "services/session/auth_service.h"
#include "services/session/user_admin_service.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// "delivery" gives "D"; an empty text gives "?", so the avatar is never blank.
QString initialOf(const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text.left(1).toUpper(); }

} // namespace

UserPanel::UserPanel(AppContext& context, Callbacks callbacks, QWidget* parent)
    : QFrame(parent), m_context(context), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("userPanel"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    // With nobody signed in, the id, name and role stay empty and the avatar shows "?".
    const std::optional<User> me = context.auth().currentUser();
    m_myId = me ? me->userId : QString();
    m_peerIds = context.home().sync().activePeerIds();

    auto* column = new QVBoxLayout(this);
    auto* handle = new QFrame(this);
    handle->setFixedSize(40, 4);
    theme::setRole(handle, Role::colourBar, tone::inkFaint);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    auto* header = new QHBoxLayout;
    const QString fullName = me ? me->fullName : QString();
    auto* avatar = new QLabel(initialOf(fullName), this);
    avatar->setObjectName(QStringLiteral("panelAvatar"));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    header->addWidget(avatar);
    auto* who = new QVBoxLayout;
    QLabel* name = plainLabel(fullName, this);
    name->setObjectName(QStringLiteral("panelName"));
    who->addWidget(name);
    const QString role = me ? me->role : QString();
    QLabel* roleText = plainLabel(roleLabel(role), this, Role::toneText, roleColor(role));
    roleText->setObjectName(QStringLiteral("panelRole"));
    who->addWidget(roleText);
    header->addLayout(who, 1);
    // Each click handler keeps its own copy of the callback, and an empty callback makes the
    // button do nothing. The button is returned so that the caller can name it.
    auto iconButton = [this, header](const QString& glyph, const QString& tip, const std::function<void()>& action) {
        auto* button = new KeyButton(glyph, this);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        header->addWidget(button);
        return button;
    };
    iconButton(QStringLiteral("?"), QStringLiteral("User Guide"), m_callbacks.onOpenGuide);
    iconButton(QStringLiteral("⚙"), QStringLiteral("System Settings"), m_callbacks.onOpenSettings);
    iconButton(QStringLiteral("⎋"), QStringLiteral("Sign Out"), m_callbacks.onLogout)->setObjectName(QStringLiteral("signOut"));
    column->addLayout(header);

    column->addWidget(ruleLine(this, false));
    auto* sectionRow = new QHBoxLayout;
    sectionRow->addWidget(new QLabel(QStringLiteral("Team Members"), this));
    sectionRow->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("panelCount"));
    // Stays hidden until showUsers has a number to put in it.
    m_count->hide();
    sectionRow->addWidget(m_count);
    column->addLayout(sectionRow);

    m_pages = CardListPages::make(this, tone::accent, true);
    theme::setRole(m_pages.emptyLine(QStringLiteral("No team members found")), Role::emptyState);
    m_pages.emptyColumn->addStretch(1);
    m_pages.error->setObjectName(QStringLiteral("panelError"));
    connect(m_pages.stack, &LoadingPane::retryRequested, this, &UserPanel::loadUsers);
    column->addWidget(m_pages.stack, 1);

    // The panel sets its own geometry, so it has to hear of the parent's resizes itself.
    if (parent) parent->installEventFilter(this);
    place();
    loadUsers();
}

// Known roles match in any letter case. An unknown role comes back as it is stored, so it still
// shows something.
QString UserPanel::roleLabel(const QString& role) {
    const QString r = role.toLower();
    if (r == QLatin1String("admin")) return QStringLiteral("Admin");
    if (r == QLatin1String("manager")) return QStringLiteral("Manager");
    if (r == QLatin1String("cashier")) return QStringLiteral("Cashier");
    if (r == QLatin1String("delivery_person")) return QStringLiteral("Delivery");
    return role;
}

// A delivery person has a label but no colour of their own, and shares the muted ink with unknown
// roles.
QColor UserPanel::roleColor(const QString& role) {
    const QString r = role.toLower();
    if (r == QLatin1String("admin")) return tone::accent;
    if (r == QLatin1String("manager")) return tone::purple;
    if (r == QLatin1String("cashier")) return tone::teal;
    return tone::inkMuted;
}

// Capitals sort before small letters, so "Zeta" comes before "alpha". Users with the same full
// name keep the order in which they were fetched.
void UserPanel::sortUsers(std::vector<User>& users) {
    std::stable_sort(users.begin(), users.end(), [](const User& a, const User& b) {
        return QString::compare(a.fullName, b.fullName, Qt::CaseSensitive) < 0;
    });
}

// The signed-in user counts as live without being among the peers.
bool UserPanel::isLive(const QString& userId) const { return userId == m_myId || m_peerIds.contains(userId); }

bool UserPanel::isLoading() const { return m_pages.stack->state() == LoadingPane::State::busy; }

void UserPanel::loadUsers() {
    // The old total must not stand beside a list that is being loaded again.
    m_count->hide();
    UserAdminService* admin = &m_context.session().userAdmin();
    // The first function works on the service alone and does not touch the panel. The second fills
    // the cards and tells the pane whether there is anything to list.
    m_pages.stack->load(
        [admin] {
            std::vector<User> users = admin->getActiveShopUsers();
            sortUsers(users);
            return users;
        },
        [this](std::vector<User> users) {
            showUsers(users);
            return !users.empty();
        });
}

void UserPanel::showUsers(const std::vector<User>& users) {
    // Without this, loading again would list every user twice.
    m_pages.clearCards();
    m_count->setText(QStringLiteral("%1 total").arg(users.size()));
    m_count->show();
    for (const User& user : users) {
        const bool me = user.userId == m_myId;
        const bool live = isLive(user.userId);
        // A user without a full name is listed under the id, which then gives the avatar its
        // letter as well.
        const QString name = user.fullName.isEmpty() ? user.userId : user.fullName;
        auto* row = new QFrame;
        row->setObjectName(QStringLiteral("teamMember"));
        // Rows are reached with Tab, but a click does not move the focus to them.
        row->setFocusPolicy(Qt::TabFocus);
        row->setAccessibleName(name);
        row->setProperty("userId", user.userId);
        auto* layout = new QHBoxLayout(row);
        auto* avatar = new QLabel(initialOf(name), row);
        avatar->setFixedSize(36, 36);
        avatar->setAlignment(Qt::AlignCenter);
        if (me)
            theme::setRole(avatar, Role::avatar, tone::accent);
        else
            theme::setRole(avatar, Role::monogram, tone::line);
        layout->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        QLabel* title = plainLabel(me ? name + QStringLiteral("  You") : name, row);
        QFont font = title->font();
        font.setBold(me);
        title->setFont(font);
        texts->addWidget(title);
        auto* subtitle =
            new QLabel(QStringLiteral("%1 · %2").arg(roleLabel(user.role),
                                                     live ? QStringLiteral("Live") : QStringLiteral("Offline")),
                       row);
        subtitle->setObjectName(QStringLiteral("memberStatus"));
        // roleLabel passes unknown roles through unchanged, so the text is shown literally and not
        // read as markup.
        subtitle->setTextFormat(Qt::PlainText);
        texts->addWidget(subtitle);
        layout->addLayout(texts, 1);
        m_pages.addCard(row);
    }
}

// The height is cut to a whole number and the top is what remains, so the panel ends exactly at
// the parent's lower edge: a parent 901 high gives a height of 540 and a top of 361.
void UserPanel::place() {
    QWidget* host = parentWidget();
    if (!host) return;
    const int height = int(host->height() * 0.6);
    setGeometry(0, host->height() - height, host->width(), height);
    raise();
}

bool UserPanel::eventFilter(QObject* watched, QEvent* event) {
    // The parent already has its new size when this event arrives, so place can read it. The event
    // is only watched and still goes on to the parent.
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

void UserPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Deleted later, because the panel is still handling this key. The base class does not see
        // Escape.
        deleteLater();
        return;
    }
    QFrame::keyPressEvent(event);
}
