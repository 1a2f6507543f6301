/*
 * Lets several requests share one page read. ask() queues the callbacks and tells the caller
 * whether to start a read with begin(); the answer goes through answered() or ended(), and
 * finish() hands back the callbacks. cancel() drops both read and callbacks.
 */
#include "screens/accounting/page_reading.h"

#include <QProgressDialog>
#include <QTimer>

// The dialog belongs to its parent widget while its tick captures `this`, so it must stop before
// this object goes.
PageReading::~PageReading() { closeProgress(); }

bool PageReading::ask(QWidget* parent, const QString& text, bool all, bool progress, std::function<void()> then,
                      std::function<void()> onCancel) {
    if (then) m_after.push_back(std::move(then));
    m_wantAll = m_wantAll || all;
    if (progress && !m_progress) {
        m_progress = new QProgressDialog(text, QStringLiteral("Cancel"), 0, 1000, parent);
        m_progress->setObjectName(QStringLiteral("readingProgress"));
        m_progress->setWindowModality(Qt::WindowModal);
        m_progress->setMinimumDuration(300);
        QObject::connect(m_progress, &QProgressDialog::canceled, parent, std::move(onCancel));
        auto* tick = new QTimer(m_progress);
        QObject::connect(tick, &QTimer::timeout, m_progress, [this] {
            if (m_read && m_progress) m_progress->setValue(m_read->permille);
        });
        tick->start(100);
    }
    return !m_read;
}

std::shared_ptr<PageReading::Read> PageReading::begin() {
    m_read = std::make_shared<Read>();
    return m_read;
}

void PageReading::ended(const std::shared_ptr<Read>& read) {
    // A cancelled read that answers late is no longer m_read, so it cannot clear its successor.
    if (m_read == read) m_read.reset();
}

bool PageReading::answered(const std::shared_ptr<Read>& read, quint64 period, const std::function<void()>& restart) {
    ended(read);
    // A read begun in period 4 that answers in period 5 is dropped.
    if (period == m_period) return true;
    if (waiting()) restart();
    return false;
}

std::vector<std::function<void()>> PageReading::finish() {
    m_wantAll = false;
    closeProgress();
    std::vector<std::function<void()>> after = std::move(m_after);
    m_after.clear();
    return after;
}

void PageReading::cancel() {
    if (m_read) m_read->cancelled = true;
    m_read.reset();
    m_wantAll = false;
    m_after.clear();
    closeProgress();
}

void PageReading::closeProgress() {
    if (!m_progress) return;
    // Neither its Cancel nor its tick may reach a reading that has ended.
    m_progress->disconnect();
    // disconnect() cuts the dialog's own signals; the timeout comes from the timer, which has to
    // be stopped itself.
    for (QTimer* tick : m_progress->findChildren<QTimer*>()) tick->stop();
    m_progress->deleteLater();
    m_progress = nullptr;
}
