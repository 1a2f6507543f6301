/*
 * Shows the shop's login users as cards and carries out the changes made to them. The constructor
 * decides access once: when it is refused, buildMain() never runs and the members it sets stay
 * null. Otherwise loadUsers() fills m_users and the row model from the same result, and
 * showUsers() lays the page out. Mouse events on the list's viewport pass through eventFilter() to
 * clickAt(), which can start a block, a removal or the form. Blocks and removals run
 * asynchronously and end in afterChange(), which loads the list again.
 */
#include "screens/users/users_screen.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyle>
#include <utility>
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
#include "widgets/confirmation_dialog.h"
#include "widgets/glyph_icon.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/painted_card.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "screens/users/user_card_delegate.h"

namespace {

// Handed to the navigation as a bare index, so it has to change whenever the guide's place among
// the home screen's pages does.
constexpr int kGuidePage = 7;

using users_look::plain;

// The cards' view, which keeps a strip free under its rows.
class UsersListView : public PagedListView {
public:
    using PagedListView::PagedListView;
    using PagedListView::setViewportMargins;
};

// The columns of the grid for a window `width` wide.
int columnsFor(int width) {
    if (width >= Responsive::kDesktopWidth) return 3;
    // The bound is exclusive: below the desktop width, a window of 800 gets one column and one of
    // 801 gets two.
    return width > 800 ? 2 : 1;
}

} // namespace

UsersScreen::UsersScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("usersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_gate = new QStackedWidget;
    // The denied page must go in first, since isDenied() takes index 0 to mean refusal. A stacked
    // widget shows its first page without being told, so the early return below leaves this one
    // up.
    m_gate->addWidget(buildDenied());
    outer->addWidget(m_gate);
    // The same test the user administration applies, so the screen offers nothing it would refuse.
    if (!m_context.auth().isActiveAdministrator()) {
        qDebug() << "UsersScreen: [ACCESS CONTROL] Access denied to a user who is not the active administrator";
        return;
    }
    m_gate->addWidget(buildMain());
    // The order matters: loadUsers() uses the pane and the button that buildMain() creates, and it
    // returns at once while index 0 is still current.
    m_gate->setCurrentIndex(1);
    loadUsers();
}

bool UsersScreen::isDenied() const { return m_gate->currentIndex() == 0; }

// The denied test comes first because m_body is null when the main page was not built.
bool UsersScreen::isLoading() const { return !isDenied() && m_body->state() == LoadingPane::State::busy; }

