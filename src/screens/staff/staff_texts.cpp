#include "screens/staff/staff_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/back_button.h"

namespace staff_texts {

QString money(double value, bool rupee) {
    if (rupee) return NumberForms::screenMoney(value);
    return QLocale(QStringLiteral("en_IN")).toString(value, 'f', 2);
}

QString date(const QDateTime& value) {
    return QLocale(QLocale::English).toString(value.date(), QStringLiteral("dd MMM yyyy"));
}

QString initials(const QString& name, const QString& blank) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return blank;
    const QStringList parts = trimmed.split(u' ');
    QString out;
    for (int i = 0; i < parts.size() && i < 2; ++i)
        if (!parts[i].isEmpty()) out += parts[i].left(1).toUpper();
    return out;
}

QString codeText(const QString& code) {
    QString text = code;
    text.replace(u'_', u' ');
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

QString shortDecimal(double value) {
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

QString maskedAadhaar(const QString& stored) {
    QString digits;
    for (const QChar c : stored)
        if (c >= u'0' && c <= u'9') digits += c;
    return QStringLiteral("XXXX-XXXX-") + digits.right(4);
}

std::optional<QString> aadhaarToStore(const QString& typed) {
    QString digits;
    for (const QChar c : typed)
        if (c >= u'0' && c <= u'9') digits += c;
    if (digits.isEmpty()) return std::nullopt;
    return digits.right(4);
}

QLabel* label(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLabel* pageTitle(const QString& text, QWidget* parent) {
    QLabel* title = label(text, parent, "title");
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 800;"));
    return title;
}

QHBoxLayout* pageBar(QWidget* screen, QLabel* title) {
    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton(screen));
    bar->addWidget(title, 1);
    return bar;
}

QLabel* badge(const QString& text, const QColor& colour, QWidget* parent, const char* name) {
    QLabel* l = label(text, parent, name);
    l->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 1px 6px; "
                                    "font-size: 11px; font-weight: 700;")
                         .arg(colour.name()));
    return l;
}

QString cardSheet(QStringView objectName) {
    static const QString sheet =
        AppTheme::css(u"QFrame#%1 { background: @surface; border: 1px solid @line; border-radius: 10px; }");
    return sheet.arg(objectName);
}

const QString& headingSheet() {
    static const QString sheet = AppTheme::css(u"font-weight: 800; color: @indigo;");
    return sheet;
}

const QString& fieldErrorSheet() {
    static const QString sheet = AppTheme::css(u"color: @danger; font-size: 11px;");
    return sheet;
}

const QString& mutedSheet() {
    static const QString sheet = AppTheme::css(u"color: @inkMuted;");
    return sheet;
}

const QString& emptyGlyphSheet() {
    static const QString sheet = AppTheme::css(u"font-size: 56px; color: @inkFaint;");
    return sheet;
}

const QString& addButtonSheet() {
    static const QString sheet = AppTheme::css(
        u"background: @indigo; color: @surface; border-radius: 18px; padding: 8px 18px; font-weight: 700;");
    return sheet;
}

} // namespace staff_texts
