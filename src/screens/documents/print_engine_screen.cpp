/*
 * Builds the scrolling settings page once and then keeps it in step with one edited record,
 * m_settings. A control hands a changed copy to update(), which stores it and calls refresh() to
 * repaint the controls, section visibility, preview and badges from that record. Margin text is
 * the exception: refresh() leaves it alone, and it is read back just before a write. Loading,
 * printer listing, saving and test printing go through runAsync(), whose second callback brings
 * the outcome back to the page. The section builders must have run before refresh(), because it
 * dereferences the widgets they create.
 */
#include "screens/documents/print_engine_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/documents/paper_preview.h"
#include "screens/documents/print_engine_controls.h"
#include "services/documents/engine/test_print.h"
#include "services/documents/print_settings_service.h"
#include "widgets/clear_layout.h"
#include "widgets/flush_layout.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/app_theme.h"
#include "widgets/busy_button.h"
#include "widgets/loading_pane.h"
#include "widgets/glyph_icon.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace print_engine;

namespace {

// The header's two heights: scrolling by 170 - 56 = 114 pixels takes it from the tall band to the
// pinned bar.
constexpr int kHeaderTall = 170;
constexpr int kHeaderPinned = 56;
// In millimetres. The range note in buildMargins() is plain text, so change the two together.
constexpr double kMaxMargin = 50.0;

// The error's own words without their closing full stop, so a sentence can follow.
QString clause(QString message) {
    while (message.endsWith(u'.')) message.chop(1);
    return message;
}

// Too large a value is cut rather than refused: 75 becomes 50.
double clampMargin(double value) { return std::clamp(value, 0.0, kMaxMargin); }

// Maps a side to the record field that holds it, so the margin code can loop over sides instead of
// repeating itself four times. Left is returned after the switch, which gives the function a
// return value on each path.
double PrintSettings::*marginMember(PrintEngineScreen::MarginSide side) {
    switch (side) {
    case PrintEngineScreen::top: return &PrintSettings::marginTop;
    case PrintEngineScreen::right: return &PrintSettings::marginRight;
    case PrintEngineScreen::bottom: return &PrintSettings::marginBottom;
    case PrintEngineScreen::left: break;
    }
    return &PrintSettings::marginLeft;
}

} // namespace