QWidget* UsersScreen::buildDenied() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("accessDenied"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(plain(QStringLiteral("🔒"), Role::symbol), 0, Qt::AlignHCenter);
    QLabel* title = plain(kDeniedTitle, Role::title);
    title->setObjectName(QStringLiteral("deniedTitle"));
    layout->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* detail = plain(UserAdminService::kManageUsersDenied, Role::muted);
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
    auto* back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(36, 36);
    theme::setRole(back, Role::textButton, tone::ink);
    connect(back, &QPushButton::clicked, this, [this] {
        // The router is looked up on the click and not during construction, when the screen has
        // not yet been placed under one.
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* badges = new QHBoxLayout;
    QLabel* security = plain(QStringLiteral("SECURITY TERMINAL"), Role::badge, AppTheme::tertiary);
    security->setObjectName(QStringLiteral("securityBadge"));
    badges->addWidget(security);
    badges->addWidget(plain(QStringLiteral("USER AUTHENTICATION & ACCESS"), Role::overline));
    badges->addStretch();
    titles->addLayout(badges);
    QLabel* title = plain(QStringLiteral("Access Control"), Role::appBarTitle);
    titles->addWidget(title);
    row->addLayout(titles, 1);
    return header;
}

QWidget* UsersScreen::buildSyncCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("syncInfoCard"));
    theme::setRole(card, Role::panel);
    auto* row = new QHBoxLayout(card);
    row->addWidget(plain(QStringLiteral("🖧"), Role::mark));
    auto* texts = new QVBoxLayout;
    texts->addWidget(plain(QStringLiteral("Multi-Device Network Sync Active"), Role::strong, AppTheme::primary));
    QLabel* detail = plain(QStringLiteral("Any user created here is automatically available on all PCs, Tablets, and "
                                          "Mobiles connected to your shop's WiFi. No central server required."),
                           Role::caption);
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

    m_body = new LoadingPane;
    m_body->setBusySpinner(AppTheme::primary, 32);
    m_body->failureLabel()->setObjectName(QStringLiteral("loadError"));
    theme::setRole(m_body->failureLabel(), Role::errorText);
    m_body->retryButton()->setObjectName(QStringLiteral("retryButton"));
    m_body->setRetryable(true);
    connect(m_body, &LoadingPane::retryRequested, this, &UsersScreen::loadUsers);
    // Only a failure is logged here; a successful load is dealt with by the callback that
    // loadUsers() passes to the pane.
    connect(m_body, &LoadingPane::settled, this, [this] {
        if (m_body->state() == LoadingPane::State::failed)
            qDebug().noquote() << "UsersScreen: [ACCESS CONTROL] [LOCAL DB] ✗ Loading the users failed: " +
                                      m_body->failureText();
    });

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(24, 8, 24, 24);
    contentLayout->setSpacing(16);
    contentLayout->addWidget(buildSyncCard());
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("noUsers"));
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addStretch();
    emptyLayout->addWidget(plain(QStringLiteral("👥"), Role::symbol), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plain(QStringLiteral("No users configured yet"), Role::emptyState), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plain(QStringLiteral("Create users to allow staff to access this terminal"), Role::muted), 0,
                           Qt::AlignHCenter);
    emptyLayout->addStretch();
    contentLayout->addWidget(m_empty, 1);
    // buildList() sets m_list, so it has to run before the list is added to the layout. The list
    // and the empty notice have the same stretch, and showUsers() shows one at a time, which then
    // gets the room under the sync card.
    buildList(content);
    contentLayout->addWidget(m_list, 1);
    m_body->setContent(content);
    layout->addWidget(m_body, 1);

    // The button is a child of the screen and sits in no layout, so it floats over the page.
    // placeAddButton() has to position it again after each resize.
    m_add = new QPushButton(QStringLiteral("Add Terminal User"), this);
    m_add->setObjectName(QStringLiteral("addUser"));
    m_add->setIcon(glyphIcon(QStringLiteral("👤"), tone::surface));
    theme::setRole(m_add, Role::pillAction, AppTheme::primary);
    connect(m_add, &QPushButton::clicked, this, [this] { openUserForm(); });
    return page;
}

void UsersScreen::loadUsers() {
    if (isDenied()) return;
    // Hidden until showUsers() brings it back, so after a failed load no user can be added before
    // a retry succeeds.
    m_add->hide();
    UserAdminService* admin = &m_context.session().userAdmin();
    // The loading function captures the service and not the screen, so it touches no widget. In
    // the callback, m_users is copied before the vector is moved into the model; the other way
    // round it would copy from a vector already emptied.
    m_body->load([admin] { return admin->getShopUsers(); },
                 [this](std::vector<User> stored) {
                     m_users = QList<User>(stored.begin(), stored.end());
                     m_rows->setRows(std::move(stored));
                     showUsers();
                     // The page holds its own empty notice under the sync card.
                     return true;
                 });
}

void UsersScreen::showUsers() {
    m_empty->setVisible(m_users.isEmpty());
    m_list->setVisible(!m_users.isEmpty());
    // columnsFor() never returns 0, so this gets applyWidth() past its early return and the cards
    // are placed even when the window's width has not changed.
    m_columns = 0;
    applyWidth();
    m_add->show();
    // The button and the page stack are siblings that overlap, so the button has to be lifted
    // above the stack to be seen and clicked.
    m_add->raise();
    placeAddButton();
}

