#pragma once

#include <QColor>
#include <QString>

// The style texts the books' screens share, each written from the theme's tones once and then
// handed out, so a list of a thousand rows does not resolve the same text a thousand times.
namespace BooksLook {

// A secondary line (a date, a code, a caption) in the muted ink, at `px` pixels when given.
const QString& muted(int px = 0);
// A quieter line still: an empty section's note, a snapshot's date.
const QString& faint(int px = 0);
// The message of a load or save that failed.
const QString& failed();

// A white card with a hairline border and rounded corners, for the widget named `name`.
QString card(const QString& name);

// A thin share bar: its groove in the light fill, its filled part in `colour`.
QString shareBar(const QColor& colour);

// The fills of a statement's hero and banner: blue while the books balance, red when they do not
// or show a loss, green for a profit; dark at the left, lighter at the right.
const QString& balancedSweep();
const QString& lossSweep();
const QString& profitSweep();
// A card, hero or banner named `name` filled with `background` (a sweep above), its texts white.
QString filled(const QString& name, const QString& background);

// A screen's app bar on `background` (a colour or a gradient), its title and buttons white and a
// disabled button in `disabled`. Either may name a tone as "@name".
QString appBar(const QString& background, const QString& disabled);

} // namespace BooksLook
