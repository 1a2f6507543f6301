#pragma once

#include <QPushButton>
#include <QString>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QColor;
class QToolButton;
class QWidget;

// The bars the books' screens share: the app bar (a back arrow, shown once the screen is pushed,
// that closes it; the title over the period line; the Excel and PDF exports at the right) and the
// row of view tabs.
namespace StatementBars {

struct AppBar {
    QFrame* bar = nullptr;
    QHBoxLayout* row = nullptr;
    QToolButton* back = nullptr;
    QLabel* subtitle = nullptr;
    QToolButton* exportExcel = nullptr;
    QToolButton* exportPdf = nullptr;
};

// The bar of `screen`, titled `title`; `extra`, when given, stands between the titles and the exports.
AppBar appBar(QWidget* screen, const QString& title, std::function<void()> exportExcel, std::function<void()> exportPdf,
              QWidget* extra = nullptr);

// The desktop's pull-to-refresh: a "⟳" button (and F5 while the screen shows) before the exports
// that reads the statement again.
QToolButton* addRefresh(AppBar& bar, std::function<void()> refresh);
// The same button, for a bar of the screen's own.
QToolButton* refreshButton(QWidget* bar, std::function<void()> refresh);

// The right-hand figures of a periodic banner: `caption` over the headline `value` (named
// `valueName`), and under them `change` (named `changeName`) in green when `up`, else in red.
QLayout* bannerFigures(QWidget* banner, const QString& caption, const QString& value, const QString& valueName,
                       const QString& change, const QString& changeName, bool up);
// The header of a periodic table: white bold captions on `accent`, the first to the left, the others
// to the right, with room for the rows' expand arrows.
QWidget* periodTableHeader(QWidget* parent, const QColor& accent, std::initializer_list<const char*> captions);

// The page a user without the screen's view right sees instead of its body: a lock, "Access Denied"
// and `line`.
QWidget* accessDenied(QWidget* parent, const QString& line);

QPushButton* modeTab(QWidget* tabs, const QString& text, const QString& icon);
QWidget* modeTabRow(QWidget* screen);

// One checkable tab per mode, icon over label, in `made` in the order given; a tap calls `select`.
template <class Mode, class Select>
QWidget* modeTabs(QWidget* screen, std::initializer_list<std::tuple<Mode, QString, QString>> modes,
                  std::vector<QPushButton*>& made, Select select) {
    QWidget* tabs = modeTabRow(screen);
    for (const auto& [mode, text, icon] : modes) {
        QPushButton* tab = modeTab(tabs, text, icon);
        QObject::connect(tab, &QPushButton::clicked, screen, [select, mode = mode] { select(mode); });
        made.push_back(tab);
    }
    return tabs;
}

} // namespace StatementBars
