#include "widgets/paged_list_view.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

#include "widgets/paged_list_model.h"

PagedListView::PagedListView(QWidget* parent, Rules rules) : QListView(parent), m_rules(rules) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    // A new range moves a value that falls outside it, right after saying so; that move is the
    // layout's, not the user's.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int min, int max) {
        const int value = verticalScrollBar()->value();
        m_valueFollowsRange = value != qBound(min, value, max);
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) Q_EMIT chosen(index.row());
    });
}

void PagedListView::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
    QListView::setModel(model);
    if (!model) return;
    // A new answer (a search, a reload) is a new list: its highlight starts afresh.
    connect(model, &QAbstractItemModel::modelReset, this, &PagedListView::startAfresh);
    if (m_field && m_fieldUse == FieldUse::searches) {
        if (auto* paged = qobject_cast<PagedListModel*>(model)) paged->setSearchText(m_field->text());
    }
    startAfresh();
}

void PagedListView::setSearchField(QLineEdit* field, FieldUse use) {
    if (m_field) {
        m_field->removeEventFilter(this);
        disconnect(m_field, nullptr, this, nullptr);
    }
    m_field = field;
    m_fieldUse = use;
    if (!field) return;
    field->installEventFilter(this);
    if (use == FieldUse::keysOnly) return;
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (auto* paged = qobject_cast<PagedListModel*>(model())) paged->setSearchText(text);
    });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (auto* paged = qobject_cast<PagedListModel*>(model())) paged->searchNow();
    });
}

int PagedListView::count() const { return model() ? model()->rowCount(rootIndex()) : 0; }

int PagedListView::currentRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void PagedListView::setCurrentRow(int row) {
    if (!model() || !selectionModel()) return;
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    const QModelIndex index = model()->index(row, 0, rootIndex());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void PagedListView::startAfresh() { setCurrentRow(m_rules == Rules::bounded ? -1 : 0); }

void PagedListView::hideEvent(QHideEvent* event) {
    QListView::hideEvent(event);
    // A list shown again (after a progress indicator or an empty view) starts afresh.
    startAfresh();
}

void PagedListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    Q_EMIT viewportResized();
}

void PagedListView::verticalScrollbarValueChanged(int value) {
    // The rows hear of the scroll first: a page that failed is asked for again only after one.
    const bool scrolled = !m_valueFollowsRange;
    m_valueFollowsRange = false;
    if (auto* paged = qobject_cast<PagedListModel*>(model()); paged && scrolled) paged->viewScrolled();
    QListView::verticalScrollbarValueChanged(value);
}

bool PagedListView::takeKey(const QKeyEvent& key) {
    const int rows = count();
    if (rows == 0 || !isVisible()) return false;
    const int at = currentRow();
    if (m_rules == Rules::bounded) {
        switch (key.key()) {
        case Qt::Key_Down: setCurrentRow(qMin(at + 1, rows - 1)); return true;
        case Qt::Key_Up:
            if (at < 0) return false;
            setCurrentRow(qMax(at - 1, 0));
            return true;
        case Qt::Key_Return:
            // The only hit of a search is the one meant: Enter takes it without a Down first.
            if (at < 0 && rows != 1) return false;
            Q_EMIT chosen(at < 0 ? 0 : at);
            return true;
        default: return false;
        }
    }
    // A key held down moves the highlight once: the scanner's or the cashier's one press is one step.
    if (key.isAutoRepeat()) return false;
    switch (key.key()) {
    case Qt::Key_Down: setCurrentRow(at < 0 ? 0 : (at + 1) % rows); return true;
    case Qt::Key_Up: setCurrentRow(at < 0 ? rows - 1 : (at + rows - 1) % rows); return true;
    case Qt::Key_Return:
        Q_EMIT chosen(at < 0 ? 0 : at);
        return true;
    default: return false;
    }
}

bool PagedListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::KeyPress && takeKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QListView::eventFilter(watched, event);
}

void PagedListView::keyPressEvent(QKeyEvent* event) {
    if (takeKey(*event)) {
        event->accept();
        return;
    }
    const QString text = event->text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (m_field && printable) {
        // Typing on the list searches it: the letters go on in the field, which takes the focus.
        m_field->setFocus(Qt::OtherFocusReason);
        m_field->insert(text);
        event->accept();
        return;
    }
    // Whatever else is the window's (Escape closes a sheet): the view's own moves are not wanted.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Up ||
        event->key() == Qt::Key_Down) {
        event->ignore();
        return;
    }
    QListView::keyPressEvent(event);
}
