#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The permission keys of the system, grouped by module, in the order the user form shows them.
using PermissionGroups = std::vector<std::pair<QString, QStringList>>;

namespace permissions {

// 12 groups, 65 keys.
const PermissionGroups& catalogue();

// A fresh copy of a role's default keys (role compared in lower case); none for "admin", who needs
// none, and for any role the system does not know.
QStringList roleDefaults(const QString& role);

// How a key is shown: its words after the first, upper case ("dashboard_export_analytics" shows as
// "EXPORT ANALYTICS").
QString label(const QString& key);

// The first key of a group that ends in "_view"; empty when the group has none. The other keys of
// the group only make sense while it is granted.
QString viewKey(const QStringList& groupKeys);

} // namespace permissions
