/*
 * Draws an endless laser sweep over a framed picture and, for a product label, rotates status tips
 * under it. A single animation value between 0 and 1 decides where the laser is: each change
 * repaints the frame, whose paint code asks the view for laserTop(). When a run ends, the same
 * animation starts again the other way. The look given at construction fixes the frame size, the
 * travel, the texts and whether there is a spinner or a tip timer.
 */
#include "screens/ai/scanning_laser_view.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {


} // namespace

// The framed picture and the laser over it, clipped to the frame.
class ScanningLaserView::LaserFrame : public QWidget {
public:
    // The look picks the size, so the view must have set it before it builds this frame; its
    // initialiser list does so. The heights belong with travel(): 240 here goes with 236 there,
    // and 350 with 350.
    LaserFrame(ScanningLaserView* view) : QWidget(view), m_view(view) {
        if (view->look() == Look::productLabel)
            setFixedSize(240, 240);
        else
            setFixedSize(280, 350);
    }

protected:
    // Paints from back to front: the surface, the picture, the laser, and the border last so that
    // nothing covers it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool label = m_view->look() == Look::productLabel;
        // The 2-pixel border pen is centred on this outline, so the inset of 1 keeps its outer
        // half inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath clip;
        clip.addRoundedRect(box, 24, 24);
        p.fillPath(clip, tone::surface);
        p.save();
        p.setClipPath(clip);
        if (label)
            paintPhoto(p);
        else
            paintDocument(p);
        paintLaser(p, label);
        // Drops the clip before the border is stroked; otherwise the outer half of the stroke
        // would be cut off.
        p.restore();
        p.setPen(QPen(label ? tone::accentSoft : tone::line, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(clip);
    }

private:
    void paintPhoto(QPainter& p) {
        // The pixmap is null both when no path was given and when the file could not be loaded, so
        // either case ends in the drawn box.
        if (m_view->m_photo.isNull()) {
            p.setPen(tone::lineStrong);
            QFont f = p.font();
            f.setPixelSize(96);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("📦"));
            return;
        }
        // Fills the square and lets the longer side overflow evenly. A 480 × 320 photo becomes 360
        // × 240 in the 240-pixel frame and is drawn from x = (240 - 360) / 2 = -60, so 60 pixels
        // are clipped on each side.
        const QPixmap filled = m_view->m_photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        p.setOpacity(0.8);
        p.drawPixmap((width() - filled.width()) / 2, (height() - filled.height()) / 2, filled);
        // The laser is painted with the same painter before restore(), so without this reset it
        // would be faint too.
        p.setOpacity(1.0);
    }

    void bar(QPainter& p, qreal x, qreal y, qreal w, qreal h, const QColor& colour = tone::line) {
        QPainterPath path;
        path.addRoundedRect(QRectF(x, y, w, h), 4, 4);
        p.fillPath(path, colour);
    }

    void paintDocument(QPainter& p) {
        const qreal inset = 24;
        const qreal right = width() - inset;
        bar(p, inset, inset, 80, 16);
        bar(p, right - 40, inset, 40, 16);
        bar(p, inset, inset + 30, 150, 12);
        bar(p, inset, inset + 48, 100, 12);
        p.fillRect(QRectF(inset, inset + 72, width() - 2 * inset, 2), tone::line);
        // One mock line per pair: the width of the left bar, then that of the bar aligned to the
        // right edge.
        const qreal widths[4][2] = {{120, 30}, {90, 40}, {140, 25}, {70, 50}};
        // The rows start at y = 114, 146, 178 and 210. The last dot ends at 226, well above the
        // footer bars at 306.
        qreal y = inset + 90;
        for (const auto& w : widths) {
            QPainterPath dot;
            dot.addEllipse(QRectF(inset, y, 16, 16));
            p.fillPath(dot, tone::line);
            // The offset of 3 centres a 10-pixel bar on its 16-pixel dot: (16 - 10) / 2.
            bar(p, inset + 24, y + 3, w[0], 10);
            bar(p, right - w[1], y + 3, w[1], 10);
            y += 32;
        }
        const qreal bottom = height() - inset;
        bar(p, inset, bottom - 20, 60, 16);
        QColor tint = tone::primary;
        tint.setAlphaF(0.15);
        bar(p, right - 70, bottom - 20, 70, 20, tint);
    }

    void paintLaser(QPainter& p, bool label) {
        const qreal top = m_view->laserTop();
        const QColor blue = tone::primary;
        QColor glow = blue;
        if (label) {
            const QRectF line(12, top, width() - 24, kLaserHeight);
            // The halo has an alpha of 0.28 and reaches 4 pixels above and below the line. It is
            // filled first so that the solid line lies on top.
            glow.setAlphaF(0.8 * 0.35);
            QPainterPath halo;
            halo.addRoundedRect(line.adjusted(-2, -4, 2, 4), 4, 4);
            p.fillPath(halo, glow);
            QPainterPath path;
            path.addRoundedRect(line, 2, 2);
            p.fillPath(path, blue);
            return;
        }
        // At the end of the travel the top is 350, the full frame height, so the line itself is
        // clipped away and just the upper 6 pixels of its glow still show.
        const QRectF line(0, top, width(), kLaserHeight);
        glow.setAlphaF(0.6 * 0.35);
        p.fillRect(line.adjusted(0, -6, 0, 6), glow);
        QLinearGradient g(line.topLeft(), line.topRight());
        g.setColorAt(0.0, Qt::transparent);
        g.setColorAt(0.5, blue);
        g.setColorAt(1.0, Qt::transparent);
        p.fillRect(line, g);
    }

    ScanningLaserView* m_view;
};

