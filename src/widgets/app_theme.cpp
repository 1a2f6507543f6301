/*
 * Builds the application's palette and style sheet from the shared tones. lightTheme() joins three
 * pieces of sheet: a numbered template filled by arg(), rules passed through css(), and the sheet
 * of the roles. css() scans its text once from left to right, copies plain characters and writes a
 * colour in place of each tone name it knows.
 */
#include "widgets/app_theme.h"

#include <QDebug>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Gives "#rrggbb" and drops any alpha the colour has.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }

} // namespace

Theme AppTheme::lightTheme() {
    // Set without a colour group, each colour holds for active, inactive and disabled widgets
    // alike.
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, onSurface);
    p.setColor(QPalette::Base, surface);
    p.setColor(QPalette::AlternateBase, pageBackground);
    p.setColor(QPalette::Text, onSurface);
    p.setColor(QPalette::PlaceholderText, navigationUnselected);
    p.setColor(QPalette::Button, surface);
    p.setColor(QPalette::ButtonText, primary);
    p.setColor(QPalette::Highlight, primary);
    p.setColor(QPalette::HighlightedText, surface);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, onSurface);
    p.setColor(QPalette::Link, primary);

    // The first arg() fills %1 to %6 together; each later one takes the lowest number left, so
    // their order must stay %7, %8, %9. The order of the pieces matters too: the rule for invalid
    // fields weighs the same as the focus rule and comes after it, so a wrong field keeps its
    // danger border while it has the focus.
    const QString sheet =
        QStringLiteral(
            "QMainWindow, QDialog { background: %1; }"
            "QFrame[card=\"true\"] { background: %2; border: 1.5px solid %3; border-radius: %7px; }"
            "QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {"
            "  background: %1; border: 1px solid %3; border-radius: %8px; padding: 8px 16px; color: %4; }"
            "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,"
            "  QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid %5; }"
            "QPushButton { background: %5; color: %2; font-weight: bold; font-size: %9px; border: none;"
            "  border-radius: %8px; padding: 10px 20px; }"
            "QPushButton:disabled { background: %6; }"
            "QPushButton[flat=\"true\"] { background: transparent; color: %5; }")
            .arg(hex(pageBackground), hex(surface), hex(accentTint), hex(onSurface), hex(primary),
                 hex(navigationUnselected))
            .arg(radius::large)
            .arg(radius::medium)
            .arg(typescale::emphasis) +
        // A field a form found wrong (widgets/form_block.h marks it).
        css(u"QLineEdit[invalid=\"true\"], QPlainTextEdit[invalid=\"true\"], QComboBox[invalid=\"true\"],"
            u" QDateEdit[invalid=\"true\"] { border: 1px solid @danger; }") +
        // Everything screens style by role (widgets/theme_roles.h).
        theme::roleSheet();
    return Theme{p, sheet};
}

QString AppTheme::css(QStringView sheet) {
    QString out;
    out.reserve(sheet.size() + 16);
    qsizetype i = 0;
    while (i < sheet.size()) {
        const QChar c = sheet[i];
        if (c != u'@') {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sheet.size() && (sheet[end].isLetterOrNumber())) ++end;
        const QStringView name = sheet.sliced(i + 1, end - i - 1);
        QColor colour = tone::byName(name);
        if (!colour.isValid()) {
            qCritical().noquote() << QStringLiteral("AppTheme: a style names an unknown tone @%1").arg(name);
            // The "@" and the name are copied unchanged and passed over, so the rest of the sheet
            // is still filled in.
            out.append(sheet.sliced(i, end - i));
            i = end;
            continue;
        }
        // A slash starts an opacity only when a digit or a dot follows. In "@ink/0.5" the name
        // ends at the slash and 0.5 becomes the alpha. In "@ink/2" the number is out of range, so
        // `end` stays at the slash: the colour is written opaque as the tone gives it, and "/2" is
        // copied as plain text.
        if (end + 1 < sheet.size() && sheet[end] == u'/' && (sheet[end + 1].isDigit() || sheet[end + 1] == u'.')) {
            qsizetype alphaEnd = end + 1;
            while (alphaEnd < sheet.size() && (sheet[alphaEnd].isDigit() || sheet[alphaEnd] == u'.')) ++alphaEnd;
            bool ok = false;
            const double alpha = sheet.sliced(end + 1, alphaEnd - end - 1).toDouble(&ok);
            if (ok && alpha >= 0.0 && alpha <= 1.0) {
                colour.setAlphaF(static_cast<float>(alpha));
                end = alphaEnd;
            }
        }
        out.append(tone::cssName(colour));
        i = end;
    }
    return out;
}
