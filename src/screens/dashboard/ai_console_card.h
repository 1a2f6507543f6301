#pragma once

#include <QColor>
#include <QFrame>
#include <QString>
#include <functional>


// One card of the dashboard's consoles: a tag chip, an icon tile beside the title and description,
// and the footer "LAUNCH SCANNER". The whole card is one target for the mouse, Enter and Space.
class AiConsoleCard : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString title;
        QString description;
        QString icon;
        QString tag;
        QColor gradientFrom;
        QColor gradientTo;
        QColor accentColor;
        QColor borderColor;
    };

    AiConsoleCard(const Look& look, bool compact, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // Runs what a tap runs.
    void activate() { Q_EMIT activated(); }

Q_SIGNALS:
    void activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_title;
};
