#pragma once

#include <QColor>

#include "widgets/theme_tones.h"

// The expense list's colours of data: the tone each quarter of a year is drawn in.
namespace expense_list_style {

inline QColor quarterColour(int q) {
    switch (q) {
    case 1: return tone::purple;
    case 2: return tone::accent;
    case 3: return tone::success;
    default: return tone::pink;
    }
}

} // namespace expense_list_style
