/*
 * Keeps two or three layouts in one stack and brings forward the one that fits the window's width.
 * choose() does this at construction, on being shown, on the widget's own resize and, through an
 * event filter, on a resize of the window around it. The static helpers measure the window of
 * whichever widget they are given.
 */
#include "widgets/responsive.h"

#include <QEvent>
#include <QStackedLayout>

Responsive::Responsive(QWidget* mobile, QWidget* tablet, QWidget* desktop, QWidget* parent)
    : QWidget(parent), m_stack(new QStackedLayout(this)), m_mobile(mobile), m_tablet(tablet), m_desktop(desktop) {
    m_stack->addWidget(m_mobile);
    if (m_tablet) m_stack->addWidget(m_tablet);
    m_stack->addWidget(m_desktop);
    choose();
}

// A width of 900 gives tablet when there is one and mobile otherwise; 1100 gives desktop either
// way.
Responsive::Layout Responsive::layoutFor(int width, bool hasTablet) {
    if (width >= kDesktopWidth) return Layout::desktop;
    if (width >= kTabletWidth && hasTablet) return Layout::tablet;
    return Layout::mobile;
}

// Counts as if a tablet layout existed, so a 900 wide window has two columns even where the screen
// has no medium layout.
int Responsive::cardColumns(const QWidget* context) {
    switch (layoutFor(windowWidth(context), true)) {
    case Layout::mobile: return 1;
    case Layout::tablet: return 2;
    case Layout::desktop: return 3;
    }
    return 1;
}

// No context counts as width 0, which reads as mobile.
int Responsive::windowWidth(const QWidget* context) { return context ? context->window()->width() : 0; }

bool Responsive::isMobile(const QWidget* context) { return windowWidth(context) < kTabletWidth; }

bool Responsive::isTablet(const QWidget* context) {
    const int w = windowWidth(context);
    return w >= kTabletWidth && w < kDesktopWidth;
}

bool Responsive::isDesktop(const QWidget* context) { return windowWidth(context) >= kDesktopWidth; }

QWidget* Responsive::shown() const { return m_stack->currentWidget(); }

void Responsive::choose() {
    QWidget* window = this->window();
    // A new parent can bring a new window, so the filter moves along with it. When the widget is
    // its own window, resizeEvent() is enough.
    if (window != this && window != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window;
        window->installEventFilter(this);
    }
    switch (layoutFor(windowWidth(this), m_tablet != nullptr)) {
    case Layout::desktop: m_stack->setCurrentWidget(m_desktop); break;
    case Layout::tablet: m_stack->setCurrentWidget(m_tablet); break;
    case Layout::mobile: m_stack->setCurrentWidget(m_mobile); break;
    }
}

bool Responsive::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) choose();
    return QWidget::eventFilter(watched, event);
}

void Responsive::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    choose();
}

void Responsive::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    choose();
}
