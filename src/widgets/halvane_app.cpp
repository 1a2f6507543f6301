#include "widgets/halvane_app.h"

#include <QWidget>

HalvaneApp::HalvaneApp(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QString::fromUtf8(kWindowTitle));
    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("rootView"));
    setCentralWidget(root);
}

void HalvaneApp::showAndFocus() {
    showMaximized();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}
