/*
 * Switches a button between its own text and icon and a row of spinner and label laid over it. The
 * idle text and icon are kept in members, so a change made while busy is only stored, and
 * setBusy(false) puts it on show.
 */
#include "widgets/busy_button.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/busy_spinner.h"
#include "widgets/theme_roles.h"

// Qt takes a single ampersand in a button's text for a mnemonic, so "A & B" is handed over as "A
// && B"; m_idleText keeps the undoubled form for shownText().
BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent), m_idleText(text),
      m_busyRow(new QWidget(this)), m_spinner(new BusySpinner(tone::surface, 18, m_busyRow)),
      m_busyLabel(new QLabel(m_busyRow)) {
    setAutoDefault(false);
    m_busyRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    theme::setRole(m_busyLabel, Role::buttonText);
    auto* row = new QHBoxLayout(m_busyRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch();
    row->addWidget(m_spinner);
    row->addWidget(m_busyLabel);
    row->addStretch();
    auto* fill = new QHBoxLayout(this);
    fill->setContentsMargins(8, 0, 8, 0);
    fill->addWidget(m_busyRow);
    m_busyRow->hide();
}

void BusyButton::setIdleIcon(const QIcon& icon) {
    m_idleIcon = icon;
    if (!m_busy) setIcon(icon);
}

void BusyButton::setIdleText(const QString& text) {
    m_idleText = text;
    if (!m_busy) setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    // Leaving the busy state enables the button even if it was disabled before.
    setEnabled(!busy);
    if (busy) {
        // The label is filled only here, so setBusyText() has to come before setBusy(true).
        m_busyLabel->setText(m_busyText);
        m_busyLabel->setVisible(!m_busyText.isEmpty());
        setText(QString());
        setIcon(QIcon());
        m_busyRow->show();
    } else {
        m_busyRow->hide();
        setText(QString(m_idleText).replace(QLatin1Char('&'), QStringLiteral("&&")));
        setIcon(m_idleIcon);
    }
}

QString BusyButton::shownText() const { return m_busy ? m_busyText : m_idleText; }
