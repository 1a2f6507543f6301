#pragma once

class QLayout;

// Empties a layout that is rebuilt, nested layouts included. Each widget leaves the tree at once (a
// look-up by name no longer finds the old rows) but is freed later: the one tapped may be among
// them, still inside its own signal.
void clearLayout(QLayout* layout);
