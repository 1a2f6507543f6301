#pragma once

#include <QDateTime>
#include <QWidget>

class CertificatePinner;
class QLabel;
struct CertMismatchEvent;

// The red strip that says cloud sync is off because the cloud presented an unexpected certificate.
class CertMismatchBanner : public QWidget {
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

// Shows the routed content, with the banner above it while the pinner holds a mismatch; the
// banner's close button clears the pinner.
class CertMismatchOverlay : public QWidget {
    Q_OBJECT
public:
    CertMismatchOverlay(CertificatePinner& pinner, QWidget* child, QWidget* parent = nullptr);

    CertMismatchBanner* banner() const { return m_banner; }

private:
    void sync();

    CertificatePinner& m_pinner;
    CertMismatchBanner* m_banner;
};
