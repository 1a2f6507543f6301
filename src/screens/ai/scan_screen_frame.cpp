/*
 * Runs a photo scan from picking to review as a small state machine over three stacked pages.
 * pickAndScan gets the photo, scan starts a reading under a fresh cancel token, and the subclass's
 * read passes the work to readWith, which uses the answer only if takeReading finds that token
 * still awaited. setPhase changes the phase, the page and the rescan button together. A subclass
 * has to call start with its review page, since the third page exists only from then on and
 * resizes are ignored before it.
 */
#include "screens/ai/scan_screen_frame.h"

#include <QFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "services/cloud/cloud_http_client.h"
#include "widgets/flush_layout.h"
#include "widgets/app_theme.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

ScanScreenFrame::ScanScreenFrame(ScanScreenLook look, std::shared_ptr<ImagePicker> picker, QWidget* parent)
    : QWidget(parent), m_look(std::move(look)), m_picker(std::move(picker)) {
    // The look parameter has been moved from by now, so the body has to read m_look.
    setObjectName(m_look.objectName);
    QVBoxLayout* outer = flushColumn(this, 0);

    QWidget* bar = nullptr;
    QHBoxLayout* barLayout = scanAppBar(this, bar, m_look.bar.leading, m_look.bar.leadingTip, m_look.bar.title);
    m_rescan = new QPushButton(m_look.rescan.text, bar);
    m_rescan->setObjectName(m_look.rescan.name);
    if (!m_look.rescan.tip.isEmpty()) m_rescan->setToolTip(m_look.rescan.tip);
    connect(m_rescan, &QPushButton::clicked, this, &ScanScreenFrame::rescan);
    barLayout->addWidget(m_rescan);
    outer->addWidget(bar);

    // The order of adding matters: setPhase shows pages by index, 0 for picking, 1 for scanning
    // and 2 for the review that start adds.
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);
    m_pick = new ScanPickPanel(m_look.pick, this);
    connect(m_pick, &ScanPickPanel::pickRequested, this, &ScanScreenFrame::pickAndScan);
    m_pages->addWidget(scanPickPage(m_pick, this));
    m_scanningPage = new QWidget(this);
    m_scanningLayout = flushColumn(m_scanningPage);
    m_pages->addWidget(m_scanningPage);
}

ScanScreenFrame::~ScanScreenFrame() {
    // A reading still on its way is of no use to anyone now.
    if (m_scanToken) m_scanToken->cancel();
}

// Called from the subclass's constructor, where layoutChanged already reaches that class's
// override. From the base constructor the virtual call would run the empty base version.
void ScanScreenFrame::start(QWidget* reviewPage) {
    m_pages->addWidget(reviewPage);
    m_started = true;
    setPhase(ScanPhase::pick);
    applyWidth();
}

QString ScanScreenFrame::errorText() const { return m_pick->error(); }

QFrame* ScanScreenFrame::reviewCard(const QString& name, const QColor& border, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    theme::setRole(frame, Role::card, border);
    return frame;
}

// ---- phases ---------------------------------------------------------------------------------------

void ScanScreenFrame::setPhase(ScanPhase phase) {
    m_phase = phase;
    m_rescan->setVisible(phase == ScanPhase::review);
    if (phase != ScanPhase::scanning) {
        // The waiting view goes with its driver and tips.
        while (QLayoutItem* item = m_scanningLayout->takeAt(0)) {
            // takeAt hands over the layout item, and a layout item does not own its widget, so
            // both have to be deleted.
            delete item->widget();
            delete item;
        }
    }
    switch (phase) {
    case ScanPhase::pick:
        m_pages->setCurrentIndex(0);
        break;
    case ScanPhase::scanning: {
        // A new view is made for each reading. It takes m_photo here, so the path has to be set
        // before this phase is entered.
        auto* view = new ScanningLaserView(m_look.waiting.laser, m_look.waiting.showsPhoto ? m_photo : QString());
        m_scanningLayout->addWidget(ScanningLaserView::centred(view, m_scanningPage));
        m_pages->setCurrentIndex(1);
        break;
    }
    case ScanPhase::review:
        // Runs before the page is switched, so the review is already prepared when it appears.
        prepareReview();
        m_pages->setCurrentIndex(2);
        break;
    }
}

void ScanScreenFrame::showPick(const QString& error) {
    m_pick->setError(error);
    setPhase(ScanPhase::pick);
}

void ScanScreenFrame::rescan() {
    if (!mayRescan()) return;
    clearReview();
    m_photo.clear();
    showPick(QString());
}

void ScanScreenFrame::pickAndScan(ImagePicker::Source source) {
    // Ignores a second request while the picker is open, and any request made during a reading or
    // a review.
    if (m_phase != ScanPhase::pick || m_picking) return;
    if (!m_folder.isValid()) {
        SnackBar::showError(this, QStringLiteral("The photo cannot be kept for the scan: no temporary folder."));
        return;
    }
    m_picking = true;
    m_picker->pickImage(source, m_folder.path(), this, [this](const ImagePicker::Picked& picked) {
        // Cleared first, whatever the outcome, so a cancelled or failed pick leaves the panel
        // ready for another try. The phase has not changed yet.
        m_picking = false;
        if (picked.cancelled()) return;
        if (!picked.picked()) {
            SnackBar::showError(this, picked.failure);
            return;
        }
        scan(picked.path);
    });
}

// The order counts: the waiting view reads m_photo, and the token has to be stored before read
// starts, because the answer is matched against it.
void ScanScreenFrame::scan(const QString& path) {
    m_photo = path;
    m_pick->setError(QString());
    setPhase(ScanPhase::scanning);
    auto token = std::make_shared<HttpCancelToken>();
    m_scanToken = token;
    read(path, std::move(token));
}

// Compares the token objects themselves. If token B has replaced A, A's answer gets false and B
// stays awaited; B's answer gets true once, and the reset makes a repeat fail. It also leaves the
// destructor nothing to cancel once a reading has been taken.
bool ScanScreenFrame::takeReading(const std::shared_ptr<HttpCancelToken>& token) {
    if (m_scanToken != token) return false;
    m_scanToken.reset();
    return true;
}

// The detailed message goes only to the debug log; the user sees the screen's own text or
// kScanFailed.
void ScanScreenFrame::readingFailed(const QString& message) {
    qDebug().noquote() << m_look.failure.log + message;
    showPick(m_look.failure.said.isEmpty() ? kScanFailed : m_look.failure.said);
}

// ---- widths -----------------------------------------------------------------------------------------

void ScanScreenFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_started) applyWidth();
}

// Measures the window, not this widget. m_layout is empty at first, so the first call always goes
// through; later ones act only when the class changes. It is stored before layoutChanged runs, so
// isNarrow() and layoutClass() already give the new class there.
void ScanScreenFrame::applyWidth() {
    const Responsive::Layout layout = Responsive::layoutFor(window()->width(), m_look.hasTablet);
    if (m_layout == layout) return;
    m_layout = layout;
    m_pick->setWide(layout != Responsive::Layout::mobile);
    layoutChanged(layout);
}
