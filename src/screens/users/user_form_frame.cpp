// The frame of the user form: the header, the section strip, the side bar with its live preview
// and checklist, the action bar, the keyboard shortcuts and the layout by window width.
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "screens/users/user_form_screen.h"
#include "screens/users/user_roles.h"
#include "screens/users/users_look.h"
#include "widgets/app_theme.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_roles.h"
#include "widgets/busy_button.h"
#include "widgets/glyph_icon.h"
#include "widgets/responsive.h"
#include "widgets/theme_tones.h"

namespace {

using users_look::plain;

// A key and what it does, as a chip of the header.
QWidget* keyChip(const QString& keys, const QString& caption) {
    // Made without a parent: the layout this is added to hands it to the widget that holds that
    // layout, which then owns and deletes it.
    auto* chip = new QFrame;
    chip->setObjectName(QStringLiteral("keyChip"));
    theme::setRole(chip, Role::panel, tone::fill);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(plain(keys, Role::keyHint));
    row->addWidget(plain(caption, Role::caption));
    return chip;
}

// A key and what it does, as a row of the side bar's keyboard box.
QWidget* keyHintRow(const QString& keys, const QString& caption) {
    auto* w = new QWidget;
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(plain(keys, Role::keyHint));
    // The stretch goes to the caption, so the key keeps its natural width and the caption takes
    // whatever the side bar has left.
    row->addWidget(plain(caption, Role::muted), 1);
    return w;
}

} // namespace

// Title, glyph, accent and badge are chosen once from isEditing(). That is enough because m_user
// is const, so refresh() never touches the header. Only the key chips change later, when
// applyWidth() shows or hides them.
QWidget* UserFormScreen::buildHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("formHeader"));
    theme::setRole(header, Role::appBar);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto* back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("Back  Esc"));
    back->setFixedSize(36, 36);
    // A click here takes no focus, so the field being edited keeps the caret.
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QPushButton::clicked, this, &UserFormScreen::discard);
    row->addWidget(back);
    const bool editing = isEditing();
    const QColor accent = editing ? AppTheme::tertiary : AppTheme::primary;
    auto* tile = plain(editing ? QStringLiteral("👤⚙") : QStringLiteral("👤+"), Role::iconTile, accent);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    row->addWidget(tile);
    auto* titles = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    QLabel* title = plain(editing ? QStringLiteral("MODIFY ACCESS PERMISSIONS") : QStringLiteral("PROVISION NEW USER"),
                          Role::sectionTitle, accent);
    title->setObjectName(QStringLiteral("formTitle"));
    titleRow->addWidget(title);
    // The badge names the user as stored, whatever the name field holds now.
    const QString badge = editing
                              ? QStringLiteral("EDITING: ") + m_user->fullName.section(QLatin1Char(' '), 0, 0).toUpper()
                              : QStringLiteral("NEW USER");
    // The badge takes the stored name up to its first space: "Jane Doe" gives "EDITING: JANE".
    // m_user is read only when editing, as a new user has none.
    QLabel* badgeLabel = plain(badge, Role::badge, accent);
    badgeLabel->setObjectName(QStringLiteral("formBadge"));
    titleRow->addWidget(badgeLabel);
    titleRow->addStretch();
    titles->addLayout(titleRow);
    titles->addWidget(plain(editing ? QStringLiteral("Update user profile and permission assignments")
                                    : QStringLiteral("Configure credentials, role & access permissions"),
                            Role::caption));
    row->addLayout(titles, 1);
    // The chips share one holder so that applyWidth() can hide them together with a single call.
    m_keyChips = new QWidget;
    m_keyChips->setObjectName(QStringLiteral("headerKeyChips"));
    auto* chips = new QHBoxLayout(m_keyChips);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->addWidget(keyChip(QStringLiteral("Ctrl+1/2"), QStringLiteral("Switch section")));
    chips->addWidget(keyChip(QStringLiteral("Ctrl+S"), QStringLiteral("Save")));
    row->addWidget(m_keyChips);
    return header;
}