void UsersScreen::buildList(QWidget* parent) {
    // The model starts empty and asks rowData() for what a card shows, so a new kind of card data
    // needs a case there.
    m_rows = new PagedRowsModel<User>({}, [this](const User& user, int role) { return rowData(user, role); }, this);
    m_list = new UsersListView(parent);
    m_list->setObjectName(QStringLiteral("userGrid"));
    // Flowing left to right with wrapping makes the grid: a row takes as many cells as fit. No
    // column count is set on the view; it follows from the cell width that placeCards() works out.
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // Room under the cards for the floating button.
    static_cast<UsersListView*>(m_list)->setViewportMargins(0, 0, 0, 80);
    m_delegate = new UserCardDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_rows);
    // Two filters are needed because the list itself receives the resize, while mouse events over
    // the cards go to its viewport.
    m_list->installEventFilter(this);
    m_list->viewport()->installEventFilter(this);
    // A card chosen (Enter on the highlighted one, or a click beside its controls) opens its form.
    connect(m_list, &PagedListView::chosen, this, [this](int row) {
        if (row >= 0 && row < int(m_rows->rows().size())) openUserForm(m_rows->at(row).userId);
    });
}

// Builds the actions in the order in which they are matched to the delegate's rectangles:
// clickAt() and actionRect() pair the two by position. An administrator's card has just the edit
// action, at 0; another user's has block at 0, edit at 1 and delete at 2. The names are what
// clickAt() acts on, so a renamed action must be renamed there too.
QVariantList UsersScreen::actionsOf(const User& user) const {
    const auto action = [](const char* name, const QString& glyph, const QString& tip, const QColor& colour) {
        return QVariantMap{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("glyph"), glyph},
                           {QStringLiteral("tip"), tip},
                           {QStringLiteral("colour"), colour}};
    };
    const bool admin = user.role == QLatin1String("admin");
    QVariantList actions;
    if (!admin)
        actions << (user.isBlocked ? action("blockButton", QStringLiteral("🔓"), QStringLiteral("Unblock User"),
                                            AppTheme::tertiary)
                                   : action("blockButton", QStringLiteral("🔒"), QStringLiteral("Block User"),
                                            AppTheme::error));
    actions << action("editButton", QStringLiteral("✎"), QStringLiteral("Edit User"), AppTheme::primary);
    if (!admin) actions << action("deleteButton", QStringLiteral("🗑"), QStringLiteral("Delete User"), AppTheme::error);
    return actions;
}

QVariant UsersScreen::rowData(const User& user, int role) const {
    const bool admin = user.role == QLatin1String("admin");
    const auto tag = [](const char* name, const QString& text, const QColor& colour) {
        return QVariantMap{
            {QStringLiteral("name"), QString::fromLatin1(name)}, {QStringLiteral("text"), text}, {QStringLiteral("colour"), colour}};
    };
    switch (role) {
    case Qt::DisplayRole: return user.fullName;
    case Qt::ToolTipRole: return user.fullName;
    case UserCardDelegate::SymbolRole: return admin ? QStringLiteral("🛡") : QStringLiteral("👤");
    case UserCardDelegate::SymbolColourRole: return user_roles::colorOf(user.role);
    // The copy sign is part of the shown text only; copyLogin() is given the bare id from the
    // user.
    case UserCardDelegate::LoginRole: return user.userId + QStringLiteral("  ⧉");
    case UserCardDelegate::TagsRole:
        return QVariantList{
            tag("roleTag", user.role.toUpper(), user_roles::colorOf(user.role)),
            tag("permissionTag", QString::number(user.permissions.size()) + QStringLiteral(" PERMISSIONS"),
                AppTheme::primary),
            user.isBlocked ? tag("statusTag", QStringLiteral("BLOCKED"), AppTheme::error)
                           : tag("statusTag", QStringLiteral("ACTIVE"), AppTheme::tertiary)};
    case UserCardDelegate::ActionsRole: return actionsOf(user);
    default: return {};
    }
}

int UsersScreen::cardIndex(const QString& userId) const {
    // The model is null on the denied page, so the lookups built on this method find no card there
    // and return empty values.
    if (!m_rows || isDenied()) return -1;
    for (int i = 0; i < int(m_rows->rows().size()); ++i)
        if (m_rows->at(i).userId == userId) return i;
    return -1;
}