// The order matters: the sections are built first, refresh() then paints them from the default
// record, and load() and loadPrinters() start last because their results go to those same widgets.
PrintEngineScreen::PrintEngineScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("printEngineScreen"));
    setAttribute(Qt::WA_StyledBackground);
    theme::setRole(this, Role::page);

    QVBoxLayout* root = flushColumn(this);
    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(AppTheme::primary);
    root->addWidget(m_pages);

    auto* editingPage = new QWidget;
    editingPage->setObjectName(QStringLiteral("editingPage"));
    QVBoxLayout* page = flushColumn(editingPage, 0);
    page->addWidget(buildHeader());
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("printEngineContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(content, Role::page);
    // On a wide window the settings keep a readable width in the middle of the page: four cards
    // stretched over 1600 pixels would each be a quarter of the screen.
    content->setMaximumWidth(kContentWidth);
    auto* pageBody = new QWidget;
    pageBody->setObjectName(QStringLiteral("printEngineBody"));
    pageBody->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(pageBody, Role::page);
    QHBoxLayout* centred = flushRow(pageBody);
    // The stretches have factor 0 and the content 1, so the content takes the width first. Once it
    // reaches its maximum, the rest is shared by the two sides: a body 1200 wide leaves (1200 -
    // 960) / 2 = 120 on each.
    centred->addStretch(0);
    centred->addWidget(content, 1);
    centred->addStretch(0);
    m_column = new QVBoxLayout(content);
    m_column->setSpacing(0);

    // One row per section, from the top of the page. `conditional` marks the sections that come
    // and go with the printer type.
    struct Plan {
        const char* label;
        QWidget* (PrintEngineScreen::*build)();
        bool conditional;
    };
    // Two other lists depend on this order. The rows must follow the Section enum, since section()
    // looks blocks up by position, and the conditional rows must follow shown[] in refresh(),
    // which is matched to m_conditional by index.
    const Plan plan[] = {
        {"PRINTER TYPE", &PrintEngineScreen::buildPrinterTypeGrid, false},
        {"SELECT PRINTER", &PrintEngineScreen::buildPrinterSelection, false},
        {"THERMAL PAPER WIDTH", &PrintEngineScreen::buildThermalWidth, true},
        {"MATRIX COLUMN WIDTH", &PrintEngineScreen::buildDotMatrix, true},
        {"PAPER SIZE", &PrintEngineScreen::buildPaperSize, true},
        {"PAGE ORIENTATION", &PrintEngineScreen::buildOrientation, true},
        {"PAGE MARGINS (mm)", &PrintEngineScreen::buildMargins, true},
        {"PRINT QUALITY & COLOR", &PrintEngineScreen::buildQualityColor, true},
        {"DOCUMENT FORMAT", &PrintEngineScreen::buildDocumentFormat, false},
        {"THERMAL OPTIONS", &PrintEngineScreen::buildThermalOptions, true},
        {"PRINT PREVIEW", &PrintEngineScreen::buildPreviewCard, false},
    };
    for (const Plan& p : plan) {
        auto* block = new QWidget;
        QVBoxLayout* blockColumn = flushColumn(block, 0);
        blockColumn->addWidget(sectionLabel(QString::fromUtf8(p.label)));
        // The builder also registers its controls in m_bound, m_toggles, m_marginFields or a
        // member pointer; that is how refresh() reaches them later.
        blockColumn->addWidget((this->*p.build)());
        if (p.conditional) {
            auto* section = new CollapsibleSection(block);
            m_conditional.push_back(section);
            // The wrapper is recorded, not the block inside it, so section() returns the widget
            // that really changes height.
            m_sections.push_back(section);
            m_column->addWidget(section);
        } else {
            m_sections.push_back(block);
            m_column->addWidget(block);
        }
    }
    m_column->addSpacing(24);
    m_column->addWidget(buildActionButtons());
    m_column->addSpacing(32);
    m_column->addStretch();
    QScrollArea* scroll = scrollPage(pageBody);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &PrintEngineScreen::onScrolled);
    page->addWidget(scroll, 1);
    m_pages->setContent(editingPage);

    // Provisional text until onLoaded() writes the real margins, which happens after a failed load
    // too. setText() does not emit textEdited, so onMarginEdited() is not run here.
    for (QLineEdit* field : m_marginFields) field->setText(QStringLiteral("15"));
    refresh();
    load();
    loadPrinters();
}

PrintEngineScreen::~PrintEngineScreen() = default;

// Numbers start at 1 as in the Section enum, so section(3) reads m_sections[2]. A number outside
// the page gives null.
QWidget* PrintEngineScreen::section(int number) const {
    if (number < 1 || number > int(m_sections.size())) return nullptr;
    return m_sections[size_t(number - 1)];
}

// A fading preview counts as well as a moving section.
bool PrintEngineScreen::isAnimating() const {
    return std::any_of(m_conditional.begin(), m_conditional.end(),
                       [](const CollapsibleSection* s) { return s->isAnimating(); }) ||
           m_preview->isFading();
}

// Compares the whole title and returns the first match, so toggle titles need to stay distinct.
ToggleRow* PrintEngineScreen::toggle(const QString& title) const {
    for (const auto& [row, flag] : m_toggles)
        if (row->title() == title) return row;
    return nullptr;
}

// Computed from the record by the same function refresh() uses for the badge labels, so no widget
// has to be read.
QStringList PrintEngineScreen::badgeTexts() const {
    QStringList texts;
    for (const PaperPreview::Badge& badge : PaperPreview::badges(m_settings)) texts << badge.text;
    return texts;
}

// Concerns the stored settings; the printer listing has its own flag, m_loadingPrinters.
bool PrintEngineScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

bool PrintEngineScreen::buttonsStacked() const { return m_buttons->direction() == QBoxLayout::TopToBottom; }

QString PrintEngineScreen::marginText(double millimetres) {
    QString text = QString::number(std::round(millimetres * 10) / 10, 'f', 1);
    if (text.endsWith(QStringLiteral(".0"))) text.chop(2);
    return text;
}

// --- loading ---------------------------------------------------------------------------------------

void PrintEngineScreen::load() {
    // Fetched here so that the work passed to runAsync() holds just the service and does not touch
    // the screen.
    PrintSettingsService* service = &m_context.printSettings();
    runAsync(
        this, [service] { return service->load(); },
        [this](AsyncResult<PrintSettings> result) {
            if (result.ok()) {
                onLoaded(*result.value);
                return;
            }
            // An unreadable store must not leave the page spinning: the defaults are edited, and a
            // save writes a readable record over the damaged one.
            onLoaded(PrintSettings{});
            SnackBar::showError(this, QStringLiteral("Stored print settings could not be read: ") +
                                          clause(result.message()) +
                                          QStringLiteral(". Defaults are shown; Save replaces them."));
        });
}