// The index ties a tab to its page: tab i passes i to showSection(), which uses it for the stacked
// pages as well. The order of the tabs must therefore follow the Section enum, 0 for access
// control and 1 for the personal profile.
QWidget* UserFormScreen::buildSectionStrip() {
    auto* strip = new QFrame;
    strip->setObjectName(QStringLiteral("sectionStrip"));
    theme::setRole(strip, Role::band, AppTheme::primary);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 0, 12, 0);
    const std::pair<QString, QString> tabs[] = {{QStringLiteral("🛡"), QStringLiteral("ACCESS CONTROL")},
                                                {QStringLiteral("📍"), QStringLiteral("PERSONAL PROFILE")}};
    for (int i = 0; i < 2; ++i) {
        m_tabs[i] = new QPushButton(tabs[i].second);
        m_tabs[i]->setIcon(glyphIcon(tabs[i].first, tone::surface, 16));
        m_tabs[i]->setObjectName(i == 0 ? QStringLiteral("tabAccessControl") : QStringLiteral("tabPersonalProfile"));
        m_tabs[i]->setAccessibleName(tabs[i].second);
        // Clicking a checkable button flips its mark, so a click on the tab already open would
        // uncheck it. The tabs are in no exclusive group; showSection(), run by the same click,
        // sets both marks again from the index.
        m_tabs[i]->setCheckable(true);
        theme::setRole(m_tabs[i], Role::bandTab);
        m_tabs[i]->setFocusPolicy(Qt::NoFocus);
        // The index is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(m_tabs[i], &QPushButton::clicked, this, [this, i] { showSection(i); });
        row->addWidget(m_tabs[i]);
    }
    row->addStretch();
    return strip;
}

// Builds the widgets and keeps pointers to those that change, leaving their texts empty for
// refreshSidebar(). It cannot fill them here: the constructor calls it before the two sections,
// and with them the text fields, are built.
QWidget* UserFormScreen::buildSidebar() {
    QScrollArea* scroll = scrollPage();
    scroll->setObjectName(QStringLiteral("formSidebar"));
    scroll->setFixedWidth(kSidebarWidth);
    theme::setRole(scroll, Role::sidePanel);
    // The column is laid out in the scroll area's inner widget, not in the area itself, so content
    // taller than the window scrolls while the panel keeps its fixed width.
    QWidget* content = scroll->widget();
    theme::setRole(content, Role::surfaceGround);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(plain(QStringLiteral("LIVE PREVIEW"), Role::overline));
    m_avatar = plain(QString());
    m_avatar->setObjectName(QStringLiteral("avatarInitials"));
    m_avatar->setFixedSize(64, 64);
    m_avatar->setAlignment(Qt::AlignCenter);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_previewName = plain(QString());
    m_previewName->setObjectName(QStringLiteral("previewName"));
    m_previewName->setAlignment(Qt::AlignCenter);
    m_previewName->setWordWrap(true);
    // Wrapping alone would let a long name push the checklist down, so the height is capped at two
    // lines and a small margin: a line spacing of 18 pixels gives a limit of 40.
    m_previewName->setMaximumHeight(m_previewName->fontMetrics().lineSpacing() * 2 + 4);
    column->addWidget(m_previewName);
    column->addWidget(plain(QStringLiteral("Login ID auto-generated"), Role::chip), 0, Qt::AlignHCenter);
    m_rolePill = plain(QString());
    m_rolePill->setObjectName(QStringLiteral("rolePill"));
    column->addWidget(m_rolePill, 0, Qt::AlignHCenter);
    m_summary = plain(QString());
    m_summary->setObjectName(QStringLiteral("permissionSummary"));
    column->addWidget(m_summary, 0, Qt::AlignHCenter);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(plain(QStringLiteral("COMPLETION STATUS"), Role::overline));
    // The labels are also the keys by which refreshSidebar() picks the test for each row, so a
    // label changed here must be changed there too.
    m_checks = {{QStringLiteral("Full Name"), true},          {QStringLiteral("Password"), true},
                {QStringLiteral("Role assigned"), true},      {QStringLiteral("Permissions set"), true},
                {QStringLiteral("Contact details"), false},   {QStringLiteral("Address"), false},
                {QStringLiteral("Bank & salary info"), false}};
    // An edited user's password is not part of the form's save, so its row is dropped, leaving six
    // of the seven. The position counts on "Password" being second in the list, and the removal
    // comes before the loop so that no widgets are made for the row.
    if (isEditing()) m_checks.erase(m_checks.begin() + 1);
    // Iterated by reference: the widget pointers must land in the elements of m_checks, where
    // refreshSidebar() finds them.
    for (CheckRow& check : m_checks) {
        check.row = new QWidget;
        check.row->setObjectName(QStringLiteral("checkItem"));
        check.row->setAccessibleName(check.label);
        auto* row = new QHBoxLayout(check.row);
        row->setContentsMargins(0, 0, 0, 0);
        check.mark = plain(QString());
        check.mark->setFixedSize(22, 22);
        check.mark->setAlignment(Qt::AlignCenter);
        row->addWidget(check.mark);
        check.text = plain(check.label);
        row->addWidget(check.text, 1);
        // Whether a row is required affects only its look, here the tag and later the colour of
        // the empty ring. What blocks a save is decided by validate() from the fields' own marks.
        check.tag = check.required ? plain(QStringLiteral("REQUIRED"), Role::overline, tone::warning)
                                   : plain(QStringLiteral("optional"), Role::caption);
        row->addWidget(check.tag);
        column->addWidget(check.row);
    }

    auto* divider2 = new QFrame;
    divider2->setFrameShape(QFrame::HLine);
    column->addWidget(divider2);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("keyboardBox"));
    theme::setRole(box, Role::panel);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->addWidget(plain(QStringLiteral("⌨  KEYBOARD"), Role::strong, AppTheme::primary));
    boxColumn->addWidget(keyHintRow(QStringLiteral("Ctrl+1 / 2"), QStringLiteral("Switch section")));
    boxColumn->addWidget(keyHintRow(QStringLiteral("Ctrl+S"), QStringLiteral("Authorize & Save")));
    boxColumn->addWidget(keyHintRow(QStringLiteral("Esc"), QStringLiteral("Close screen")));
    column->addWidget(box);
    column->addStretch(1);
    m_sidebar = scroll;
    return scroll;
}

