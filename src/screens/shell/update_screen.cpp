/*
 * Takes an update from the version check to the start of the installer, steered by one phase
 * field: a check ends in idle, a download in ready or error. Each step changes the phase and the
 * values beside it, then calls redraw, which derives the changing texts, cards and buttons from
 * them. The check and the download go through runAsync, and their second callback brings the
 * result back into the screen. A finished download leaves a path and the expectation it met, set
 * and cleared as a pair, and install needs both.
 */
#include "screens/shell/update_screen.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include "providers/app_context.h"
#include "widgets/theme_roles.h"
#include "widgets/app_theme.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/point_label.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

QLabel* text(const QString& value, int pointSize = 0, bool bold = false, const QColor& color = QColor()) {
    return pointLabel(value, pointSize, bold, color, true);
}

// The frame has no parent here; the layout it is added to gives it one, and with it an owner.
QFrame* card() {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("updateCard"));
    theme::setRole(frame, Role::card);
    return frame;
}

} // namespace

const QString UpdateScreen::kVerificationFailed =
    QStringLiteral("The downloaded installer failed verification and was deleted. Please try again.");
const QString kCheckFailed =
    QStringLiteral("Could not check for updates. Check the internet connection and press Check Now.");

// Zero or less means the size is not known and gives a dash. The unit changes at 1048576 bytes:
// 1536 gives "1.5 KB" and 5242880 gives "5.0 MB".
QString UpdateScreen::fmt(qint64 b) {
    if (b <= 0) return QStringLiteral("—");
    if (b < 1048576) return QString::number(double(b) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(double(b) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Only a missing changelog gets the default line; one that is present but empty gives an empty
// list. "• Faster start\n\n Fixes " becomes "Faster start" and "Fixes". The second trim removes
// the space after the bullet, and only one bullet is taken off each line.
QStringList UpdateScreen::changelogLines(const std::optional<QString>& changelog) {
    const QString source = changelog.value_or(QStringLiteral("• Bug fixes and performance improvements"));
    QStringList lines;
    for (QString line : source.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QStringLiteral("•"))) line = line.mid(1).trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// Builds all widgets once, with empty texts where the content changes, and leaves filling them to
// redraw. The version service is held by reference, so it must outlive the screen.
UpdateScreen::UpdateScreen(AppContext& context, bool forced, std::shared_ptr<FileOpener> opener, QWidget* parent)
    : QWidget(parent), m_versions(context.appVersion()), m_forced(forced),
      m_opener(std::move(opener)) {
    setObjectName(forced ? QStringLiteral("forceUpdateScreen") : QStringLiteral("updateScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // Header.
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("updateHeader"));
    theme::setRole(header, Role::banner);
    auto* headerRow = new QHBoxLayout(header);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setText(QStringLiteral("←"));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setVisible(!forced);
    // The router is looked up at the click, when the screen has its place in the widget tree;
    // without a router the click does nothing.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    headerRow->addWidget(m_back, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    m_badge = text(forced ? QStringLiteral("MANDATORY UPDATE") : QStringLiteral("SOFTWARE UPDATE CENTER"), 9, true,
                   forced ? tone::danger : tone::accentSoft);
    m_badge->setObjectName(QStringLiteral("updateBadge"));
    titles->addWidget(m_badge);
    titles->addWidget(text(QStringLiteral("Quarno Shop Terminal"), 20, true, tone::surface));
    headerRow->addLayout(titles, 1);
    header->setMinimumHeight(120);
    outer->addWidget(header);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* body = new QVBoxLayout(page);
    body->setContentsMargins(32, 32, 32, 32);
    body->setSpacing(16);

    // Version card.
    QFrame* versions = card();
    auto* versionsLayout = new QVBoxLayout(versions);
    auto* blocks = new QHBoxLayout;
    // A version under its caption, in large figures of one width.
    const auto version = [blocks](const QString& caption, const QString& name) {
        auto* column = new QVBoxLayout;
        column->addWidget(text(caption, 8, true, tone::inkMuted));
        QLabel* figures = text(QString(), 20);
        figures->setObjectName(name);
        figures->setFont(QFont(QStringLiteral("monospace"), 20));
        column->addWidget(figures);
        blocks->addLayout(column);
        return figures;
    };
    // Each call appends its column to the row, so the order of these three statements is the order
    // from left to right.
    m_installed = version(QStringLiteral("INSTALLED"), QStringLiteral("installedVersion"));
    blocks->addWidget(text(QStringLiteral("→"), 18, false, tone::inkMuted));
    m_available = version(QStringLiteral("AVAILABLE"), QStringLiteral("availableVersion"));
    blocks->addStretch(1);
    versionsLayout->addLayout(blocks);
    m_status = text(QString(), 10, true);
    m_status->setObjectName(QStringLiteral("versionStatus"));
    versionsLayout->addWidget(m_status);
    body->addWidget(versions);

    body->addWidget(text(QStringLiteral("🪟 Windows Device"), 9, true, tone::inkMuted));

    // Changelog card.
    QFrame* changelog = card();
    auto* changelogLayout = new QVBoxLayout(changelog);
    m_changelogTitle = text(QString(), 10, true);
    changelogLayout->addWidget(m_changelogTitle);
    m_changelog = new QWidget;
    // The layout belongs to the widget it is built on; redraw reaches it again through layout() to
    // add the lines.
    new QVBoxLayout(m_changelog);
    changelogLayout->addWidget(m_changelog);
    body->addWidget(changelog);

    // Progress card.
    m_progressCard = card();
    auto* progressLayout = new QVBoxLayout(m_progressCard);
    auto* progressRow = new QHBoxLayout;
    m_progressText = text(QString(), 10, true);
    progressRow->addWidget(m_progressText, 1);
    m_percent = text(QString(), 10, true);
    m_percent->setObjectName(QStringLiteral("downloadPercent"));
    progressRow->addWidget(m_percent);
    progressLayout->addLayout(progressRow);
    // The bar gets no range here, because redraw switches it between a measured and a busy bar.
    m_bar = new QProgressBar;
    m_bar->setFixedHeight(10);
    m_bar->setTextVisible(false);
    progressLayout->addWidget(m_bar);
    auto* sizes = new QHBoxLayout;
    m_receivedLabel = text(QString(), 9, false, tone::inkMuted);
    m_totalLabel = text(QString(), 9, false, tone::inkMuted);
    m_totalLabel->setObjectName(QStringLiteral("downloadTotal"));
    sizes->addWidget(m_receivedLabel);
    sizes->addStretch(1);
    sizes->addWidget(m_totalLabel);
    progressLayout->addLayout(sizes);
    body->addWidget(m_progressCard);

    // Error card.
    m_errorCard = card();
    auto* errorLayout = new QVBoxLayout(m_errorCard);
    errorLayout->addWidget(text(QStringLiteral("Download Failed"), 11, true, tone::danger));
    m_errorText = text(QString());
    m_errorText->setObjectName(QStringLiteral("errorText"));
    errorLayout->addWidget(m_errorText);
    body->addWidget(m_errorCard);

    // Actions.
    m_actions = new QBoxLayout(QBoxLayout::LeftToRight);
    m_checkNow = new QPushButton(QStringLiteral("Check Now"));
    m_download = new QPushButton(QStringLiteral("Download && Install")); // "&&" shows one ampersand
    m_installNow = new QPushButton(QStringLiteral("Install Now"));
    // Never clickable: it stands in the place of the download button while a download runs.
    m_downloading = new QPushButton(QStringLiteral("Downloading…"));
    m_downloading->setEnabled(false);
    connect(m_checkNow, &QPushButton::clicked, this, &UpdateScreen::loadVersionInfo);
    connect(m_download, &QPushButton::clicked, this, &UpdateScreen::startDownload);
    // clicked carries a bool that would be taken as the `confirmed` answer, false for a plain
    // button, and nothing would be installed. The lambda drops it, so the question is asked.
    connect(m_installNow, &QPushButton::clicked, this, [this] { install(); });
    for (QPushButton* b : {m_installNow, m_download, m_checkNow, m_downloading}) m_actions->addWidget(b);
    body->addLayout(m_actions);
    body->addStretch(1);

    // The page is handed over with its layout already set, as QScrollArea requires for the content
    // to show.
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Must stay last: it calls redraw at once, which uses the widgets made above.
    loadVersionInfo();
}

// Compares with the text as the user reads it, so "Download & Install" finds the button whose text
// holds "&&". isVisibleTo asks whether the button would show along with this screen, so it also
// works before the screen itself is shown.
QPushButton* UpdateScreen::button(const QString& label) const {
    for (QPushButton* b : {m_checkNow, m_download, m_installNow, m_downloading})
        if (QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == label && b->isVisibleTo(this))
            return b;
    return nullptr;
}

QString UpdateScreen::statusShown() const { return m_status->text(); }

QStringList UpdateScreen::changelogShown() const {
    QStringList out;
    // Cuts off the two characters "• " that redraw puts before each line.
    for (QLabel* l : m_changelog->findChildren<QLabel*>()) out << l->text().mid(2);
    return out;
}

// Ignored during a download, whose phase it would overwrite, so that later progress would be
// dropped. The job captures the service instead of the screen, and the fields are changed only in
// the second callback.
void UpdateScreen::loadVersionInfo() {
    if (m_phase == Phase::downloading) return;
    m_phase = Phase::checking;
    redraw();
    AppVersionService* versions = &m_versions;
    runAsync(
        this,
        [versions] {
            versions->checkForUpdates();
            return versions->isNewerVersionAvailable();
        },
        [this](AsyncResult<bool> r) {
            m_currentVersion = m_versions.installedVersion();
            // A failed check counts as no update and still ends in idle, not in error; redraw
            // reports the failure when the service has no latest version.
            m_updateAvailable = r.ok() && *r.value;
            // A check from ready no longer offers the downloaded file.
            m_downloadedPath.reset();
            m_downloadedAs.reset();
            m_phase = Phase::idle;
            redraw();
        });
}

void UpdateScreen::onProgress(qint64 received, qint64 total) {
    // Reports are queued, so one may arrive after the download has ended; it must not change the
    // values then.
    if (m_phase != Phase::downloading) return;
    m_received = received;
    m_total = total;
    // A total of zero or less is unknown and keeps the progress at 0, which also avoids dividing
    // by zero. 250 of 1000 bytes gives 0.25.
    m_progress = total >= 1 ? double(received) / double(total) : 0.0;
    redraw();
}

void UpdateScreen::startDownload() {
    // Error is accepted too, so a failed download can be tried again; checking, downloading and
    // ready are refused.
    if (m_phase != Phase::idle && m_phase != Phase::error) return;
    m_phase = Phase::downloading;
    m_progress = 0;
    m_received = 0;
    m_total = 0;
    m_errorMessage.reset();
    redraw();
    AppVersionService* versions = &m_versions;
    QPointer<UpdateScreen> self(this);
    // Taken before the download starts, so the file is judged by what was expected then, even if
    // the service's answer changes meanwhile.
    const auto expected = m_versions.installerExpectation();
    runAsync(
        this,
        [versions, self] {
            return versions->downloadUpdate([self](qint64 received, qint64 total) {
                // Queued to the application object, so onProgress runs in its thread whichever
                // thread reports. The guarded pointer is tested there, because the screen may be
                // gone by then.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, received, total] {
                        if (self) self->onProgress(received, total);
                    },
                    Qt::QueuedConnection);
            });
        },
        [this, expected](AsyncResult<QString> r) {
            if (!r.ok()) {
                m_phase = Phase::error;
                QString message = r.message();
                const qsizetype at = message.indexOf(QStringLiteral("Exception: "));
                // The marker is 11 characters long with its space: "Exception: No network" is
                // shown as "No network".
                if (at >= 0) message.remove(at, 11);
                m_errorMessage = message;
            } else if (!expected || !AppVersionService::installerMatches(*r.value, *expected)) {
                m_phase = Phase::error;
                m_errorMessage = kVerificationFailed;
            } else {
                m_downloadedPath = *r.value;
                m_downloadedAs = expected;
                m_phase = Phase::ready;
            }
            redraw();
        });
}

void UpdateScreen::install(std::optional<bool> confirmed) {
    // Does nothing without a finished download or while the screen is hidden, even when
    // `confirmed` is true.
    if (!m_downloadedPath || !isVisible()) return;
    bool yes = false;
    if (confirmed) {
        yes = *confirmed;
    } else {
        ConfirmationDialog::Options ask;
        ask.title = QStringLiteral("Ready to Install");
        ask.message = QStringLiteral("Windows will launch the Quarno installer.\n\nPlease save any work before "
                                     "proceeding. The app will restart automatically after installation.");
        ask.confirmLabel = QStringLiteral("Install Now");
        ask.variant = ConfirmDialogVariant::info;
        QPointer<UpdateScreen> self(this);
        yes = ConfirmationDialog::show(this, ask);
        // Events go on while the question is open, so the screen may have been destroyed; no
        // member may be used before this test.
        if (!self) return;
    }
    // The path is tested again, because a check that ended during the question clears it.
    if (!yes || !m_downloadedPath) return;
    // The file is read again now: what is opened is what was verified.
    const QString path = QFileInfo(*m_downloadedPath).absoluteFilePath();
    if (!m_downloadedAs || !AppVersionService::installerMatches(path, *m_downloadedAs)) {
        // Dropping both values and going to error takes "Install Now" away and offers the download
        // again.
        m_downloadedPath.reset();
        m_downloadedAs.reset();
        m_phase = Phase::error;
        m_errorMessage = kVerificationFailed;
        redraw();
        return;
    }
    // Without an opener this counts as a failure with no reason given. A successful start leaves
    // the phase at ready, so the installer can be started again.
    const FileOpener::Result opened = m_opener ? m_opener->open(path) : FileOpener::Result{false, QString()};
    if (!opened.opened && isVisible())
        SnackBar::showError(this, QStringLiteral("Could not open installer: ") + opened.message);
}

void UpdateScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The direction and order of the buttons depend on the width.
    redraw();
}

