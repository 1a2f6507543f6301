/*
 * Builds a borderless scroll area, owned by `parent` when one is given.
 */
#include "widgets/frameless_scroll.h"

#include <QScrollArea>

QScrollArea* framelessScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}
