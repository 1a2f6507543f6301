/*
 * Holds the fixed table of roles and answers questions about it, and works out changes to a list
 * of permission keys. The display lookups go through find(), which walks the table by exact id,
 * and each has its own fallback for an id the table lacks. offered() filters the same table in its
 * order. The permission functions keep no state: the caller passes the lists in, and toggle()
 * changes the caller's list in place.
 */
#include "screens/users/user_roles.h"

#include <QRegularExpression>

#include "models/permissions.h"

namespace user_roles {

const std::vector<RoleOption>& options() {
    static const std::vector<RoleOption> roles{
        {QStringLiteral("admin"), QStringLiteral("Administrator"), QStringLiteral("Full system access · 1 per shop"),
         QStringLiteral("🛡"), tone::purple},
        {QStringLiteral("manager"), QStringLiteral("Shop Manager"),
         QStringLiteral("Inventory & staff management · 1 per shop"), QStringLiteral("👔"), tone::primary},
        {QStringLiteral("cashier"), QStringLiteral("POS Cashier"), QStringLiteral("Billing & customer returns"),
         QStringLiteral("🧾"), tone::success},
        {QStringLiteral("delivery_person"), QStringLiteral("Delivery"), QStringLiteral("Order fulfillment only"),
         QStringLiteral("🛵"), tone::warning},
    };
    return roles;
}

const RoleOption* find(const QString& id) {
    // The pointer handed back points into the static table, so it stays valid after the call and
    // the caller must not delete it.
    for (const RoleOption& option : options())
        if (option.id == id) return &option;
    return nullptr;
}

QString displayName(const QString& id) {
    const RoleOption* option = find(id);
    return option ? option->label : id;
}

QColor colorOf(const QString& id) {
    const RoleOption* option = find(id);
    return option ? option->color : kOtherRoleColor;
}

QString glyphOf(const QString& id) {
    const RoleOption* option = find(id);
    return option ? option->glyph : QStringLiteral("👤");
}

QStringList offered(bool adminExists, bool managerExists, const QString& storedRole) {
    QStringList ids;
    for (const RoleOption& option : options()) {
        // The stored role is compared so that its holder can keep it. With an administrator and a
        // manager in the shop, a stored "admin" gives admin, cashier, delivery_person, while an
        // empty stored role gives cashier, delivery_person.
        if (option.id == QLatin1String("admin") && adminExists && storedRole != option.id) continue;
        if (option.id == QLatin1String("manager") && managerExists && storedRole != option.id) continue;
        ids << option.id;
    }
    return ids;
}

QString initials(const QString& name) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Trimming and skipping empty parts mean that "  anna  maria lee " splits into three words and
    // gives "AM".
    const QStringList parts = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty()) return QStringLiteral("?");
    if (parts.size() == 1) return parts[0].left(1).toUpper();
    return (parts[0].left(1) + parts[1].left(1)).toUpper();
}

QString permissionSummary(const QString& role, int keyCount) {
    if (role == QLatin1String("admin")) return QStringLiteral("All permissions");
    return QString::number(keyCount) + QStringLiteral(" permission") +
           (keyCount == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" assigned");
}

int grantedCount(const QStringList& permissions, const QStringList& moduleKeys) {
    int n = 0;
    for (const QString& key : moduleKeys)
        if (permissions.contains(key)) ++n;
    return n;
}

void toggle(QStringList& permissions, const QStringList& moduleKeys, const QString& key) {
    const QString view = permissions::viewKey(moduleKeys);
    if (permissions.contains(key)) {
        permissions.removeOne(key);
        // The view key itself is already gone here; this takes the module's other keys with it and
        // leaves the keys of other modules alone.
        if (key == view)
            for (const QString& k : moduleKeys) permissions.removeAll(k);
        return;
    }
    permissions.append(key);
    // An empty view key adds nothing, and the last test keeps the view key from being listed
    // twice.
    if (!view.isEmpty() && key != view && !permissions.contains(view)) permissions.append(view);
}

} // namespace user_roles
