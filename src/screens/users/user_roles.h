#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

#include "widgets/theme_tones.h"

// One role a login user can hold, as the users screen and the user form show it.
struct RoleOption {
    QString id; // the role as stored in User::role
    QString label;
    QString desc;
    QString glyph;
    QColor color;
};

// The roles, how each is shown, and the rules of the user form that follow from a role and a list of
// permission keys. Role ids are matched exactly: a role stored with other capitals is shown as its
// id, in blue-grey.
namespace user_roles {

inline const QColor kOtherRoleColor = tone::inkMuted;

// Administrator, Shop Manager, POS Cashier, Delivery, in this order.
const std::vector<RoleOption>& options();
// The option whose id is exactly `id`, or none.
const RoleOption* find(const QString& id);
QString displayName(const QString& id);
QColor colorOf(const QString& id);
QString glyphOf(const QString& id);

// The role ids the form offers: the administrator and the manager only while the shop has none, or
// when the edited user (`storedRole`, empty for a new user) already holds that role.
QStringList offered(bool adminExists, bool managerExists, const QString& storedRole);

// Up to two letters for an avatar: the first letters of the first two words, or of the only word;
// "?" for a name of nothing but blanks.
QString initials(const QString& name);

// "All permissions" for an administrator, else "N permission(s) assigned".
QString permissionSummary(const QString& role, int keyCount);

// How many of a module's keys are granted.
int grantedCount(const QStringList& permissions, const QStringList& moduleKeys);

// A tap on a module's chip for `key`. Turning a key off removes it (turning the module's view key
// off removes the whole module); turning a key on appends it, and the module's view key after it
// when that is not granted yet, since the other keys mean nothing without it.
void toggle(QStringList& permissions, const QStringList& moduleKeys, const QString& key);

} // namespace user_roles
