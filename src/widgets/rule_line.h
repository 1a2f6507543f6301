#pragma once

class QFrame;
class QWidget;

// A horizontal line across a column: in the theme's rule look, or, not `themed`, the style's own
// sunken line.
QFrame* ruleLine(QWidget* parent, bool themed = true);
