#pragma once

#include <QDateTime>
#include <QFrame>

class QLabel;
struct CertMismatchEvent;

// The red strip that says cloud sync is off because the cloud presented an unexpected certificate.
class CertMismatchBanner : public QFrame {
    Q_OBJECT
public:
    explicit CertMismatchBanner(QWidget* parent = nullptr);

    void setEvent(const CertMismatchEvent& event);

    // "HH:mm d/M/yyyy" in local time, day, month and year without padding (09:05 3/7/2025).
    static QString detectedText(const QDateTime& detectedAt);

Q_SIGNALS:
    void closeRequested();

private:
    QLabel* m_host;
    QLabel* m_fingerprint;
};
