#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>
#include <optional>

#include "config/app_router.h"
#include "models/party.h"
#include "models/product.h"
#include "widgets/responsive.h"

class AppContext;
class FormBlock;
class LoadingPane;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// "/purchase-entry", the Procurement Terminal: one goods receipt per save. A product and a supplier
// (the walk-in supplier until one is chosen) are picked from the keyboard; the batch number, dates,
// quantity and prices are checked in a fixed order; the save is one goods receipt that merges into
// the product's batch of the same number, cost and expiry day, and credits the supplier with the
// cost and its GST. Closes with true after a save.
class PurchaseEntryScreen : public QWidget, public PopGuard, public ClosesWith<bool> {
    Q_OBJECT
public:
    enum Field { Batch, Quantity, Cost, Mrp, SupplierName, Invoice, Months, kFieldCount };
    enum class DateKind { manufacturing, expiry, purchase };

    static inline const QString kRequired = QStringLiteral("Required");
    static inline const QString kWholeOnly = QStringLiteral("Whole number only");
    static inline const QString kInvalidNumber = QStringLiteral("Invalid number");

    explicit PurchaseEntryScreen(AppContext& context, QWidget* parent = nullptr);

    // `date` plus whole months (1 or more), on the same day of the month or the month's last day,
    // at 00:00.
    static QDateTime addMonths(const QDateTime& date, int months);
    // The field rules: "Required", "Whole number only", "Invalid number", or none.
    static std::optional<QString> checkField(const QString& text, bool required, bool whole, bool decimal);

    void selectProduct(const Product& product);
    void clearProduct();
    void selectSupplier(const Supplier& supplier);
    void setDate(DateKind kind, const QDateTime& date);
    QDateTime date(DateKind kind) const;
    void setHasDates(bool on);
    void setExpiryByMonths(bool on);

    void showProductSearch();
    void showSupplierSearch();
    void scanBarcodeDirectly();
    void openAiPurchaseScan();
    void selectDate(DateKind kind);

    const std::optional<Product>& product() const { return m_product; }
    const std::optional<Supplier>& supplier() const { return m_supplier; }
    bool isSaving() const { return m_saving; }
    Responsive::Layout layoutClass() const { return m_layout; }
    QLineEdit* field(Field f) const { return m_fields[f]; }
    QLabel* label(Field f) const;
    QString errorText(Field f) const;
    // The titles of the form's cards, top first.
    QStringList cardTitles() const;

    bool allowPop() const override { return !m_saving; }

public Q_SLOTS:
    void savePurchase();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QHBoxLayout* buildTitleBar();
    QFrame* buildBanner(QWidget* body);
    QPushButton* buildInitialPanel(QWidget* body);
    void bindShortcuts();
    void buildFields();
    void buildDateControls();
    void arrange();
    void refreshBanner();
    void refreshDateTiles();
    void initWalkInSupplier();
    bool validate();
    void confirmCostAboveMrp(double cost, double mrp);
    void store();
    void showError(const QString& message);

    AppContext& m_context;
    std::optional<Product> m_product;
    std::optional<Supplier> m_supplier;
    bool m_hasDates = true;
    bool m_expiryByMonths = false;
    bool m_saving = false;
    QDateTime m_expiryDate;
    QDateTime m_manufacturingDate;
    QDateTime m_receivedDate;

    std::array<QLineEdit*, kFieldCount> m_fields{};
    // Each input with its label and error line, a block of one field under this key.
    static inline const QString kCell = QStringLiteral("field");
    std::array<FormBlock*, kFieldCount> m_cells{};
    std::array<QPushButton*, 3> m_dateTiles{};
    QCheckBox* m_datesBox = nullptr;
    QWidget* m_modeSwitch = nullptr;
    QPushButton* m_exactMode = nullptr;
    QPushButton* m_monthsMode = nullptr;
    QPushButton* m_addSupplier = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_bannerTitle = nullptr;
    QLabel* m_bannerLine = nullptr;
    QWidget* m_bannerActions = nullptr;
    QPushButton* m_reset = nullptr;
    QWidget* m_initialPanel = nullptr;
    QWidget* m_cardsHost = nullptr;
    QVBoxLayout* m_cardsLayout = nullptr;
    QPushButton* m_saveButton = nullptr;
    LoadingPane* m_pages = nullptr;
    Responsive::Layout m_layout = Responsive::Layout::desktop;
    bool m_arranged = false;
};
