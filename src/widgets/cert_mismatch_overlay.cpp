#include "widgets/cert_mismatch_overlay.h"

#include <QVBoxLayout>

#include "utils/certificate_pinning.h"
#include "widgets/cert_mismatch_banner.h"

CertMismatchOverlay::CertMismatchOverlay(CertificatePinner& pinner, QWidget* child, QWidget* parent)
    : QWidget(parent), m_pinner(pinner), m_banner(new CertMismatchBanner(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_banner);
    column->addWidget(child, 1);
    connect(m_banner, &CertMismatchBanner::closeRequested, this, [this] { m_pinner.clear(); });
    connect(&pinner, &CertificatePinner::certMismatchChanged, this, &CertMismatchOverlay::sync);
    sync();
}

void CertMismatchOverlay::sync() {
    const auto event = m_pinner.certMismatchNotifier();
    if (event) m_banner->setEvent(*event);
    m_banner->setVisible(event.has_value());
}
