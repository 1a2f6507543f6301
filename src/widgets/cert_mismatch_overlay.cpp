#include "widgets/cert_mismatch_overlay.h"

#include <QVBoxLayout>

#include "utils/certificate_pinning.h"
#include "widgets/cert_mismatch_banner.h"

CertMismatchOverlay::CertMismatchOverlay(CertificatePinner& pinner, QWidget* child, QWidget* parent)
    : QWidget(parent), m_pinner(pinner), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(child, 1);
    connect(&pinner, &CertificatePinner::certMismatchChanged, this, &CertMismatchOverlay::sync);
    sync();
}

CertMismatchBanner* CertMismatchOverlay::banner() {
    // Made the first time it is needed: styling it is a good part of the first screen's wait, and
    // most runs never meet a mismatch.
    if (!m_banner) {
        m_banner = new CertMismatchBanner(this);
        m_banner->hide();
        m_column->insertWidget(0, m_banner);
        connect(m_banner, &CertMismatchBanner::closeRequested, this, [this] { m_pinner.clear(); });
    }
    return m_banner;
}

void CertMismatchOverlay::sync() {
    const auto event = m_pinner.certMismatchNotifier();
    if (event) {
        banner()->setEvent(*event);
        m_banner->show();
    } else if (m_banner) {
        m_banner->hide();
    }
}
