/*
 * Turns stored staff values into display text and builds the small widgets that the staff screens
 * have in common. The text functions keep no state and depend on their arguments alone. The widget
 * functions give what they make a parent, and headerTools() builds on barButton() as badge()
 * builds on label().
 */
#include "screens/staff/staff_texts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QLocale>

#include "utils/number_forms.h"
#include "widgets/theme_roles.h"

namespace staff_texts {

QString money(double value, bool rupee) {
    if (rupee) return NumberForms::screenMoney(value);
    return QLocale(QStringLiteral("en_IN")).toString(value, 'f', 2);
}

// The English locale keeps the month names the same whatever language the system uses. The date is
// taken as the value holds it, without a change of time zone.
QString date(const QDateTime& value) {
    return QLocale(QLocale::English).toString(value.date(), QStringLiteral("dd MMM yyyy"));
}

// The limit of two counts parts, not letters: "Ravi Kumar Singh" gives "RK".
QString initials(const QString& name, const QString& blank) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return blank;
    const QStringList parts = trimmed.split(u' ');
    QString out;
    for (int i = 0; i < parts.size() && i < 2; ++i)
        if (!parts[i].isEmpty()) out += parts[i].left(1).toUpper();
    return out;
}

// Only the first letter changes case; the rest stays as stored.
QString codeText(const QString& code) {
    QString text = code;
    text.replace(u'_', u' ');
    if (text.isEmpty()) return text;
    return text.left(1).toUpper() + text.mid(1);
}

// Fifteen significant digits hide binary rounding noise, and 'g' drops trailing zeros, so 40
// arrives as "40" and gets its ".0". A number in exponent form, such as "1e+20", is left alone,
// since ".0" after the exponent would spoil it.
QString shortDecimal(double value) {
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

// Blanks and dashes are skipped before the cut. With fewer than four digits, those there are
// follow the prefix.
QString maskedAadhaar(const QString& stored) {
    QString digits;
    for (const QChar c : stored)
        if (c >= u'0' && c <= u'9') digits += c;
    return QStringLiteral("XXXX-XXXX-") + digits.right(4);
}

// No digit at all gives nullopt, which a caller can tell from a number; "12" gives "12", without
// padding.
std::optional<QString> aadhaarToStore(const QString& typed) {
    QString digits;
    for (const QChar c : typed)
        if (c >= u'0' && c <= u'9') digits += c;
    if (digits.isEmpty()) return std::nullopt;
    return digits.right(4);
}

QLabel* label(const QString& text, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps a name containing "<b>" as typed; the default would let Qt read it as
    // markup.
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton* answerButtons(QDialog* dialog, QBoxLayout* column, const QString& accept) {
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* yes = buttons->addButton(accept, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return yes;
}

// Both pointers must be set, as headerTools() does.
void ExportButtons::setEnabled(bool enabled) const {
    excel->setEnabled(enabled);
    pdf->setEnabled(enabled);
}

QPushButton* barButton(QWidget* screen, QBoxLayout* bar, const QString& text, const QString& name,
                       const std::function<void()>& action, const QString& tip) {
    auto* button = new QPushButton(text, screen);
    if (!name.isEmpty()) button->setObjectName(name);
    if (!tip.isEmpty()) button->setToolTip(tip);
    // With the screen as the connection's context, the action is no longer called once the screen
    // is destroyed.
    QObject::connect(button, &QPushButton::clicked, screen, action);
    bar->addWidget(button);
    return button;
}

void showSaving(QPushButton* save, bool saving) {
    save->setEnabled(!saving);
    save->setText(saving ? QStringLiteral("⟳") : QStringLiteral("Save"));
}

ExportButtons headerTools(QWidget* parent, QBoxLayout* bar, const std::function<void()>& excel,
                          const std::function<void()>& pdf, const std::function<void()>& refresh) {
    // A braced list is evaluated from left to right, so the Excel button enters the bar before the
    // PDF one.
    ExportButtons made{
        barButton(parent, bar, QStringLiteral("⊞"), QStringLiteral("exportExcel"), excel,
                  QStringLiteral("Export Excel")),
        barButton(parent, bar, QStringLiteral("⎙"), QStringLiteral("exportPdf"), pdf, QStringLiteral("Export PDF"))};
    // This button is not returned, so ExportButtons::setEnabled() leaves Refresh usable.
    barButton(parent, bar, QStringLiteral("⟳"), {}, refresh, QStringLiteral("Refresh"));
    return made;
}

QLabel* badge(const QString& text, const QColor& colour, QWidget* parent, const char* name) {
    QLabel* l = label(text, parent, name);
    theme::setRole(l, Role::outlineBadge, colour);
    return l;
}

} // namespace staff_texts
