#include "screens/users/users_screen.h"

#include <QClipboard>
#include <QDebug>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/navigation_provider.h"
#include "providers/session_services.h"
#include "providers/shell_services.h"
#include "screens/users/user_form_screen.h"
#include "screens/users/user_roles.h"
#include "screens/users/users_look.h"
#include "services/session/auth_service.h"
#include "services/session/user_admin_service.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/glyph_icon.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

constexpr int kCardHeight = 220;
constexpr int kCardGap = 24;
constexpr int kGuidePage = 7;

enum BodyPage { loadingPage, failedPage, contentPage };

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

QLabel* tag(const QString& value, const QColor& color, const QString& name) {
    QLabel* l = text(value, 8, true);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px;")
                         .arg(color.name(), users_look::tinted(color, 30)));
    return l;
}

QPushButton* iconButton(const QString& glyph, const QString& tooltip, const QColor& color, const QString& name) {
    auto* b = new QPushButton(glyph);
    b->setObjectName(name);
    b->setToolTip(tooltip);
    b->setAccessibleName(tooltip);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 16px; border: none; padding: 0; min-width: 0; }").arg(color.name()));
    return b;
}

// The columns of the grid for a window `width` wide.
int columnsFor(int width) {
    if (width >= Responsive::kDesktopWidth) return 3;
    return width > 800 ? 2 : 1;
}

} // namespace

UsersScreen::UsersScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("usersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_gate = new QStackedWidget;
    m_gate->addWidget(buildDenied());
    outer->addWidget(m_gate);
    // The same test the user administration applies, so the screen offers nothing it would refuse.
    if (!m_context.auth().isActiveAdministrator()) {
        qDebug() << "UsersScreen: [ACCESS CONTROL] Access denied to a user who is not the active administrator";
        return;
    }
    m_gate->addWidget(buildMain());
    m_gate->setCurrentIndex(1);
    loadUsers();
}

bool UsersScreen::isDenied() const { return m_gate->currentIndex() == 0; }

bool UsersScreen::isLoading() const { return !isDenied() && m_body->currentIndex() == loadingPage; }

