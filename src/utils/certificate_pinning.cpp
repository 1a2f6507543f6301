/*
 * Keeps the last reported mismatch under a mutex and posts the change signal to the pinner's
 * thread. The signal carries no value, so a slot reads whatever is current by then, which a later
 * report or clear may have changed.
 */
#include "utils/certificate_pinning.h"

#include <QMetaObject>
#include <QMutexLocker>

std::optional<CertMismatchEvent> CertificatePinner::certMismatchNotifier() const {
    QMutexLocker lock(&m_mutex);
    return m_event;
}

void CertificatePinner::report(const CertMismatchEvent& event) {
    {
        QMutexLocker lock(&m_mutex);
        m_event = event;
    }
    qDebug().noquote()
        << QStringLiteral("CertificatePinner: certificate mismatch for %1:%2").arg(event.host).arg(event.port);
    // Queued even when called on the pinner's own thread, so no slot runs inside this call.
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT certMismatchChanged(); }, Qt::QueuedConnection);
}

void CertificatePinner::clear() {
    {
        QMutexLocker lock(&m_mutex);
        m_event.reset();
    }
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT certMismatchChanged(); }, Qt::QueuedConnection);
}
