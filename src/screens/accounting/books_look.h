#pragma once

#include <QColor>
#include <QString>

// The app bars of the books' screens: a bar takes the sweep of what its statement shows, which the
// theme's one app bar cannot, so its sheet is written here from the theme's tones once.
namespace BooksLook {

// The fills of a statement's app bar: blue while the books balance, red when they do not or show a
// loss, green for a profit; dark at the left, lighter at the right, as the statement's hero below it.
const QString& balancedSweep();
const QString& lossSweep();
const QString& profitSweep();
// A screen's app bar on `background` (a colour or a gradient), its title and buttons white and a
// disabled button in `disabled`. Either may name a tone as "@name".
QString appBar(const QString& background, const QString& disabled);

} // namespace BooksLook
