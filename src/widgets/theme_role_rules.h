#pragma once

#include <QColor>
#include <vector>

#include "widgets/theme_roles.h"

// The theme's table of rules, one a role, and what the table and the sheets made from it share:
// read by the theme's roles alone.
namespace theme_rules {

// What a tone paints of a toned role.
enum TonePart : unsigned {
    toneText = 1,
    toneBorder = 2,
    toneFill = 4,
    toneTint = 8,     // the fill, at 12 %
    toneWash = 16,    // the fill, at 8 %
    toneChecked = 32, // a checked button's fill, its text on white
    toneLabels = 64,  // the texts the frame holds
    toneChunk = 128,  // a progress bar's filled part
    toneRing = 256,        // the border, at 30 %
    toneFocus = 512,       // the border in focus, two pixels wide
    toneSweep = 1024,      // the fill, a sweep from a deeper shade of the tone to the tone
    toneEdge = 2048,       // the left border only
    toneSoftBorder = 4096, // the border, at 40 %
};

// One role's rule: the widget kind it styles, its look, what the look cannot say as a field
// (padding, spacing), what a tone paints of it, and rules for what its frame holds or its other
// states (`%s` standing for the role's selector).
struct RoleRule {
    Role role;
    const char16_t* kind;
    RoleLook look;
    const char16_t* extra = u"";
    unsigned toneParts = 0;
    const char16_t* inner = u"";
};

constexpr float kTint = 0.12f;
constexpr float kWash = 0.08f;
constexpr float kRing = 0.3f;
// How much deeper a sweep's far end is than its tone (QColor::darker's factor).
constexpr int kSweepDepth = 140;
constexpr float kSoft = 0.4f;

// In whole steps of 255, as a style sheet writes it, so a painter's colour and the sheet's agree.
QColor withAlpha(QColor c, float alpha);
// `c` under a veil of `alpha` of 255: kept in eight bits, so the colour a sheet parses is the same.
QColor veil(QColor c, int alpha);

// Every role's rule, in the order the sheet is written.
const std::vector<RoleRule>& rules();

} // namespace theme_rules
