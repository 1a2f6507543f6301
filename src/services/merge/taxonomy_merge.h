#pragma once

#include <QJsonObject>
#include <functional>

#include "models/taxonomy_models.h"
#include "services/merge/change_application.h"

// The merges of the cloud's product tree as other terminals hold it ("categories", "subCategories",
// "productTypes", "attributes"): nodes known by the cloud's remote id within their vendor, judged by
// the one order of versions where a node without a time is older than any timed one. A held node
// that arrives renamed renames the shop's products under the same parents in the node's savepoint;
// the products keep their time and sync flag, since every terminal renames its own.
struct TaxonomyMerge {
    using Now = std::function<QDateTime()>;


    static ChangeApplication::Applier categoryApplier();
    static ChangeApplication::Applier subCategoryApplier();
    static ChangeApplication::Applier productTypeApplier();
    static ChangeApplication::Applier attributeApplier();
};