QWidget* UsersScreen::buildDenied() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessDenied"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(text(QStringLiteral("🔒"), 40), 0, Qt::AlignHCenter);
    QLabel* title = text(kDeniedTitle, 18, true);
    title->setObjectName(QStringLiteral("deniedTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* detail = text(UserAdminService::kManageUsersDenied, 11, false, user_roles::kOtherRoleColor);
    detail->setObjectName(QStringLiteral("deniedText"));
    layout->addWidget(detail, 0, Qt::AlignHCenter);
    layout->addStretch();
    return page;
}

QWidget* UsersScreen::buildHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("usersHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(24, Responsive::isMobile(this) ? 32 : 16, 24, 8);
    auto* back = iconButton(QStringLiteral("←"), QStringLiteral("Back"), AppTheme::onSurface, QStringLiteral("back"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* badges = new QHBoxLayout;
    badges->addWidget(tag(QStringLiteral("SECURITY TERMINAL"), AppTheme::tertiary, QStringLiteral("securityBadge")));
    badges->addWidget(text(QStringLiteral("USER AUTHENTICATION & ACCESS"), 8, true, user_roles::kOtherRoleColor));
    badges->addStretch();
    titles->addLayout(badges);
    QLabel* title = text(QStringLiteral("Access Control"), 20, true);
    title->setProperty("role", QStringLiteral("appBarTitle"));
    titles->addWidget(title);
    row->addLayout(titles, 1);
    return header;
}

QWidget* UsersScreen::buildSyncCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("syncInfoCard"));
    card->setStyleSheet(AppTheme::css(u"QFrame#syncInfoCard { background: @accentTint; border-radius: 12px; }"));
    auto* row = new QHBoxLayout(card);
    row->addWidget(text(QStringLiteral("🖧"), 22));
    auto* texts = new QVBoxLayout;
    texts->addWidget(text(QStringLiteral("Multi-Device Network Sync Active"), 11, true, AppTheme::primary));
    QLabel* detail = text(QStringLiteral("Any user created here is automatically available on all PCs, Tablets, and "
                                         "Mobiles connected to your shop's WiFi. No central server required."),
                          9);
    detail->setWordWrap(true);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    m_howItWorks = new QPushButton(QStringLiteral("HOW IT WORKS"));
    m_howItWorks->setObjectName(QStringLiteral("howItWorks"));
    connect(m_howItWorks, &QPushButton::clicked, this, [this] {
        // The guide explains the shop's network; it is a page of the home screen under this one.
        m_context.navigationIndex().set(kGuidePage);
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(m_howItWorks);
    return card;
}

QWidget* UsersScreen::buildMain() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildHeader());

    m_body = new QStackedWidget;
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new BusySpinner(AppTheme::primary, 32), 0, Qt::AlignCenter);
    m_body->insertWidget(loadingPage, loading);

    auto* failed = new QWidget;
    failed->setObjectName(QStringLiteral("loadFailed"));
    auto* failedLayout = new QVBoxLayout(failed);
    failedLayout->addStretch();
    m_loadError = text(QString(), 11, false, AppTheme::error);
    m_loadError->setObjectName(QStringLiteral("loadError"));
    m_loadError->setWordWrap(true);
    failedLayout->addWidget(m_loadError, 0, Qt::AlignHCenter);
    auto* retry = new QPushButton(QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, &UsersScreen::loadUsers);
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();
    m_body->insertWidget(failedPage, failed);

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(24, 8, 24, 24);
    contentLayout->setSpacing(16);
    contentLayout->addWidget(buildSyncCard());
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("noUsers"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(text(QStringLiteral("👥"), 36), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(text(QStringLiteral("No users configured yet"), 13, true), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(text(QStringLiteral("Create users to allow staff to access this terminal"), 10, false,
                                user_roles::kOtherRoleColor),
                           0, Qt::AlignHCenter);
    emptyLayout->addStretch();
    contentLayout->addWidget(m_empty, 1);
    auto* scroll = new QScrollArea;
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("userGrid"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_gridHost = new QWidget;
    auto* hostLayout = new QVBoxLayout(m_gridHost);
    hostLayout->setContentsMargins(0, 0, 0, 80); // room for the floating button
    m_grid = new QGridLayout;
    m_grid->setSpacing(kCardGap);
    hostLayout->addLayout(m_grid);
    hostLayout->addStretch();
    scroll->setWidget(m_gridHost);
    contentLayout->addWidget(scroll, 1);
    m_body->insertWidget(contentPage, content);
    layout->addWidget(m_body, 1);

    m_add = new QPushButton(QStringLiteral("Add Terminal User"), this);
    m_add->setObjectName(QStringLiteral("addUser"));
    m_add->setIcon(glyphIcon(QStringLiteral("👤"), tone::surface));
    m_add->setStyleSheet(AppTheme::css(u"QPushButton { background: %1; color: @surface; border-radius: 20px; "
                                       u"padding: 10px 20px; font-weight: bold; }")
                             .arg(AppTheme::primary.name()));
    connect(m_add, &QPushButton::clicked, this, [this] { openUserForm(); });
    return page;
}

void UsersScreen::loadUsers() {
    if (isDenied()) return;
    m_body->setCurrentIndex(loadingPage);
    m_add->hide();
    UserAdminService* admin = &m_context.session().userAdmin();
    runAsync(
        this,
        [admin] {
            const std::vector<User> stored = admin->getShopUsers();
            return QList<User>(stored.begin(), stored.end());
        },
        [this](AsyncResult<QList<User>> r) {
            if (!r.ok()) {
                qDebug().noquote() << "UsersScreen: [ACCESS CONTROL] [LOCAL DB] ✗ Loading the users failed: " +
                                          r.message();
                m_loadError->setText(r.message());
                m_body->setCurrentIndex(failedPage);
                return;
            }
            m_users = std::move(*r.value);
            showUsers();
        });
}

void UsersScreen::showUsers() {
    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
    while (QLayoutItem* item = m_grid->takeAt(0)) delete item;
    for (const User& user : m_users) m_cards << buildCard(user);
    m_empty->setVisible(m_users.isEmpty());
    m_scroll->setVisible(!m_users.isEmpty());
    m_columns = 0;
    applyWidth();
    m_body->setCurrentIndex(contentPage);
    m_add->show();
    m_add->raise();
    placeAddButton();
}

QWidget* UsersScreen::buildCard(const User& user) {
    static const QString kDividerSheet = AppTheme::css(u"color: @line;");
    const QColor color = user_roles::colorOf(user.role);
    const bool admin = user.role == QLatin1String("admin");
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("userCard"));
    card->setProperty("userId", user.userId);
    card->setFixedHeight(kCardHeight);
    card->setStyleSheet(users_look::cardSheet(card->objectName(), 14));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 8);

    auto* top = new QHBoxLayout;
    QLabel* icon = text(admin ? QStringLiteral("🛡") : QStringLiteral("👤"), 20, false, color);
    icon->setObjectName(QStringLiteral("roleIcon"));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    QLabel* name = text(user.fullName, 13, true);
    name->setObjectName(QStringLiteral("userName"));
    name->setMinimumWidth(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setText(name->fontMetrics().elidedText(user.fullName, Qt::ElideRight, 220));
    name->setToolTip(user.fullName);
    names->addWidget(name);
    auto* idRow = new QHBoxLayout;
    auto* id = new QPushButton(user.userId + QStringLiteral("  ⧉"));
    id->setObjectName(QStringLiteral("copyLoginId"));
    id->setFlat(true);
    id->setCursor(Qt::PointingHandCursor);
    id->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    id->setToolTip(QStringLiteral("Copy login ID"));
    const QString userId = user.userId;
    connect(id, &QPushButton::clicked, this, [this, userId] {
        QGuiApplication::clipboard()->setText(userId);
        SnackBar::show(this, QStringLiteral("Login ID ") + userId + QStringLiteral(" copied"), SnackBar::Kind::info,
                       2000);
    });
    idRow->addWidget(id);
    idRow->addStretch();
    names->addLayout(idRow);
    top->addLayout(names, 1);
    QLabel* corner = text(admin ? QStringLiteral("🛡") : QStringLiteral("👤"), 34, false, color.lighter(170));
    top->addWidget(corner, 0, Qt::AlignTop);
    layout->addLayout(top);

    auto* tags = new QHBoxLayout;
    tags->addWidget(tag(user.role.toUpper(), color, QStringLiteral("roleTag")));
    tags->addWidget(tag(QString::number(user.permissions.size()) + QStringLiteral(" PERMISSIONS"), AppTheme::primary,
                        QStringLiteral("permissionTag")));
    tags->addWidget(user.isBlocked ? tag(QStringLiteral("BLOCKED"), AppTheme::error, QStringLiteral("statusTag"))
                                   : tag(QStringLiteral("ACTIVE"), AppTheme::tertiary, QStringLiteral("statusTag")));
    tags->addStretch();
    layout->addLayout(tags);
    layout->addStretch();

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(kDividerSheet);
    layout->addWidget(divider);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    if (!admin) {
        const bool blocked = user.isBlocked;
        QPushButton* block = blocked ? iconButton(QStringLiteral("🔓"), QStringLiteral("Unblock User"),
                                                  AppTheme::tertiary, QStringLiteral("blockButton"))
                                     : iconButton(QStringLiteral("🔒"), QStringLiteral("Block User"), AppTheme::error,
                                                  QStringLiteral("blockButton"));
        connect(block, &QPushButton::clicked, this, [this, userId, blocked] { setBlocked(userId, !blocked); });
        actions->addWidget(block);
    }
    QPushButton* edit =
        iconButton(QStringLiteral("✎"), QStringLiteral("Edit User"), AppTheme::primary, QStringLiteral("editButton"));
    connect(edit, &QPushButton::clicked, this, [this, userId] { openUserForm(userId); });
    actions->addWidget(edit);
    if (!admin) {
        QPushButton* remove = iconButton(QStringLiteral("🗑"), QStringLiteral("Delete User"), AppTheme::error,
                                         QStringLiteral("deleteButton"));
        connect(remove, &QPushButton::clicked, this, [this, userId] { removeUser(userId); });
        actions->addWidget(remove);
    }
    layout->addLayout(actions);
    return card;
}

QWidget* UsersScreen::card(const QString& userId) const {
    for (QWidget* c : m_cards)
        if (c->property("userId").toString() == userId) return c;
    return nullptr;
}

const User* UsersScreen::find(const QString& userId) const {
    for (const User& u : m_users)
        if (u.userId == userId) return &u;
    return nullptr;
}

void UsersScreen::afterChange(const QString& failure) {
    --m_changesRunning;
    if (!failure.isEmpty()) {
        qDebug().noquote() << "UsersScreen: [ACCESS CONTROL] ✗ " + failure;
        SnackBar::showError(this, failure);
    }
    loadUsers();
}

void UsersScreen::setBlocked(const QString& userId, bool blocked) {
    const User* shown = find(userId);
    if (!shown) return;
    // The card keeps showing the stored state until the reload after the save.
    User changed = *shown;
    changed.isBlocked = blocked;
    UserAdminService* users = &m_context.session().userAdmin();
    ++m_changesRunning;
    runAsync(
        this, [users, changed]() mutable { users->updateUser(changed); },
        [this](AsyncResult<void> r) { afterChange(r.message()); });
}

void UsersScreen::removeUser(const QString& userId) {
    const User* shown = find(userId);
    if (!shown) return;
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Remove Security Access?");
    ask.message = QStringLiteral("This will permanently delete ") + shown->fullName +
                  QStringLiteral("'s account and revoke all their access. This action cannot be undone.");
    ask.confirmLabel = QStringLiteral("Delete User");
    if (!ConfirmationDialog::show(this, ask)) return;
    UserAdminService* users = &m_context.session().userAdmin();
    ++m_changesRunning;
    runAsync(
        this, [users, userId] { users->deleteUser(userId); },
        [this](AsyncResult<void> r) { afterChange(r.message()); });
}

void UsersScreen::openUserForm(const QString& userId) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    std::optional<User> user;
    if (!userId.isEmpty()) {
        const User* shown = find(userId);
        if (!shown) return;
        user = *shown;
    }
    QPointer<UsersScreen> self(this);
    auto* form = new UserFormScreen(m_context, user, &m_context.shell().pincode(), [self] {
        if (self) self->loadUsers();
    });
    router->pushScreen(form);
}

void UsersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isDenied()) return;
    applyWidth();
    placeAddButton();
}

void UsersScreen::applyWidth() {
    const int width = window() ? window()->width() : this->width();
    m_howItWorks->setVisible(width >= Responsive::kTabletWidth);
    const int columns = columnsFor(width);
    if (columns == m_columns) return;
    m_columns = columns;
    placeCards();
}

void UsersScreen::placeCards() {
    while (QLayoutItem* item = m_grid->takeAt(0)) delete item;
    for (int i = 0; i < m_cards.size(); ++i) m_grid->addWidget(m_cards[i], i / m_columns, i % m_columns);
    for (int c = 0; c < 3; ++c) m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
}

void UsersScreen::placeAddButton() {
    if (!m_add) return;
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 24, height() - m_add->height() - 24);
}
