#pragma once

#include <QColor>

// The colours that carry meaning on the taxonomy screens: one per level of the tree, the shop's own
// (selected) nodes, locks and the two kinds of action.
namespace taxonomy_palette {

inline const QColor kLevel1(0x15, 0x65, 0xC0);   // categories
inline const QColor kLevel2(0x2E, 0x7D, 0x32);   // sub-categories
inline const QColor kLevel3(0xE6, 0x51, 0x00);   // product types
inline const QColor kSelected(0x1B, 0x5E, 0x20); // what the shop has
inline const QColor kLock(0xFF, 0xA0, 0x00);
inline const QColor kRemove(0xD3, 0x2F, 0x2F);
inline const QColor kEdit(0x19, 0x76, 0xD2);

inline QColor levelColour(int level) { return level == 1 ? kLevel1 : level == 2 ? kLevel2 : kLevel3; }

inline QColor faint(QColor colour) {
    colour.setAlpha(28);
    return colour;
}

} // namespace taxonomy_palette
