#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

#include "models/print_settings.h"
#include "utils/printing_service.h"

class AppContext;
class BusyButton;
class BusySpinner;
class LoadingPane;
class PaperPreview;
class PrintSettingsService;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

namespace print_engine {
class CardGrid;
class CollapsibleSection;
class OptionTile;
class SelectableButton;
class ToggleRow;
} // namespace print_engine

// Where a user sets how this terminal prints: the kind of printer, the printer that gets the jobs,
// paper, page, what documents show and the receipt-printer options, with a live sketch of the page.
// It edits a copy of the stored print settings; Save stores it, Test Print prints the copy as it
// stands, and closing the screen (its back control or the window's Escape) drops what was not saved.
// Pushed over the settings screen by its "Print Engine" card; it takes no arguments.
class PrintEngineScreen : public QWidget {
    Q_OBJECT
public:
    // Below this window width the page is narrow: two grid columns and stacked buttons.
    static constexpr int kNarrowWidth = 700;
    // The widest the settings column grows; the page centres it.
    static constexpr int kContentWidth = 960;
    // The sections, numbered from the top of the page.
    enum Section {
        printerTypeSection = 1,
        selectPrinterSection,
        thermalWidthSection,
        matrixColumnsSection,
        paperSizeSection,
        orientationSection,
        marginsSection,
        qualitySection,
        documentFormatSection,
        thermalOptionsSection,
        previewSection,
    };
    enum MarginSide { top, right, bottom, left };

    explicit PrintEngineScreen(AppContext& context, QWidget* parent = nullptr);
    ~PrintEngineScreen() override;

    // The record as edited on screen.
    const PrintSettings& settings() const { return m_settings; }
    bool isLoading() const;
    bool isLoadingPrinters() const { return m_loadingPrinters; }
    bool isSaving() const { return m_saving; }
    bool isTesting() const { return m_testing; }

    // The block of a section, label and content; a hidden one takes no space.
    QWidget* section(int number) const;
    // Whether a section is still growing or shrinking.
    bool isAnimating() const;

    const std::vector<print_engine::OptionTile*>& printerTiles() const { return m_printerTiles; }
    // The toggle of that title, or none.
    print_engine::ToggleRow* toggle(const QString& title) const;
    QStringList badgeTexts() const;
    int gridColumns() const;
    bool buttonsStacked() const;

    void save();
    void testPrint();
    void loadPrinters();
    // Closes the screen without saving.
    void discard();

    // A margin as its field shows it: at most one decimal, none when whole (12.5 → "12.5", 15 → "15").
    static QString marginText(double millimetres);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // print_engine_screen.cpp: state, loading, the printers, saving and the test print, the layout.
    void load();
    void onLoaded(const PrintSettings& settings);
    void update(const PrintSettings& settings);
    void refresh();
    void refreshPrinters();
    void syncMarginsFromFields();
    // Writes the settings as the fields show them in the background, its button busy meanwhile; a
    // second press while one runs does nothing. `done` (when given) and `failed` + the error are told.
    using Write = std::function<void(PrintSettingsService&, const PrintSettings&)>;
    void runWrite(bool& running, BusyButton* button, Write write, const QString& done, const QString& failed);
    void onMarginEdited(MarginSide side, const QString& text);
    void applyWidth();
    void onScrolled(int offset);
    QFrame* buildHeader();
    QWidget* buildActionButtons();

    // print_engine_sections.cpp: the sections' contents.
    QWidget* buildPrinterTypeGrid();
    QWidget* buildPrinterSelection();
    QWidget* buildThermalWidth();
    QWidget* buildDotMatrix();
    QWidget* buildPaperSize();
    QWidget* buildOrientation();
    QWidget* buildMargins();
    QWidget* buildQualityColor();
    QWidget* buildDocumentFormat();
    QWidget* buildThermalOptions();
    QWidget* buildPreviewCard();
    QWidget* marginField(MarginSide side, const QString& label);
    print_engine::OptionTile* addOptionTile(const QString& glyph, const QString& title, const QString& subtitle,
                                            QColor accent, std::function<bool(const PrintSettings&)> selected,
                                            std::function<PrintSettings(const PrintSettings&)> change);
    // A tile that sets one field of the settings to `value`, shown chosen while the field holds it.
    template <class T>
    print_engine::OptionTile* valueTile(T PrintSettings::*field, T value, const QString& glyph, const QString& title,
                                        const QString& subtitle, QColor accent);
    // A row of chips, the i-th setting the field to the enum's i-th value, shown chosen while it holds it.
    template <class E>
    QWidget* chipRow(const std::vector<std::array<QString, 2>>& choices, E PrintSettings::*field);
    print_engine::ToggleRow* addToggle(const QString& glyph, const QString& title, const QString& subText,
                                       bool PrintSettings::*flag);

    struct Bound {
        print_engine::SelectableButton* control;
        std::function<bool(const PrintSettings&)> selected;
    };

    AppContext& m_context;
    PrintSettings m_settings;
    bool m_saving = false;
    bool m_testing = false;
    bool m_loadingPrinters = false;
    // None until the first listing ends; empty after a failed one.
    std::optional<std::vector<PrinterDescription>> m_printers;

    LoadingPane* m_pages = nullptr;
    QFrame* m_header = nullptr;
    QLabel* m_headerTag = nullptr;
    QLabel* m_headerLine = nullptr;
    QVBoxLayout* m_column = nullptr;
    std::vector<QWidget*> m_sections; // index 0 is section 1
    std::vector<print_engine::CollapsibleSection*> m_conditional;

    print_engine::CardGrid* m_grid = nullptr;

    QPushButton* m_refresh = nullptr;
    BusySpinner* m_listingSpinner = nullptr;
    print_engine::OptionTile* m_dialogTile = nullptr;
    QLabel* m_printerMessage = nullptr;
    QVBoxLayout* m_printerList = nullptr;
    std::vector<print_engine::OptionTile*> m_printerTiles;

    std::vector<Bound> m_bound;
    std::vector<std::pair<print_engine::ToggleRow*, bool PrintSettings::*>> m_toggles;
    std::array<QLineEdit*, 4> m_marginFields{};
    QPushButton* m_copiesMinus = nullptr;
    QPushButton* m_copiesPlus = nullptr;
    QLabel* m_copiesValue = nullptr;
    QPropertyAnimation* m_copiesFade = nullptr;
    QLabel* m_previewLabel = nullptr;
    QWidget* m_badgeRow = nullptr;
    PaperPreview* m_preview = nullptr;

    QBoxLayout* m_buttons = nullptr;
    BusyButton* m_saveButton = nullptr;
    BusyButton* m_testButton = nullptr;
};
