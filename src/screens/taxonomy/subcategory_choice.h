#pragma once

#include <optional>

#include "models/taxonomy_models.h"

// What the sub-category picker closes with: the picked cloud sub-category and its category, when
// the cache holds it.
struct SubcategoryChoice {
    SubCategory sub;
    std::optional<Category> cat;
};