const QStringList& ScanningLaserView::tips() {
    static const QStringList list{
        QStringLiteral("Initializing package layout vision matrix..."),
        QStringLiteral("Detecting composition formulation molecules..."),
        QStringLiteral("Reviewing product brand and manufacturer..."),
        QStringLiteral("Estimating tax GST percentages and compliance..."),
        QStringLiteral("Verifying active taxonomy classifications..."),
    };
    return list;
}

// For the label, 236 is the frame's 240 less the laser's height of 4, so the line stops just
// inside the bottom edge. These numbers must follow any change to the frame sizes or kLaserHeight.
int ScanningLaserView::travel(Look look) { return look == Look::productLabel ? 236 : 350; }

ScanningLaserView::ScanningLaserView(Look look, const QString& photoPath, QWidget* parent)
    : QWidget(parent), m_look(look) {
    setObjectName(QStringLiteral("ScanningLaserView"));
    if (look == Look::productLabel && !photoPath.isEmpty()) m_photo = QPixmap(photoPath);

    // The driver is made before the frame because painting reaches it through laserTop().
    m_driver = new QVariantAnimation(this);
    m_driver->setObjectName(QStringLiteral("sweep"));
    m_driver->setStartValue(0.0);
    m_driver->setEndValue(1.0);
    m_driver->setDuration(kSweepMs);
    m_driver->setEasingCurve(QEasingCurve::Linear);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    auto* frame = new LaserFrame(this);
    frame->setObjectName(QStringLiteral("laserFrame"));
    layout->addWidget(frame, 0, Qt::AlignHCenter);
    if (look != Look::productLabel) layout->addWidget(new BusySpinner(tone::primary, 28, this), 0, Qt::AlignHCenter);
    m_title = plainLabel(QString(), this, Role::title);
    m_title->setObjectName(QStringLiteral("scanTitle"));
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle = plainLabel(QString(), this, Role::muted);
    m_subtitle->setObjectName(QStringLiteral("scanSubtitle"));
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);

    switch (look) {
    case Look::saleList:
        m_title->setText(QStringLiteral("Reading your prescription..."));
        m_subtitle->setText(QStringLiteral("Matching items against your stock."));
        break;
    case Look::purchaseBill:
        m_title->setText(QStringLiteral("Analyzing purchase bill with Smart AI..."));
        m_subtitle->setText(QStringLiteral("Extracting supplier data and matching catalog entries."));
        break;
    case Look::productLabel:
        m_title->setText(QStringLiteral("AI Extracting Specifications..."));
        // The first tip matches the starting tip index of 0, so the first tick of the timer moves
        // on to the second tip.
        m_subtitle->setText(tips().front());
        break;
    }

    // Down in 2 s, back up in 2 s, and again: each finished run turns the direction round.
    connect(m_driver, &QVariantAnimation::valueChanged, frame, qOverload<>(&QWidget::update));
    // Starting a stopped animation backward begins at its end value, so the laser carries on from
    // 1.0 down to 0.0 without a jump.
    connect(m_driver, &QVariantAnimation::finished, this, [this] {
        m_driver->setDirection(m_driver->direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                     : QAbstractAnimation::Forward);
        m_driver->start();
    });
    m_driver->start();

    if (look == Look::productLabel) {
        auto* fade = new QGraphicsOpacityEffect(m_subtitle);
        fade->setOpacity(1.0);
        // The label takes ownership of the effect, so no member keeps it; showNextTip() gets it
        // back through graphicsEffect().
        m_subtitle->setGraphicsEffect(fade);
        m_tipTimer = new QTimer(this);
        m_tipTimer->setObjectName(QStringLiteral("tipClock"));
        m_tipTimer->setInterval(kTipMs);
        connect(m_tipTimer, &QTimer::timeout, this, &ScanningLaserView::showNextTip);
        m_tipTimer->start();
    }
}

ScanningLaserView::~ScanningLaserView() {
    m_driver->stop();
    // The timer exists for the product-label look alone and is null for the two document looks.
    if (m_tipTimer) m_tipTimer->stop();
}

QScrollArea* ScanningLaserView::centred(ScanningLaserView* view, QWidget* parent) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    // Equal stretches above and below share the spare height, which keeps the view in the middle
    // of a tall page.
    layout->addStretch(1);
    layout->addWidget(view, 0, Qt::AlignCenter);
    layout->addStretch(1);
    QScrollArea* area = scrollPage(page, parent);
    area->setObjectName(QStringLiteral("scanningArea"));
    return area;
}

double ScanningLaserView::laserValue() const {
    const QVariant v = m_driver->currentValue();
    return v.isValid() ? v.toDouble() : 0.0;
}

// Rounds to a whole pixel: a value of 0.25 over the documents' 350 gives 87.5, so the top is 88.
int ScanningLaserView::laserTop() const { return qRound(laserValue() * travel(m_look)); }

QString ScanningLaserView::title() const { return m_title->text(); }
QString ScanningLaserView::subtitle() const { return m_subtitle->text(); }

void ScanningLaserView::showNextTip() {
    // The remainder wraps the index: after 4 comes 5 % 5 = 0.
    m_tipIndex = (m_tipIndex + 1) % int(tips().size());
    m_subtitle->setText(tips().at(m_tipIndex));
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_subtitle->graphicsEffect())) {
        auto* in = new QPropertyAnimation(fade, "opacity", this);
        in->setDuration(kTipFadeMs);
        in->setStartValue(0.0);
        in->setEndValue(1.0);
        // Each fade is a new animation that deletes itself after its 300 ms, so fades do not pile
        // up while the view stays open.
        in->start(QAbstractAnimation::DeleteWhenStopped);
    }
}
