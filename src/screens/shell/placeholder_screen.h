#pragma once

#include <QString>
#include <QWidget>

#include "config/app_router.h"

// Stands in for a screen that is not built yet: it shows the screen's title and the route it was
// opened at, and says which screen it stands for.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    // `screenName` is the class of the screen it stands for (for example "CustomersScreen").
    PlaceholderScreen(QString screenName, const QString& title, const QString& route, QWidget* parent = nullptr);

    // A route's builder of this stand-in, whatever argument the route is opened with.
    static AppRouter::ScreenBuilder builder(const QString& screenName, const QString& title);

    const QString& screenName() const { return m_screenName; }

private:
    QString m_screenName;
};
