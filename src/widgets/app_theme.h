#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringView>

// The look of the application: one light theme, always used; the dark one exists but is never
// applied, so a dark system appearance changes nothing.
struct Theme {
    QPalette palette;
    // Widget rules the palette cannot express (corner radii, borders, fonts).
    QString styleSheet;
};

class AppTheme {
public:
    static inline const QColor primary{0x0D, 0x47, 0xA1};
    static inline const QColor secondary{0x00, 0xB0, 0xFF};
    static inline const QColor tertiary{0x2E, 0x7D, 0x32};
    static inline const QColor error{0xD3, 0x2F, 0x2F};
    static inline const QColor surface{Qt::white};
    static inline const QColor onSurface{0x26, 0x32, 0x38};
    static inline const QColor pageBackground{0xF8, 0xFA, 0xFF};
    // Card borders, text fields at rest and the navigation's selection.
    static inline const QColor accentTint{0xE3, 0xF2, 0xFD};
    static inline const QColor navigationUnselected{0x90, 0xA4, 0xAE};
    static inline const QColor navigationBarUnselected{0x78, 0x90, 0x9C};
    // The certificate banner and the error snack bar.
    static inline const QColor deepRed{0xB0, 0x00, 0x20};

    // A rounded filter chip in `colour`: its outline and text on white when off, filled when
    // checked. The white is set, so the default push button's fill never shows under its text.
    static QString filterChipStyle(const QColor& colour);

    // `sheet` with every `@tone` written as its colour, and `@tone/0.5` as that colour at half
    // opacity (see widgets/theme_tones.h). A name no tone has is a programming error: it is logged
    // and left as it stands, which Qt then ignores.
    static QString css(QStringView sheet);

    static Theme lightTheme();
    static Theme darkTheme();
};
