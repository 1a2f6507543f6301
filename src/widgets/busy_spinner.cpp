#include "widgets/busy_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

BusySpinner::BusySpinner(QColor color, int diameter, QWidget* parent)
    : QWidget(parent), m_color(std::move(color)), m_diameter(diameter), m_timer(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize BusySpinner::sizeHint() const { return {m_diameter, m_diameter}; }

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pen = qMax(2, m_diameter / 8);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    p.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent*) { m_timer->start(); }
void BusySpinner::hideEvent(QHideEvent*) { m_timer->stop(); }

BusyButton::BusyButton(const QString& text, QWidget* parent)
    : QPushButton(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")), parent), m_idleText(text),
      m_busyRow(new QWidget(this)), m_spinner(new BusySpinner(Qt::white, 18, m_busyRow)),
      m_busyLabel(new QLabel(m_busyRow)) {
    setAutoDefault(false);
    m_busyRow->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_busyLabel->setStyleSheet(QStringLiteral("color: white; font-weight: 600;"));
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

void BusyButton::setBusy(bool busy) {
    m_busy = busy;
    setEnabled(!busy);
    if (busy) {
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

QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(int(size * 0.8));
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}
