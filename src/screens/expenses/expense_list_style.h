#pragma once

#include <QColor>
#include <QLayout>
#include <QString>
#include <QWidget>

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

// The expense list's colours and the small helpers its parts share.
namespace expense_list_style {

inline const QColor& kPurple = tone::purple;
inline const QColor& kGrey = tone::inkMuted;
inline const QColor& kTotalColour = tone::purple;
inline const QColor& kCountColour = tone::accent;
inline const QColor& kAverageColour = tone::success;
inline const QColor& kLargestColour = tone::pink;
inline const QColor& kMonthBarColour = tone::purple;

inline QColor quarterColour(int q) {
    switch (q) {
    case 1: return tone::purple;
    case 2: return tone::accent;
    case 3: return tone::success;
    default: return tone::pink;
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
    static const QString chosen = AppTheme::css(u"QToolButton { background: @surface; color: @purple; border: none;"
                                                u" border-radius: 14px; padding: 5px 12px; font-weight: 700; }");
    static const QString other =
        AppTheme::css(u"QToolButton { background: @surface/0.14; color: @surface; border: none;"
                      u" border-radius: 14px; padding: 5px 12px; }");
    return selected ? chosen : other;
}

} // namespace expense_list_style
#include "widgets/app_theme.h"
