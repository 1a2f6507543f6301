#pragma once

#include <QWidget>

class CertMismatchBanner;
class CertificatePinner;
class QVBoxLayout;

// Shows the routed content, with the banner above it while the pinner holds a mismatch; the
// banner's close button clears the pinner.
class CertMismatchOverlay : public QWidget {
    Q_OBJECT
public:
    CertMismatchOverlay(CertificatePinner& pinner, QWidget* child, QWidget* parent = nullptr);

    // The banner, made hidden when no mismatch has needed it yet.
    CertMismatchBanner* banner();

private:
    void sync();

    CertificatePinner& m_pinner;
    QVBoxLayout* m_column;
    CertMismatchBanner* m_banner = nullptr;
};