QString UsersScreen::tagText(const QString& userId, const QString& name) const {
    const int row = cardIndex(userId);
    if (row < 0) return {};
    // Read through the model, as a view would read it, so the answer is the text the card is given
    // and not a second reckoning from the user.
    for (const QVariant& t : m_rows->index(row).data(UserCardDelegate::TagsRole).toList())
        if (t.toMap().value(QStringLiteral("name")).toString() == name) return t.toMap().value(QStringLiteral("text")).toString();
    return {};
}

QVariantMap UsersScreen::cardAction(const QString& userId, const QString& name) const {
    const int row = cardIndex(userId);
    if (row < 0) return {};
    for (const QVariant& a : m_rows->index(row).data(UserCardDelegate::ActionsRole).toList())
        if (a.toMap().value(QStringLiteral("name")).toString() == name) return a.toMap();
    return {};
}

QRect UsersScreen::actionRect(const QString& userId, const QString& name) const {
    const int row = cardIndex(userId);
    if (row < 0) return {};
    const QModelIndex at = m_rows->index(row);
    const QVariantList actions = at.data(UserCardDelegate::ActionsRole).toList();
    // visualRect() is in viewport coordinates and follows scrolling, so the rectangles hold only
    // until the list next scrolls or is laid out again.
    const std::vector<QRect> rects = m_delegate->actionRects(m_list->visualRect(at), at);
    for (int i = 0; i < actions.size() && i < int(rects.size()); ++i)
        if (actions[i].toMap().value(QStringLiteral("name")).toString() == name) return rects[size_t(i)];
    return {};
}

QRect UsersScreen::loginRect(const QString& userId) const {
    const int row = cardIndex(userId);
    if (row < 0) return {};
    const QModelIndex at = m_rows->index(row);
    return m_delegate->loginRect(m_list->visualRect(at), m_list->font(), at);
}

void UsersScreen::copyLogin(const QString& userId) {
    QGuiApplication::clipboard()->setText(userId);
    SnackBar::show(this, QStringLiteral("Login ID ") + userId + QStringLiteral(" copied"), SnackBar::Kind::info, 2000);
}

// Numbers each control as row * 16 + part, where part 0 is the login id and part 1 + i is action
// i. In row 2 the login id is 32, and the edit button of a user who is not an administrator (i =
// 1) is 34. A card has at most four parts now; with more than sixteen, the numbers would run into
// the next row's.
int UsersScreen::clickAt(const QPoint& pos, bool take) {
    constexpr int kParts = 16;
    const QModelIndex at = m_list->indexAt(pos);
    if (!at.isValid()) return -1;
    // A copy and not a reference, because removeUser() still reads the id after its dialog closes,
    // and a reload in the meantime may have replaced the model's rows.
    const User user = m_rows->at(at.row());
    const QRect cell = m_list->visualRect(at);
    if (m_delegate->loginRect(cell, m_list->font(), at).contains(pos)) {
        if (take) copyLogin(user.userId);
        return at.row() * kParts;
    }
    const std::vector<QRect> rects = m_delegate->actionRects(cell, at);
    const QVariantList actions = at.data(UserCardDelegate::ActionsRole).toList();
    for (int i = 0; i < int(rects.size()); ++i) {
        if (!rects[size_t(i)].contains(pos)) continue;
        // The same number as the one returned after an action is taken, so a press and a release
        // on one control compare equal.
        if (!take) return at.row() * kParts + 1 + i;
        const QString name = actions.value(i).toMap().value(QStringLiteral("name")).toString();
        if (name == QLatin1String("blockButton"))
            setBlocked(user.userId, !user.isBlocked);
        else if (name == QLatin1String("editButton"))
            openUserForm(user.userId);
        else if (name == QLatin1String("deleteButton"))
            removeUser(user.userId);
        return at.row() * kParts + 1 + i;
    }
    return -1;
}

