/*
 * Shows a card for each thing the application may need access to, with its status, an explanation
 * that unfolds on a click and a way to the Windows privacy settings. The constructor fills
 * m_entries and builds one card per entry; m_cards holds the widgets under the same index, which
 * the click handlers use too. checkAll starts a pass in which checkFrom settles one entry per turn
 * of the event loop. showStatus is where an entry's status and its card's expanded flag become
 * visible, so it has to follow a change to either.
 */
#include "screens/session/permissions_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/snack_bar.h"
#include "widgets/point_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// The labels of this screen are made here, so that they all pass the same last argument to
// pointLabel.
QLabel* text(const QString& value, int pointSize = 0, bool bold = false, const QColor& color = QColor()) {
    return pointLabel(value, pointSize, bold, color, true);
}

// How a card in a status shows: its chip's colour, its border's and what its action offers (none).
struct StatusLook {
    QColor chip;
    QColor border;
    QString action;
};

// An empty action means that the card offers no button; showStatus hides it on that sign.
// Restricted and permanently denied look alike, since both can only be changed in the settings.
// The default covers loading and not applicable, which are neutral and offer nothing.
StatusLook lookOf(PermissionsScreen::Status s) {
    using S = PermissionsScreen::Status;
    switch (s) {
    case S::systemGranted: return {tone::primary, tone::accentSoft, {}};
    case S::granted: return {tone::success, tone::accentSoft, {}};
    case S::limited: return {tone::warning, tone::warning, QStringLiteral("Expand Access in Settings")};
    case S::restricted:
    case S::permanentlyDenied:
        return {tone::dangerDeep, tone::dangerDeep, QStringLiteral("Open App Settings to Unblock")};
    case S::denied: return {tone::danger, tone::danger, QStringLiteral("Grant Permission")};
    default: return {tone::inkFaint, tone::lineStrong, {}};
    }
}

// A card that toggles when clicked anywhere.
class ClickableFrame : public QFrame {
public:
    // May be left empty: the handler tests it first, because calling an empty std::function
    // throws.
    std::function<void()> onClick;

protected:
    // Labels let a click through to the frame, while the action button takes its own clicks, so
    // pressing it does not toggle the card as well.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onClick) onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

} // namespace

// The address by which Windows opens its Settings at the privacy page; openSettings falls back to
// the message below when that cannot be done.
const QString PermissionsScreen::kSettingsUrl = QStringLiteral("ms-settings:privacy");
const QString PermissionsScreen::kNoSettingsMessage =
    QStringLiteral("Open Windows Settings → Privacy & Security to manage app permissions.");

// Loading has no text because the card shows its spinner in place of the chip. The switch has no
// default, so a compiler can warn about a status added without a text; the last return serves
// values outside the enumeration.
QString PermissionsScreen::chipText(Status status) {
    switch (status) {
    case Status::loading: return {};
    case Status::systemGranted: return QStringLiteral("System Granted");
    case Status::granted: return QStringLiteral("Granted");
    case Status::limited: return QStringLiteral("Limited");
    case Status::restricted: return QStringLiteral("Restricted");
    case Status::denied: return QStringLiteral("Denied");
    case Status::permanentlyDenied: return QStringLiteral("Blocked");
    case Status::notApplicable: return QStringLiteral("Not Required");
    }
    return {};
}

