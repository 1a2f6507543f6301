#include "widgets/halvane_app.h"

#include <QApplication>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QWidget>

#include "config/app_router.h"
#include "config/app_routes.h"
#include "providers/app_context.h"
#include "widgets/app_theme.h"
#include "widgets/cert_mismatch_overlay.h"

HalvaneApp::HalvaneApp(QWidget* parent) : QMainWindow(parent) {
    // The light theme always: a dark system appearance must not change the look. Set before any
    // widget is shown, so that nothing is drawn twice: once in the system's look, then in ours.
    if (auto* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    const Theme theme = AppTheme::lightTheme();
    QApplication::setPalette(theme.palette);
    qApp->setStyleSheet(theme.styleSheet);

    setWindowTitle(QString::fromUtf8(kWindowTitle));
    auto* starting = new QWidget(this);
    starting->setObjectName(QStringLiteral("startingView"));
    setCentralWidget(starting);
    setMinimumSize(800, 600);
    resize(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

HalvaneApp::~HalvaneApp() {
    // The screens go with the window; the router must not outlive its view's pages unnoticed.
    delete takeCentralWidget();
    m_router.reset();
}

void HalvaneApp::showAndFocus() {
    showMaximized();
    raise();
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
}

void HalvaneApp::run(AppContext& context) {
    if (m_router) return;
    m_router = createAppRouter(context);
    m_overlay = new CertMismatchOverlay(context.certificatePinner(), m_router->view());
    m_overlay->setObjectName(QStringLiteral("rootView"));
    delete takeCentralWidget();
    setCentralWidget(m_overlay);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    escape->setAutoRepeat(true);
    connect(escape, &QShortcut::activated, m_router.get(), [router = m_router.get()] { router->maybePop(); });

    m_router->go(QStringLiteral("/"));
}
