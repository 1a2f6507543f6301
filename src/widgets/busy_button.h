#pragma once

#include <QIcon>
#include <QPushButton>
#include <QString>

class BusySpinner;
class QLabel;

// A push button that, while busy, is disabled and shows a white spinner (and, when given, a busy
// text) in place of its icon and text, so that a second press cannot start the work twice.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    // `text` is shown as written: an ampersand is not a mnemonic.
    BusyButton(const QString& text, QWidget* parent = nullptr);

    // The text shown next to the spinner while busy; empty shows the spinner alone.
    void setBusyText(const QString& text) { m_busyText = text; }
    void setIdleIcon(const QIcon& icon);
    // The button's own text from now on (shown at once unless busy).
    void setIdleText(const QString& text);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The text the button shows now (its own, or the busy text while busy).
    QString shownText() const;

private:
    QString m_idleText;
    QIcon m_idleIcon;
    QString m_busyText;
    bool m_busy = false;
    QWidget* m_busyRow;
    BusySpinner* m_spinner;
    QLabel* m_busyLabel;
};
