#include "app/halvane_app.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QWidget>

#include "config/app_router.h"
#include "app/app_routes.h"
#include "providers/app_context.h"
#include "widgets/app_theme.h"
#include "widgets/cert_mismatch_overlay.h"

namespace {

// A part's own sheet is set when it first shows: a hidden part's sheet is polished with the
// window all the same, at the cost of the first frame.
void showStyled(QLabel* part, QStringView look) {
    if (part->styleSheet().isEmpty()) part->setStyleSheet(AppTheme::css(look));
    part->show();
}

} // namespace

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
    // Waits for a status being told; none reaches the window after.
    if (m_fileCheck) m_fileCheck->setStatusListener({});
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
    placeFileStatus(); // the new screens go under the status and the banner
}

void HalvaneApp::watchShopFile(ShopFileCheck& check) {
    if (m_fileCheck) return;
    m_fileCheck = &check;
    m_fileStatus = new QLabel(this);
    m_fileStatus->setObjectName(QStringLiteral("shopFileStatus"));
    m_fileStatus->setAlignment(Qt::AlignCenter);
    m_fileStatus->hide();
    m_damagedBanner = new QLabel(
        QStringLiteral("The shop's database file is damaged, so nothing more is written into it. Bills and changes "
                       "are refused until the shop is restored: sign in while this counter is online to restore it from the "
                       "cloud."),
        this);
    m_damagedBanner->setObjectName(QStringLiteral("damagedFileBanner"));
    m_damagedBanner->setWordWrap(true);
    m_damagedBanner->setAlignment(Qt::AlignCenter);
    m_damagedBanner->hide();
    m_checkStrip = new QLabel(this);
    m_checkStrip->setObjectName(QStringLiteral("shopFileCheckStrip"));
    m_checkStrip->setAlignment(Qt::AlignCenter);
    m_checkStrip->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_checkStrip->hide();
    // A quick opening shows nothing: the text comes only once it has taken a second.
    m_slowOpening = new QTimer(this);
    m_slowOpening->setSingleShot(true);
    m_slowOpening->setInterval(1000);
    connect(m_slowOpening, &QTimer::timeout, this, [this] {
        if (m_fileStatusText.isEmpty()) return;
        m_fileStatus->setText(m_fileStatusText);
        showStyled(m_fileStatus, u"background: @surface; color: @ink; font-size: 18px; padding: 24px;");
        placeFileStatus();
    });
    check.setStatusListener([this](const ShopFileCheck::Status& status) {
        QMetaObject::invokeMethod(this, [this, status] { showFileStatus(status); }, Qt::QueuedConnection);
    });
}

void HalvaneApp::showFileStatus(const ShopFileCheck::Status& status) {
    using Stage = ShopFileCheck::Status::Stage;
    switch (status.stage) {
    case Stage::opening:
        m_fileStatusText = QStringLiteral("Opening the shop's file…");
        break;
    case Stage::checking:
        // The counter works meanwhile: a strip, never a cover over the screen.
        m_fileStatusText.clear();
        m_checkStrip->setText(QStringLiteral("Checking the shop's file (%1 %)").arg(status.percent));
        if (m_checkStrip->isHidden()) showStyled(m_checkStrip, u"background: @surface; color: @ink; padding: 2px 8px;");
        break;
    case Stage::idle:
        m_fileStatusText.clear();
        break;
    case Stage::damaged:
        m_fileStatusText.clear();
        showStyled(m_damagedBanner, u"background: @alert; color: @surface; font-weight: bold; padding: 8px;");
        break;
    }
    if (status.stage != Stage::checking) m_checkStrip->hide();
    if (m_fileStatusText.isEmpty()) {
        m_slowOpening->stop();
        m_fileStatus->hide();
    } else if (m_fileStatus->isVisible()) {
        m_fileStatus->setText(m_fileStatusText);
    } else if (!m_slowOpening->isActive()) {
        m_slowOpening->start();
    }
    placeFileStatus();
}

void HalvaneApp::placeFileStatus() {
    if (m_fileStatus && m_fileStatus->isVisible()) {
        m_fileStatus->setGeometry(rect());
        m_fileStatus->raise();
    }
    if (m_checkStrip && m_checkStrip->isVisible()) {
        // At the header's end, over no more of the screen than its words.
        const QSize size = m_checkStrip->sizeHint();
        m_checkStrip->setGeometry(std::max(0, width() - size.width() - 8), 0, size.width(), size.height());
        m_checkStrip->raise();
    }
    if (m_damagedBanner && m_damagedBanner->isVisible()) {
        m_damagedBanner->setGeometry(0, 0, width(), m_damagedBanner->heightForWidth(width()));
        m_damagedBanner->raise();
    }
}

void HalvaneApp::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeFileStatus();
}

QString HalvaneApp::shopFileText() const { return m_fileStatus && m_fileStatus->isVisible() ? m_fileStatus->text() : QString(); }

QString HalvaneApp::shopFileCheckText() const {
    return m_checkStrip && !m_checkStrip->isHidden() ? m_checkStrip->text() : QString();
}

bool HalvaneApp::showsDamagedBanner() const { return m_damagedBanner && !m_damagedBanner->isHidden(); }
