#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "utils/local_time_zone.h"
#include "widgets/halvane_app.h"

int main(int argc, char** argv) {
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarno Terminal"));
    QApplication::setOrganizationName(QStringLiteral("Quarno"));

    HalvaneApp window;
    window.showAndFocus();

    // --self-check: report the window as the user would see it, then quit (used by the start-up test).
    if (QApplication::arguments().contains(QStringLiteral("--self-check"))) {
        QTimer::singleShot(200, &app, [&window] {
            std::printf("title=%s\nmaximized=%d\nvisible=%d\nactive=%d\n", qPrintable(window.windowTitle()),
                        int(window.isMaximized()), int(window.isVisible()), int(window.isActiveWindow()));
            std::fflush(stdout);
            QApplication::quit();
        });
    }
    return app.exec();
}
