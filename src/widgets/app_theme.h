#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringView>

#include "widgets/theme_tones.h"

// The look of the application: one light theme, always used, so a dark system appearance changes
// nothing.
struct Theme {
    QPalette palette;
    // Widget rules the palette cannot express (corner radii, borders, fonts).
    QString styleSheet;
};

class AppTheme {
public:
    // The palette's roles, as tones (widgets/theme_tones.h).
    static inline const QColor& primary = tone::primary;
    static inline const QColor& secondary = tone::action;
    static inline const QColor& tertiary = tone::success;
    static inline const QColor& error = tone::danger;
    static inline const QColor& surface = tone::surface;
    static inline const QColor& onSurface = tone::ink;
    static inline const QColor& pageBackground = tone::page;
    // Card borders, text fields at rest and the navigation's selection.
    static inline const QColor& accentTint = tone::accentTint;
    static inline const QColor& navigationUnselected = tone::inkFaint;
    static inline const QColor& navigationBarUnselected = tone::inkFaint;
    // The certificate banner and the error snack bar.
    static inline const QColor& deepRed = tone::alert;

    // `sheet` with every `@tone` written as its colour, and `@tone/0.5` as that colour at half
    // opacity (see widgets/theme_tones.h). A name no tone has is a programming error: it is logged
    // and left as it stands, which Qt then ignores.
    static QString css(QStringView sheet);

    static Theme lightTheme();
};
