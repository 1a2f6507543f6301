#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <memory>

#include "screens/catalogue/action_card_delegate.h"

namespace {

using D = ActionCardDelegate;

// A model of one card per entry, each with its buttons' texts (none: a card without a foot).
QStandardItemModel* cards(const std::vector<QStringList>& actions) {
    auto* model = new QStandardItemModel;
    for (const QStringList& texts : actions) {
        auto* item = new QStandardItem(QStringLiteral("Title"));
        item->setData(QStringLiteral("Detail"), D::DetailRole);
        if (!texts.isEmpty()) item->setData(texts, D::ActionsRole);
        model->appendRow(item);
    }
    return model;
}

// The buttons stand left to right inside the card and apart, the last one ending it, and a point
// is on the button whose rectangle holds it and on none elsewhere; a card with no buttons has none
// and stands lower than one with them.
TEST(ActionCardDelegate, ButtonsStandInOrderInsideTheCardAndAClickFindsTheOneUnderIt) {
    const std::unique_ptr<QStandardItemModel> model(
        cards({{QStringLiteral("Add to Inventory"), QStringLiteral("Dismiss")}, {QStringLiteral("WRITE OFF")}, {}}));
    const QFont font = QApplication::font();
    const QRect row(0, 0, 600, 140);
    for (int r = 0; r < 2; ++r) {
        SCOPED_TRACE(r);
        const QModelIndex at = model->index(r, 0);
        const std::vector<QRect> buttons = D::actionRects(row, at, font);
        ASSERT_EQ(int(buttons.size()), model->index(r, 0).data(D::ActionsRole).toStringList().size());
        const QRect card = D::cardRect(row);
        EXPECT_GT(buttons.back().right(), card.center().x());
        EXPECT_LT(buttons.back().right(), card.right());
        EXPECT_LT(buttons.back().bottom(), card.bottom());
        for (size_t i = 0; i < buttons.size(); ++i) {
            EXPECT_TRUE(card.contains(buttons[i])) << i;
            EXPECT_EQ(D::actionAt(row, at, font, buttons[i].center()), int(i));
            if (i > 0) {
                EXPECT_LT(buttons[i - 1].right(), buttons[i].left());
            }
        }
        EXPECT_EQ(D::actionAt(row, at, font, QPoint(buttons.front().left() - 2, buttons.front().center().y())), -1);
        EXPECT_EQ(D::actionAt(row, at, font, card.topLeft() + QPoint(4, 4)), -1);
    }
    const QModelIndex bare = model->index(2, 0);
    EXPECT_TRUE(D::actionRects(row, bare, font).empty());
    D delegate;
    QStyleOptionViewItem option;
    option.font = font;
    option.rect = row;
    EXPECT_LT(delegate.sizeHint(option, bare).height(), delegate.sizeHint(option, model->index(1, 0)).height());
}

} // namespace
