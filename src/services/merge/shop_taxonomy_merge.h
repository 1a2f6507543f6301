#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "models/vendor.h"
#include "services/merge/change_application.h"

// The merges of the shop's own taxonomy ("vendorCategories", "vendorSubcategories",
// "vendorProductTypes"): nodes known across terminals by a text remote id, naming their parent by
// the parent's remote id, judged by the one order of versions on `updatedAt`. A winner is written
// whole through the taxonomy's data-access object, which links, renames or releases the shop's
// products under it in the same savepoint. A child whose parent is not held here is skipped and
// named in the log; it lands when a later change set brings it after its parent.
struct ShopTaxonomyMerge {
    using Now = std::function<QDateTime()>;

    // One node as a change set carries it, at any of the three levels.
    struct Node {
        QString vendorId;
        QString remoteId;
        std::optional<QString> parentRemoteId; // none for a category
        QString name;
        std::optional<QString> description;
        bool isCustom = true;
        std::optional<QString> globalId;
        QDateTime createdAt;
        QDateTime updatedAt;
        bool isDeleted = false;
        bool isSynced = false;
    };

    // A time as these nodes carry it: ISO-8601 text, or a whole number of epoch milliseconds; a
    // missing one is this terminal's now, any other value refuses the node.
    static QDateTime readTime(const QJsonValue& value, const QString& key, const Now& now);
    // `parentKey` and `globalKey` name the level's keys ("" for a category's parent).
    static Node jsonToNode(const QJsonObject& json, const QString& parentKey, const QString& globalKey, const Now& now);

    // `hydrate` puts the shop profile on the pending hydration list (after sub-categories or product
    // types were written).
    static ChangeApplication::Applier categoryApplier();
    static ChangeApplication::Applier subcategoryApplier(std::function<void(const Vendor&)> hydrate);
    static ChangeApplication::Applier productTypeApplier(std::function<void(const Vendor&)> hydrate);
};