// The buttons share their slots with other ways in: DISCARD with the header's back arrow, and
// AUTHORIZE & SAVE with Ctrl+S. The save button must exist before the first refresh(), which sets
// its busy state.
QWidget* UserFormScreen::buildActionBar() {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("actionBar"));
    theme::setRole(bar, Role::footerBar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    m_discard = new QPushButton(QStringLiteral("DISCARD"));
    m_discard->setObjectName(QStringLiteral("discard"));
    m_discard->setIcon(glyphIcon(QStringLiteral("✕"), tone::inkMuted));
    theme::setRole(m_discard, Role::secondaryAction, tone::inkSoft);
    connect(m_discard, &QPushButton::clicked, this, &UserFormScreen::discard);
    row->addWidget(m_discard);
    row->addStretch();
    m_saveButton = new BusyButton(QStringLiteral("AUTHORIZE & SAVE"));
    m_saveButton->setObjectName(QStringLiteral("authorizeAndSave"));
    m_saveButton->setBusyText(QStringLiteral("SAVING…"));
    m_saveButton->setIdleIcon(glyphIcon(QStringLiteral("✔"), tone::surface));
    theme::setRole(m_saveButton, Role::primaryAction);
    connect(m_saveButton, &QPushButton::clicked, this, &UserFormScreen::save);
    row->addWidget(m_saveButton);
    return bar;
}

void UserFormScreen::installShortcuts() {
    // Bound to the form and its fields only: the home screen below never sees these keys. Escape is
    // the window's, which closes the top screen.
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_1), [this] { showSection(accessControl); }},
        {QKeySequence(Qt::CTRL | Qt::Key_2), [this] { showSection(personalProfile); }},
    };
    // Focus normally sits in a field inside the form, so the shortcut has to cover the children as
    // well. Without auto-repeat, holding Ctrl+S down asks for one save. The form is the parent of
    // each shortcut and deletes it.
    for (const auto& [sequence, action] : keys) {
        (new QShortcut(sequence, this, this, action, Qt::WidgetWithChildrenShortcut))->setAutoRepeat(false);
    }
}

void UserFormScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void UserFormScreen::showEvent(QShowEvent* event) {
    // The width is applied on showing as well, because a form that becomes visible at an unchanged
    // size gets no resize event.
    QWidget::showEvent(event);
    applyWidth();
}

