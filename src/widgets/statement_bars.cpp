/*
 * Builds the widgets that the books' screens have in common and wires their clicks to functions
 * the caller supplies. Each widget is a child of the one passed in, so Qt deletes it with its
 * parent. appBar returns pointers to its parts, through which the caller sets the period line and
 * shows the back arrow, and addRefresh finds its place in the row. The object names and the roles
 * set here are what lookups and styling go by.
 */
#include "widgets/statement_bars.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/theme_roles.h"

#include <optional>

namespace StatementBars {

namespace {

// A plain label with a name tests can find, of a role when given one.
QLabel* label(const QString& text, const QString& name, QWidget* parent, std::optional<Role> role = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    // Keeps a text such as "<b>" as typed instead of letting the label read it as markup.
    l->setTextFormat(Qt::PlainText);
    if (role) theme::setRole(l, *role);
    return l;
}

// Serves the refresh button as well as the two exports. The function must not be empty, since
// calling an empty std::function throws std::bad_function_call on the click. The bar is the
// connection's context, so the connection ends with it.
QToolButton* exportButton(QWidget* bar, const char* name, const QString& tip, const QString& glyph,
                          std::function<void()> pressed) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setText(glyph);
    QObject::connect(button, &QToolButton::clicked, bar, std::move(pressed));
    return button;
}

} // namespace

AppBar appBar(QWidget* screen, const QString& title, std::function<void()> exportExcel, std::function<void()> exportPdf,
              QWidget* extra) {
    AppBar made;
    made.bar = new QFrame(screen);
    made.bar->setObjectName(QStringLiteral("appBar"));
    made.row = new QHBoxLayout(made.bar);
    made.back = new QToolButton(made.bar);
    made.back->setObjectName(QStringLiteral("backButton"));
    made.back->setText(QStringLiteral("←"));
    made.back->hide();
    // The router is looked up at the click and not when the bar is built, so the screen can be
    // placed in one later. Without a router the press does nothing.
    QObject::connect(made.back, &QToolButton::clicked, screen, [screen] {
        if (AppRouter* router = AppRouter::of(screen)) router->maybePop();
    });
    made.row->addWidget(made.back);
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(title, QStringLiteral("title"), made.bar, Role::title));
    // Starts empty; the caller writes the period through the returned pointer.
    made.subtitle = label(QString(), QStringLiteral("periodLabel"), made.bar, Role::caption);
    titles->addWidget(made.subtitle);
    // The titles take all the spare width, which pushes what follows to the right edge.
    made.row->addLayout(titles, 1);
    if (extra) {
        extra->setParent(made.bar);
        made.row->addWidget(extra);
    }
    made.exportExcel = exportButton(made.bar, "exportExcel", QStringLiteral("Export Excel"), QStringLiteral("▦"),
                                    std::move(exportExcel));
    made.row->addWidget(made.exportExcel);
    made.exportPdf =
        exportButton(made.bar, "exportPdf", QStringLiteral("Export PDF"), QStringLiteral("⎙"), std::move(exportPdf));
    made.row->addWidget(made.exportPdf);
    return made;
}

QToolButton* refreshButton(QWidget* bar, std::function<void()> refresh) {
    QToolButton* button =
        exportButton(bar, "refreshButton", QStringLiteral("Refresh"), QStringLiteral("⟳"), std::move(refresh));
    button->setAccessibleName(QStringLiteral("Refresh"));
    // Must follow setText, which exportButton has already called: setting a button's text replaces
    // its shortcut with the one the text defines, or clears it.
    button->setShortcut(QKeySequence(Qt::Key_F5));
    return button;
}

QToolButton* addRefresh(AppBar& bar, std::function<void()> refresh) {
    QToolButton* button = refreshButton(bar.bar, std::move(refresh));
    // Without an extra widget the row is back 0, titles 1, Excel 2, PDF 3, so the button goes in
    // at 2 and Excel moves to 3. Looking the index up keeps this right when an extra widget shifts
    // the exports.
    bar.row->insertWidget(bar.row->indexOf(bar.exportExcel), button);
    return button;
}

// The labels belong to `banner`, but the returned layout has no parent yet: the caller must add it
// to the banner's own layout.
QLayout* bannerFigures(QWidget* banner, const QString& caption, const QString& value, const QString& valueName,
                       const QString& change, const QString& changeName, bool up) {
    auto* right = new QVBoxLayout;
    right->addWidget(label(caption, QStringLiteral("bannerCaption"), banner), 0, Qt::AlignRight);
    right->addWidget(label(value, valueName, banner, Role::itemTitle), 0, Qt::AlignRight);
    QLabel* moved = label(change, changeName, banner);
    theme::setRole(moved, Role::toneText, up ? tone::successSoft : tone::dangerSoft);
    right->addWidget(moved, 0, Qt::AlignRight);
    return right;
}

QWidget* periodTableHeader(QWidget* parent, const QColor& accent, std::initializer_list<const char*> captions) {
    auto* header = new QFrame(parent);
    header->setObjectName(QStringLiteral("tableHeader"));
    theme::setRole(header, Role::bannerCard, accent);
    auto* headerRow = new QHBoxLayout(header);
    int i = 0;
    for (const char* text : captions) {
        auto* l = label(QString::fromUtf8(text), QStringLiteral("headerCell"), header, Role::strong);
        // Only the first caption, at i = 0, keeps the label's default left alignment. All have the
        // same stretch, so rows need equal column stretches to line up.
        if (i++ > 0) l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        headerRow->addWidget(l, 1);
    }
    headerRow->addSpacing(24);
    return header;
}

QWidget* accessDenied(QWidget* parent, const QString& line) {
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("accessDenied"));
    auto* column = new QVBoxLayout(page);
    // This stretch and the equal one at the end hold the lock and its texts at mid-height.
    column->addStretch(1);
    column->addWidget(new QLabel(QStringLiteral("🔒"), page), 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Access Denied"), page);
    heading->setObjectName(QStringLiteral("deniedTitle"));
    theme::setRole(heading, Role::title);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(line, page), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return page;
}

QWidget* modeTabRow(QWidget* screen) {
    auto* tabs = new QWidget(screen);
    tabs->setObjectName(QStringLiteral("modeTabs"));
    auto* row = new QHBoxLayout(tabs);
    row->setContentsMargins(12, 6, 12, 6);
    return tabs;
}

// `tabs` must come from modeTabRow, as the cast to QHBoxLayout below is unchecked. The tabs are
// not made exclusive: a click toggles just its own tab, so the caller has to set which one is
// checked.
QPushButton* modeTab(QWidget* tabs, const QString& text, const QString& icon) {
    auto* tab = new QPushButton(icon + u'\n' + text, tabs);
    tab->setObjectName(QStringLiteral("modeTab"));
    // The button's text begins with the icon and a line break, so the bare label is kept apart for
    // whoever needs it.
    tab->setProperty("label", text);
    tab->setCheckable(true);
    tab->setFocusPolicy(Qt::NoFocus);
    static_cast<QHBoxLayout*>(tabs->layout())->addWidget(tab, 1);
    return tab;
}

} // namespace StatementBars
