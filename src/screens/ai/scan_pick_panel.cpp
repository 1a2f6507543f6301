/*
 * Builds the page on which a scan's photo is chosen, and the app bar that goes above it. The drop
 * zone and the two buttons all end in one signal, pickRequested, which carries the source; the
 * panel opens no picker itself. Its texts are fixed at construction, and afterwards only the error
 * banner and the direction of the two columns change, through setError and setWide. The free
 * functions at the end wrap the panel in a scrolling page and make a bar whose leading button goes
 * back through the router.
 */
#include "screens/ai/scan_pick_panel.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "config/app_router.h"
#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/pressable_frame.h"
#include "widgets/error_banner.h"
#include "widgets/glyph_icon.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// A mark drawn beside a text rather than written into it.
QLabel* iconLabel(const QString& glyph, const QColor& colour, int size, QWidget* parent) {
    // The fixed size equals the pixmap's, so a layout cannot stretch the mark or squeeze it beside
    // a long text.
    auto* label = new QLabel(parent);
    label->setPixmap(glyphIcon(glyph, colour, size).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

} // namespace

ScanPickPanel::ScanPickPanel(const Texts& texts, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ScanPickPanel"));
    setMaximumWidth(1000);
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(20);
    m_error = new ErrorBanner(this);
    m_error->setObjectName(QStringLiteral("scanError"));
    // Hidden until setError gets a text, so error() is empty on a fresh panel.
    m_error->hide();
    outer->addWidget(m_error);

    // Starts in the stacked arrangement. It is kept as a member because setWide turns this same
    // layout instead of building a second one.
    m_columns = new QBoxLayout(QBoxLayout::TopToBottom);
    m_columns->setSpacing(24);
    outer->addLayout(m_columns);
    outer->addStretch(1);

    auto* intro = new QWidget(this);
    QVBoxLayout* introLayout = flushColumn(intro);
    auto* badge = new QFrame(intro);
    badge->setObjectName(QStringLiteral("aiBadge"));
    theme::setRole(badge, Role::panel, tone::accentTint);
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(8, 3, 8, 3);
    badgeRow->setSpacing(4);
    badgeRow->addWidget(iconLabel(QStringLiteral("✦"), tone::primary, 12, badge));
    badgeRow->addWidget(plainLabel(QStringLiteral("AI POWERED"), badge, Role::overline, tone::primary));
    introLayout->addWidget(badge, 0, Qt::AlignLeft);
    QLabel* title = plainLabel(texts.title, intro, Role::headline);
    title->setObjectName(QStringLiteral("pickTitle"));
    introLayout->addWidget(title);
    QLabel* text = plainLabel(texts.text, intro, Role::toneText);
    text->setWordWrap(true);
    introLayout->addWidget(text);
    for (const QString& feature : texts.features) {
        QHBoxLayout* row = flushRow(nullptr, 8);
        row->addWidget(iconLabel(QStringLiteral("✓"), tone::primary, 14, intro));
        row->addWidget(plainLabel(feature, intro, Role::toneText, tone::inkStrong), 1);
        introLayout->addLayout(row);
    }
    // Takes the spare height, so the introduction stays at the top when the other column is
    // taller.
    introLayout->addStretch(1);
    // Shares space 11 to 9 with the side column: of 800 pixels side by side, 440 go here and 360
    // there, as far as the minimum sizes allow.
    m_columns->addWidget(intro, 11);

    auto* side = new QWidget(this);
    QVBoxLayout* sideLayout = flushColumn(side);
    // The press arrives through a callback instead of a connection. Capturing this is sound
    // because the frame is a descendant of the panel and goes with it. It asks for the gallery,
    // just as "Browse Files" does.
    auto* drop = new PressableFrame([this] { Q_EMIT pickRequested(ImagePicker::Source::gallery); }, side);
    drop->setObjectName(QStringLiteral("dropZone"));
    drop->setCursor(Qt::PointingHandCursor);
    drop->setMinimumHeight(200);
    theme::setRole(drop, Role::dropZone);
    auto* dropLayout = new QVBoxLayout(drop);
    // This stretch and its twin after the hint keep the three texts in the middle of the zone,
    // however tall it grows.
    dropLayout->addStretch(1);
    QLabel* symbol = plainLabel(texts.dropSymbol, drop, Role::symbol);
    symbol->setAlignment(Qt::AlignCenter);
    dropLayout->addWidget(symbol);
    QLabel* dropTitle = plainLabel(texts.dropTitle, drop, Role::sectionTitle);
    dropTitle->setAlignment(Qt::AlignCenter);
    dropLayout->addWidget(dropTitle);
    QLabel* hint = plainLabel(QStringLiteral("Tap here to browse gallery files"), drop, Role::muted);
    hint->setAlignment(Qt::AlignCenter);
    dropLayout->addWidget(hint);
    dropLayout->addStretch(1);
    sideLayout->addWidget(drop, 1);

    auto* buttons = new QHBoxLayout;
    auto* camera = new QPushButton(QStringLiteral("Capture Camera"), side);
    camera->setObjectName(QStringLiteral("captureCamera"));
    camera->setIcon(glyphIcon(QStringLiteral("📷"), tone::surface, 18));
    theme::setRole(camera, Role::primaryAction);
    auto* browse = new QPushButton(QStringLiteral("Browse Files"), side);
    browse->setObjectName(QStringLiteral("browseFiles"));
    browse->setIcon(glyphIcon(QStringLiteral("🖼"), tone::primary, 18));
    theme::setRole(browse, Role::secondaryAction);
    buttons->addWidget(camera, 1);
    buttons->addWidget(browse, 1);
    sideLayout->addLayout(buttons);
    m_columns->addWidget(side, 9);

    connect(camera, &QPushButton::clicked, this, [this] { Q_EMIT pickRequested(ImagePicker::Source::camera); });
    connect(browse, &QPushButton::clicked, this, [this] { Q_EMIT pickRequested(ImagePicker::Source::gallery); });
}

void ScanPickPanel::setError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// isVisibleTo(this) asks whether the banner would show if the panel did. Plain isVisible() would
// be false while the panel sits on a hidden page or in a window not yet shown, and the error would
// read as empty.
QString ScanPickPanel::error() const { return m_error->isVisibleTo(this) ? m_error->text() : QString(); }

// Only the direction and the gap change, 48 pixels side by side and 24 stacked. The widgets and
// their contents stay, so calling it again with the same value does no harm.
void ScanPickPanel::setWide(bool wide) {
    m_columns->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_columns->setSpacing(wide ? 48 : 24);
}

// Adding the panel to the layout makes the new page its parent, whatever parent it was created
// with. The caller's pointer stays valid only as long as that page lives.
QWidget* scanPickPage(ScanPickPanel* panel, QWidget* parent) {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(panel);
    return scrollPage(page, parent);
}

// Hands back two things: bar is overwritten with the new widget, which the caller still has to
// place, and the returned layout belongs to that bar.
QHBoxLayout* scanAppBar(QWidget* screen, QWidget*& bar, const QString& leading, const QString& leadingTip,
                        const QString& title) {
    bar = new QWidget(screen);
    bar->setObjectName(QStringLiteral("scanAppBar"));
    theme::setRole(bar, Role::appBar);
    auto* layout = new QHBoxLayout(bar);
    auto* back = new QPushButton(leading, bar);
    back->setFlat(true);
    back->setToolTip(leadingTip);
    // The router is looked up at the click, not while the bar is built, so the screen may be put
    // under a router later. If none is found, the click does nothing. With the screen as context,
    // the connection ends with it.
    QObject::connect(back, &QPushButton::clicked, screen, [screen] {
        if (AppRouter* router = AppRouter::of(screen)) router->maybePop();
    });
    layout->addWidget(back);
    QLabel* heading = plainLabel(title, bar, Role::title);
    heading->setObjectName(QStringLiteral("screenTitle"));
    // The stretch gives the title all spare width, which pushes buttons added afterwards to the
    // far end.
    layout->addWidget(heading, 1);
    return layout;
}
