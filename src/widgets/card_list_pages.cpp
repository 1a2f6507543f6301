/*
 * Builds the pages of a card list inside a loading pane and gives access to the cards. The layout
 * itself is the only record of them: counting, finding, adding and clearing all work on its items,
 * and all rely on the stretch that make() puts in first staying last.
 */
#include "widgets/card_list_pages.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "widgets/loading_pane.h"
#include "widgets/scroll_page.h"

CardListPages CardListPages::make(QWidget* parent, const QColor& accent, bool canFail) {
    CardListPages pages;
    auto* pane = new LoadingPane(parent);
    pages.stack = pane;
    pane->setBusySpinner(accent);
    QScrollArea* scroll = scrollPage();
    pages.cards = new QVBoxLayout(scroll->widget());
    pages.cards->setSpacing(8);
    pages.cards->addStretch(1);
    pane->setContent(scroll);
    auto* empty = new QWidget;
    pages.emptyColumn = new QVBoxLayout(empty);
    pages.emptyColumn->addStretch(1);
    pane->setEmptyPage(empty);
    // Without failure handling, error and retry stay null, so a caller may use them only after
    // passing canFail as true.
    if (!canFail) return pages;
    pages.error = pane->failureLabel();
    pages.retry = pane->retryButton();
    pane->setRetryable(true);
    return pages;
}

QLabel* CardListPages::emptyLine(const QString& text, const char* name) const {
    auto* line = new QLabel(text, emptyColumn->parentWidget());
    line->setTextFormat(Qt::PlainText);
    if (name) line->setObjectName(QString::fromLatin1(name));
    emptyColumn->addWidget(line, 0, Qt::AlignHCenter);
    return line;
}

QString CardListPages::pageName(const LoadingPane& pane) {
    // The order must match the Page enum, since the pane's current index picks the name.
    static const char* const names[] = {"loading", "list", "empty", "error"};
    const int page = pane.currentIndex();
    return page >= 0 && page < 4 ? QString::fromLatin1(names[page]) : QString();
}

// Leaves out the closing stretch: three cards make four items, with valid indexes 0 to 2.
int CardListPages::cardCount() const { return cards->count() - 1; }

QWidget* CardListPages::card(int index) const {
    if (index < 0 || index >= cardCount()) return nullptr;
    return cards->itemAt(index)->widget();
}

void CardListPages::addCard(QWidget* card) const { cards->insertWidget(cardCount(), card); }

void CardListPages::clearCards() const {
    while (cardCount() > 0) {
        // takeAt() only detaches the item, so the widget and the item are each deleted here. The
        // widget goes at once, so this must not be called from a card's own signal or event
        // handler.
        QLayoutItem* item = cards->takeAt(0);
        delete item->widget();
        delete item;
    }
}

QString CardListPages::cardText(int index, const QString& name) const {
    const QWidget* shown = card(index);
    const auto* label = shown ? shown->findChild<QLabel*>(name) : nullptr;
    return label ? label->text() : QString();
}