// Common end of a good and a failed load. showContent() comes before refresh() and applyWidth(),
// so isLoading() has changed by the time the sections are set.
void PrintEngineScreen::onLoaded(const PrintSettings& settings) {
    // refresh() does not write the margin fields, so a newly loaded record has to be put into them
    // here.
    for (int side = top; side <= left; ++side)
        m_marginFields[size_t(side)]->setText(marginText(settings.*marginMember(MarginSide(side))));
    m_settings = settings;
    m_pages->showContent();
    refresh();
    // With loading over, refresh() has just asked for animated changes. Repeating the same targets
    // with false puts the sections in place at once, so the page does not open with them sliding.
    for (CollapsibleSection* section : m_conditional) section->setShown(section->isShownTarget(), false);
    applyWidth();
}

// Run by the constructor and by the refresh button. The first refreshPrinters() shows the scanning
// state, the second one the outcome.
void PrintEngineScreen::loadPrinters() {
    PrintingService* printing = m_context.printingService();
    m_loadingPrinters = true;
    refreshPrinters();
    runAsync(
        this,
        [printing] {
            // Throwing inside the work sends a missing service down the same path as a failed
            // listing, so the callback has one kind of error to handle.
            if (!printing) throw AppException(QStringLiteral("No printing service is available."));
            return printing->listPrinters();
        },
        [this](AsyncResult<std::vector<PrinterDescription>> result) {
            // A failed listing reads as no printers; the stored choice is left as it is.
            m_printers = result.ok() ? *result.value : std::vector<PrinterDescription>{};
            // Must be cleared before refreshPrinters(), which would otherwise go on showing the
            // scan and hide the new list.
            m_loadingPrinters = false;
            refreshPrinters();
        });
}

// --- editing ---------------------------------------------------------------------------------------

void PrintEngineScreen::update(const PrintSettings& settings) {
    m_settings = settings;
    refresh();
}

// Runs on typing only, as it is connected to textEdited, so the setText() below does not call it
// again. "12.55" is cut to "12.5" and "123" to "12". A typed "75" fits the pattern and stays in
// the field, while the record gets 50.
void PrintEngineScreen::onMarginEdited(MarginSide side, const QString& text) {
    // Keep at most two digits, a point and one digit after it from the start, and drop the rest, as a
    // formatter would. The digit after the point counts only with the point: without it a third
    // digit would pass ("123" read as 123 mm).
    static const QRegularExpression kPattern(QStringLiteral("^\\d{0,2}(?:\\.\\d?)?"));
    QLineEdit* field = m_marginFields[size_t(side)];
    // Each part of the pattern is optional, so there is a match for whatever is typed; text that
    // starts with a letter gives an empty one.
    const QString kept = kPattern.match(text).captured(0);
    if (kept != text) {
        // Read before setText(), which moves the cursor to the end, and limited to the shortened
        // text.
        const int cursor = std::min(field->cursorPosition(), int(kept.size()));
        field->setText(kept);
        field->setCursorPosition(cursor);
    }
    bool ok = false;
    const double value = kept.toDouble(&ok);
    if (!ok) return; // an empty field or a lone point keeps the margin
    PrintSettings changed = m_settings;
    changed.*marginMember(side) = clampMargin(value);
    update(changed);
}

// Brings the record up to date with the fields before a write. Text placed by setText() does not
// pass through onMarginEdited(), so this is where it would reach the record.
void PrintEngineScreen::syncMarginsFromFields() {
    PrintSettings::Changes changes;
    // Indexed by MarginSide, so the order must stay top, right, bottom, left.
    std::optional<double>* targets[] = {&changes.marginTop, &changes.marginRight, &changes.marginBottom,
                                        &changes.marginLeft};
    for (int side = top; side <= left; ++side) {
        // The field shows a rounded value: a stored 12.34 appears as "12.3". Comparing the text
        // with marginText(12.34) finds it untouched and keeps 12.34 instead of 12.3.
        const double current = m_settings.*marginMember(MarginSide(side));
        const QString text = m_marginFields[size_t(side)]->text();
        // A field still showing the value it was given leaves that value alone, so a save without
        // an edit stores exactly what was loaded.
        if (text == marginText(current)) {
            *targets[side] = current;
            continue;
        }
        bool ok = false;
        // Text that is no number, such as an empty field, falls back to the current margin.
        const double value = text.toDouble(&ok);
        *targets[side] = ok ? clampMargin(value) : current;
    }
    m_settings = m_settings.copyWith(changes);
}

