/*
 * Sets up one scroll area for pages and strips alike; an empty widget replaces missing content, so
 * widget() gives the caller something to fill.
 */
#include "widgets/scroll_page.h"

#include <QScrollArea>

QScrollArea* scrollPage(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content ? content : new QWidget);
    return scroll;
}

QScrollArea* scrollStrip(QWidget* content, QWidget* parent) {
    QScrollArea* scroll = scrollPage(content, parent);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}
