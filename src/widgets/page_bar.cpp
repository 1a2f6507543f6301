/*
 * Builds the title label and top bar of a pushed screen; the bar is returned without a parent, so
 * the caller must put it into a layout.
 */
#include "widgets/page_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "widgets/back_button.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

QLabel* pageTitle(const QString& text, QWidget* parent) {
    QLabel* title = plainLabel(text, parent, Role::title);
    title->setObjectName(QStringLiteral("title"));
    return title;
}

QHBoxLayout* pageBar(QWidget* screen, QWidget* title) {
    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton(screen));
    // The stretch gives the title the spare width, which pushes buttons added later to the far
    // end.
    bar->addWidget(title, 1);
    return bar;
}