// Repaints from m_settings and can be called at any time after the page is built. The margin
// fields are left out on purpose of typing: writing "7" over a typed "7.0" would change the text
// under the cursor.
void PrintEngineScreen::refresh() {
    for (const Bound& bound : m_bound) bound.control->setSelected(bound.selected(m_settings));
    for (const auto& [row, flag] : m_toggles) row->setOn(m_settings.*flag);
    const QString copies = QString::number(m_settings.copies);
    // Acts just when the number differs, so an unrelated edit does not replay the fade. The label
    // starts empty, so the first number appears without one. Starting before setText() has the
    // opacity at 0 when the new number arrives.
    if (m_copiesValue->text() != copies) {
        if (!m_copiesValue->text().isEmpty()) m_copiesFade->start();
        m_copiesValue->setText(copies);
    }
    // These two lines keep copies between 1 and 5 for the buttons, whose click handlers subtract
    // or add 1 without a check.
    m_copiesMinus->setEnabled(m_settings.copies > 1);
    m_copiesPlus->setEnabled(m_settings.copies < 5);

    const PrinterType type = m_settings.printerType;
    const bool thermal = type == PrinterType::Thermal;
    const bool page = type == PrinterType::Inkjet || type == PrinterType::Laser;
    // One entry per conditional section, in the order of plan[] in the constructor. Laser gives
    // false, false, true, true, true, true, false: paper size, orientation, margins and quality.
    // Dot matrix shows its column width, paper size, orientation and margins.
    const bool shown[] = {thermal, type == PrinterType::DotMatrix, !thermal, !thermal, !thermal, page, thermal};
    // The loop runs to the size of m_conditional, so a new conditional section needs its entry in
    // shown[] or this reads past the array. Changes are animated once loading is over.
    for (size_t i = 0; i < m_conditional.size(); ++i) m_conditional[i]->setShown(shown[i], !isLoading());

    m_previewLabel->setText(PaperPreview::previewLabel(m_settings));
    m_preview->setSettings(m_settings);
    QLayout* badges = m_badgeRow->layout();
    // The number of badges varies with the settings, so the old labels are removed and new ones
    // made.
    clearLayout(badges);
    for (const PaperPreview::Badge& badge : PaperPreview::badges(m_settings))
        badges->addWidget(plainLabel(badge.text, nullptr, Role::ringBadge, badge.color));
    refreshPrinters();
}

// --- save and test print ---------------------------------------------------------------------------

void PrintEngineScreen::runWrite(bool& running, BusyButton* button, Write write, const QString& done,
                                 const QString& failed) {
    // Each action passes its own flag, so this stops a repeat of the same action; a save and a
    // test print do not block each other.
    if (running) return;
    // Has to come before the copy of m_settings below, or the write would miss what the fields
    // show.
    syncMarginsFromFields();
    running = true;
    button->setBusy(true);
    PrintSettingsService* service = &m_context.printSettings();
    // The work gets its own copy of the settings, so edits made while it runs do not alter what is
    // written. `running` is captured by reference and cleared later, so it must be a member of the
    // screen and not a local variable.
    runAsync(
        this, [service, settings = m_settings, write = std::move(write)] { write(*service, settings); },
        [this, &running, button, done, failed](AsyncResult<void> result) {
            running = false;
            button->setBusy(false);
            if (!result.ok())
                SnackBar::showError(this, failed + result.message());
            else if (!done.isEmpty())
                SnackBar::showSuccess(this, done);
        });
}

void PrintEngineScreen::save() {
    runWrite(
        m_saving, m_saveButton, [](PrintSettingsService& service, const PrintSettings& s) { service.save(s); },
        QStringLiteral("Print settings saved successfully"), QStringLiteral("Print settings were not saved: "));
}

// Passes no success text, so a finished test print shows no message. The time is read when the job
// runs, not when the button is pressed.
void PrintEngineScreen::testPrint() {
    runWrite(
        m_testing, m_testButton,
        [](PrintSettingsService& service, const PrintSettings& s) {
            TestPrint::run(service, s, QDateTime::currentDateTime());
        },
        {}, QStringLiteral("Test print failed: "));
}

