/*
 * Builds a modal list for choosing one record and a full-page viewer for one picture. In the list,
 * a click and an activation both end in choose(), which notes the row and closes the dialog as
 * accepted. In the viewer, the zoom keys and the Ctrl wheel go through setZoom(), which keeps the
 * factor in m_zoom and redraws the label inside the scroll area. Panning leaves the picture alone
 * and moves the scroll bars.
 */
#include "screens/chat/chat_sheets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "config/app_router.h"
#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"

ChatRecordPicker::ChatRecordPicker(const QString& title, const std::vector<Row>& rows, QWidget* context)
    : QDialog(context ? context->window() : nullptr) {
    setObjectName(QStringLiteral("recordPicker"));
    setWindowTitle(title);
    setModal(true);
    // In a window 800 high the dialog opens 480 high, and no wider than 560. Without a context
    // there is no window to measure, so Qt picks the size.
    if (QWidget* w = context ? context->window() : nullptr) resize(std::min(560, w->width()), w->height() * 6 / 10);
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    QLabel* heading = plainLabel(title, this, Role::title);
    heading->setObjectName(QStringLiteral("pickerTitle"));
    head->addWidget(heading, 1);
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setAccessibleName(QStringLiteral("Close"));
    // Push buttons in a dialog are auto-default, so Return could press this one and reject the
    // dialog instead of taking the row.
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    layout->addLayout(head);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pickerList"));
    for (const Row& r : rows) {
        QString text = r.title + QStringLiteral("    ") + r.right;
        if (!r.subtitle.isEmpty()) text += QLatin1Char('\n') + r.subtitle;
        auto* item = new QListWidgetItem(text, m_list);
        item->setData(Qt::UserRole, r.title);
    }
    // The first row is made current so that Return has a row to act on at once; an empty list has
    // none.
    if (m_list->count() > 0) m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    layout->addWidget(m_list, 1);
    m_list->setFocus();
}

void ChatRecordPicker::choose(int row) {
    // A row outside the list leaves the dialog open and m_chosen as it was.
    if (row < 0 || row >= m_list->count()) return;
    // Stored before accept(), whose signals may lead a listener to read chosen() at once.
    m_chosen = row;
    accept();
}

ChatImageViewer::ChatImageViewer(const QString& path, QWidget* parent) : QWidget(parent), m_path(path) {
    setObjectName(QStringLiteral("ChatImageViewer"));
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, Role::darkPage);
    QVBoxLayout* layout = flushColumn(this);
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(QStringLiteral("Back"));
    theme::setRole(back, Role::textButton, tone::surface);
    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    layout->addWidget(back, 0, Qt::AlignLeft);
    m_area = new QScrollArea(this);
    m_area->setAlignment(Qt::AlignCenter);
    m_area->setFrameShape(QFrame::NoFrame);
    theme::setRole(m_area, Role::darkPage);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("fullPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_area->setWidget(m_picture);
    // The wheel turns over the viewport, not over this widget, so a filter there is needed to see
    // it before the area scrolls.
    m_area->viewport()->installEventFilter(this);
    layout->addWidget(m_area, 1);
    setFocusPolicy(Qt::StrongFocus);
    setZoom(1.0);
}

void ChatImageViewer::setZoom(double zoom) {
    m_zoom = std::clamp(zoom, 0.25, 5.0);
    // Scaling starts from the picture at m_path each time, not from the last scaled copy, so
    // repeated steps do not add up their blur. An 800 by 600 picture at 1.25 becomes 1000 by 750.
    const QPixmap pixmap(m_path);
    if (pixmap.isNull()) return;
    const QPixmap scaled = pixmap.scaled(pixmap.size() * m_zoom, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_picture->setPixmap(scaled);
    // The area does not resize its widget by default, so the label must take the new size itself
    // for the scroll range to match the picture.
    m_picture->resize(scaled.size());
}

void ChatImageViewer::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    // Plus shares its key with = on many keyboards, so this zooms in without Shift.
    case Qt::Key_Equal:
        setZoom(m_zoom * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(m_zoom / 1.25);
        return;
    case Qt::Key_0:
        setZoom(1.0);
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        QScrollBar* bar = (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) ? m_area->horizontalScrollBar()
                                                                                          : m_area->verticalScrollBar();
        const int step = (event->key() == Qt::Key_Left || event->key() == Qt::Key_Up) ? -40 : 40;
        // The scroll bar holds the value within its own range, so a step at the edge needs no
        // check here.
        bar->setValue(bar->value() + step);
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ChatImageViewer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            setZoom(wheel->angleDelta().y() > 0 ? m_zoom * 1.1 : m_zoom / 1.1);
            // Taking the event keeps the area from scrolling while it zooms; a wheel without Ctrl
            // passes on and scrolls.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
