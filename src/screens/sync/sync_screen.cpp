/*
 * Draws the sync page from a snapshot of the engine's state. rebuild() reads the snapshot once,
 * passes it to the four section builders and swaps the finished page into the scroll area; the
 * sections are not updated in place, so no pointer into a page may be kept across a rebuild.
 * refreshStatus() runs the source's refresh asynchronously and rebuilds when it ends, with
 * m_refreshing letting only one run at a time. The first showing starts such a refresh by itself,
 * and owners may call rebuild() whenever the engine's state changes.
 */
#include "screens/sync/sync_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/glyph_icon.h"
#include "widgets/point_label.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/plain_label.h"
#include "widgets/theme_tones.h"

namespace {

// A default QColor is invalid, which is how a caller says that it names no colour. The label has
// no parent until a layout adopts it, and the same holds for glyph() and card().
QLabel* label(const QString& value, int pointSize = 0, bool bold = false, const QColor& color = QColor()) {
    return pointLabel(value, pointSize, bold, color, true);
}

// The mark is painted once into a pixmap of `size` by `size`, so another colour or mark needs a
// new label. Even the busy arrows in the header are a still picture.
QLabel* glyph(const QString& mark, const QColor& color, int size) {
    auto* l = new QLabel;
    l->setPixmap(glyphIcon(mark, color, size).pixmap(size, size));
    return l;
}

// A rounded card; `tint` colours its border and background lightly.
QFrame* card(const QColor& tint = tone::lineStrong) {
    auto* frame = new QFrame;
    // The cards share this name, so it finds a group and not a single card. localNetwork() renames
    // its empty card and marks its peer rows with a property to tell them apart.
    frame->setObjectName(QStringLiteral("syncCard"));
    theme::setRole(frame, Role::tintCard, tint);
    return frame;
}

QWidget* sectionTitle(const QString& mark, const QString& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    // 16 above and 4 below set the title closer to the cards it heads than to the section before
    // it.
    layout->setContentsMargins(0, 16, 0, 4);
    layout->addWidget(glyph(mark, AppTheme::onSurface, 18));
    // The title takes the row's room: beside a stretch a wrapping label folds at its narrowest.
    layout->addWidget(label(text, 11, true), 1);
    return row;
}

} // namespace

SyncScreen::SyncScreen(Source source, QWidget* parent) : QWidget(parent), m_source(std::move(source)) {
    setObjectName(QStringLiteral("SyncScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* titleBar = new QWidget;
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(16, 8, 8, 8);
    auto* title = label(kTitle, 14, true);
    title->setObjectName(QStringLiteral("syncTitle"));
    titleLayout->addWidget(title, 1);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refreshStatus"));
    m_refresh->setIcon(glyphIcon(QStringLiteral("⟳"), AppTheme::primary, 20));
    m_refresh->setToolTip(kRefreshTooltip);
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, &SyncScreen::refreshStatus);
    titleLayout->addWidget(m_refresh);
    layout->addWidget(titleBar);

    m_scroll = new QScrollArea;
    // Lets the page follow the viewport's width; otherwise it would stay at its own size and the
    // stretches inside would have no room to share.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(m_scroll, 1);
    // Needs m_scroll, so it stays last. The source's read function is called from here, before the
    // constructor returns, and must be ready by then.
    rebuild();
}

// Shows at most the first eight characters in capitals: "a1b2c3d4-e5f6" gives "A1B2C3D4". A
// shorter id is shown whole and an empty one leaves the place blank. The subnet part is fixed
// text, not read from the mesh.
QString SyncScreen::terminalLine(const QString& vendorId) {
    return QStringLiteral("Terminal ID: ") + vendorId.left(8).toUpper() + QStringLiteral(" • Active Subnet: LAN-MESH");
}

void SyncScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time the page comes back into view; only the first one starts a
    // refresh.
    if (m_refreshedOnOpening) return;
    // Set before the timer is queued, so a second show event arriving ahead of it cannot queue
    // another refresh.
    m_refreshedOnOpening = true;
    // After the first frame: the page is drawn from what the engine knows, then asks for more.
    QTimer::singleShot(0, this, &SyncScreen::refreshStatus);
}

void SyncScreen::refreshStatus() {
    // The button and the first showing both end up here. A call during a running refresh is
    // dropped, not queued, and a source without a refresh function makes this do nothing.
    if (m_refreshing || !m_source.refresh) return;
    m_refreshing = true;
    // The result is not examined: a failed refresh is handled like a good one, by freeing the flag
    // and drawing what the engine knows now. A rebuild() from elsewhere may come in between, as it
    // leaves the flag alone.
    runAsync(this, m_source.refresh, [this](AsyncResult<void>) {
        m_refreshing = false;
        rebuild();
    });
}

