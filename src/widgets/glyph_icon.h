#pragma once

#include <QColor>
#include <QIcon>
#include <QString>
#include <QStringList>

// A one-colour icon drawn from a text glyph, for the marks the sign-in widgets show.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size = 20);

// Draws the icons of `glyphs` in one colour and size ahead of their use, on any thread; the
// glyphIcon calls that ask for them later take these drawings. The marks of the first screen are
// symbols that no default face holds, and finding the faces that do would otherwise fall on the GUI
// thread while the screen is built.
void prepareGlyphIcons(const QStringList& glyphs, const QColor& color, int size = 20);
