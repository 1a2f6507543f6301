#pragma once

#include <QString>
#include <QWidget>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "screens/ai/scan_phase.h"
#include "screens/ai/scan_pick_panel.h"
#include "screens/ai/scanning_laser_view.h"
#include "utils/image_picker.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"

class HttpCancelToken;
class QFrame;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// What one photo-scan screen says and shows where the others say and show something else.
struct ScanScreenLook {
    QString objectName;
    // The app bar: the leading button that closes the screen, its tip and the title.
    struct Bar {
        QString leading;
        QString leadingTip;
        QString title;
    } bar;
    // The app bar's button that starts over, shown only on the review (no tip when empty).
    struct Rescan {
        QString text;
        QString name;
        QString tip;
    } rescan;
    ScanPickPanel::Texts pick;
    // The waiting view: its look, and whether it frames the photo being read.
    struct Waiting {
        ScanningLaserView::Look laser = ScanningLaserView::Look::saleList;
        bool showsPhoto = false;
    } waiting;
    // The pick phase's error when the reading holds nothing, the start of the debug line of a
    // reading that failed, and the error it shows then (empty: ScanScreenFrame::kScanFailed).
    struct Failure {
        QString nothingRead;
        QString log;
        QString said;
    } failure;
    // The review has a medium layout of its own between the narrow and the wide one.
    bool hasTablet = false;
};

// The frame every photo-scan screen stands in: its app bar, the three phases on a stack (the pick
// panel with the last error, the laser view while the photo is read, the review the screen builds),
// taking a photo from the picker into a temporary folder, one reading at a time that a new photo,
// a start-over or the screen's end cancels, and the width the review is laid out for. A screen
// gives its look as data and its review, what a reading is and how it is shown.
class ScanScreenFrame : public QWidget {
    Q_OBJECT
public:
    static inline const QString kScanFailed = QStringLiteral("Scan failed. Please check your connection and try again.");

    ~ScanScreenFrame() override;

    ScanPhase phase() const { return m_phase; }
    QString errorText() const;
    QPushButton* rescanButton() const { return m_rescan; }

    void pickAndScan(ImagePicker::Source source);
    // Back to the pick phase with no error and no photo, unless the screen holds its review now.
    void rescan();

    // A card of the review: white, rounded, framed in `border`.
    static QFrame* reviewCard(const QString& name, const QColor& border, QWidget* parent);

protected:
    ScanScreenFrame(ScanScreenLook look, std::shared_ptr<ImagePicker> picker, QWidget* parent);

    // Puts the screen's review page on the stack and opens on the pick phase at the window's width;
    // the screen calls it once, at the end of its constructor.
    void start(QWidget* reviewPage);

    // Reads the picked photo: the screen starts its reading through readWith.
    virtual void read(const QString& path, std::shared_ptr<HttpCancelToken> token) = 0;
    // Runs `work` (path, token → std::optional<Reading>) on the pool and hands what it read to
    // `show`; a failure or an empty reading goes back to the pick phase with its error. An answer
    // for a reading no longer awaited is dropped.
    template <class Reading, class Work, class Show>
    void readWith(const QString& path, std::shared_ptr<HttpCancelToken> token, Work work, Show show);
    // Called as the review is about to show.
    virtual void prepareReview() {}
    // The window moved to another layout class.
    virtual void layoutChanged(Responsive::Layout layout) { Q_UNUSED(layout); }
    // False while the screen may not start over (its review is being handed on).
    virtual bool mayRescan() const { return true; }
    // Drops what the review holds, on a start-over.
    virtual void clearReview() {}

    void setPhase(ScanPhase phase);
    void showPick(const QString& error);
    QString photo() const { return m_photo; }
    // Below the first layout class that is not narrow (never before the first layout).
    bool isNarrow() const { return m_layout == Responsive::Layout::mobile; }
    // The layout class the review is laid out for (desktop before the first layout).
    Responsive::Layout layoutClass() const { return m_layout.value_or(Responsive::Layout::desktop); }

    void resizeEvent(QResizeEvent* event) override;

private:
    void scan(const QString& path);
    // The reading `token` started is the one awaited; it is not awaited any more.
    bool takeReading(const std::shared_ptr<HttpCancelToken>& token);
    void readingFailed(const QString& message);
    void applyWidth();

    ScanScreenLook m_look;
    std::shared_ptr<ImagePicker> m_picker;
    QTemporaryDir m_folder;
    ScanPhase m_phase = ScanPhase::pick;
    QString m_photo;
    bool m_picking = false;
    bool m_started = false;
    std::shared_ptr<HttpCancelToken> m_scanToken;
    std::optional<Responsive::Layout> m_layout;

    QPushButton* m_rescan = nullptr;
    QStackedWidget* m_pages = nullptr;
    ScanPickPanel* m_pick = nullptr;
    QWidget* m_scanningPage = nullptr;
    QVBoxLayout* m_scanningLayout = nullptr;
};

template <class Reading, class Work, class Show>
void ScanScreenFrame::readWith(const QString& path, std::shared_ptr<HttpCancelToken> token, Work work, Show show) {
    runAsync(
        this, [work, path, token] { return work(path, token); },
        [this, token, show](AsyncResult<std::optional<Reading>> result) {
            if (!takeReading(token)) return;
            if (!result.ok()) return readingFailed(result.message());
            if (!*result.value) return showPick(m_look.failure.nothingRead);
            show(std::move(**result.value));
        });
}
