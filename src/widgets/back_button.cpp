/*
 * Makes a button that asks the screen's router to close it.
 */
#include "widgets/back_button.h"

#include <QPushButton>

#include "config/app_router.h"

QPushButton* backButton(QWidget* screen) {
    auto* back = new QPushButton(QStringLiteral("←"), screen);
    back->setToolTip(QStringLiteral("Back"));
    // The router is looked up at each click, so the screen need not be under one yet when the
    // button is made.
    QObject::connect(back, &QPushButton::clicked, screen, [screen] {
        if (AppRouter* router = AppRouter::of(screen)) router->maybePop();
    });
    return back;
}
