#pragma once

class QPushButton;
class QWidget;

// The "←" at the start of a screen's bar: a press closes the screen through the router, as the
// system's Back does (a screen that refuses to close stays).
QPushButton* backButton(QWidget* screen);
