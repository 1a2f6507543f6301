#include "screens/session/otp_boxes.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

#include "screens/session/otp_box.h"

namespace {

// The code field: it takes the keys, the focus and the clicks, and the boxes show its text, so it
// draws nothing itself (not even its caret).
class HiddenCodeField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void paintEvent(QPaintEvent*) override {}
};

} // namespace

OtpBoxes::OtpBoxes(QWidget* parent) : QWidget(parent), m_field(new HiddenCodeField(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch();
    for (int i = 0; i < kLength; ++i) {
        if (i > 0) row->addSpacing(i == 3 ? 14 : 8);
        m_boxes[i] = new OtpBox(this);
        row->addWidget(m_boxes[i]);
    }
    row->addStretch();
    m_field->setObjectName(QStringLiteral("otpCodeField"));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setContextMenuPolicy(Qt::NoContextMenu);
    m_field->installEventFilter(this);
    m_field->raise();
    connect(m_field, &QLineEdit::textChanged, this, &OtpBoxes::onTextChanged);
    refresh();
}

QString OtpBoxes::code() const { return m_field->text(); }

void OtpBoxes::setError(bool error) {
    m_error = error;
    refresh();
}

void OtpBoxes::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_field->setGeometry(rect());
    m_field->raise();
}

bool OtpBoxes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
    return QWidget::eventFilter(watched, event);
}

void OtpBoxes::onTextChanged(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    // A full code takes no more digits; a longer paste into a shorter code keeps its first six.
    if (digits.size() > kLength) digits = m_accepted.size() == kLength ? m_accepted : digits.left(kLength);
    if (digits != text) {
        m_field->setText(digits); // comes back here with the clean text
        return;
    }
    m_field->setCursorPosition(int(digits.size()));
    const bool changed = digits != m_accepted;
    m_accepted = digits;
    refresh();
    if (changed) Q_EMIT codeChanged(digits);
}

void OtpBoxes::refresh() {
    const QString code = m_field->text();
    const int active = m_field->hasFocus() ? qMin(int(code.size()), kLength - 1) : -1;
    for (int i = 0; i < kLength; ++i) {
        const QString digit = i < code.size() ? QString(code[i]) : QString();
        OtpBox::Look look = digit.isEmpty() ? OtpBox::Look::empty : OtpBox::Look::filled;
        if (i == active) look = OtpBox::Look::active;
        if (m_error) look = OtpBox::Look::error;
        m_boxes[i]->setState(look, digit);
    }
}
