#include "widgets/card_list_pages.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "widgets/busy_spinner.h"

CardListPages CardListPages::make(QWidget* parent, const QColor& accent, bool canFail) {
    CardListPages pages;
    pages.stack = new QStackedWidget(parent);
    auto* busy = new QWidget(pages.stack);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(accent, 36, busy), 0, Qt::AlignCenter);
    auto* scroll = new QScrollArea(pages.stack);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(scroll);
    pages.cards = new QVBoxLayout(host);
    pages.cards->setSpacing(8);
    pages.cards->addStretch(1);
    scroll->setWidget(host);
    auto* empty = new QWidget(pages.stack);
    pages.emptyColumn = new QVBoxLayout(empty);
    pages.emptyColumn->addStretch(1);
    pages.stack->addWidget(busy);
    pages.stack->addWidget(scroll);
    pages.stack->addWidget(empty);
    if (!canFail) return pages;

    auto* failed = new QWidget(pages.stack);
    auto* failedColumn = new QVBoxLayout(failed);
    failedColumn->addStretch(1);
    pages.error = new QLabel(failed);
    pages.error->setWordWrap(true);
    pages.error->setAlignment(Qt::AlignCenter);
    pages.error->setTextFormat(Qt::PlainText);
    failedColumn->addWidget(pages.error);
    pages.retry = new QPushButton(QStringLiteral("Retry"), failed);
    pages.retry->setObjectName(QStringLiteral("retry"));
    failedColumn->addWidget(pages.retry, 0, Qt::AlignHCenter);
    failedColumn->addStretch(1);
    pages.stack->addWidget(failed);
    return pages;
}
