#pragma once

#include <QString>
#include <QStringView>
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

// The look of a row in a keyboard list, for the row frame named `frameName`: outlined at rest,
// outlined and filled in the action tone while the keys are on it. A list keeps the two texts it
// builds once (a static of the row builder), not one per row.
QString listRowStyle(QStringView frameName, bool highlighted);
// The text looks the screens share, each built once: grey text, a small grey hint under a field,
// faint text, a gain or a saving, the colour of a rule, the bold heading of a card
// and the round tinted badge that leads a search row.
const QString& mutedTextStyle();
const QString& hintTextStyle();
const QString& faintTextStyle();
const QString& gainTextStyle();
const QString& ruleStyle();
const QString& sectionHeadingStyle();
const QString& avatarStyle();
// The small bold grey caption over a figure or a block ("BILL TO", "ACTIVE FILTERS").
const QString& smallCaptionStyle();
// A white card outlined in the line tone, for the frame named `frameName`.
QString cardStyle(QStringView frameName, int radius = 10);

} // namespace BillParts
