/*
 * Each maker calls plainLabel without a parent, so the caller has to place the label in a layout
 * or widget.
 */
#include "screens/users/users_look.h"

#include <QLabel>

#include "widgets/plain_label.h"

namespace users_look {

QLabel* plain(const QString& value) { return plainLabel(value, nullptr); }

QLabel* plain(const QString& value, Role role) { return plainLabel(value, nullptr, role); }

QLabel* plain(const QString& value, Role role, const QColor& tone) {
    return plainLabel(value, nullptr, role, tone);
}

} // namespace users_look
