/*
 * Shows a title above the route it was opened at, centred between two stretches, and supplies the
 * closure a route uses to build it.
 */
#include "screens/shell/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(QString screenName, const QString& title, const QString& route, QWidget* parent)
    : QWidget(parent), m_screenName(std::move(screenName)) {
    // Reads the member, because the parameter was moved from in the initialiser list.
    setObjectName(m_screenName);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("placeholderTitle"));
    titleLabel->setProperty("role", QStringLiteral("appBarTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    auto* routeLabel = new QLabel(route, this);
    routeLabel->setObjectName(QStringLiteral("placeholderRoute"));
    routeLabel->setTextFormat(Qt::PlainText);
    layout->addStretch();
    layout->addWidget(titleLabel, 0, Qt::AlignHCenter);
    layout->addWidget(routeLabel, 0, Qt::AlignHCenter);
    layout->addStretch();
}

AppRouter::ScreenBuilder PlaceholderScreen::builder(const QString& screenName, const QString& title) {
    // The strings are captured by value, since the closure can run after the caller's are gone.
    // The widget has no parent yet, so whoever calls the closure takes it over.
    return [screenName, title](const RouteRequest& request) -> QWidget* {
        return new PlaceholderScreen(screenName, title, request.location);
    };
}
