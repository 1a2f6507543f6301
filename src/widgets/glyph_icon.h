#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// A one-colour icon drawn from a text glyph, for the marks the sign-in widgets show.
QIcon glyphIcon(const QString& glyph, const QColor& color, int size = 20);
