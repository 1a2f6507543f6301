#include "app/halvane_app.h"

#include <algorithm>

#include <QApplication>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QWidget>

#include "config/app_router.h"
#include "app/app_routes.h"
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
    // Where no window manager maximizes the window (a bare X server, a kiosk), this first frame is
    // what shows: it fits the screen, so a small one does not cut the screens off at its edges.
    QSize first(1280, 800);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        first = first.boundedTo(available.size()).expandedTo(minimumSize());
        QRect frame(QPoint(), first);
        frame.moveCenter(available.center());
        frame.moveTopLeft(QPoint(std::max(frame.left(), available.left()), std::max(frame.top(), available.top())));
        resize(first);
        move(frame.topLeft());
    } else {
        resize(first);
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
    // A screen shown before the window (the sign-in, when the session's restore was quick) keeps
    // the field it focused; the window takes the focus only when no screen holds it.
    QWidget* focused = focusWidget();
    if (!focused || focused == this) setFocus(Qt::ActiveWindowFocusReason);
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
