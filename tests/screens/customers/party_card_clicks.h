#pragma once

// Reading and clicking the party lists' painted cards as the user's pointer does.

#include <QTest>
#include <gtest/gtest.h>

#include "screens/customers/party_card_delegate.h"
#include "screens/customers/party_list_screen.h"
#include "widgets/paged_list_view.h"

namespace party_cards {

inline bool hasButton(const PartyListScreen* screen, int index, PartyCardDelegate::Button button) {
    return !screen->buttonRect(index, button).isEmpty();
}

// Clicks a card's button (the card must have it).
inline void clickButton(PartyListScreen* screen, int index, PartyCardDelegate::Button button) {
    const QRect at = screen->buttonRect(index, button);
    ASSERT_FALSE(at.isEmpty());
    QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, at.center());
}

// Clicks a card away from its buttons.
inline void clickCard(PartyListScreen* screen, int index) {
    PagedListView* list = screen->list();
    const QRect card = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.topLeft() + QPoint(card.width() / 2, 24));
}

// What the card of `index` shows for one of the delegate's roles.
inline QString cardText(const PartyListScreen* screen, int index, int role) {
    return screen->list()->model()->index(index, 0).data(role).toString();
}

} // namespace party_cards