// The opener may be null: openSettings tests it and then shows the message instead.
PermissionsScreen::PermissionsScreen(std::shared_ptr<UrlOpener> opener, QWidget* parent)
    : QWidget(parent), m_opener(std::move(opener)) {
    setObjectName(QStringLiteral("permissionsScreen"));
    // The starting status matters. The first entry begins as system granted and keeps that through
    // every check, while the others begin as loading and show a spinner until checkFrom reaches
    // them. The titles are also what card() searches by, so they need to stay distinct.
    m_entries = {
        {QStringLiteral("☁"), tone::primary, QStringLiteral("Internet & Cloud"),
         QStringLiteral("Sign-in and cloud sync"),
         QStringLiteral("Needed to reach Quarno's cloud servers for sign-in and for cloud backup and restore.\n\n"
                        "It is a system-level permission declared at install time: no manual grant is needed."),
         false, Status::systemGranted},
        {QStringLiteral("📶"), tone::teal, QStringLiteral("Local Network (LAN Sync)"),
         QStringLiteral("Real-time sync between shop terminals"),
         QStringLiteral("Required for the peer-to-peer LAN sync mesh. Quarno broadcasts a UDP \"Hello\" packet every "
                        "5 seconds on your shop's Wi-Fi so that all billing terminals stay in sync instantly without "
                        "needing the internet.\n\n"
                        "• Android 13+: \"Nearby Wi-Fi Devices\" permission\n"
                        "• Android ≤12: Location permission (OS requirement for Wi-Fi scanning)\n"
                        "• iOS 14+: Local Network permission\n"
                        "• Desktop: Managed by the operating system — no action needed."),
         false, Status::loading},
        {QStringLiteral("📷"), tone::purple, QStringLiteral("Camera"), QStringLiteral("Barcode & QR code scanner"),
         QStringLiteral("Required to scan product barcodes and QR codes during billing and stock entry. Without "
                        "camera access, you will need to enter product codes manually.\n\n"
                        "• Affects: Add to Cart, Product Lookup, Barcode Entry screens."),
         true, Status::loading},
        {QStringLiteral("📂"), tone::success, QStringLiteral("Storage & Files"), QStringLiteral("PDF & Excel export"),
         QStringLiteral("Required to save GST reports, invoices, and stock data as PDF and Excel files on your "
                        "device.\n\n"
                        "• Android 13+: Media permission for saving to Downloads.\n"
                        "• Android ≤12: Storage permission.\n"
                        "• iOS / macOS: Photos library (for saving exported files).\n"
                        "• Desktop: Files are saved to your Documents folder automatically — no explicit permission "
                        "needed."),
         false, Status::loading},
    };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("backButton"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Back"));
    // The router is looked up at the click, not here, because the screen need not have its place
    // in the window yet while it is being built. Without a router the button does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    bar->addWidget(back);
    bar->addWidget(text(QStringLiteral("App Permissions"), 14, true));
    bar->addStretch(1);
    m_barSpinner = new BusySpinner(tone::primary, 18);
    m_barSpinner->hide();
    bar->addWidget(m_barSpinner);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setText(QStringLiteral("⟳"));
    m_refresh->setToolTip(QStringLiteral("Refresh status"));
    connect(m_refresh, &QToolButton::clicked, this, &PermissionsScreen::checkAll);
    bar->addWidget(m_refresh);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea;
    // Lets the page follow the width of the view; otherwise it would keep its own size and the
    // cards would not fill the screen.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(text(QStringLiteral("🛡"), 28));
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(text(QStringLiteral("App Permissions"), 18, true));
    headerText->addWidget(
        text(QStringLiteral("Review and manage what Quarno can access on this device. Pull down to refresh.")));
    QLabel* platform = text(QStringLiteral("🪟 Windows"), 9, true, tone::primary);
    headerText->addWidget(platform);
    header->addLayout(headerText, 1);
    column->addLayout(header);

    auto* banner = new QFrame;
    banner->setObjectName(QStringLiteral("permissionsBanner"));
    theme::setRole(banner, Role::panel, tone::accentTint);
    auto* bannerLayout = new QVBoxLayout(banner);
    bannerLayout->addWidget(text(QStringLiteral("ℹ Permissions are managed by the Operating System"), 11, true));
    bannerLayout->addWidget(text(QStringLiteral(
        "On Windows, app capabilities (camera, microphone, location) are controlled via Windows Settings → Privacy "
        "& Security. Network access is granted automatically when the app first connects.")));
    auto* openSettingsButton = new QPushButton(QStringLiteral("⚙ Open Windows Privacy Settings"));
    openSettingsButton->setObjectName(QStringLiteral("openPrivacySettings"));
    connect(openSettingsButton, &QPushButton::clicked, this, &PermissionsScreen::openSettings);
    bannerLayout->addWidget(openSettingsButton, 0, Qt::AlignLeft);
    column->addWidget(banner);

    // Sized before the loop because buildCard fills m_cards[index] through a reference, which a
    // later resize could leave dangling.
    m_cards.resize(m_entries.size());
    for (std::size_t i = 0; i < m_entries.size(); ++i) column->addWidget(buildCard(i));

    column->addWidget(text(QStringLiteral("Quarno only requests permissions that are necessary for core "
                                          "functionality. No data is collected without your knowledge. You can revoke "
                                          "any permission at any time from your device's App Settings."),
                           9, false, tone::inkFaint));
    column->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll, 1);

    // Waits for the event loop, so the constructor returns with the cards still in their starting
    // status. With this as the context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, &PermissionsScreen::checkAll);
}

