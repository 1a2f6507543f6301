#pragma once

#include <map>
#include <memory>
#include <vector>

#include "config/app_router.h"
#include "models/ai_scan.h"
#include "screens/ai/scan_screen_frame.h"

class AiScanService;
class ProductService;
class ProductSuggestionService;
class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A photographed prescription, order list or docket made into lines of the bill being written. The
// photo is read by the sale-list scanner and matched to the catalogue; the lines that can be sold
// from stock get a quantity field, the others can be linked to a product with stock. "Create Draft
// Invoice" records the unavailable lines as product suggestions and closes with the sellable lines
// (a std::vector<AiMatchedItem>), which the billing screen adds to its cart. Closing any other way
// hands nothing over, and a scan still running is cancelled; while the suggestions are being
// written it does not close.
class AiScanScreen : public ScanScreenFrame, public PopGuard, public ClosesWith<std::vector<AiMatchedItem>> {
    Q_OBJECT
public:
    static inline const QString kNothingRead = QStringLiteral("No items could be detected. Try a clearer photo.");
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

    const std::vector<AiMatchedItem>& lines() const { return m_lines; }
    // The quantity field of the line at `position`; none for an unavailable line.
    QLineEdit* quantityField(int position) const;

    void remapProduct(int position);
    void confirmDraft();

    // Not while the suggestions are being written.
    bool allowPop() const override { return !m_confirming; }

protected:
    void read(const QString& path, std::shared_ptr<HttpCancelToken> token) override;
    void layoutChanged(Responsive::Layout layout) override;
    bool mayRescan() const override { return !m_confirming; }
    void clearReview() override;

private:
    QWidget* buildReviewPage();
    void showReview(std::vector<AiMatchedItem> lines);
    void newQuantityField(int position, int quantity);
    void link(int position, const Product& product);
    void rebuildReview();
    QWidget* sellableCard(int position, QWidget* parent);
    QWidget* unavailableCard(int position, QWidget* parent);
    QWidget* groupHeader(const QString& symbol, const QString& text, const QColor& colour, QWidget* parent);
    void setConfirming(bool confirming);

    Services m_services;
    std::vector<AiMatchedItem> m_lines;
    std::map<int, QLineEdit*> m_quantities;
    bool m_confirming = false;
    // Counts the sets of lines shown: a batch look-up answers only for the set it was asked for.
    int m_generation = 0;

    QWidget* m_reviewBody = nullptr;
    QVBoxLayout* m_reviewLayout = nullptr;
    QBoxLayout* m_bottomBar = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_confirm = nullptr;
};
