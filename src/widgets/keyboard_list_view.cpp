#include "widgets/keyboard_list_view.h"
#include "widgets/card_tap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// A row that chooses its item when clicked.

} // namespace

KeyboardListView::KeyboardListView(RowBuilder buildRow, Select onSelect, QWidget* parent, Rules rules)
    : QWidget(parent), m_buildRow(std::move(buildRow)), m_onSelect(std::move(onSelect)), m_rules(rules),
      m_selected(rules == Rules::bounded ? -1 : 0) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_body = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 8, 0, 8);
    m_rows->setSpacing(4);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_body);
    layout->addWidget(m_scroll);
}

KeyboardListView::~KeyboardListView() { listen(false); }

void KeyboardListView::setCount(int count) {
    m_count = qMax(0, count);
    if (m_selected >= m_count) m_selected = start();
    rebuild();
}

void KeyboardListView::replaceRows(int count) {
    m_selected = start();
    setCount(count);
}

QWidget* KeyboardListView::row(int index) const {
    if (index < 0 || index >= m_rows->count() - 1) return nullptr;
    return m_rows->itemAt(index)->widget();
}

void KeyboardListView::rebuild() {
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    for (int i = 0; i < m_count; ++i) {
        QWidget* rowWidget = m_buildRow(i, i == m_selected);
        rowWidget->setCursor(Qt::PointingHandCursor);
        QPointer<KeyboardListView> self(this);
        rowWidget->installEventFilter(new CardTap(rowWidget, [self, i] {
            if (self && self->m_onSelect) self->m_onSelect(i);
        }));
        m_rows->insertWidget(i, rowWidget);
    }
    // The list does not follow the highlight by itself; it stays where the user scrolled it.
    if (m_scroll->verticalScrollBar()) m_scroll->verticalScrollBar()->setValue(scrolled);
}

void KeyboardListView::listen(bool on) {
    if (on == m_listening || !qApp) return;
    m_listening = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void KeyboardListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    listen(true);
}

void KeyboardListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    listen(false);
    // A list shown again (after a progress indicator or an empty view) starts afresh.
    m_selected = start();
}

void KeyboardListView::moveTo(int index) {
    m_selected = index;
    rebuild();
    if (m_rules != Rules::bounded) return;
    if (QWidget* shown = row(m_selected)) m_scroll->ensureWidgetVisible(shown, 0, 12);
}

bool KeyboardListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || m_count == 0 || !isVisible()) return QWidget::eventFilter(watched, event);
    // Only the window this list is in.
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || target->window() != window()) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (m_rules == Rules::bounded) {
        switch (key->key()) {
        case Qt::Key_Down: moveTo(qMin(m_selected + 1, m_count - 1)); return true;
        case Qt::Key_Up:
            if (m_selected < 0) break;
            moveTo(qMax(m_selected - 1, 0));
            return true;
        case Qt::Key_Return:
            // The only hit of a search is the one meant: Enter takes it without a Down first.
            if (m_selected < 0 && m_count != 1) break;
            if (m_onSelect) m_onSelect(m_selected < 0 ? 0 : m_selected);
            return true;
        default: break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // A key held down moves the highlight once: the scanner's or the cashier's one press is one step.
    if (key->isAutoRepeat()) return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Down:
        m_selected = (m_selected + 1) % m_count;
        rebuild();
        return true;
    case Qt::Key_Up:
        m_selected = (m_selected + m_count - 1) % m_count;
        rebuild();
        return true;
    case Qt::Key_Return:
        if (m_onSelect) m_onSelect(m_selected);
        return true;
    default: return QWidget::eventFilter(watched, event);
    }
}
