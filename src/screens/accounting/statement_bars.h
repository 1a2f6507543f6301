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
