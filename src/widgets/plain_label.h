#pragma once

#include <QString>

#include "widgets/theme_roles.h"

class QColor;
class QLabel;
class QWidget;

// A label that shows its text as typed (a name or a note holding "<" never turns into markup),
// bare or of a theme role, in a tone for a toned role: the one label maker the screens share, and
// the one the point-sized labels stand on.
QLabel* plainLabel(const QString& text, QWidget* parent);
QLabel* plainLabel(const QString& text, QWidget* parent, Role role);
QLabel* plainLabel(const QString& text, QWidget* parent, Role role, const QColor& tone);
