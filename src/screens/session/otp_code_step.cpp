/*
 * Collects a six-digit code from separate line edits, moving the focus along as digits come and
 * go, and runs the wait before a resend. Edits go through onDigitEdited, which cuts a box down to
 * one digit; the countdown and the two busy flags change through their own methods. Each of these
 * ends in refresh, which alone derives from that state what is enabled and what is visible.
 */
#include "screens/session/otp_code_step.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"
#include "widgets/busy_button.h"

namespace {

// The first digit of what a box holds: a pasted run keeps its first digit, anything else is dropped.
QString firstDigit(const QString& text) {
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return QString(c);
    return QString();
}

} // namespace

OtpCodeStep::OtpCodeStep(const QString& verifyText, QWidget* parent)
    : QWidget(parent), m_verify(new BusyButton(verifyText, this)), m_countdownLabel(new QLabel(this)),
      m_resend(new QPushButton(QStringLiteral("Resend Code"), this)), m_timer(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(8);
    for (int i = 0; i < kLength; ++i) {
        auto* digit = new QLineEdit(this);
        digit->setObjectName(QStringLiteral("otpDigit%1").arg(i));
        digit->setAlignment(Qt::AlignCenter);
        digit->setInputMethodHints(Qt::ImhDigitsOnly);
        digit->setMinimumHeight(56);
        digit->setMaximumWidth(64);
        theme::setRole(digit, Role::digitBox);
        // textEdited comes only from the user's own edits, so the setText and clear calls below do
        // not come back into onDigitEdited.
        connect(digit, &QLineEdit::textEdited, this, [this, i] { onDigitEdited(i); });
        boxes->addWidget(digit);
        m_digits[size_t(i)] = digit;
    }
    column->addLayout(boxes);

    m_verify->setObjectName(QStringLiteral("verifyButton"));
    m_verify->setMinimumHeight(48);
    theme::setRole(m_verify, Role::mainAction);
    connect(m_verify, &QPushButton::clicked, this, [this] {
        if (!m_verifying) Q_EMIT verifyRequested(code());
    });
    column->addWidget(m_verify);

    m_countdownLabel->setObjectName(QStringLiteral("resendCountdown"));
    m_countdownLabel->setTextFormat(Qt::PlainText);
    m_countdownLabel->setAlignment(Qt::AlignCenter);
    theme::setRole(m_countdownLabel, Role::body, tone::inkMuted);
    column->addWidget(m_countdownLabel, 0, Qt::AlignHCenter);
    m_resend->setObjectName(QStringLiteral("resendButton"));
    m_resend->setFlat(true);
    m_resend->setAutoDefault(false);
    m_resend->setCursor(Qt::PointingHandCursor);
    theme::setRole(m_resend, Role::linkButton);
    connect(m_resend, &QPushButton::clicked, this, [this] {
        if (!m_sending && m_countdown <= 0) Q_EMIT resendRequested();
    });
    column->addWidget(m_resend, 0, Qt::AlignHCenter);

    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &OtpCodeStep::tick);
    refresh();
}

QString OtpCodeStep::code() const {
    QString joined;
    for (const QLineEdit* digit : m_digits) joined += digit->text();
    return joined;
}

void OtpCodeStep::clearCode() {
    for (QLineEdit* digit : m_digits) digit->clear();
    // clear() does not reach onDigitEdited, so the kept digits are reset here. Otherwise retyping
    // the same digit would count as no change and the focus would not move on.
    m_kept = {};
    focusFirst();
    refresh();
}

void OtpCodeStep::focusFirst() { m_digits[0]->setFocus(Qt::OtherFocusReason); }

void OtpCodeStep::onDigitEdited(int index) {
    QLineEdit* box = m_digits[size_t(index)];
    const QString kept = firstDigit(box->text());
    // A second digit typed beside the kept one leaves the box as it was: no change, no move.
    const QString before = m_kept[size_t(index)];
    // With 4 kept, typing 7 after it gives 47, which goes back to 4. Typing 7 before it gives 74,
    // so 7 replaces the 4 and the focus moves on.
    if (box->text() != kept) box->setText(kept);
    m_kept[size_t(index)] = kept;
    if (kept != before) {
        // A new digit leads to the next box and an emptied box to the previous one; the first and
        // last boxes have nowhere further to go. A letter typed into an empty box changes nothing,
        // so the focus stays.
        if (!kept.isEmpty() && index < kLength - 1)
            m_digits[size_t(index + 1)]->setFocus(Qt::OtherFocusReason);
        else if (kept.isEmpty() && index > 0)
            m_digits[size_t(index - 1)]->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void OtpCodeStep::startCountdown() {
    m_countdown = kResendSeconds;
    // Starting a running timer restarts its interval, so a call in the middle of a wait gives the
    // full time again.
    m_timer->start();
    refresh();
}

void OtpCodeStep::tick() {
    --m_countdown;
    // Stopping at zero also holds when tick is called directly with no wait running: the count
    // never stays negative.
    if (m_countdown <= 0) {
        m_countdown = 0;
        m_timer->stop();
    }
    refresh();
}

void OtpCodeStep::setSending(bool sending) {
    m_sending = sending;
    refresh();
}

void OtpCodeStep::setVerifying(bool verifying) {
    m_verifying = verifying;
    // Comes before refresh, so that refresh has the last word on whether the button is enabled.
    m_verify->setBusy(verifying);
    refresh();
}

void OtpCodeStep::refresh() {
    // An edited box holds one digit at most, so a length of six means that no box is empty.
    m_verify->setEnabled(!m_verifying && code().size() == kLength);
    const bool waiting = m_countdown > 0;
    // Padded to two digits: 7 seconds left reads 0:07. At zero the label gives way to the resend
    // button.
    m_countdownLabel->setText(QStringLiteral("Resend code in 0:%1").arg(m_countdown, 2, 10, QLatin1Char('0')));
    m_countdownLabel->setVisible(waiting);
    m_resend->setVisible(!waiting);
    m_resend->setEnabled(!m_sending);
}
