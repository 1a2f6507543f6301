// The contents of the print engine's sections. Each control shows fields of the edited record and,
// when used, hands a changed copy to update(); nothing here writes to the store.

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/documents/paper_preview.h"
#include "screens/documents/print_engine_controls.h"
#include "screens/documents/print_engine_screen.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/flow_layout.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using namespace print_engine;

namespace {

// Counted in characters of the address, before the ellipsis is added.
constexpr int kUrlShown = 50;

// Stacks the parts from top to bottom in a new widget, which becomes their parent. The elements of
// a braced list are evaluated left to right, so controls built inside the call are also registered
// in page order.
QWidget* column(std::initializer_list<QWidget*> parts, int spacing) {
    auto* host = new QWidget;
    QVBoxLayout* layout = flushColumn(host, spacing);
    for (QWidget* part : parts) layout->addWidget(part);
    return host;
}

// The default printer shows that fact instead of its address. Otherwise an address of 50
// characters is shown whole, and one of 51 becomes its first 50 and an ellipsis.
QString printerSubtitle(const PrinterDescription& printer) {
    if (printer.isDefault) return QStringLiteral("System default");
    if (printer.url.size() <= kUrlShown) return printer.url;
    return printer.url.left(kUrlShown) + QStringLiteral("…");
}

// The settings with one field changed.
template <class T>
PrintSettings with(PrintSettings settings, T PrintSettings::*field, T value) {
    // `settings` was passed by value, so this changes the copy and leaves the caller's record as
    // it was until update() takes the result.
    settings.*field = value;
    return settings;
}

} // namespace

// Makes a tile from two functions: `change` derives the next record on a click, and `selected`
// tells refresh() whether the tile is the chosen one.
OptionTile* PrintEngineScreen::addOptionTile(const QString& glyph, const QString& title, const QString& subtitle,
                                             QColor accent, std::function<bool(const PrintSettings&)> selected,
                                             std::function<PrintSettings(const PrintSettings&)> change) {
    auto* tile = new OptionTile(glyph, title, subtitle, accent);
    // m_settings is read at the click, not when the tile is built, so the change applies to the
    // record with its latest edits.
    connect(tile, &QPushButton::clicked, this, [this, change] { update(change(m_settings)); });
    // Entries are not removed from m_bound, so a tile registered here must live as long as the
    // page. The printer tiles are deleted and rebuilt, which is why refreshPrinters() makes them
    // without this method.
    m_bound.push_back({tile, std::move(selected)});
    return tile;
}

// Builds both functions from one field and one value: a click stores the value, and the tile is
// selected while the field equals it. T is taken from the field as well as from the value, so
// their types must match exactly.
template <class T>
OptionTile* PrintEngineScreen::valueTile(T PrintSettings::*field, T value, const QString& glyph, const QString& title,
                                         const QString& subtitle, QColor accent) {
    return addOptionTile(
        glyph, title, subtitle, accent, [field, value](const PrintSettings& s) { return s.*field == value; },
        [field, value](const PrintSettings& s) { return with(s, field, value); });
}

// The texts carry no enum value of their own; position alone ties a chip to its value. The choices
// must therefore be listed in the enum's order, and the enum must count from 0 without gaps.
// Inserting a value in the middle of the enum means inserting its chip at the same place.
template <class E>
QWidget* PrintEngineScreen::chipRow(const std::vector<std::array<QString, 2>>& choices, E PrintSettings::*field) {
    auto* host = new QWidget;
    auto* flow = new FlowLayout(host, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < choices.size(); ++i) {
        auto* chip = new ChoiceChip(choices[i][0], choices[i][1]);
        // Index 0 becomes the enum's value 0, index 1 its value 1. The lambdas keep this value,
        // not the loop's index.
        const E value = E(i);
        connect(chip, &QPushButton::clicked, this, [this, field, value] { update(with(m_settings, field, value)); });
        m_bound.push_back({chip, [field, value](const PrintSettings& s) { return s.*field == value; }});
        flow->addWidget(chip);
    }
    return host;
}

