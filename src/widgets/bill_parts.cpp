#include "widgets/bill_parts.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace BillParts {

QLabel* badge(const QString& keys, QWidget* parent) {
    static const QString style =
        AppTheme::css(u"QLabel { background: @indigoTint; color: @indigo; border: 1px solid @lineStrong; "
                      "border-radius: 4px; padding: 1px 5px; font-size: 10px; font-weight: 700; }");
    auto* label = new QLabel(keys, parent);
    label->setObjectName(QStringLiteral("keyBadge"));
    label->setStyleSheet(style);
    return label;
}

QPushButton* badgeButton(const QString& keys, QWidget* parent) {
    static const QString style =
        AppTheme::css(u"QPushButton { background: @indigoTint; color: @indigo; border: 1px solid @lineStrong; "
                      "border-radius: 4px; padding: 1px 6px; font-size: 10px; font-weight: 700; }");
    auto* button = new QPushButton(keys, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(style);
    return button;
}

QFrame* rule(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(ruleStyle());
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    return line;
}

QLabel* caption(const QString& text, QWidget* parent) {
    static const QString style =
        AppTheme::css(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: @inkMuted;");
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(style);
    return label;
}

QString countText(std::size_t n, bool pluralAlways) {
    return QString::number(n) + (n == 1 && !pluralAlways ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString rupees(double value) { return NumberForms::screenMoney(value); }

QString listRowStyle(QStringView frameName, bool highlighted) {
    return AppTheme::css(highlighted
                             ? QStringLiteral("#%1 { border: 2px solid @action; border-radius: 8px; "
                                              "background: @accentFaint; }")
                                   .arg(frameName)
                             : QStringLiteral("#%1 { border: 1px solid @line; border-radius: 8px; }").arg(frameName));
}

const QString& mutedTextStyle() {
    static const QString style = AppTheme::css(u"color: @inkMuted;");
    return style;
}

const QString& hintTextStyle() {
    static const QString style = AppTheme::css(u"color: @inkMuted; font-size: 11px;");
    return style;
}

const QString& faintTextStyle() {
    static const QString style = AppTheme::css(u"color: @inkFaint;");
    return style;
}

const QString& gainTextStyle() {
    static const QString style = AppTheme::css(u"color: @success;");
    return style;
}

const QString& ruleStyle() {
    static const QString style = AppTheme::css(u"color: @line;");
    return style;
}

const QString& sectionHeadingStyle() {
    static const QString style = AppTheme::css(u"font-weight: 700; letter-spacing: 1px; color: @inkSoft;");
    return style;
}

const QString& avatarStyle() {
    static const QString style = AppTheme::css(u"border-radius: 18px; background: @indigoTint;");
    return style;
}

const QString& smallCaptionStyle() {
    static const QString style = AppTheme::css(u"font-size: 10px; font-weight: 700; color: @inkMuted;");
    return style;
}

QString cardStyle(QStringView frameName, int radius) {
    return AppTheme::css(QStringLiteral("#%1 { background: @surface; border: 1px solid @line; border-radius: %2px; }")
                             .arg(frameName)
                             .arg(radius));
}

} // namespace BillParts
