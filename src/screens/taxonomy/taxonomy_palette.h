#pragma once

#include <QColor>

#include "widgets/theme_tones.h"

// The tone of each level of the taxonomy tree, which its tiles, crumbs and spinners carry: the
// categories in blue, the sub-categories in green, the product types in orange. What the shop has
// takes `tone::successDeep`, a lock `tone::amber`, a removal `tone::danger`, an edit `tone::accent`.
// Looks only: no node stores a colour.
namespace taxonomy_palette {

inline QColor levelColour(int level) {
    return level == 1 ? tone::accent : level == 2 ? tone::success : tone::warning;
}

} // namespace taxonomy_palette
