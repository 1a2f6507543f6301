#pragma once

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QTimer;

// A small spinning circle: the sign that work is running.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QColor color, int diameter = 16, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};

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

// A one-colour icon drawn from a text glyph, for the marks the sign-in widgets show.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size = 20);