// Builds the card of one entry and stores in m_cards the parts that change later. The widgets are
// created without a parent and get one as their layouts are attached to the frame; the caller's
// layout then takes the frame. The handlers capture the index and look up the entry and the parts
// when they run.
QFrame* PermissionsScreen::buildCard(std::size_t index) {
    const Entry& e = m_entries[index];
    CardParts& parts = m_cards[index];
    auto* frame = new ClickableFrame;
    frame->setObjectName(QStringLiteral("permissionCard"));
    frame->setAccessibleName(e.title);
    frame->setCursor(Qt::PointingHandCursor);
    frame->onClick = [this, index] { toggle(index); };
    auto* layout = new QVBoxLayout(frame);
    auto* row = new QHBoxLayout;
    QLabel* icon = text(e.glyph, 16, false, e.accent);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    row->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->addWidget(text(e.title, 11, true));
    titles->addWidget(text(e.subtitle, 9, false, tone::inkFaint));
    row->addLayout(titles, 1);
    parts.chip = text(QString(), 8, true);
    parts.chip->setObjectName(QStringLiteral("statusChip"));
    row->addWidget(parts.chip);
    parts.spinner = new BusySpinner(tone::inkFaint, 14);
    row->addWidget(parts.spinner);
    parts.arrow = text(QStringLiteral("▾"), 12);
    row->addWidget(parts.arrow);
    layout->addLayout(row);

    // The folding part sits in one widget, so that showStatus can hide or show it as a whole.
    parts.details = new QWidget;
    auto* details = new QVBoxLayout(parts.details);
    details->setContentsMargins(0, 8, 0, 0);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    details->addWidget(divider);
    QLabel* description = text(e.description);
    description->setObjectName(QStringLiteral("permissionDescription"));
    details->addWidget(description);
    parts.note = text(QStringLiteral("✓ Not required on this platform. The operating system manages access "
                                     "automatically."),
                      9, false, tone::inkFaint);
    parts.note->setObjectName(QStringLiteral("notRequiredNote"));
    details->addWidget(parts.note);
    parts.action = new QPushButton;
    parts.action->setObjectName(QStringLiteral("permissionAction"));
    // Folds the card first, whatever the status. A denied entry ends there; for the others the
    // settings are opened and a new pass is started, which is ignored if one is already running.
    connect(parts.action, &QPushButton::clicked, this, [this, index] {
        CardParts& p = m_cards[index];
        p.expanded = false;
        showStatus(index);
        if (m_entries[index].status == Status::denied) return; // the desktop asks nothing
        openSettings();
        checkAll();
    });
    details->addWidget(parts.action);
    layout->addWidget(parts.details);
    parts.frame = frame;
    // Has to come last: it shows some of the parts, and a widget shown before it has a parent
    // would open as a window of its own.
    showStatus(index);
    return frame;
}

// Brings one card in line with its state and can be repeated freely. For a not applicable entry
// the chip reads Not Required, the spinner and the action button are hidden, and the note is
// turned on, though it is seen only while the details are unfolded.
void PermissionsScreen::showStatus(std::size_t index) {
    const Entry& e = m_entries[index];
    CardParts& p = m_cards[index];
    const bool loading = e.status == Status::loading;
    p.spinner->setVisible(loading);
    p.chip->setVisible(!loading);
    p.chip->setText(chipText(e.status));
    const StatusLook look = lookOf(e.status);
    theme::setRole(p.chip, Role::badge, look.chip);
    theme::setRole(p.frame, Role::card, look.border);
    p.details->setVisible(p.expanded);
    p.arrow->setText(p.expanded ? QStringLiteral("▴") : QStringLiteral("▾"));
    p.note->setVisible(e.status == Status::notApplicable);
    // Refers into the local look, which lives to the end of the method.
    const QString& action = look.action;
    p.action->setVisible(!action.isEmpty());
    p.action->setText(action);
}

void PermissionsScreen::toggle(std::size_t index) {
    m_cards[index].expanded = !m_cards[index].expanded;
    showStatus(index);
}

// Finds a card by its exact title, relying on entries and cards sharing their index; an unknown
// title gives null.
QFrame* PermissionsScreen::card(const QString& title) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].title == title) return m_cards[i].frame;
    return nullptr;
}

void PermissionsScreen::checkAll() {
    // A request during a pass is dropped. Two passes running in turns would let the first to
    // finish clear the flag and bring the refresh button back while the other was still going.
    if (m_checking) return;
    m_checking = true;
    m_refresh->hide();
    m_barSpinner->show();
    // Queued, not called directly, to give the spinner just shown a chance to be painted before
    // the first entry is settled.
    QTimer::singleShot(0, this, [this] { checkFrom(0); });
}

// Each entry in turn, the screen painting between them; a closed screen's timers never fire.
void PermissionsScreen::checkFrom(std::size_t i) {
    // Four entries make five calls: 0 to 3 settle one card each, and 4 finds the end and gives the
    // bar its refresh button back. An empty list would end at the first call.
    if (i == m_entries.size()) {
        m_checking = false;
        m_barSpinner->hide();
        m_refresh->show();
        return;
    }
    // The camera goes from loading to not applicable here, while the cloud entry stays system
    // granted. A second pass ends in the same statuses, and no card goes back to loading on the
    // way.
    Entry& e = m_entries[i];
    // Nothing on a desktop needs a grant inside the application.
    if (!(e.status == Status::systemGranted && !e.hasSystemPermission)) e.status = Status::notApplicable;
    showStatus(i);
    QTimer::singleShot(0, this, [this, i] { checkFrom(i + 1); });
}

void PermissionsScreen::openSettings() {
    const QUrl url(kSettingsUrl);
    // The tests run left to right and stop at the first failure, so a null opener is never called
    // and an address that cannot be opened is not tried. Each failure ends in the message, so the
    // user always learns where the settings are.
    if (m_opener && m_opener->canOpen(url) && m_opener->open(url)) return;
    SnackBar::show(this, kNoSettingsMessage, SnackBar::Kind::info, 5000);
}
