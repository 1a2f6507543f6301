#include "screens/accounting/books_look.h"

#include "widgets/app_theme.h"

namespace BooksLook {

const QString& balancedSweep() {
    static const QString fill =
        AppTheme::css(u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @primary, stop:1 @accent)");
    return fill;
}

const QString& lossSweep() {
    static const QString fill =
        AppTheme::css(u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @dangerDeep, stop:1 @danger)");
    return fill;
}

const QString& profitSweep() {
    static const QString fill =
        AppTheme::css(u"qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 @successDeep, stop:1 @success)");
    return fill;
}

QString appBar(const QString& background, const QString& disabled) {
    return AppTheme::css(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: @surface; }"
                                        " #appBar QToolButton { color: @surface; border: none; padding: 4px 8px; }"
                                        " #appBar QToolButton:disabled { color: %2; }")
                             .arg(background, disabled));
}

} // namespace BooksLook
