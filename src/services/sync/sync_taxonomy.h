#pragma once

#include "models/vendor.h"

// What the sign-in and reconnect sequences ask of the taxonomy: the shop's chosen part of the global
// taxonomy made present locally, and the global categories and taxonomy brought up to date. The
// taxonomy registers one with the sync engine; while none is registered these steps are skipped
// with a log line. Each call is blocking, never on the GUI thread, and logs its own failures.
class SyncTaxonomy {
public:
    virtual ~SyncTaxonomy() = default;
    virtual void hydrateSelectedTaxonomy(const Vendor& vendor) = 0;
    virtual void syncCategoriesDelta() = 0;
    virtual void syncTaxonomyDelta() = 0;
};
