#pragma once

#include <QString>
#include <cstddef>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

// The small pieces the billing screen's panels share: the key badges, the rules, the captions and
// the figures written the same way everywhere on the bill.
namespace BillParts {

// A key badge ("F2", "Ctrl+S").
QLabel* badge(const QString& keys, QWidget* parent);
// A key badge that is also a button; it never takes the keyboard focus.
QPushButton* badgeButton(const QString& keys, QWidget* parent);
QFrame* rule(QWidget* parent, bool vertical = false);
// A small upper-case heading ("CUSTOMER", "ORDER BREAKDOWN").
QLabel* caption(const QString& text, QWidget* parent);
// "1 item", "2 items"; "1 items" when `pluralAlways`.
QString countText(std::size_t n, bool pluralAlways = false);
// The figure as every screen shows money (two decimals, Indian grouping).
QString rupees(double value);

} // namespace BillParts
