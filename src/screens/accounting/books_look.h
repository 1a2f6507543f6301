#pragma once

#include <QString>

// The sheet of the journal screen's app bar, which still names its colours itself; the other books'
// screens take the theme's bar in their statement's tone (`Role::toneBar`).
namespace BooksLook {

// A screen's app bar on `background` (a colour or a gradient), its title and buttons white and a
// disabled button in `disabled`. Either may name a tone as "@name".
QString appBar(const QString& background, const QString& disabled);

} // namespace BooksLook
