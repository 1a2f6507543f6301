#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "models/vendor.h"
#include "services/change_sets/change_set_decoders.h"
#include "services/merge/change_application.h"

// The merges of the shop's own taxonomy ("vendorCategories", "vendorSubcategories",
// "vendorProductTypes"): nodes known across terminals by a text remote id, naming their parent by
// the parent's remote id, judged by the one order of versions on `updatedAt`. A winner is written
// whole through the taxonomy's data-access object, which links, renames or releases the shop's
// products under it in the same savepoint. A child whose parent is not held here is skipped and
// named in the log; it lands when a later change set brings it after its parent.
struct ShopTaxonomyMerge {
    using Now = std::function<QDateTime()>;

    using Node = ChangeSetDecoders::ShopTaxonomyNode;


    // `hydrate` puts the shop profile on the pending hydration list (after sub-categories or product
    // types were written).
    static ChangeApplication::Applier categoryApplier();
    static ChangeApplication::Applier subcategoryApplier(std::function<void(const Vendor&)> hydrate);
    static ChangeApplication::Applier productTypeApplier(std::function<void(const Vendor&)> hydrate);
};
