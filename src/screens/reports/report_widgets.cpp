/*
 * Builds the parts the report screens share, the top bar with its back button and the busy page,
 * and leaves the wiring of titles, actions and cancelling to the calling screen.
 */
#include "screens/reports/report_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/busy_spinner.h"

namespace report_widgets {

// The router is looked up at the press, not when the button is built, so a screen may be built
// before it has one; without a router the press does nothing.
QPushButton* backButton(QWidget* screen, QWidget* parent) {
    auto* back = new QPushButton(QStringLiteral("←"), parent);
    back->setObjectName(QStringLiteral("backButton"));
    back->setFlat(true);
    QObject::connect(back, &QPushButton::clicked, screen, [screen] {
        if (AppRouter* router = AppRouter::of(screen)) router->maybePop();
    });
    return back;
}

QFrame* appBar(QWidget* screen, QWidget* parent, QHBoxLayout*& row) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QStringLiteral("appBar"));
    theme::setRole(bar, Role::appBar);
    row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(backButton(screen, bar));
    return bar;
}

// The page has no parent, so the caller must hand it to an owner. The stretches above and below
// keep the column centred.
ProgressPage progressPage(const QColor& spinner, int barWidth) {
    ProgressPage p;
    p.page = new QWidget;
    auto* column = new QVBoxLayout(p.page);
    column->addStretch(1);
    column->addWidget(new BusySpinner(spinner, 32, p.page), 0, Qt::AlignCenter);
    p.bar = new QProgressBar(p.page);
    p.bar->setFixedWidth(barWidth);
    column->addWidget(p.bar, 0, Qt::AlignCenter);
    p.cancel = new QPushButton(QStringLiteral("Cancel"), p.page);
    column->addWidget(p.cancel, 0, Qt::AlignCenter);
    column->addStretch(1);
    return p;
}

} // namespace report_widgets
