#include <QApplication>

#include "utils/local_time_zone.h"
#include "widgets/halvane_app.h"

int main(int argc, char** argv) {
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quarno Terminal"));
    QApplication::setOrganizationName(QStringLiteral("Quarno"));

    HalvaneApp window;
    window.showAndFocus();
    return app.exec();
}
