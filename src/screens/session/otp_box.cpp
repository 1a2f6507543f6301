/*
 * Draws one box of a code row and fades its border and fill when its look changes. setState picks
 * the target colours and starts an animation from 0 to 1; each step mixes the start pair towards
 * the target pair, and paintEvent draws whatever the mix has reached. The digit, the pen width and
 * the glow switch at once.
 */
#include "screens/session/otp_box.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QVariantAnimation>

#include "widgets/theme_tones.h"

namespace {

const QColor& kBlue = tone::accent;
const QColor& kDarkBlue = tone::primary;
const QColor& kRed = tone::danger;
const QColor& kGrey = tone::lineStrong;
const QColor& kLightBlue = tone::accentTint;

QColor glow() {
    QColor c = tone::accent;
    c.setAlpha(70);
    return c;
}

} // namespace

OtpBox::OtpBox(QWidget* parent) : QWidget(parent), m_fade(new QVariantAnimation(this)) {
    setFixedSize(44, 52);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_border = m_fromBorder = m_toBorder = kGrey;
    m_fill = m_fromFill = m_toFill = tone::surface;
    m_fade->setDuration(180);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    // At t 0.5 a channel going from 0.2 to 0.8 stands at 0.5. Alpha is not mixed, so the result is
    // opaque.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        const auto mix = [t](const QColor& a, const QColor& b) {
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                    float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                    float(a.blueF() + (b.blueF() - a.blueF()) * t));
        };
        m_border = mix(m_fromBorder, m_toBorder);
        m_fill = mix(m_fromFill, m_toFill);
        update();
    });
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(glow());
    shadow->setEnabled(false);
    setGraphicsEffect(shadow);
}

void OtpBox::setState(Look look, const QString& digit) {
    const bool changed = look != m_look || digit != m_digit;
    m_look = look;
    m_digit = digit;
    // OtpBoxes::refresh sets all its boxes each time, so an unchanged box must not restart its
    // fade.
    if (!changed) return;
    QColor border = kGrey;
    QColor fill = tone::surface;
    switch (look) {
    case Look::error: border = kRed; break;
    case Look::active: border = kBlue; break;
    case Look::filled:
        border = kBlue.lighter(140);
        fill = kLightBlue;
        break;
    case Look::empty: break;
    }
    // With six digits in, the last box stays active, so an active box can hold a digit too.
    if (look == Look::active && !digit.isEmpty()) fill = kLightBlue;
    graphicsEffect()->setEnabled(look == Look::active);
    // start() does nothing on a running animation, hence the stop. The new fade begins at the
    // colours now on show, so a change in mid-fade does not jump.
    m_fade->stop();
    m_fromBorder = m_border;
    m_fromFill = m_fill;
    m_toBorder = border;
    m_toFill = fill;
    m_fade->start();
    update();
}

void OtpBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double pen = m_look == Look::active ? 2.5 : 1.5;
    p.setPen(QPen(m_border, pen));
    p.setBrush(m_fill);
    // Half the pen's width falls outside the path, so insetting by 2.5 when active leaves 1.25
    // pixels free at the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(pen, pen, -pen, -pen), 10, 10);
    if (m_digit.isEmpty()) return;
    QFont font = p.font();
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.setPen(m_look == Look::error ? kRed : kDarkBlue);
    p.drawText(rect(), Qt::AlignCenter, m_digit);
}
