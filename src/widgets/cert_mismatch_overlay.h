#pragma once

#include <QWidget>

class CertMismatchBanner;
class CertificatePinner;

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