// A desktop width shows the side bar and sets the rows side by side. A mobile width hides both the
// side bar and the key chips and stacks the rows. Widths between the two keep the chips but lose
// the side bar and stack the rows.
void UserFormScreen::applyWidth() {
    const bool desktop = Responsive::isDesktop(this);
    m_sidebar->setVisible(desktop);
    m_keyChips->setVisible(!Responsive::isMobile(this));
    // Only the direction of the existing layouts changes; the fields in them stay the same widgets
    // and keep what was typed.
    for (QBoxLayout* row : m_rows) row->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    refreshRoles();
}

// Has to be called after a change to the state it draws from: setting m_isSaving alone, for
// instance, leaves the save button looking as it did.
void UserFormScreen::refresh() {
    refreshRoles();
    refreshPermissions();
    refreshSidebar();
    m_saveButton->setBusy(m_isSaving);
}

// Works everything out anew from m_role, m_permissions and the field texts, so it can run any
// number of times. Besides refresh(), the constructor connects it to the textChanged signal of the
// fields read here; a field newly used for the checklist must join that list, or its row stays
// stale until the next refresh().
void UserFormScreen::refreshSidebar() {
    const QColor color = user_roles::colorOf(m_role);
    // The name is kept untrimmed for the checklist while the preview uses the trimmed copy. A name
    // of three blanks thus shows the faint placeholder "Full Name" and still ticks its row.
    const QString name = text(QStringLiteral("Full Legal Name"));
    m_avatar->setText(user_roles::initials(name));
    theme::setRole(m_avatar, Role::avatarLarge, color);
    const QString trimmed = name.trimmed();
    m_previewName->setText(trimmed.isEmpty() ? QStringLiteral("Full Name") : trimmed);
    theme::setRole(m_previewName, trimmed.isEmpty() ? Role::faint : Role::sectionTitle);
    m_rolePill->setText(user_roles::glyphOf(m_role) + QStringLiteral("  ") + user_roles::displayName(m_role));
    theme::setRole(m_rolePill, Role::pill, color);
    m_summary->setText(user_roles::permissionSummary(m_role, int(m_permissions.size())));
    theme::setRole(m_summary, Role::badge, AppTheme::primary);

    // Tested as typed, like the save: a name of blanks counts as filled in.
    for (CheckRow& check : m_checks) {
        // The final else stands for "Bank & salary info", so any new row without a branch of its
        // own would be judged by the account number. An administrator's permissions count as set
        // even when the list is empty, and a role is always chosen, so that row is always done.
        bool done = false;
        if (check.label == QLatin1String("Full Name"))
            done = !name.isEmpty();
        else if (check.label == QLatin1String("Password"))
            done = !text(QStringLiteral("Account Password")).isEmpty();
        else if (check.label == QLatin1String("Role assigned"))
            done = true;
        else if (check.label == QLatin1String("Permissions set"))
            done = m_role == QLatin1String("admin") || !m_permissions.isEmpty();
        else if (check.label == QLatin1String("Contact details"))
            done =
                !text(QStringLiteral("Email Address")).isEmpty() || !text(QStringLiteral("Contact Number")).isEmpty();
        else if (check.label == QLatin1String("Address"))
            done = !text(QStringLiteral("Location / Street")).isEmpty();
        else
            done = !text(QStringLiteral("Account Number")).isEmpty();
        check.row->setProperty("done", done);
        check.tag->setVisible(!done);
        if (done) {
            check.mark->setText(QStringLiteral("✓"));
            theme::setRole(check.mark, Role::tickDisc, tone::success);
            theme::setRole(check.text, Role::strong);
        } else {
            check.mark->setText(QString());
            // An open ring warns only where the row is required; an optional one keeps the neutral
            // tone.
            theme::setRole(check.mark, Role::tickRing, check.required ? tone::warning : tone::fill);
            theme::setRole(check.text, Role::faint);
        }
    }
}

QPushButton* UserFormScreen::roleCard(const QString& roleId) const {
    // An unknown id gives a null pointer from the map. isHidden() is true only for a card hidden
    // itself, so a card counts as offered even while the other section covers it, which
    // isVisible() would deny.
    QPushButton* card = m_roleCards.value(roleId);
    return card && !card->isHidden() ? card : nullptr;
}
