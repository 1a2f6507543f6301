#pragma once

#include <QColor>

#include "widgets/theme_tones.h"

// The tones that carry meaning on the taxonomy screens: one per level of the tree, the shop's own
// (selected) nodes, locks and the two kinds of action. Looks only: no node stores a colour.
namespace taxonomy_palette {

inline const QColor& kLevel1 = tone::accent;        // categories
inline const QColor& kLevel2 = tone::success;       // sub-categories
inline const QColor& kLevel3 = tone::warning;       // product types
inline const QColor& kSelected = tone::successDeep; // what the shop has
inline const QColor& kLock = tone::amber;
inline const QColor& kRemove = tone::danger;
inline const QColor& kEdit = tone::accent;

inline QColor levelColour(int level) { return level == 1 ? kLevel1 : level == 2 ? kLevel2 : kLevel3; }

inline QColor faint(QColor colour) {
    colour.setAlpha(28);
    return colour;
}

} // namespace taxonomy_palette
