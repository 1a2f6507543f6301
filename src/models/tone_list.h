/*
 * Holds a palette as a list macro: QUARNO_TONES hands each name and value pair to the macro passed
 * as X, and what comes out depends on that macro. Here the list is expanded once, into quint32
 * constants in tone::argb. Code that includes this header can expand the same list again with a
 * macro of its own, so QUARNO_TONES stays defined at the end while the helper macro is undefined.
 * Both parts of an entry are pasted into a declaration, so a name must be a valid C++ identifier,
 * used once in the list, and a value must be an integer that fits 32 bits.
 */
#pragma once

#include <QtGlobal>

// Every colour a screen may use, named by what it is for. A screen never writes a colour of its
// own: painters take `tone::x`, style sheets write `@x` and pass through `AppTheme::css`, so the
// look changes here and nowhere else. Values are 0xAARRGGBB.
//
// The list itself needs no Qt Gui, so the models can name a tone as its ARGB value (`tone::argb::x`);
// everything with a window takes the colours from widgets/theme_tones.h.
#define QUARNO_TONES(X)                                                                                                \
    /* text, darkest first */                                                                                          \
    X(inkStrong, 0xFF212121)                                                                                           \
    X(ink, 0xFF263238)                                                                                                 \
    X(inkSoft, 0xFF37474F)                                                                                             \
    X(inkMuted, 0xFF6B7280)                                                                                            \
    X(inkFaint, 0xFF9E9E9E)                                                                                            \
    /* lines and fills */                                                                                              \
    X(line, 0xFFE5E7EB)                                                                                                \
    X(lineStrong, 0xFFCFD8DC)                                                                                          \
    X(fill, 0xFFF5F5F5)                                                                                                \
    X(fillFaint, 0xFFFAFAFA)                                                                                           \
    X(page, 0xFFF8FAFF)                                                                                                \
    X(surface, 0xFFFFFFFF)                                                                                             \
    X(shadow, 0x64000000)                                                                                              \
    X(scrim, 0x33000000)                                                                                               \
    /* the shop's blue: headings and primary actions */                                                                \
    X(primary, 0xFF0D47A1)                                                                                             \
    X(accent, 0xFF1565C0)                                                                                              \
    X(action, 0xFF2563EB)                                                                                              \
    X(indigo, 0xFF1A237E)                                                                                              \
    X(accentSoft, 0xFFBBDEFB)                                                                                          \
    X(accentTint, 0xFFE3F2FD)                                                                                          \
    X(accentFaint, 0xFFEFF6FF)                                                                                         \
    X(indigoTint, 0xFFE8EAF6)                                                                                          \
    X(bannerStart, 0xFF1E3C72)                                                                                         \
    X(bannerEnd, 0xFF2A5298)                                                                                           \
    /* money in, done, in stock */                                                                                     \
    X(success, 0xFF2E7D32)                                                                                             \
    X(successDeep, 0xFF1B5E20)                                                                                         \
    X(successBright, 0xFF00C853)                                                                                       \
    X(successSoft, 0xFFA5D6A7)                                                                                         \
    X(successTint, 0xFFE8F5E9)                                                                                         \
    X(teal, 0xFF00695C)                                                                                                \
    X(tealTint, 0xFFE0F2F1)                                                                                            \
    X(cyan, 0xFF00838F)                                                                                                \
    X(cyanTint, 0xFFE0F7FA)                                                                                            \
    /* money out, errors, refusals */                                                                                  \
    X(danger, 0xFFC62828)                                                                                              \
    X(dangerDeep, 0xFFB71C1C)                                                                                          \
    X(alert, 0xFFB00020)                                                                                               \
    X(dangerSoft, 0xFFEF9A9A)                                                                                          \
    X(dangerTint, 0xFFFFEBEE)                                                                                          \
    /* attention: low stock, pending, near expiry */                                                                   \
    X(warning, 0xFFE65100)                                                                                             \
    X(warningDeep, 0xFFB45309)                                                                                         \
    X(amber, 0xFFFFC107)                                                                                               \
    X(warningSoft, 0xFFFFCC80)                                                                                         \
    X(warningTint, 0xFFFFF3E0)                                                                                         \
    /* further kinds, where a list tells several apart */                                                              \
    X(purple, 0xFF6A1B9A)                                                                                              \
    X(purpleSoft, 0xFFCE93D8)                                                                                          \
    X(purpleTint, 0xFFF3E5F5)                                                                                          \
    X(pink, 0xFFAD1457)                                                                                                \
    X(pinkTint, 0xFFFCE4EC)                                                                                            \
    /* the books' kinds of transaction that no other tone names */                                                     \
    X(rust, 0xFFBF360C)                                                                                                \
    X(indigoDeep, 0xFF4527A0)                                                                                          \
    X(olive, 0xFF558B2F)                                                                                               \
    X(slate, 0xFF455A64)

namespace tone::argb {
// Turns one entry into one constant: X(danger, 0xFFC62828) becomes `inline constexpr quint32
// danger = 0xFFC62828;`, that is alpha FF, red C6, green 28, blue 28. X(scrim, 0x33000000) is
// black at alpha 0x33, 51 of 255 or 20 % opaque. The alpha byte has to be written out: a value of
// six digits still compiles but has alpha 0, fully transparent. The type is unsigned because a
// value with alpha 0x80 or more does not fit a signed 32-bit integer. `inline` lets many source
// files include the header and share one definition of each constant.
#define QUARNO_TONE_VALUE(name, value) inline constexpr quint32 name = value;
// Expands to one declaration for each entry, in list order. No semicolon follows, since each
// expansion ends with its own. An entry added to the list needs no edit here; a removed one makes
// the code that still names it fail to compile. Two entries may share a value but not a name,
// which would be a redefinition. Within the list each line but the last ends in a backslash, so an
// entry put after `slate` needs one added to the `slate` line. The headings there are block
// comments because a // comment would swallow the lines joined after it.
QUARNO_TONES(QUARNO_TONE_VALUE)
#undef QUARNO_TONE_VALUE
} // namespace tone::argb