// Without a router above this widget nothing happens.
void PrintEngineScreen::discard() {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop();
}

// --- layout ----------------------------------------------------------------------------------------

QFrame* PrintEngineScreen::buildHeader() {
    m_header = new QFrame;
    m_header->setObjectName(QStringLiteral("printEngineHeader"));
    theme::setRole(m_header, Role::bandSweep);
    m_header->setFixedHeight(kHeaderTall);
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(16, 10, 24, 16);
    column->setSpacing(4);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("back"));
    back->setToolTip(QStringLiteral("Back  Esc"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setFixedSize(36, 36);
    back->setAutoDefault(true);
    theme::setRole(back, Role::bandButton);
    connect(back, &QPushButton::clicked, this, &PrintEngineScreen::discard);
    bar->addWidget(back);
    bar->addStretch();
    bar->addWidget(plainLabel(QStringLiteral("🖨"), nullptr, Role::watermark));
    column->addLayout(bar);
    column->addStretch();
    m_headerTag = plainLabel(QStringLiteral("SYSTEM UTILITIES"), nullptr, Role::bannerTag);
    column->addWidget(m_headerTag, 0, Qt::AlignLeft);
    column->addWidget(plainLabel(QStringLiteral("Print Engine"), nullptr, Role::headline, tone::surface));
    m_headerLine =
        plainLabel(QStringLiteral("Printer setup · Paper dimensions · Document format"), nullptr, Role::bandCaption);
    column->addWidget(m_headerLine);
    return m_header;
}

// Offset 40 gives a height of 130 with the tag and caption shown. At 50 the height is 120, which
// no longer counts as tall, and from 114 on it stays at 56. The title and the back button remain
// throughout.
void PrintEngineScreen::onScrolled(int offset) {
    // The band collapses into a bar pinned at the top as the page scrolls.
    const int height = std::max(kHeaderPinned, kHeaderTall - offset);
    m_header->setFixedHeight(height);
    const bool tall = height > 120;
    m_headerTag->setVisible(tall);
    m_headerLine->setVisible(tall);
}

QWidget* PrintEngineScreen::buildActionButtons() {
    auto* host = new QWidget;
    // A plain QBoxLayout, because applyWidth() turns it between a row and a column.
    m_buttons = new QBoxLayout(QBoxLayout::LeftToRight, host);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(12);
    // The two actions differ only in their texts, symbol, role and what they run.
    const auto action = [this](const QString& text, const char* name, const QString& busyText, const QIcon& icon,
                               Role role, void (PrintEngineScreen::*run)()) {
        auto* button = new BusyButton(text);
        button->setObjectName(QString::fromLatin1(name));
        button->setBusyText(busyText);
        button->setIdleIcon(icon);
        button->setAutoDefault(true);
        button->setMinimumHeight(52);
        theme::setRole(button, role);
        connect(button, &QPushButton::clicked, this, run);
        return button;
    };
    m_saveButton = action(QStringLiteral("Save Settings"), "saveSettings", QStringLiteral("Saving…"),
                          glyphIcon(QStringLiteral("🖫"), tone::surface), Role::primaryAction, &PrintEngineScreen::save);
    m_testButton = action(QStringLiteral("Test Print"), "testPrint", QStringLiteral("Printing…"),
                          glyphIcon(QStringLiteral("🖨"), AppTheme::primary), Role::secondaryAction,
                          &PrintEngineScreen::testPrint);
    m_buttons->addWidget(m_saveButton, 1);
    m_buttons->addWidget(m_testButton, 0);
    return host;
}

// Goes by the width of the window, not of this widget; exactly 700 counts as wide. It uses
// m_column, m_buttons and m_grid, so the page must be built first.
void PrintEngineScreen::applyWidth() {
    const bool narrow = window()->width() < kNarrowWidth;
    const int side = narrow ? 16 : 32;
    m_column->setContentsMargins(side, 0, side, 0);
    m_buttons->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Stretch works along the layout's direction: in a row it widens Save, in a column it would
    // make it taller, so it is 0 there.
    m_buttons->setStretchFactor(m_saveButton, narrow ? 0 : 1);
    // Two columns of taller cards when narrow, four when wide.
    m_grid->setColumns(narrow ? 2 : 4, narrow ? 0.85 : 0.95);
}

int PrintEngineScreen::gridColumns() const { return m_grid->columns(); }

void PrintEngineScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

// Applied again on showing, since the window's width may have changed without a resize of this
// page.
void PrintEngineScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyWidth();
}
