/*
 * Decides when a page is read and whether its answer still counts. A read goes from startRead()
 * through readPage() to takePage(), with the loading flag set in between. Restarting raises the
 * generation, so answers carrying an older number no longer match.
 */
#include "widgets/paged_list_model.h"

PagedListModel::PagedListModel(int pageSize, int pauseMs, QObject* parent)
    : QAbstractListModel(parent), m_pageSize(qMax(1, pageSize)) {
    m_pause.setSingleShot(true);
    m_pause.setTimerType(Qt::PreciseTimer);
    m_pause.setInterval(qMax(0, pauseMs));
    connect(&m_pause, &QTimer::timeout, this, &PagedListModel::reload);
}

void PagedListModel::setSearchText(const QString& text) {
    // Before the first read even an unchanged text goes on, so setting an empty search can start
    // the list.
    if (text == m_search && m_started) return;
    m_search = text;
    reloadAfterPause();
}

void PagedListModel::reloadAfterPause() {
    // What is still being read answers the old question: it is no longer wanted.
    ++m_generation;
    m_loading = false;
    m_pause.start();
}

void PagedListModel::searchNow() {
    if (m_pause.isActive()) reload();
}

void PagedListModel::reload() {
    // Without this, a pause still running would read the list a second time when it ends.
    m_pause.stop();
    ++m_generation;
    m_started = true;
    m_complete = false;
    startRead(0, true);
}

bool PagedListModel::canReadMore() const {
    return m_started && !m_loading && !m_complete && m_failure.isEmpty() && !m_failedUntilScroll &&
           !m_pause.isActive();
}

bool PagedListModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && canReadMore(); }

void PagedListModel::fetchMore(const QModelIndex& parent) {
    if (canFetchMore(parent)) startRead(rowCount(), false);
}

void PagedListModel::readMore() {
    if (canReadMore()) startRead(rowCount(), false);
}

void PagedListModel::startRead(int offset, bool first) {
    // Set before readPage(), which may settle the list within the call and clear the flag again.
    m_loading = true;
    m_readingFirst = first;
    ++m_reads;
    m_failure.clear();
    Q_EMIT readStarted(offset);
    readPage(m_generation, m_search, offset, m_pageSize);
}

void PagedListModel::takePage(quint64 generation, int offset, void* rows, const QString& message) {
    ++m_answers;
    // The flag is checked too, because readEnded() and readFailed() clear it without raising the
    // generation.
    if (generation != m_generation || !m_loading) return;
    m_loading = false;
    if (!rows) {
        // A failure text is never left empty, since canReadMore() takes an empty one for no
        // failure and would ask again.
        m_failure = message.isEmpty() ? AppErrorHandler::kUnexpected : message;
        Q_EMIT loadFailed(m_failure);
        return;
    }
    const int count = applyPage(offset, rows);
    // By the default rule with pages of 50, 49 rows end the list, while 50 leave it open and a
    // further read that brings 0 ends it.
    m_complete = endsList(count);
    Q_EMIT pageLoaded(offset, count);
}

void PagedListModel::readPage(quint64, const QString&, int, int) {
    if (m_pageReader)
        m_pageReader();
    else
        settle(rowCount());
}

void PagedListModel::given(int count, bool more) {
    m_pause.stop();
    // Makes any answer still on its way too old to overwrite the rows just given.
    ++m_generation;
    m_started = true;
    m_loading = false;
    m_complete = !more;
    m_failure.clear();
    m_failedUntilScroll = false;
    Q_EMIT pageLoaded(0, count);
}

void PagedListModel::grown(int offset, int count, bool more) {
    ++m_answers;
    m_loading = false;
    m_complete = !more;
    m_failure.clear();
    Q_EMIT pageLoaded(offset, count);
}
