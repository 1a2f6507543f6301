#pragma once

class QScrollArea;
class QWidget;

// The scroll area a page or a column of cards stands in: no frame of its own, and its content as
// wide as the area (only the height scrolls past it).
QScrollArea* framelessScroll(QWidget* parent = nullptr);
