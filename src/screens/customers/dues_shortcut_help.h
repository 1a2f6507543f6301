#pragma once

#include <QDialog>

// The dues screen's list of keyboard shortcuts, with a tip on settling from the keyboard.
class DuesShortcutHelp : public QDialog {
    Q_OBJECT
public:
    explicit DuesShortcutHelp(QWidget* parent = nullptr);
};
