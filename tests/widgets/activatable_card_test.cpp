#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "widgets/activatable_card.h"

namespace {

// A card opens its page once per tap or key press: never for a release that ends a press made
// elsewhere, a press dragged off the card, or the repeats of a held key.
TEST(ActivatableCard, OnlyATapBegunOnItOrAFreshKeyPressActivatesIt) {
    ActivatableCard card;
    card.resize(200, 80);
    card.show();
    QSignalSpy activated(&card, &ActivatableCard::activated);
    const QPoint inside(20, 20);
    const QPoint outside(400, 20);

    QTest::mouseClick(&card, Qt::LeftButton, {}, inside);
    EXPECT_EQ(activated.count(), 1);

    QTest::mouseRelease(&card, Qt::LeftButton, {}, inside);
    EXPECT_EQ(activated.count(), 1) << "a release with no press on the card";

    QTest::mousePress(&card, Qt::LeftButton, {}, inside);
    QTest::mouseRelease(&card, Qt::LeftButton, {}, outside);
    EXPECT_EQ(activated.count(), 1) << "a press dragged off the card";

    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Space)}) {
        QKeyEvent fresh(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(&card, &fresh);
        QApplication::sendEvent(&card, &repeat);
    }
    EXPECT_EQ(activated.count(), 4);
}

} // namespace
