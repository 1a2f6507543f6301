#pragma once

class QString;
class QToolButton;
class QWidget;

// A glyph button of an app bar, named `name` and by its tip for the keyboard's and the reader's
// sake; `flat` draws no frame until the pointer is on it.
QToolButton* barButton(const QString& name, const QString& glyph, const QString& tip, QWidget* parent,
                       bool flat = false);
