#include "screens/accounting/books_look.h"

#include <map>

#include "widgets/app_theme.h"

namespace BooksLook {

namespace {

// One resolved text per size asked for; the screens ask for a handful of sizes.
const QString& sized(std::map<int, QString>& made, int px, QStringView tone) {
    auto it = made.find(px);
    if (it == made.end()) {
        const QString sheet = px > 0 ? QStringLiteral("color: @%1; font-size: %2px;").arg(tone).arg(px)
                                     : QStringLiteral("color: @%1;").arg(tone);
        it = made.emplace(px, AppTheme::css(sheet)).first;
    }
    return it->second;
}

} // namespace

const QString& muted(int px) {
    static std::map<int, QString> made;
    return sized(made, px, u"inkMuted");
}

const QString& faint(int px) {
    static std::map<int, QString> made;
    return sized(made, px, u"inkFaint");
}

const QString& failed() {
    static const QString sheet = AppTheme::css(u"color: @danger;");
    return sheet;
}

QString card(const QString& name) {
    static const QString sheet =
        AppTheme::css(u"#%1 { background: @surface; border: 1px solid @line; border-radius: 10px; }");
    return sheet.arg(name);
}

QString shareBar(const QColor& colour) {
    static const QString sheet = AppTheme::css(u"QProgressBar { background: @fill; border: none; border-radius: 2px; }"
                                               u" QProgressBar::chunk { background: %1; border-radius: 2px; }");
    return sheet.arg(colour.name());
}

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

QString filled(const QString& name, const QString& background) {
    static const QString sheet =
        AppTheme::css(u"#%1 { background: %2; border-radius: 12px; } #%1 QLabel { color: @surface; }");
    return sheet.arg(name, background);
}

QString appBar(const QString& background, const QString& disabled) {
    return AppTheme::css(QStringLiteral("#appBar { background: %1; } #appBar QLabel { color: @surface; }"
                                        " #appBar QToolButton { color: @surface; border: none; padding: 4px 8px; }"
                                        " #appBar QToolButton:disabled { color: %2; }")
                             .arg(background, disabled));
}

} // namespace BooksLook
