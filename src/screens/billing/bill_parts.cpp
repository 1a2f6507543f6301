/*
 * Small factories for the pieces that bill widgets share: key badges, dividers, captions and short
 * texts. Each widget is created as a child of the given parent, which then owns it, and is styled
 * on the spot.
 */
#include "screens/billing/bill_parts.h"
#include "utils/number_forms.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace BillParts {

QLabel* badge(const QString& keys, QWidget* parent) {
    auto* label = new QLabel(keys, parent);
    label->setObjectName(QStringLiteral("keyBadge"));
    label->setStyleSheet(QStringLiteral("QLabel { background: #eef2ff; color: #3730a3; border: 1px solid #c7d2fe; "
                                        "border-radius: 4px; padding: 1px 5px; font-size: 10px; font-weight: 700; }"));
    return label;
}

// Looks like badge() but can be clicked, so a change of colours belongs in both. Refusing focus
// leaves the keyboard with the widget that had it.
QPushButton* badgeButton(const QString& keys, QWidget* parent) {
    auto* button = new QPushButton(keys, parent);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { background: #eef2ff; color: #3730a3; border: 1px solid "
                                         "#c7d2fe; border-radius: 4px; padding: 1px 6px; font-size: 10px; "
                                         "font-weight: 700; }"));
    return button;
}

QFrame* rule(QWidget* parent, bool vertical) {
    auto* line = new QFrame(parent);
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #e5e7eb;"));
    // QWIDGETSIZE_MAX means no limit in Qt, so the line is fixed at 1 pixel thick and free to
    // stretch along its length.
    line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
    return line;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: 700; letter-spacing: 1px; color: #6b7280;"));
    return label;
}

QString countText(std::size_t n, bool pluralAlways) {
    // 1 gives "1 item", while 0 and 2 give "0 items" and "2 items". With pluralAlways, 1 gives "1
    // items".
    return QString::number(n) + (n == 1 && !pluralAlways ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString rupees(double value) { return NumberForms::screenMoney(value); }

} // namespace BillParts
