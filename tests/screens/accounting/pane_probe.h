#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "widgets/loading_pane.h"

// What the loading pane of a screen shows, as the user sees it: its page and that page's text, and
// its "Retry" pressed.
namespace pane_probe {

inline LoadingPane* paneOf(const QWidget* screen) {
    // Rows just replaced are deleted first, so only what stands on screen is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChild<LoadingPane*>();
}

inline LoadingPane::State paneState(const QWidget* screen) { return paneOf(screen)->state(); }

// The text of the pane's page of `state`; none while it shows another.
inline QString paneText(const QWidget* screen, LoadingPane::State state) {
    const LoadingPane* pane = paneOf(screen);
    if (!pane || pane->state() != state) return {};
    if (state == LoadingPane::State::failed) return pane->failureText();
    const QLabel* l = pane->currentWidget()->findChild<QLabel*>();
    return l ? l->text() : QString();
}

// Presses the pane's "Retry", which a failure must offer.
inline void clickRetry(const QWidget* screen) {
    QPushButton* retry = paneOf(screen)->retryButton();
    EXPECT_FALSE(retry->isHidden());
    retry->click();
}

} // namespace pane_probe
