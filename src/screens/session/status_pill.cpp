#include "screens/session/status_pill.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/busy_spinner.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

QColor StatusPill::colourOf(CheckStatus status) {
    switch (status) {
    case CheckStatus::ok: return tone::success;
    case CheckStatus::error: return tone::danger;
    case CheckStatus::checking: break;
    }
    return tone::inkMuted;
}

StatusPill::StatusPill(const QString& label, const QString& iconGlyph, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("statusPill"));
    // The role goes first: parts made inside a styled pill are styled once, not again when it is set.
    theme::setRole(this, Role::statusPill, colourOf(m_status));
    m_icon = new QLabel(iconGlyph, this);
    m_label = new QLabel(label, this);
    m_mark = new QLabel(this);
    m_spinner = new BusySpinner(colourOf(CheckStatus::checking), 12, this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(5);
    row->addWidget(m_icon);
    row->addWidget(m_label);
    row->addWidget(m_spinner);
    row->addWidget(m_mark);
    setStatus(CheckStatus::checking);
}

QString StatusPill::label() const { return m_label->text(); }

void StatusPill::setStatus(CheckStatus status, const QString& message) {
    m_status = status;
    // The same tone again leaves the pill alone: restyling it would style its labels over again.
    theme::setRole(this, Role::statusPill, colourOf(status));
    m_spinner->setVisible(status == CheckStatus::checking);
    m_mark->setVisible(status != CheckStatus::checking);
    m_mark->setText(status == CheckStatus::ok ? QStringLiteral("✓") : QStringLiteral("✕"));
    setToolTip(status == CheckStatus::error ? message : QString());
}
