#pragma once

#include <QPixmap>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVariantAnimation;

// The waiting view of a scan screen while its reading runs: a framed picture with a laser line
// sweeping down and up over it (2 s each way, without end), a title and a line below. The sale-list
// and purchase-bill looks frame a still mock document with a spinner under it; the product-label
// look frames the photo being read and changes its line through five tips every 3 s. The view owns
// its driver and its tip timer: both stop when it goes.
class ScanningLaserView : public QWidget {
    Q_OBJECT
public:
    enum class Look { saleList, purchaseBill, productLabel };
    static constexpr int kSweepMs = 2000;
    static constexpr int kTipMs = 3000;
    static constexpr int kTipFadeMs = 300;
    static constexpr int kLaserHeight = 4;

    // The product-label look takes the photo being read (none: a faint box in its place).
    explicit ScanningLaserView(Look look, const QString& photoPath = QString(), QWidget* parent = nullptr);
    ~ScanningLaserView() override;

    // The view centred in a vertically scrollable area with a 32-pixel margin, as a screen shows it.
    static QScrollArea* centred(ScanningLaserView* view, QWidget* parent);

    static const QStringList& tips();
    // How far the laser's top edge travels from the frame's top: 350 for the documents, 236 for
    // the label.
    static int travel(Look look);

    Look look() const { return m_look; }
    // The driver's value, 0.0 to 1.0.
    double laserValue() const;
    // The laser's top edge below the frame's top edge: value × travel, in pixels.
    int laserTop() const;
    int tipIndex() const { return m_tipIndex; }
    QString title() const;
    QString subtitle() const;
    bool showsPhoto() const { return !m_photo.isNull(); }
    // The next tip, after the fifth the first again, faded in; what the tip clock runs.
    void showNextTip();

private:
    class LaserFrame;

    Look m_look;
    QPixmap m_photo;
    QVariantAnimation* m_driver;
    QTimer* m_tipTimer = nullptr;
    int m_tipIndex = 0;
    QLabel* m_title;
    QLabel* m_subtitle;
};