// A click goes from the row's changed signal through update() into the flag, and refresh() sets
// the row from the flag again. The row goes into m_toggles rather than m_bound, and toggle() finds
// it there by its title.
ToggleRow* PrintEngineScreen::addToggle(const QString& glyph, const QString& title, const QString& subText,
                                        bool PrintSettings::*flag) {
    auto* row = new ToggleRow(glyph, title, subText);
    connect(row, &ToggleRow::changed, this, [this, flag](bool on) { update(with(m_settings, flag, on)); });
    m_toggles.emplace_back(row, flag);
    return row;
}

// --- 1 and 2: the printer ----------------------------------------------------------------------------

QWidget* PrintEngineScreen::buildPrinterTypeGrid() {
    // What differs between the four cards; the loop below does the rest. The line break in a
    // description separates its two lines.
    struct Card {
        PrinterType type;
        const char* glyph;
        const char* title;
        const char* description;
        QColor accent;
    };
    const Card cards[] = {
        {PrinterType::Thermal, "🖹", "Thermal Receipt", "58mm & 80mm roll\nPOS & countertop billing", tone::warning},
        {PrinterType::DotMatrix, "🖷", "Dot Matrix", "80 & 132 column\nContinuous feed impact", tone::purple},
        {PrinterType::Inkjet, "🖨", "Inkjet Printer", "A4 · A5 · Letter · Legal\nFull colour documents", tone::teal},
        {PrinterType::Laser, "🖶", "Laser Printer", "A4 · A5 · Letter · Legal\nHigh-volume sharp output",
         tone::primary},
    };
    // Kept as a member because applyWidth() sets its number of columns when the window's width
    // changes.
    m_grid = new CardGrid;
    for (const Card& c : cards) {
        auto* card = new PrinterTypeCard(QString::fromUtf8(c.glyph), QString::fromUtf8(c.title),
                                         QString::fromUtf8(c.description), c.accent);
        // Copied out of the array, which ends with this function, while the two lambdas live on
        // with the card.
        const PrinterType type = c.type;
        connect(card, &QPushButton::clicked, this,
                [this, type] { update(m_settings.copyWith({.printerType = type})); });
        // Cards are selected through m_bound like tiles. Since each one tests for its own type,
        // choosing one card deselects the previous one at the next refresh().
        m_bound.push_back({card, [type](const PrintSettings& s) { return s.printerType == type; }});
        m_grid->addCard(card);
    }
    return m_grid;
}

