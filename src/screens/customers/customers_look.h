#pragma once

#include <QColor>
#include <QString>

#include "widgets/theme_roles.h"

class QLabel;
class QWidget;

// The label maker the customer and supplier screens share.
namespace customers_look {

// `text` in a plain label.
QLabel* label(const QString& text, QWidget* parent);
// `text` in a label of `role`, in `tone` where the role takes one.
QLabel* label(const QString& text, Role role, QWidget* parent);
QLabel* label(const QString& text, Role role, const QColor& tone, QWidget* parent);
// `text` in a label carrying `style`, for a look made of a transaction style's own colours,
// which are no tones of the theme.
QLabel* styledLabel(const QString& text, const QString& style, QWidget* parent);

} // namespace customers_look
