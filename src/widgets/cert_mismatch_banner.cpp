/*
 * Builds a warning strip with an icon, a column of texts and a close button, and fills in the
 * details of one mismatch at a time. The host and fingerprint labels are empty until setEvent() is
 * called, and a later call replaces their text. The strip does not show or hide itself: its owner
 * does that and answers closeRequested.
 */
#include "widgets/cert_mismatch_banner.h"

#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"
#include "utils/certificate_pinning.h"

CertMismatchBanner::CertMismatchBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("certMismatchBanner"));
    theme::setRole(this, Role::banner, tone::alert);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 12, 8);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(28, 28));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("SSL CERTIFICATE MISMATCH — CLOUD SYNC DISABLED"), this);
    title->setObjectName(QStringLiteral("certMismatchTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_host = new QLabel(this);
    m_host->setObjectName(QStringLiteral("certMismatchHost"));
    // QLabel would by default render text that looks like markup; the plain format shows the host
    // exactly as received, and the fingerprint below is treated alike.
    m_host->setTextFormat(Qt::PlainText);
    m_fingerprint = new QLabel(this);
    m_fingerprint->setObjectName(QStringLiteral("certMismatchFingerprint"));
    m_fingerprint->setTextFormat(Qt::PlainText);
    m_fingerprint->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Lets the fingerprint be selected with the mouse and copied for comparison.
    m_fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hint = new QLabel(QStringLiteral("See DEVELOPERS_GUIDE.md → \"Certificate Mismatch\" for fix steps."), this);
    QFont italic = hint->font();
    italic.setItalic(true);
    hint->setFont(italic);
    texts->addWidget(title);
    texts->addWidget(m_host);
    texts->addWidget(m_fingerprint);
    texts->addWidget(hint);
    row->addLayout(texts, 1);

    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("certMismatchClose"));
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The click is only passed on as a signal, so the strip stays visible until the owner acts.
    connect(close, &QToolButton::clicked, this, &CertMismatchBanner::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
}

QString CertMismatchBanner::detectedText(const QDateTime& detectedAt) {
    // Date and time are both read from the converted value, because the conversion can change the
    // day: 23:30 UTC on 31/12/2024 is 01:30 1/1/2025 at two hours ahead.
    const QDateTime local = detectedAt.toLocalTime();
    const QDate d = local.date();
    return local.time().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + QString::number(d.day()) +
           QLatin1Char('/') + QString::number(d.month()) + QLatin1Char('/') + QString::number(d.year());
}

void CertMismatchBanner::setEvent(const CertMismatchEvent& event) {
    // The three values go in through a single arg() call, so a "%3" inside the host would not be
    // taken for a placeholder, as it could be with chained calls.
    m_host->setText(QStringLiteral("Host: %1:%2  •  Detected: %3")
                        .arg(event.host, QString::number(event.port), detectedText(event.detectedAt)));
    m_fingerprint->setText(QStringLiteral("Fingerprint: ") + event.fingerprint);
}