// Builds the fixed parts: heading, dialog tile, message and an empty list. refreshPrinters() fills
// the list and decides which of the parts are visible.
QWidget* PrintEngineScreen::buildPrinterSelection() {
    auto* body = new QWidget;
    QVBoxLayout* layout = flushColumn(body, 10);
    auto* heading = new QHBoxLayout;
    heading->addWidget(plainLabel(QStringLiteral("Target Device"), nullptr, Role::sectionTitle));
    heading->addStretch();
    m_refresh = new QPushButton(QStringLiteral("⟳"));
    m_refresh->setObjectName(QStringLiteral("refreshPrinters"));
    m_refresh->setToolTip(QStringLiteral("Refresh printer list"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh printer list"));
    m_refresh->setAutoDefault(true);
    m_refresh->setFixedSize(32, 32);
    theme::setRole(m_refresh, Role::roundButton);
    // The button is hidden while a listing runs, so it cannot start a second one meanwhile.
    connect(m_refresh, &QPushButton::clicked, this, &PrintEngineScreen::loadPrinters);
    heading->addWidget(m_refresh);
    // Sits beside the refresh button, and refreshPrinters() shows one or the other.
    m_listingSpinner = new BusySpinner(AppTheme::primary, 18);
    heading->addWidget(m_listingSpinner);
    layout->addLayout(heading);

    // Always offered: without printers the dialog still prints to a file, and a printer that has
    // gone can be replaced by the dialog again.
    m_dialogTile = addOptionTile(
        QStringLiteral("⧉"), QStringLiteral("System print dialog"),
        QStringLiteral("Show the OS chooser each time you print"), tone::primary,
        [](const PrintSettings& s) { return !s.selectedPrinterUrl.has_value(); },
        [](const PrintSettings& s) {
            // Given as none, both printer fields are cleared: every job goes to the dialog again.
            return s.copyWith({.selectedPrinterUrl = std::optional<std::optional<QString>>(std::in_place),
                               .selectedPrinterName = std::optional<std::optional<QString>>(std::in_place)});
        });
    layout->addWidget(m_dialogTile);
    // Shows either the scanning note or the hint that no printer was found, and is hidden
    // otherwise.
    m_printerMessage = new QLabel;
    m_printerMessage->setObjectName(QStringLiteral("printerMessage"));
    m_printerMessage->setWordWrap(true);
    m_printerMessage->setAlignment(Qt::AlignCenter);
    theme::setRole(m_printerMessage, Role::faint);
    m_printerMessage->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_printerMessage);
    // The list has a widget of its own, so tiles added later stay below the message without
    // counting positions in the outer layout.
    auto* list = new QWidget;
    m_printerList = flushColumn(list, 10);
    layout->addWidget(list);
    return sectionCard(body);
}

// Brings the printer section in line with m_loadingPrinters, m_printers and the chosen address.
// loadPrinters() calls it at both ends of a listing and refresh() calls it after an edit, so it
// has to cope with being run when nothing has changed.
void PrintEngineScreen::refreshPrinters() {
    // The section does not exist until buildPrinterSelection() has run; the label stands for all
    // of its widgets.
    if (!m_printerMessage) return;
    m_refresh->setVisible(!m_loadingPrinters);
    m_listingSpinner->setVisible(m_loadingPrinters);
    // refresh() sets this tile too, through m_bound, but loadPrinters() comes here without it.
    m_dialogTile->setSelected(!m_settings.selectedPrinterUrl.has_value());
    if (m_loadingPrinters)
        m_printerMessage->setText(QStringLiteral("Scanning for printers…"));
    else if (m_printers && m_printers->empty())
        m_printerMessage->setText(
            QStringLiteral("No printers found. Make sure a printer is connected and try refreshing."));
    // Before the first listing has ended m_printers holds no value, which is not the same as an
    // empty list, so "No printers found" is not claimed too early.
    m_printerMessage->setVisible(m_loadingPrinters || (m_printers && m_printers->empty()));

    // During a scan the list counts as empty, so the old tiles disappear until the result is in.
    const std::vector<PrinterDescription> listed =
        m_loadingPrinters || !m_printers ? std::vector<PrinterDescription>{} : *m_printers;
    // Rebuilds the tiles only when the printers, their order or their details differ. This also
    // protects a click: a tile's handler calls update(), which leads back here, and deleting that
    // tile would destroy the sender in the middle of its own signal. The sizes are compared first
    // because std::equal() steps through the tiles without checking where they end.
    if (listed.size() != m_printerTiles.size() || !std::equal(listed.begin(), listed.end(), m_printerTiles.begin(),
                                                              [](const PrinterDescription& p, OptionTile* t) {
                                                                  return t->property("url").toString() == p.url &&
                                                                         t->property("isDefault").toBool() ==
                                                                             p.isDefault &&
                                                                         t->property("name").toString() == p.name;
                                                              })) {
        // Deleting a widget also takes it out of its layout and its parent. The vector is cleared
        // straight after, so no dangling pointer is left for the loops below.
        for (OptionTile* tile : m_printerTiles) delete tile;
        m_printerTiles.clear();
        for (const PrinterDescription& printer : listed) {
            auto* tile = new OptionTile(QStringLiteral("🖨"),
                                        printer.name.isEmpty() ? QStringLiteral("Unnamed Printer") : printer.name,
                                        printerSubtitle(printer), tone::primary);
            // The properties hold the printer's own values for the comparison above, not the texts
            // shown. A printer without a name is displayed as "Unnamed Printer" but keeps an empty
            // name here; storing the shown text would make the lists differ on each call and
            // rebuild the tiles every time.
            tile->setProperty("url", printer.url);
            tile->setProperty("name", printer.name);
            tile->setProperty("isDefault", printer.isDefault);
            if (printer.isDefault) tile->setBadge(QStringLiteral("DEFAULT"));
            // Captures the printer by value, since `listed` ends with this call. The address and
            // the name are set together, so the stored name belongs to the stored address.
            connect(tile, &QPushButton::clicked, this, [this, printer] {
                update(m_settings.copyWith({.selectedPrinterUrl = std::optional<QString>(printer.url),
                                            .selectedPrinterName = std::optional<QString>(printer.name)}));
            });
            m_printerList->addWidget(tile);
            // Tiles made after the page keep their place in the Tab order: right after the dialog's.
            QWidget::setTabOrder(m_printerTiles.empty() ? static_cast<QWidget*>(m_dialogTile) : m_printerTiles.back(),
                                 tile);
            // Added after setTabOrder(), which needs back() to be the previous tile and not this
            // one.
            m_printerTiles.push_back(tile);
        }
    }
    // The address decides, not the name. An absent address equals no string, so with the dialog
    // chosen no printer is selected. When the stored printer is not in the list, neither a printer
    // tile nor the dialog tile is selected, and the stored choice stays.
    for (OptionTile* tile : m_printerTiles)
        tile->setSelected(m_settings.selectedPrinterUrl == tile->property("url").toString());
}

// --- 3 to 8: paper and page --------------------------------------------------------------------------

QWidget* PrintEngineScreen::buildThermalWidth() {
    const auto roll = [this](ThermalPaperWidth width, const QString& title, const QString& subtitle) {
        return valueTile(&PrintSettings::thermalPaperWidth, width, QStringLiteral("🖹"), title, subtitle, tone::warning);
    };
    return column({roll(ThermalPaperWidth::Mm58, QStringLiteral("58 mm Roll"),
                        QStringLiteral("32 characters per line · Compact mini receipt printer")),
                   roll(ThermalPaperWidth::Mm80, QStringLiteral("80 mm Roll"),
                        QStringLiteral("48 characters per line · Standard POS receipt printer"))},
                  10);
}

// The counterpart for dot matrix printers. The measurements in the subtitles are display text here
// too, and the tile stores only the column choice.
QWidget* PrintEngineScreen::buildDotMatrix() {
    const auto columns = [this](DotMatrixColumns c, const QString& glyph, const QString& title, const QString& sub) {
        return valueTile(&PrintSettings::dotMatrixColumns, c, glyph, title, sub, tone::purple);
    };
    return column({columns(DotMatrixColumns::Col80, QStringLiteral("🗎"), QStringLiteral("80 Column"),
                           QStringLiteral("Standard width (210 mm) · A4-width continuous stationery")),
                   columns(DotMatrixColumns::Col132, QStringLiteral("🗏"), QStringLiteral("132 Column"),
                           QStringLiteral("Wide carriage (360 mm) · Large-format wide stationery"))},
                  10);
}

// The four chips must keep the order of the paper size enum: the third, Letter, stores the value
// 2. The sizes beneath the names are text and are not passed on.
QWidget* PrintEngineScreen::buildPaperSize() {
    return sectionCard(chipRow(
        {{QStringLiteral("A4"), QStringLiteral("210 × 297 mm")},
         {QStringLiteral("A5"), QStringLiteral("148 × 210 mm")},
         {QStringLiteral("Letter"), QStringLiteral("8.5 × 11 in")},
         {QStringLiteral("Legal"), QStringLiteral("8.5 × 14 in")}}, &PrintSettings::paperSize));
}

// The loop needs both elements to have one type. std::tuple turns the string literals into const
// char*, so texts of different lengths still fit. Equal stretch gives the two tiles the same share
// of the row.
QWidget* PrintEngineScreen::buildOrientation() {
    auto* host = new QWidget;
    QHBoxLayout* row = flushRow(host, 12);
    for (const auto& [orientation, glyph, title, subtitle] :
         {std::tuple{PageOrientation::Portrait, "▯", "Portrait", "Vertical page layout"},
          std::tuple{PageOrientation::Landscape, "▭", "Landscape", "Horizontal page layout"}})
        row->addWidget(valueTile(&PrintSettings::orientation, orientation, QString::fromUtf8(glyph),
                                 QString::fromUtf8(title), QString::fromUtf8(subtitle), tone::primary),
                       1);
    return host;
}

// Makes one captioned field and records it under its side. `label` also forms the object name, so
// "Top" gives "marginTop".
QWidget* PrintEngineScreen::marginField(MarginSide side, const QString& label) {
    auto* host = new QWidget;
    QVBoxLayout* layout = flushColumn(host, 4);
    QLabel* caption = plainLabel(label + QStringLiteral(" margin"), nullptr, Role::caption);
    layout->addWidget(caption);
    auto* row = new QHBoxLayout;
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("margin") + label);
    edit->setAccessibleName(label + QStringLiteral(" margin"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    theme::setRole(edit, Role::formField);
    caption->setBuddy(edit);
    // textEdited reports typing but not setText(). With textChanged, filling the fields in the
    // constructor or in onLoaded() would be taken for an edit.
    connect(edit, &QLineEdit::textEdited, this, [this, side](const QString& text) { onMarginEdited(side, text); });
    // The constructor writes to all four entries without a null check, so buildMargins() must
    // create a field for each side.
    m_marginFields[size_t(side)] = edit;
    row->addWidget(edit, 1);
    row->addWidget(plainLabel(QStringLiteral("mm"), nullptr, Role::faint));
    layout->addLayout(row);
    return host;
}

// The fields are placed for reading, with left below top and bottom below right. This differs from
// the enum's order, which does no harm because each field is stored by its side and not by its
// place in the grid.
QWidget* PrintEngineScreen::buildMargins() {
    auto* body = new QWidget;
    QVBoxLayout* layout = flushColumn(body, 12);
    layout->addWidget(new QLabel(QStringLiteral("✂  Set space from each edge of the paper")));
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    grid->addWidget(marginField(top, QStringLiteral("Top")), 0, 0);
    grid->addWidget(marginField(right, QStringLiteral("Right")), 0, 1);
    grid->addWidget(marginField(left, QStringLiteral("Left")), 1, 0);
    grid->addWidget(marginField(bottom, QStringLiteral("Bottom")), 1, 1);
    layout->addLayout(grid);
    // Text only; the limit itself is applied by clampMargin().
    layout->addWidget(plainLabel(QStringLiteral("Range: 0 – 50 mm"), nullptr, Role::note));
    return sectionCard(body);
}

// Shown for inkjet and laser printers. The two chip rows write to different enums, and each takes
// its type from the field it is given, so the order rule of chipRow() holds for each row
// separately.
QWidget* PrintEngineScreen::buildQualityColor() {
    return sectionCard(
        column({subLabel(QStringLiteral("Print Quality")),
                chipRow(
                    {{QStringLiteral("Draft"), QStringLiteral("Fast, economical")},
                     {QStringLiteral("Normal"), QStringLiteral("Balanced")},
                     {QStringLiteral("High"), QStringLiteral("Best detail")}}, &PrintSettings::quality),
                subLabel(QStringLiteral("Color Mode")),
                chipRow(
                    {{QStringLiteral("Full Color"), QStringLiteral("Color ink")},
                     {QStringLiteral("Grayscale"), QStringLiteral("Grey tones")},
                     {QStringLiteral("Black & White"), QStringLiteral("Pure B&W")}}, &PrintSettings::colorMode)},
               8));
}

// --- 9 to 11: documents, receipts, preview -----------------------------------------------------------

QWidget* PrintEngineScreen::buildDocumentFormat() {
    return sectionCard(column(
        {subLabel(QStringLiteral("Font Size")),
         chipRow(
             {{QStringLiteral("Small"), QStringLiteral("8 pt base")},
              {QStringLiteral("Medium"), QStringLiteral("10 pt base")},
              {QStringLiteral("Large"), QStringLiteral("12 pt base")}}, &PrintSettings::fontSize),
         ruleLine(nullptr), subLabel(QStringLiteral("Content Visibility")),
         addToggle(QStringLiteral("⌂"), QStringLiteral("Business Logo & Header"),
                   QStringLiteral("Show shop name, address and contact"), &PrintSettings::showLogo),
         addToggle(QStringLiteral("%"), QStringLiteral("Tax & GST Breakdown"),
                   QStringLiteral("Show CGST, SGST, IGST line items"), &PrintSettings::showTaxBreakdown),
         addToggle(QStringLiteral("▦"), QStringLiteral("QR Code / UPI Payments"),
                   QStringLiteral("Print UPI QR for instant payments"), &PrintSettings::showQrCode),
         addToggle(QStringLiteral("✍"), QStringLiteral("Signature Line"),
                   QStringLiteral("Authorised signatory space at footer"), &PrintSettings::showSignatureLine),
         addToggle(QStringLiteral("🏛"), QStringLiteral("Bank Account Details"),
                   QStringLiteral("Print account number & IFSC for transfers"), &PrintSettings::showBankDetails)},
        6));
}

// Shown for the thermal type only. The two toggles are bound through addToggle(), but the copies
// stepper is built by hand, and refresh() updates its number and its buttons through the member
// pointers set here.
QWidget* PrintEngineScreen::buildThermalOptions() {
    auto* stepper = new QWidget;
    QHBoxLayout* row = settingsRow(stepper, QStringLiteral("⧉"), new QLabel(QStringLiteral("Number of Copies")),
                                   new QLabel(QStringLiteral("Prints this many copies per receipt")), -1);
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("copiesBox"));
    theme::setRole(box, Role::stepperBox);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(4, 2, 4, 2);
    m_copiesMinus = new QPushButton(QStringLiteral("−"));
    m_copiesMinus->setObjectName(QStringLiteral("fewerCopies"));
    m_copiesMinus->setAccessibleName(QStringLiteral("Fewer copies"));
    m_copiesMinus->setAutoDefault(true);
    // Left without text, which tells refresh() that the first number is not a change and needs no
    // fade.
    m_copiesValue = new QLabel;
    m_copiesValue->setObjectName(QStringLiteral("copiesValue"));
    m_copiesValue->setAlignment(Qt::AlignCenter);
    m_copiesValue->setMinimumWidth(28);
    theme::setRole(m_copiesValue, Role::headline, tone::primary);
    // A new number fades in.
    auto* fade = new QGraphicsOpacityEffect(m_copiesValue);
    // Fully opaque at rest, so the number can be read before an animation has run.
    fade->setOpacity(1.0);
    m_copiesValue->setGraphicsEffect(fade);
    // Animates the effect, not the label itself. The label is the parent of both, so they go when
    // it goes.
    m_copiesFade = new QPropertyAnimation(fade, "opacity", m_copiesValue);
    m_copiesFade->setDuration(150);
    m_copiesFade->setStartValue(0.0);
    m_copiesFade->setEndValue(1.0);
    m_copiesPlus = new QPushButton(QStringLiteral("+"));
    m_copiesPlus->setObjectName(QStringLiteral("moreCopies"));
    m_copiesPlus->setAccessibleName(QStringLiteral("More copies"));
    m_copiesPlus->setAutoDefault(true);
    // No lower limit is checked here, nor an upper one below: refresh() disables this button at 1
    // copy and the other at 5, and it runs after each step.
    connect(m_copiesMinus, &QPushButton::clicked, this,
            [this] { update(m_settings.copyWith({.copies = m_settings.copies - 1})); });
    connect(m_copiesPlus, &QPushButton::clicked, this,
            [this] { update(m_settings.copyWith({.copies = m_settings.copies + 1})); });
    boxRow->addWidget(m_copiesMinus);
    boxRow->addWidget(m_copiesValue);
    boxRow->addWidget(m_copiesPlus);
    row->addWidget(box);
    return sectionCard(
        column({addToggle(QStringLiteral("✂"), QStringLiteral("Auto-cut After Print"),
                          QStringLiteral("Automatically cut paper after each receipt"), &PrintSettings::autoCut),
                addToggle(QStringLiteral("₹"), QStringLiteral("Open Cash Drawer"),
                          QStringLiteral("Trigger cash drawer when printing receipt"), &PrintSettings::openCashDrawer),
                ruleLine(nullptr), stepper},
               6));
}

// Creates the label, the sketch and the badge row without content; refresh() fills them from the
// record. All three must exist before its first call.
QWidget* PrintEngineScreen::buildPreviewCard() {
    auto* body = new QWidget;
    QVBoxLayout* layout = flushColumn(body, 0);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("👁")));
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("previewLabel"));
    theme::setRole(m_previewLabel, Role::strong, tone::inkSoft);
    line->addWidget(m_previewLabel, 1);
    layout->addLayout(line);
    layout->addSpacing(16);
    m_preview = new PaperPreview;
    m_preview->setObjectName(QStringLiteral("paperPreview"));
    layout->addWidget(m_preview);
    layout->addSpacing(12);
    m_badgeRow = new QWidget;
    // refresh() empties and refills this layout through m_badgeRow->layout(), so the row must have
    // one from the start. A flow layout suits a number of badges that changes with the settings.
    auto* flow = new FlowLayout(m_badgeRow, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_badgeRow);
    return sectionCard(body);
}