bool UsersScreen::eventFilter(QObject* watched, QEvent* event) {
    // The call is queued with this screen as its receiver, so Qt drops it if the screen is
    // destroyed first.
    if (m_list && watched == m_list && event->type() == QEvent::Resize) {
        // After the view has taken its new size, so the cells are cut from it.
        QMetaObject::invokeMethod(this, &UsersScreen::placeCards, Qt::QueuedConnection);
    } else if (m_list && watched == m_list->viewport()) {
        // The login id and the actions are the card's own controls, taken on a release over
        // the one the press went down on; their clicks never reach the list.
        const painted::ControlClick click = painted::filterControlClick(
            event, m_pressed, [this](const QPoint& pos, bool take) { return clickAt(pos, take); });
        // The answer decides who gets the event: true stops it here, false lets it go on to the
        // viewport.
        if (click.handled) return click.taken;
    }
    return QWidget::eventFilter(watched, event);
}

// The pointer leads into m_users and dies with the next load, which replaces that list. Callers
// copy what they need before starting anything that may outlast it.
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
    // Reloads after a failure as well, so the cards return to the stored state whichever way the
    // change ended.
    loadUsers();
}

void UsersScreen::setBlocked(const QString& userId, bool blocked) {
    const User* shown = find(userId);
    if (!shown) return;
    // The card keeps showing the stored state until the reload after the save.
    User changed = *shown;
    changed.isBlocked = blocked;
    UserAdminService* users = &m_context.session().userAdmin();
    // A count and not a flag, since changes can overlap: with two running, the first to end takes
    // it from 2 to 1 and isBusy() stays true. Each increase is paired with the decrease in
    // afterChange().
    ++m_changesRunning;
    // The task holds its own copy of the user, so a reload that replaces m_users cannot disturb
    // it. `mutable` lets updateUser() receive that copy as a non-const object.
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
    // Asked before the count goes up, so cancelling leaves nothing to undo. `shown` must not be
    // used past this point, because the list may be reloaded while the dialog is open; the task
    // below needs just the id.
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
    // Stays empty for a new user. An id that is given but no longer in the list opens nothing, so
    // a stale id cannot turn an edit into a new user.
    std::optional<User> user;
    if (!userId.isEmpty()) {
        const User* shown = find(userId);
        if (!shown) return;
        user = *shown;
    }
    // The form is pushed on the router and may call back after this screen is gone; the guarded
    // pointer is null by then and the reload is skipped.
    QPointer<UsersScreen> self(this);
    auto* form = new UserFormScreen(m_context, user, &m_context.shell().pincode(), [self] {
        if (self) self->loadUsers();
    });
    router->pushScreen(form);
}

void UsersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Without the main page there is no "how it works" button, and applyWidth() would reach
    // through a null pointer.
    if (isDenied()) return;
    applyWidth();
    placeAddButton();
}

void UsersScreen::applyWidth() {
    // The breakpoints are measured on the whole window, not on this widget, which may be narrower.
    const int width = window() ? window()->width() : this->width();
    m_howItWorks->setVisible(width >= Responsive::kTabletWidth);
    const int columns = columnsFor(width);
    // The same number of columns needs no new placing here: when the list's own width changes,
    // eventFilter() calls placeCards() for it.
    if (columns == m_columns) return;
    m_columns = columns;
    placeCards();
}

void UsersScreen::placeCards() {
    // No columns are set until showUsers() or a resize has called applyWidth(), and the guard also
    // prevents a division by zero below.
    if (m_columns <= 0) return;
    // The cells share the list's width less a scroll bar's, so that a scroll bar coming or going
    // never changes the cards' size (the view lays its rows out in that room, less a pixel or two
    // of its own frame).
    const int wide =
        m_list->width() - 2 * m_list->frameWidth() - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // With a list 1000 wide, a frame of 1 and a scroll bar of 16, `wide` is 1000 - 2 - 16 - 2 =
    // 980, and three columns get 326 each, the remainder being left over. The lower limit of 1
    // covers a list too narrow to hold anything. The view is laid out again only when
    // setCellWidth() returns true.
    if (m_delegate->setCellWidth(qMax(1, wide / m_columns))) m_list->doItemsLayout();
}

void UsersScreen::placeAddButton() {
    if (!m_add) return;
    // The size has to be settled first, since the position is reckoned from it: a 160 by 40 button
    // on an 800 by 600 screen goes to 616, 536, which leaves 24 to the right and below.
    m_add->adjustSize();
    m_add->move(width() - m_add->width() - 24, height() - m_add->height() - 24);
}
