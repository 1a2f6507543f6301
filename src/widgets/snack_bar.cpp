/*
 * Keeps one message bar per window and reuses it. Both show calls look it up, make it if needed
 * and hand over to present(), which fills, places and raises it and restarts its timer. Event
 * filters let the bar follow its window's size and leave when the widget it was shown for is
 * hidden or destroyed. A zero-length timer marks messages shown in the same turn as that
 * departure; those stay for their own time.
 */
#include "widgets/snack_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

namespace {

const char* const kObjectName = "snackBar";

QColor background(SnackBar::Kind kind) {
    switch (kind) {
    case SnackBar::Kind::error: return AppTheme::error;
    case SnackBar::Kind::success: return AppTheme::tertiary;
    case SnackBar::Kind::warning: return tone::warning;
    case SnackBar::Kind::info: break;
    }
    return AppTheme::onSurface;
}

} // namespace

SnackBar::SnackBar(QWidget* window)
    : QFrame(window), m_label(new QLabel(this)), m_action(new QPushButton(this)), m_timer(new QTimer(this)),
      m_sameTurn(new QTimer(this)) {
    setObjectName(QString::fromLatin1(kObjectName));
    setAttribute(Qt::WA_StyledBackground, true);
    m_label->setObjectName(QStringLiteral("snackBarText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    theme::setRole(m_label, Role::body);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->addWidget(m_label, 1);
    m_action->setObjectName(QStringLiteral("snackBarAction"));
    m_action->setFlat(true);
    theme::setRole(m_action, Role::textButton, tone::accentSoft);
    m_action->setCursor(Qt::PointingHandCursor);
    m_action->hide();
    row->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] {
        // Taken out first: the action may show another message on this very bar.
        std::function<void()> action = std::move(m_onAction);
        m_onAction = {};
        hide();
        if (action) action();
    });
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
    // Nothing is connected to this timer: anchorGone() only asks whether it is still running,
    // which it is until the event loop comes round again.
    m_sameTurn->setSingleShot(true);
    m_sameTurn->setInterval(0);
    window->installEventFilter(this);
}

SnackBar* SnackBar::current(const QWidget* anchor) {
    if (!anchor) return nullptr;
    // Direct children only, so that the bar of a dialog belonging to this window is not taken for
    // the window's own.
    return anchor->window()->findChild<SnackBar*>(QString::fromLatin1(kObjectName), Qt::FindDirectChildrenOnly);
}

SnackBar* SnackBar::show(QWidget* anchor, const QString& message, Kind kind, int durationMs) {
    if (!anchor) return nullptr;
    SnackBar* bar = current(anchor);
    if (!bar) bar = new SnackBar(anchor->window());
    bar->present(anchor, message, kind, durationMs);
    return bar;
}

SnackBar* SnackBar::showWithAction(QWidget* anchor, const QString& message, const QString& actionLabel,
                                   std::function<void()> action, Kind kind, int durationMs) {
    if (!anchor) return nullptr;
    SnackBar* bar = current(anchor);
    if (!bar) bar = new SnackBar(anchor->window());
    bar->present(anchor, message, kind, durationMs, actionLabel, std::move(action));
    return bar;
}

QString SnackBar::text() const { return m_label->text(); }

int SnackBar::durationMs() const { return m_timer->interval(); }

void SnackBar::present(QWidget* anchor, const QString& message, Kind kind, int durationMs,
                       const QString& actionLabel, std::function<void()> action) {
    m_kind = kind;
    m_label->setText(message);
    // Replaces the previous message's action too; a plain message passes none, and its empty label
    // hides the button.
    m_onAction = std::move(action);
    m_action->setText(actionLabel);
    m_action->setVisible(!actionLabel.isEmpty());
    theme::setRole(this, Role::bannerCard, background(kind));
    place();
    // Qualified because the static show() of this class hides the inherited one.
    QWidget::show();
    raise();
    // Starting a running timer restarts it, so a second message gets its full time.
    m_timer->start(std::clamp(durationMs, 0, kLongestDurationMs));
    watch(anchor);
    m_sameTurn->start();
}

void SnackBar::watch(QWidget* anchor) {
    if (anchor == m_anchor) return;
    if (m_anchor) {
        m_anchor->removeEventFilter(this);
        disconnect(m_anchorDestroyed);
    }
    // A bar shown for the window itself has nothing to follow: the window owns it.
    m_anchor = anchor && anchor != parentWidget() ? anchor : nullptr;
    if (!m_anchor) return;
    m_anchor->installEventFilter(this);
    m_anchorDestroyed = connect(m_anchor, &QObject::destroyed, this, &SnackBar::anchorGone);
}

void SnackBar::anchorGone() {
    // A screen that shows a message and closes at once leaves the bar up; one that closes later
    // takes its bar along.
    const bool farewell = m_sameTurn->isActive();
    watch(nullptr);
    if (!farewell) hide();
}

void SnackBar::place() {
    QWidget* window = parentWidget();
    if (!window) return;
    const int margin = 24;
    // A 1000 wide window gives 560, a 400 wide one 352 (24 free on each side), and a very narrow
    // one still 200.
    const int width = std::max(200, std::min(560, window->width() - 2 * margin));
    // The label's width is fixed first because the wrapped text's height depends on it. The 32 is
    // the row's left and right margins. isHidden() is asked because isVisible() would be false for
    // the button while the bar itself is not shown yet.
    m_label->setFixedWidth(width - 32 - (!m_action->isHidden() ? m_action->sizeHint().width() + 8 : 0));
    adjustSize();
    resize(width, sizeHint().height());
    move((window->width() - width) / 2, window->height() - height() - margin);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    // A minimised window hides its widgets too (a spontaneous hide): their screen has not gone.
    if (watched == m_anchor && event->type() == QEvent::Hide && !event->spontaneous()) anchorGone();
    return QFrame::eventFilter(watched, event);
}
