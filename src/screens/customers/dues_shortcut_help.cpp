/*
 * Builds a fixed-width dialog from a table of shortcuts held in the constructor: a header with a
 * close button, then a heading and rows for each section, and a tip at the end. It describes keys
 * but registers none, so a changed key binding elsewhere has to be repeated in the table by hand.
 */
#include "screens/customers/dues_shortcut_help.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

DuesShortcutHelp::DuesShortcutHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("duesShortcuts"));
    setFixedWidth(400);
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(plainLabel(QStringLiteral("⌨  Keyboard Shortcuts"), this, Role::strong), 1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    head->addWidget(close);
    column->addLayout(head);
    // The key texts hold arrows outside Latin-1, which is why the loops below read these strings
    // with fromUtf8.
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> sections[] = {
        {"NAVIGATION",
         {{"Ctrl + 1", "Switch to Customers tab"},
          {"Ctrl + 2", "Switch to Suppliers tab"},
          {"↑  /  ↓", "Navigate rows in list"},
          {"Enter", "Record payment for focused row"}}},
        {"ACTIONS",
         {{"Ctrl + F", "Focus search bar"},
          {"F5  or  Ctrl+R", "Refresh all data"},
          {"Esc", "Close screen / Go back"}}}};
    for (const auto& [title, rows] : sections) {
        column->addWidget(plainLabel(QString::fromUtf8(title), this, Role::overline));
        for (const auto& [keys, text] : rows) {
            auto* row = new QHBoxLayout;
            row->addWidget(plainLabel(QString::fromUtf8(keys), this, Role::code));
            // The stretch of 1 gives the row's spare width to the description, so the key label
            // keeps its natural size.
            row->addWidget(new QLabel(QString::fromUtf8(text), this), 1);
            column->addLayout(row);
        }
    }
    auto* tip =
        plainLabel(QStringLiteral("Tip: Press ↓ to focus the first row, then Enter to settle. Works with search "
                                        "active — navigate filtered results directly."),
                         this, Role::caption);
    // The dialog cannot grow past 400, so the long tip has to wrap.
    tip->setWordWrap(true);
    column->addWidget(tip);
}
