/*
 * Builds an app bar's style sheet by filling a fixed template with two caller-given colours.
 */
#include "screens/accounting/books_look.h"

#include "widgets/app_theme.h"

namespace BooksLook {

// The arguments are filled in before AppTheme::css runs, so an "@name" passed in reaches it just
// like the template's own @surface.
QString appBar(const QString& background, const QString& disabled) {
    return AppTheme::css(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: @surface; }"
                                        " #appBar QToolButton { color: @surface; border: none; padding: 4px 8px; }"
                                        " #appBar QToolButton:disabled { color: %2; }")
                             .arg(background, disabled));
}

} // namespace BooksLook
