#pragma once

#include <QColor>
#include <QString>

#include "widgets/activatable_card.h"

// One card of the dashboard's consoles: a tag chip, an icon tile beside the title and description,
// and a footer that says what a tap opens ("LAUNCH SCANNER" on a scanner). The whole card is one
// target for the mouse, Enter and Space.
class AiConsoleCard : public ActivatableCard {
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
        QString launch = QStringLiteral("LAUNCH SCANNER");
    };

    AiConsoleCard(const Look& look, bool compact, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // Runs what a tap runs.
    void activate() { Q_EMIT activated(); }

private:
    QString m_title;
};
