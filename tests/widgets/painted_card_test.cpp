/*
 * Feeds synthetic mouse events to the click filter and samples painted pixels of the box drawer.
 * Each click case replays its steps against one `pressed` variable that carries over from press to
 * release, while a callback reports which control lies under the pointer and logs those that fire.
 * The painting test draws on small in-memory images and reads single pixels on either side of the
 * box and ring edges.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <vector>

#include "widgets/painted_card.h"

namespace {

// One mouse event at height 3. The button defaults to left, so a case names it only when it uses
// another.
struct Step {
    QEvent::Type type;
    int x;
    Qt::MouseButton button = Qt::LeftButton;
};

// The expected result of the step at the same index: `handled` without `taken` is a click the list
// still gets to see.
struct Outcome {
    bool handled;
    bool taken;
};

// `outcomes` needs one entry per step, as the loop indexes both together; `fired` holds control
// numbers in firing order.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Outcome> outcomes;
    std::vector<int> fired;
};

// Two controls side by side, 0 over x 0..9 and 1 over x 10..19; nothing further right.
int controlAt(int x) { return x < 10 ? 0 : x < 20 ? 1 : -1; }

constexpr QEvent::Type press = QEvent::MouseButtonPress;
constexpr QEvent::Type release = QEvent::MouseButtonRelease;
constexpr QEvent::Type twice = QEvent::MouseButtonDblClick;

// A control fires only on a release over the control its press went down on; the clicks that
// touch a control are kept from the list, the rest reach it.
TEST(PaintedCard, AControlFiresOnlyOnAReleaseOverTheControlItWasPressedOn) {
    const std::vector<Case> cases = {
        {"press and release on one control", {{press, 5}, {release, 6}}, {{true, true}, {true, true}}, {0}},
        {"release slid to the next control", {{press, 5}, {release, 15}}, {{true, true}, {true, true}}, {}},
        {"release slid off every control", {{press, 5}, {release, 40}}, {{true, true}, {true, true}}, {}},
        {"click beside the controls", {{press, 40}, {release, 41}}, {{true, false}, {true, false}}, {}},
        {"press beside, release on a control", {{press, 40}, {release, 5}}, {{true, false}, {true, true}}, {}},
        {"double click then release", {{twice, 15}, {release, 15}}, {{true, true}, {true, true}}, {1}},
        {"right button", {{press, 5, Qt::RightButton}, {release, 5, Qt::RightButton}}, {{false, false}, {false, false}},
         {}},
        {"a second click after a slid one", {{press, 5}, {release, 15}, {press, 15}, {release, 15}},
         {{true, true}, {true, true}, {true, true}, {true, true}}, {1}},
    };
    for (const Case& c : cases) {
        // -1 stands for no control. It is declared per case so that no press leaks into the next
        // one.
        int pressed = -1;
        std::vector<int> fired;
        // Answers which control is hit whether or not `take` is set, but records it only when set.
        // A press at 5 thus reports control 0 without firing it.
        const auto clickAt = [&fired](const QPoint& pos, bool take) {
            const int hit = controlAt(pos.x());
            if (take && hit >= 0) fired.push_back(hit);
            return hit;
        };
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // Qt reports the buttons still down after the event: none after a single-button
            // release, the button itself on a press or double click.
            const Qt::MouseButtons held = s.type == release ? Qt::NoButton : Qt::MouseButtons(s.button);
            QMouseEvent event(s.type, QPointF(s.x, 3), QPointF(s.x, 3), s.button, held, Qt::NoModifier);
            const painted::ControlClick got = painted::filterControlClick(&event, pressed, clickAt);
            EXPECT_EQ(got.handled, c.outcomes[i].handled) << c.name << " step " << i;
            EXPECT_EQ(got.taken, c.outcomes[i].taken) << c.name << " step " << i;
        }
        EXPECT_EQ(fired, c.fired) << c.name;
        EXPECT_EQ(pressed, -1) << c.name << ": a release leaves no control pressed";
    }
}

TEST(PaintedCard, OtherEventsAreLeftToTheList) {
    // Starts with control 0 pressed, so that a reset to -1 by the move would show.
    int pressed = 0;
    int asked = 0;
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 3), QPointF(5, 3), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    const painted::ControlClick got = painted::filterControlClick(&move, pressed, [&asked](const QPoint&, bool) {
        ++asked;
        return 0;
    });
    EXPECT_FALSE(got.handled);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(pressed, 0) << "a move mid-press keeps the pressed control";
}

// The ring is drawn wholly inside the box it is given, so two cards side by side never overdraw.
TEST(PaintedCard, ABoxsRingStaysInsideItsBox) {
    // The box covers x 5 to 34, so 4 and 35 are the first pixels outside. With width 3 the ring
    // takes 5, 6 and 7, and the fill starts at 8.
    for (int width : {1, 2, 3}) {
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painted::roundedBox(&painter, QRectF(5, 5, 30, 20), QColor(Qt::green), QColor(Qt::red), width, 0);
        painter.end();
        EXPECT_EQ(image.pixelColor(4, 15), QColor(Qt::white)) << width;
        EXPECT_EQ(image.pixelColor(35, 15), QColor(Qt::white)) << width;
        EXPECT_EQ(image.pixelColor(5, 15), QColor(Qt::red)) << width;
        EXPECT_EQ(image.pixelColor(5 + width - 1, 15), QColor(Qt::red)) << width;
        EXPECT_EQ(image.pixelColor(5 + width, 15), QColor(Qt::green)) << width;
        EXPECT_EQ(image.pixelColor(20, 15), QColor(Qt::green)) << width;
    }
    // No ring without a width or a colour: the fill reaches where the ring would be.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painted::roundedBox(&painter, QRectF(2, 2, 16, 16), QColor(Qt::green), QColor(Qt::red), 0, 0);
    // A default `QColor` is invalid, which stands for no ring colour. Pixel 23 lies in the two
    // columns, 22 and 23, that a ring of width 2 would have covered.
    painted::roundedBox(&painter, QRectF(22, 2, 16, 16), QColor(Qt::green), QColor(), 2, 0);
    painter.end();
    EXPECT_EQ(image.pixelColor(2, 10), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(23, 10), QColor(Qt::green));
}

} // namespace
