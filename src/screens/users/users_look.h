#pragma once

#include <QColor>
#include <QString>

#include "widgets/theme_roles.h"

class QLabel;

// The label makers the users screens share.
namespace users_look {

// `value` as plain text.
QLabel* plain(const QString& value);
// `value` as plain text in the look of `role` (in `tone`, for a toned role).
QLabel* plain(const QString& value, Role role);
QLabel* plain(const QString& value, Role role, const QColor& tone);


} // namespace users_look
