#pragma once

#include <QColor>
#include <QLayout>
#include <QString>
#include <QWidget>

// The expense list's colours and the small helpers its parts share.
namespace expense_list_style {

inline const QColor kPurple(0x4A148C);
inline const QColor kGrey(0x607D8B);
inline const QColor kTotalColour(0x4A148C);
inline const QColor kCountColour(0x1565C0);
inline const QColor kAverageColour(0x2E7D32);
inline const QColor kLargestColour(0xAD1457);
inline const QColor kMonthBarColour(0x6A1B9A);

inline QColor quarterColour(int q) {
    switch (q) {
    case 1: return QColor(0x6A1B9A);
    case 2: return QColor(0x1565C0);
    case 3: return QColor(0x2E7D32);
    default: return QColor(0xAD1457);
    }
}

inline QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

inline QColor lightened(const QColor& c, double by) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * by), float(c.greenF() + (1 - c.greenF()) * by),
                            float(c.blueF() + (1 - c.blueF()) * by));
}

// A chip of the purple bands: white with a purple label when chosen, translucent otherwise.
inline QString chipStyle(bool selected) {
    return selected ? QStringLiteral("QToolButton { background: white; color: #4A148C; border: none; border-radius: 14px;"
                                     " padding: 5px 12px; font-weight: 700; }")
                    : QStringLiteral("QToolButton { background: rgba(255,255,255,0.14); color: white; border: none;"
                                     " border-radius: 14px; padding: 5px 12px; }");
}

// Empties a layout that is rebuilt. The widgets go later, not at once: the one tapped may be among
// them, still inside its own signal.
inline void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            clearLayout(inner); // the item is the layout itself, deleted below
        }
        delete item;
    }
}

} // namespace expense_list_style