// Sets everything from the current fields and can be called at any time after construction; each
// change of phase or progress must be followed by it.
void UpdateScreen::redraw() {
    const bool checking = m_phase == Phase::checking;
    // Without a known latest version, the installed one stands in for the changelog title.
    const QString latest = m_versions.latestVersion().value_or(m_currentVersion);
    // Without any policy read, nothing is known about newer versions: saying "latest" would be a guess.
    const bool unknown = !checking && !m_versions.latestVersion();
    m_installed->setText(checking ? QStringLiteral("…") : QStringLiteral("v") + m_currentVersion);
    m_available->setText(checking ? QStringLiteral("…") : unknown ? QStringLiteral("—") : QStringLiteral("v") + latest);
    theme::setRole(m_available, Role::toneText, m_updateAvailable ? tone::success : tone::inkMuted);
    // The order of the cases matters: unknown comes before the update flag, so a check that
    // learned nothing never reads as being up to date.
    m_status->setText(checking            ? QString()
                      : unknown           ? kCheckFailed
                      : m_updateAvailable ? QStringLiteral("New version available — v") + latest
                                          : QStringLiteral("✓ You're on the latest version."));
    theme::setRole(m_status, Role::toneText, m_updateAvailable || unknown ? tone::amber : tone::success);

    m_changelogTitle->setText(QStringLiteral("WHAT'S NEW IN v") + latest);
    // Deleted at once, not later: old labels still waiting for deletion would be found by
    // changelogShown beside the new ones.
    for (QLabel* l : m_changelog->findChildren<QLabel*>()) delete l;
    for (const QString& line : changelogLines(m_versions.changelog()))
        m_changelog->layout()->addWidget(text(QStringLiteral("• ") + line));

    m_progressCard->setVisible(m_phase == Phase::downloading);
    // A full count is not yet the end: the phase stays at downloading until the result has been
    // handled, and this text covers that time.
    m_progressText->setText(m_progress < 1 ? QStringLiteral("Downloading update...")
                                           : QStringLiteral("Finalizing download..."));
    m_percent->setText(QString::number(m_progress * 100, 'f', 0) + u'%');
    if (m_progress > 0) {
        m_bar->setRange(0, 1000);
        // Steps of a thousandth move the bar more smoothly than the percentage: 0.256 sets 256 and
        // shows "26%".
        m_bar->setValue(int(m_progress * 1000));
    } else {
        m_bar->setRange(0, 0); // runs without a value
    }
    m_receivedLabel->setText(fmt(m_received));
    m_totalLabel->setText(QStringLiteral("of ") + fmt(m_total));
    m_errorCard->setVisible(m_phase == Phase::error);
    m_errorText->setText(m_errorMessage.value_or(QStringLiteral("An unexpected error occurred.")));

    // 599 pixels stacks the buttons, 600 puts them in a row.
    const bool compact = width() < 600;
    m_actions->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_checkNow->setEnabled(!checking && m_phase != Phase::downloading);
    m_installNow->setVisible(m_phase == Phase::ready);
    m_downloading->setVisible(m_phase == Phase::downloading);
    // During a new check the flag still holds the last result, so the button may stay visible; the
    // line after this one disables it.
    m_download->setVisible(m_phase != Phase::ready && m_phase != Phase::downloading &&
                           (m_updateAvailable || m_phase == Phase::error));
    m_download->setEnabled(m_phase == Phase::idle || m_phase == Phase::error);
    // Wide: "Check Now" first; compact: the main action first and "Downloading…" last.
    m_actions->removeWidget(m_checkNow);
    // With "Check Now" taken out, the others are install, download and downloading at 0, 1 and 2,
    // so index 2 puts it just before the last.
    m_actions->insertWidget(compact ? 2 : 0, m_checkNow);
}
