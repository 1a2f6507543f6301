#include "widgets/card_list_pages.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/loading_pane.h"

CardListPages CardListPages::make(QWidget* parent, const QColor& accent, bool canFail) {
    CardListPages pages;
    auto* pane = new LoadingPane(parent);
    pages.stack = pane;
    pane->setBusySpinner(accent);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(scroll);
    pages.cards = new QVBoxLayout(host);
    pages.cards->setSpacing(8);
    pages.cards->addStretch(1);
    scroll->setWidget(host);
    pane->setContent(scroll);
    auto* empty = new QWidget;
    pages.emptyColumn = new QVBoxLayout(empty);
    pages.emptyColumn->addStretch(1);
    pane->setEmptyPage(empty);
    if (!canFail) return pages;
    pages.error = pane->failureLabel();
    pages.retry = pane->retryButton();
    pane->setRetryable(true);
    return pages;
}
