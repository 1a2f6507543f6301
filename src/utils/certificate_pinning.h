#pragma once

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QString>
#include <optional>

// A cloud host that presented a certificate other than the one expected of it.
struct CertMismatchEvent {
    QString host;
    int port = 0;
    QString fingerprint;
    QDateTime detectedAt;
};

// Holds the latest certificate mismatch for the shell's banner. The operating system's validation
// is the only check the clients make, so nothing reports an event yet and the value stays empty
// until a pinning check is added.
class CertificatePinner : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<CertMismatchEvent> certMismatchNotifier() const;
    // Safe from any thread; the signal is delivered in the pinner's thread.
    void report(const CertMismatchEvent& event);
    void clear();

Q_SIGNALS:
    void certMismatchChanged();

private:
    mutable QMutex m_mutex;
    std::optional<CertMismatchEvent> m_event;
};