void SyncScreen::rebuild() {
    // One snapshot serves all the sections, so they cannot contradict each other if the engine
    // moves on meanwhile. Without a read function the page shows the default state.
    const SyncScreenState state = m_source.read ? m_source.read() : SyncScreenState{};
    // 16 on a phone, 120 on a desktop and 40 for what lies between. The choice is made afresh on
    // each rebuild.
    const int margin = Responsive::isMobile(this) ? 16 : Responsive::isDesktop(this) ? 120 : 40;
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(margin, 16, margin, 24);
    layout->setSpacing(8);
    layout->addWidget(header(state));
    layout->addWidget(statusGrid(state));
    layout->addWidget(cloudOperations(state));
    layout->addWidget(localNetwork(state));
    // Takes up the spare height, so a page shorter than the viewport keeps its sections together
    // at the top.
    layout->addStretch();
    // The old page goes with its replacement.
    m_scroll->setWidget(content);
}

QWidget* SyncScreen::header(const SyncScreenState& state) {
    auto* band = card(AppTheme::primary);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(24, 20, 24, 20);
    // Either activity gives the busy icon, but the headline asks for syncing first: with both
    // flags set it names the sync, not the archive. The icon's object name follows the same flag,
    // so it tells which of the two is shown.
    const bool busy = state.isSyncing || state.isRestoringArchive;
    auto* icon = glyph(busy ? QStringLiteral("⟳") : QStringLiteral("☁"), AppTheme::primary, 56);
    icon->setObjectName(busy ? QStringLiteral("syncingIcon") : QStringLiteral("secureIcon"));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    const QString headline = state.isSyncing            ? QStringLiteral("Syncing with Norvel Cloud...")
                             : state.isRestoringArchive ? QStringLiteral("Loading Historical Records...")
                                                        : QStringLiteral("Cloud Connection Secure");
    auto* headlineLabel = label(headline, Responsive::isMobile(this) ? 14 : 18, true);
    headlineLabel->setObjectName(QStringLiteral("syncHeadline"));
    texts->addWidget(headlineLabel);
    auto* terminal = label(terminalLine(state.vendorId), 10, false, AppTheme::navigationBarUnselected);
    terminal->setObjectName(QStringLiteral("terminalLine"));
    texts->addWidget(terminal);
    layout->addLayout(texts, 1);
    return band;
}

// hasPendingRecords picks the pending card and the count is merely printed: true with 12 gives "12
// RECORDS". With none pending, hasCloudUpdates decides between "ALL UPLOADED" and "ALL SYNCED".
// Both variants of a card give their value label the same name, so it can be found in either
// state.
QWidget* SyncScreen::statusGrid(const SyncScreenState& state) {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(12);
    const auto statusCard = [](const QString& title, const QString& mark, const QString& value, const QColor& color,
                               const QString& name) {
        auto* frame = card(color);
        auto* l = new QVBoxLayout(frame);
        l->setContentsMargins(16, 12, 16, 12);
        l->addWidget(label(title, 10, false, AppTheme::navigationBarUnselected));
        auto* row = new QHBoxLayout;
        row->addWidget(glyph(mark, color, 22));
        auto* valueLabel = label(value, 13, true, color);
        valueLabel->setObjectName(name);
        // The value takes the rest of the row, which keeps the mark at its left edge.
        row->addWidget(valueLabel, 1);
        l->addLayout(row);
        return frame;
    };
    // Nothing left to send is "all synced" only while the cloud has nothing for us either; beside
    // "UPDATES READY" it would claim both at once.
    QWidget* pending = state.hasPendingRecords ? statusCard(QStringLiteral("Pending Upload"), QStringLiteral("⏳"),
                                                            QStringLiteral("%1 RECORDS").arg(state.pendingRecordCount),
                                                            tone::warning, QStringLiteral("pendingValue"))
                                               : statusCard(QStringLiteral("Pending Upload"), QStringLiteral("✓"),
                                                            state.hasCloudUpdates ? QStringLiteral("ALL UPLOADED")
                                                                                  : QStringLiteral("ALL SYNCED"),
                                                            tone::success, QStringLiteral("pendingValue"));
    QWidget* cloud = state.hasCloudUpdates
                         ? statusCard(QStringLiteral("Cloud Status"), QStringLiteral("⬇"),
                                      QStringLiteral("UPDATES READY"), tone::accent, QStringLiteral("cloudValue"))
                         : statusCard(QStringLiteral("Cloud Status"), QStringLiteral("✓"), QStringLiteral("UP TO DATE"),
                                      tone::teal, QStringLiteral("cloudValue"));
    // Side by side, or the cloud's under the pending one on a phone.
    const bool mobile = Responsive::isMobile(this);
    layout->addWidget(pending, 0, 0);
    // Column 1 of row 0 beside the pending card, or row 1 of column 0 on a phone.
    layout->addWidget(cloud, mobile ? 1 : 0, mobile ? 0 : 1);
    return grid;
}

