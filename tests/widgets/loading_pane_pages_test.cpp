/*
 * Checks the order in which LoadingPane stacks the parts of its busy and failure pages. Each test
 * sets the pane up, finds a page by its object name and compares the parts' indexes in that page's
 * vertical layout, where a smaller index stands higher. Nothing is shown or loaded, so no events
 * or waiting are needed.
 */
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "widgets/busy_spinner.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_tones.h"

namespace {

QWidget* page(const LoadingPane& pane, const char* name) { return pane.findChild<QWidget*>(QString::fromLatin1(name)); }

// Where `widget` stands in its page's column (−1 when it is not in it).
int place(QWidget* widget) {
    // A parent with another kind of layout, or none, also gives −1.
    auto* column = qobject_cast<QVBoxLayout*>(widget->parentWidget()->layout());
    return column ? column->indexOf(widget) : -1;
}

TEST(LoadingPanePages, TheBusySpinnerStandsAloneOrOverItsText) {
    struct Case {
        const char* name;
        QString text;
    };
    for (const Case& c : {Case{"plain", {}}, Case{"worded", QStringLiteral("Loading taxonomy…")}}) {
        SCOPED_TRACE(c.name);
        LoadingPane pane;
        pane.setBusySpinner(tone::accent, 32, c.text);
        QWidget* busy = page(pane, "loadingBusy");
        ASSERT_TRUE(busy);
        auto* spinner = busy->findChild<BusySpinner*>();
        ASSERT_TRUE(spinner);
        EXPECT_EQ(pane.state(), LoadingPane::State::busy);
        const QList<QLabel*> labels = busy->findChildren<QLabel*>();
        if (c.text.isEmpty()) {
            // Without a text there must be no label at all, not an empty one that would take up
            // room.
            EXPECT_TRUE(labels.isEmpty());
            continue;
        }
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.front()->text(), c.text);
        EXPECT_LT(place(spinner), place(labels.front())) << "the spinner stands over its text";
    }
}

TEST(LoadingPanePages, AFailureSignStandsOverTheFailureAndRetryUnderIt) {
    LoadingPane pane;
    // The prefix brings its own line break; the pane joins it to the reason and adds nothing.
    pane.setFailurePrefix(QStringLiteral("Failed to load taxonomies:\n"));
    pane.setFailureSign(QStringLiteral("⚠"), tone::danger);
    pane.setRetryable(true);
    pane.showFailed(QStringLiteral("No internet"));
    EXPECT_EQ(pane.failureText(), QStringLiteral("Failed to load taxonomies:\nNo internet"));
    QWidget* failed = page(pane, "loadingFailed");
    ASSERT_TRUE(failed);
    QLabel* sign = nullptr;
    for (QLabel* label : failed->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("⚠")) sign = label;
    // The sign is found by its text, since the page's other labels are of the same type.
    ASSERT_TRUE(sign);
    EXPECT_LT(place(sign), place(pane.failureLabel()));
    EXPECT_LT(place(pane.failureLabel()), place(pane.retryButton()));
}

} // namespace
