#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/ai_purchase_scan.h"
#include "models/party.h"
#include "screens/ai/scan_screen_frame.h"
#include "services/purchasing/scanned_purchase_booking.h"

class AppContext;
class HttpCancelToken;
class LoadingPane;
class PurchaseScanLineCard;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "/ai-purchase-scan": a supplier's bill from a photo. The photo is picked, read by the AI
// purchase-bill scan and matched to the catalogue; the review shows the supplier (linked by itself
// only to a stored supplier of the bill's GSTIN or phone) and every line, matched or new, for
// correction; the confirmation books the whole bill as one goods receipt. Closes with true after a
// booking, with nothing otherwise; refuses to close while the booking runs.
class AiPurchaseScanScreen : public ScanScreenFrame, public PopGuard, public ClosesWith<bool> {
    Q_OBJECT
public:
    enum SupplierField { Name, Phone, Email, Gstin, Address, City, District, State, Pincode, Invoice, kFieldCount };

    static inline const QString kNoLines =
        QStringLiteral("No products could be detected from this bill. Please verify and try again.");
    static inline const QString kScanFailed =
        QStringLiteral("Bill scan failed. Connection issue or invalid API key configuration.");
    static inline const QString kBooked = QStringLiteral("Procurement successfully added! Items added to stock.");

    explicit AiPurchaseScanScreen(AppContext& context, QWidget* parent = nullptr);
    ~AiPurchaseScanScreen() override;

    bool isSaving() const { return m_saving; }
    const std::vector<AiMatchedPurchaseItem>& items() const { return m_items; }
    const std::optional<Supplier>& linkedSupplier() const { return m_linkedSupplier; }
    using ScanScreenFrame::layoutClass;

    // "CREATE NEW" or "MATCHED DB".
    QString supplierBadge() const;
    PurchaseScanLineCard* card(int index) const { return m_cards.at(std::size_t(index)); }
    int lineCount() const { return int(m_cards.size()); }
    // "Selected: n / m items" and "Estimated Total: ₹…".
    QString selectionText() const;
    QString totalText() const;
    // The header's "Select All" / "Deselect All" of the matched or the new group (none while the
    // group is empty), and the titles of the three mobile tabs.
    QPushButton* groupButton(bool matched) const;
    QCheckBox* groupBox(bool matched) const;
    QString groupTitle(bool matched) const;
    // The lines of the matched or the new list, in bill order, by index.
    std::vector<int> groupLines(bool matched) const;

    // The review as the booking takes it.
    ReviewedPurchaseBill reviewedBill() const;

    bool allowPop() const override { return !m_saving; }

public Q_SLOTS:
    void linkExistingSupplier();
    void remapProduct(int index);
    void selectExpiryDate(int index);
    void toggleSelectAll(bool matched);
    void saveProcurement();

protected:
    void read(const QString& path, std::shared_ptr<HttpCancelToken> token) override;
    void prepareReview() override;
    void layoutChanged(Responsive::Layout layout) override;
    bool mayRescan() const override { return !m_saving; }
    void clearReview() override;

private:
    struct Scanned;

    QWidget* buildSupplierPane();
    QWidget* buildSavingPage();
    void showScan(Scanned scanned);
    void fillSupplierFields(const Supplier& supplier, bool withCityAndDistrict);
    void rebuildLines();
    void rebuildReview();
    void placeLines();
    void refreshSummary();

    AppContext& m_context;
    bool m_saving = false;
    std::optional<AiScannedSupplier> m_scannedSupplier;
    std::optional<Supplier> m_linkedSupplier;
    std::vector<AiMatchedPurchaseItem> m_items;

    std::array<QLineEdit*, kFieldCount> m_fields{};
    QWidget* m_supplierPane = nullptr;
    QLabel* m_badge = nullptr;
    std::vector<PurchaseScanLineCard*> m_cards;

    LoadingPane* m_reviewPane = nullptr;

    // Rebuilt with the review's layout.
    QWidget* m_review = nullptr;
    struct Group {
        QVBoxLayout* list = nullptr;
        QCheckBox* box = nullptr;
        QPushButton* button = nullptr;
        QLabel* title = nullptr;
    };
    std::array<Group, 2> m_groups{}; // [0] new, [1] matched
    QLabel* m_selection = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_confirm = nullptr;
};