QWidget* SyncScreen::cloudOperations(const SyncScreenState& state) {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sectionTitle(QStringLiteral("☁"), QStringLiteral("CLOUD OPERATIONS")));

    // `mark` must be a real widget, as it goes straight into the layout, which also makes the card
    // its parent. `name` goes on the body text, the part that changes with the state.
    const auto infoCard = [](const QString& title, QWidget* mark, const QString& text, const QColor& tint,
                             const QString& name) {
        auto* frame = card(tint);
        auto* l = new QHBoxLayout(frame);
        l->setContentsMargins(16, 12, 16, 12);
        l->addWidget(mark);
        auto* texts = new QVBoxLayout;
        auto* titleRow = new QHBoxLayout;
        titleRow->addWidget(label(title, 11, true));
        titleRow->addWidget(plainLabel(QStringLiteral("AUTOMATIC"), nullptr, Role::outlineBadge, tint));
        titleRow->addStretch();
        texts->addLayout(titleRow);
        auto* body = label(text, 10);
        body->setObjectName(name);
        texts->addWidget(body);
        l->addLayout(texts, 1);
        return frame;
    };

    QWidget* backupMark = nullptr;
    QString backupText;
    QColor backupTint;
    // A running sync outranks the pending count: with 12 records waiting the card shows the
    // spinner, not the number. Each branch has to set mark, text and tint together.
    // isRestoringArchive plays no part here, so during a restore alone the card still tells about
    // uploads.
    if (state.isSyncing) {
        auto* spinner = new BusySpinner(tone::accent, 24);
        spinner->setObjectName(QStringLiteral("backupSpinner"));
        backupMark = spinner;
        backupText = QStringLiteral("Uploading records to the cloud now...");
        backupTint = tone::accent;
    } else if (state.hasPendingRecords) {
        backupMark = glyph(QStringLiteral("⬆"), tone::warning, 24);
        backupText = QStringLiteral("%1 records pending — will upload automatically when threshold is reached or on "
                                    "login/logout.")
                         .arg(state.pendingRecordCount);
        backupTint = tone::warning;
    } else {
        backupMark = glyph(QStringLiteral("⬆"), tone::success, 24);
        backupText = QStringLiteral("All local records have been uploaded to the cloud.");
        backupTint = tone::success;
    }
    layout->addWidget(
        infoCard(QStringLiteral("AUTO BACKUP"), backupMark, backupText, backupTint, QStringLiteral("backupText")));

    // The same flag drives the Cloud Status card in statusGrid(), so the two change together. Here
    // it picks icon colour, text and tint at once.
    const bool updates = state.hasCloudUpdates;
    layout->addWidget(
        infoCard(QStringLiteral("AUTO RESTORE"), glyph(QStringLiteral("⬇"), updates ? tone::teal : tone::success, 24),
                 updates ? QStringLiteral("New data available on the cloud — will be pulled on your next login.")
                         : QStringLiteral("Local database is up to date with the cloud."),
                 updates ? tone::teal : tone::success, QStringLiteral("restoreText")));
    return section;
}

QWidget* SyncScreen::localNetwork(const SyncScreenState& state) {
    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(sectionTitle(QStringLiteral("🖧"), QStringLiteral("LOCAL NETWORK TERMINALS")));
    // No peers means one explaining card and an early return; otherwise each peer gets a row, in
    // the order of the snapshot.
    if (state.peers.isEmpty()) {
        auto* empty = card();
        empty->setObjectName(QStringLiteral("noPeers"));
        auto* l = new QVBoxLayout(empty);
        l->setContentsMargins(16, 20, 16, 20);
        auto* mark = glyph(QStringLiteral("⌀"), AppTheme::navigationUnselected, 32);
        // The label spans the card's width, so the picture has to be centred within the label.
        mark->setAlignment(Qt::AlignCenter);
        l->addWidget(mark);
        auto* first = label(QStringLiteral("No other terminals detected on Wi-Fi"), 11, true);
        first->setAlignment(Qt::AlignCenter);
        l->addWidget(first);
        auto* second = label(QStringLiteral("Automatic LAN sync will start when a peer is found."), 10, false,
                             AppTheme::navigationBarUnselected);
        second->setAlignment(Qt::AlignCenter);
        l->addWidget(second);
        layout->addWidget(empty);
        return section;
    }
    for (const auto& peer : state.peers) {
        auto* row = card(tone::success);
        // Marks the row as a peer's, since its object name is the one other cards have too.
        row->setProperty("peerRow", true);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(16, 10, 16, 10);
        l->addWidget(glyph(QStringLiteral("🖥"), tone::success, 28));
        auto* texts = new QVBoxLayout;
        auto* name = label(peer.userName.isEmpty() ? QStringLiteral("Unknown User") : peer.userName, 11, true);
        name->setObjectName(QStringLiteral("peerName"));
        texts->addWidget(name);
        texts->addWidget(
            label(QStringLiteral("IP: ") + peer.host + QStringLiteral(" • Port: ") + QString::number(peer.port), 9,
                  false, AppTheme::navigationBarUnselected));
        l->addLayout(texts, 1);
        // Being in the list is all the badge stands for; nothing about the peer's own sync state
        // is read here.
        l->addWidget(plainLabel(QStringLiteral("AUTO-SYNC ACTIVE"), nullptr, Role::outlineBadge, tone::success));
        layout->addWidget(row);
    }
    return section;
}
