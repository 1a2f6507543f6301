#pragma once

#include <QTemporaryDir>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "config/app_router.h"
#include "models/ai_scan.h"
#include "screens/ai/scan_phase.h"
#include "utils/image_picker.h"

class AiScanService;
class HttpCancelToken;
class ProductService;
class ProductSuggestionService;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ScanPickPanel;

// A photographed prescription, order list or docket made into lines of the bill being written. The
// photo is read by the sale-list scanner and matched to the catalogue; the lines that can be sold
// from stock get a quantity field, the others can be linked to a product with stock. "Create Draft
// Invoice" records the unavailable lines as product suggestions and closes with the sellable lines
// (a std::vector<AiMatchedItem>), which the billing screen adds to its cart. Closing any other way
// hands nothing over, and a scan still running is cancelled; while the suggestions are being
// written it does not close.
class AiScanScreen : public QWidget, public PopGuard {
    Q_OBJECT
public:
    static inline const QString kNothingRead = QStringLiteral("No items could be detected. Try a clearer photo.");
    static inline const QString kScanFailed = QStringLiteral("Scan failed. Please check your connection and try again.");
    static inline const QString kNoStock = QStringLiteral("Cannot link: This product has 0 stock and cannot be sold.");
    static inline const QString kNoBatch = QStringLiteral("Cannot link: No active stock batch found for this product.");
    static constexpr int kMaxQuantity = 9999;

    struct Services {
        AiScanService& scan;
        ProductService& products;
        ProductSuggestionService& suggestions;
    };

    AiScanScreen(Services services, std::shared_ptr<ImagePicker> picker, QWidget* parent = nullptr);
    ~AiScanScreen() override;

    // A product, its stock and a batch: the line can be sold.
    static bool isSellable(const AiMatchedItem& line);
    // A quantity field's text as confirmed: the whole number typed, the scanned quantity when it is
    // empty, always 1 to 9999.
    static int confirmedQuantity(const QString& text, int scanned);
    // A scanned quantity as an unavailable card shows it: no decimals when whole, else one.
    static QString scannedQuantityText(double quantity);

    ScanPhase phase() const { return m_phase; }
    QString errorText() const;
    const std::vector<AiMatchedItem>& lines() const { return m_lines; }
    // The quantity field of the line at `position`; none for an unavailable line.
    QLineEdit* quantityField(int position) const;
    ScanPickPanel* pickPanel() const { return m_pick; }
    QPushButton* rescanButton() const { return m_rescan; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* confirmButton() const { return m_confirm; }
    QWidget* reviewPage() const { return m_reviewPage; }

    void pickAndScan(ImagePicker::Source source);
    void remapProduct(int position);
    void confirmDraft();
    void rescan();

    // Not while the suggestions are being written.
    bool allowPop() const override { return !m_confirming; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct ScanOutcome {
        bool read = false;
        std::vector<AiMatchedItem> lines;
    };

    QWidget* buildAppBar();
    QWidget* buildReviewPage();
    void scan(const QString& path);
    void setPhase(ScanPhase phase);
    void showPick(const QString& error);
    void showReview(std::vector<AiMatchedItem> lines);
    void newQuantityField(int position, int quantity);
    void link(int position, const Product& product);
    void rebuildReview();
    QWidget* sellableCard(int position, QWidget* parent);
    QWidget* unavailableCard(int position, QWidget* parent);
    QWidget* groupHeader(const QString& symbol, const QString& text, const QString& colour, QWidget* parent);
    void applyWidth();
    void setConfirming(bool confirming);

    Services m_services;
    std::shared_ptr<ImagePicker> m_picker;
    QTemporaryDir m_folder;
    ScanPhase m_phase = ScanPhase::pick;
    std::vector<AiMatchedItem> m_lines;
    std::map<int, QLineEdit*> m_quantities;
    std::shared_ptr<HttpCancelToken> m_scanToken;
    bool m_picking = false;
    bool m_confirming = false;
    // Counts the sets of lines shown: a batch look-up answers only for the set it was asked for.
    int m_generation = 0;
    int m_layout = -1;

    QPushButton* m_rescan = nullptr;
    QStackedWidget* m_pages = nullptr;
    ScanPickPanel* m_pick = nullptr;
    QWidget* m_scanningPage = nullptr;
    QVBoxLayout* m_scanningLayout = nullptr;
    QWidget* m_reviewPage = nullptr;
    QWidget* m_reviewBody = nullptr;
    QVBoxLayout* m_reviewLayout = nullptr;
    QBoxLayout* m_bottomBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirm = nullptr;
};
