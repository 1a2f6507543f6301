#pragma once

#include <QColor>

#include "widgets/loading_pane.h"

class QLabel;
class QPushButton;
class QString;
class QVBoxLayout;
class QWidget;

// The loading pane of a list of cards (widgets/loading_pane.h), its pages in this order: a spinner
// while it loads, its cards in a scrolling column, what it shows when there are none, and, where a
// load can fail, the failure's text over a "Retry" (object name "retry") that the screen connects.
struct CardListPages {
    enum Page { loading = 0, list = 1, empty = 2, failed = 3 };

    LoadingPane* stack = nullptr;
    // Ends in a stretch: cards go in before it.
    QVBoxLayout* cards = nullptr;
    // Opened by a stretch; the screen adds its lines and closes it with another.
    QVBoxLayout* emptyColumn = nullptr;
    QLabel* error = nullptr;
    QPushButton* retry = nullptr;

    static CardListPages make(QWidget* parent, const QColor& accent, bool canFail);

    // A line of plain text on the empty page, centred, after the lines before it; `name` is its
    // object name.
    QLabel* emptyLine(const QString& text, const char* name = nullptr) const;
    // The page shown: "loading", "list", "empty" or "error"; of any loading pane by its state.
    QString pageName() const { return pageName(*stack); }
    static QString pageName(const LoadingPane& pane);
    // The cards shown, in their order: the widgets before the column's closing stretch.
    int cardCount() const;
    QWidget* card(int index) const;
    // Puts `card` after the others; the column's host takes it.
    void addCard(QWidget* card) const;
    // Deletes every card.
    void clearCards() const;
    // The text of the label named `name` on the card at `index`; "" when there is none.
    QString cardText(int index, const QString& name) const;
};
