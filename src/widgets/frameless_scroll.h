#pragma once

class QScrollArea;
class QWidget;

// A scroll area that fits its page to its width and draws no frame: a page's column that scrolls
// inside the screen around it.
QScrollArea* framelessScroll(QWidget* parent = nullptr);
