#pragma once

#include <QColor>
#include <QString>

#include "widgets/theme_roles.h"

class QLabel;

// The helpers and style texts the users screens share; each sheet is resolved from its tones once.
namespace users_look {

// `value` as plain text, carrying `style` (a resolved sheet, or none).
QLabel* plain(const QString& value, const QString& style = QString());
// `value` as plain text in the look of `role` (in `tone`, for a toned role).
QLabel* plain(const QString& value, Role role);
QLabel* plain(const QString& value, Role role, const QColor& tone);

// `colour` washed out to `alpha` of 255, as a style sheet writes it: a role's pill and tags.
QString tinted(const QColor& colour, int alpha);


} // namespace users_look
