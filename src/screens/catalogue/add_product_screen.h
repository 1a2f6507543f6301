#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/product.h"
#include "models/taxonomy_models.h"
#include "services/inventory/product_service.h"

struct AiProductScanResult;
class AuthService;
class CollapsibleCard;
class DatabaseService;
class FormBlock;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TaxonomyService;
class TerminologyService;
class VendorService;

// The product form: enrols a new product or edits one, classified by the shop's own taxonomy. It
// fills itself from the product (or the defaults of a new one), loads the shop's categories behind
// its two classification dropdowns, proposes the SKU of a new product, can be filled from an AI
// label reading, and takes a barcode from a keyboard-wedge scanner (wide windows) or the camera page
// (narrow ones). A save checks the inputs, the tax fields and the prices, stores the product and
// closes the screen with the stored Product; leaving without a save hands back nothing.
// One save at a time; every service call runs off the GUI thread and its late answer for a form
// already closed is dropped.
class AddProductScreen : public QWidget, public PopGuard, public ClosesWith<Product> {
    Q_OBJECT
public:
    static inline const QString kDiscardTitle = QStringLiteral("Discard the scanned details?");
    static inline const QString kDiscard = QStringLiteral("Discard");
    static inline const QString kKeepEditing = QStringLiteral("Keep Editing");

    // The form's text inputs, in the order of their sections.
    enum Field {
        Sku,
        Barcode,
        Name,
        GenericName,
        Brand,
        Composition,
        Strength,
        PackSize,
        Dosage,
        SalePrice,
        Mrp,
        CostPrice,
        HsnCode,
        DiscountMinQty,
        DiscountPercent,
        ReorderTrigger,
        ReorderQuantity,
        RefillDays,
        ReturnToSupplier,
        Unit,
        RackLocation,
        StorageConditions,
        WarrantyPeriod,
        WarrantyConditions,
        ReturnPeriod,
        RefundPercent,
        kFieldCount
    };

    struct Services {
        ProductService& products;
        VendorService& vendors;
        TerminologyService& terms;
        TaxonomyService& taxonomy;
        AuthService& auth;
        DatabaseService& database;
    };

    // How the form was opened: a product to edit, or the name a new product starts with, and
    // whether the AI label scan opens at once.
    struct Opening {
        std::optional<Product> product{};
        std::optional<QString> initialName{};
        bool startWithAiScan = false;
    };

    // The routes the form opens.
    static inline const Route<void, AiProductScanResult> kAiScanRoute{QStringLiteral("/ai-product-scan")};
    // The camera page: its title; closes with the code read.
    static inline const Route<QString, QString> kCameraRoute{QStringLiteral("/barcode-scanner")};
    // How long the form waits for the shop's taxonomy to be ready before it reads what is there.
    static constexpr std::chrono::milliseconds kTaxonomyWait{15000};

    static inline const QString kNoTaxonomy = QStringLiteral(
        "Set up your shop taxonomy (Categories → Subcategories → Product Types) in Settings before adding products.");
    static inline const QString kFixFields = QStringLiteral("Please correct the highlighted fields before saving.");

    AddProductScreen(Services services, Opening opening, std::chrono::milliseconds taxonomyWait = kTaxonomyWait,
                     QWidget* parent = nullptr);
    ~AddProductScreen() override;

    bool isEditing() const { return m_opening.product.has_value(); }
    bool isLoadingTaxonomy() const { return m_loadingTaxonomy; }
    bool isSaving() const { return m_saving; }

    QLineEdit* field(Field f) const { return m_fields[f]; }
    // The message under an input, empty when it passed or has not been checked.
    QString errorText(Field f) const;
    QString gstError() const;
    CollapsibleCard* card(const QString& title) const;
    std::vector<CollapsibleCard*> cards() const;
    QPushButton* aiScanButton() const { return m_aiScan; }
    QLabel* summaryValue(const QString& label) const;

    // The selection of the classification and the values no input shows.
    QString selectedCategory() const { return m_selectedCategory; }
    QString selectedSubCategory() const { return m_selectedSubCategory; }
    QString selectedProductType() const { return m_selectedProductType; }
    std::optional<qint64> selectedProductTypeId() const { return m_selectedProductTypeId; }
    QString packSizeUnit() const { return m_packSizeUnit; }
    QString scheduleType() const { return m_scheduleType; }
    bool isHealthcare() const { return m_healthcare; }

public Q_SLOTS:
    void save();
    void scanBarcode();
    void scanProductWithAi();
    // A form the label scan filled is not left on a stray Escape: the question comes first.
    bool allowPop() const override;
    bool scanFilled() const { return m_scanFilled; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct LoadOutcome;

    // ---- view (add_product_screen.cpp) ----
    void buildView();
    QWidget* buildAppBar();
    QWidget* buildSummaryPanel();
    QWidget* buildHeader();
    void applyLayout();
    void applyDomain();
    void refreshClassification();
    void refreshSummary();
    void refreshGstChoice();
    // The note of a chosen rate not in force today, or none.
    void showGstRateNote();
    bool fieldShown(Field f) const;

    // ---- sections (add_product_screen_sections.cpp) ----
    void buildSections(QVBoxLayout* column);
    QLayout* buildDescription();
    QWidget* buildClassification();
    // Builds the cell of input `f` into m_cells.
    QWidget* buildCell(Field f);
    QBoxLayout* row(std::initializer_list<QWidget*> cells);
    CollapsibleCard* addCard(QBoxLayout* column, const QString& title, const QString& icon, QLayout* content,
                             bool expanded);
    QWidget* buildGstCell();

    // ---- filling (add_product_screen_fill.cpp) ----
    void setInitialValues();
    void generateInitialSku();
    void loadTaxonomy();
    void applyLoad(const LoadOutcome& outcome);
    void onSubCategoryChosen(qint64 id);
    void selectSubCategory(std::size_t index, const std::vector<ProductType>& types, std::optional<qint64> keepTypeId,
                           bool keepSelection);
    void onProductTypeChosen(qint64 id);
    void applyReading(const AiProductScanResult& reading);

    // ---- saving (add_product_screen_save.cpp) ----
    std::optional<QString> validateField(Field f) const;
    bool validateAll();
    void handleValidationFailure();
    void scrollToField(Field f);
    void confirmBelowCostThenStore(double sale, double cost);
    // The form's inputs as the catalogue takes them.
    ProductService::NewProduct readForm() const;
    void store();
    void setSaving(bool saving);

    Services m_services;
    Opening m_opening;
    std::chrono::milliseconds m_taxonomyWait;
    std::optional<Product> m_editingProduct;

    std::array<QLineEdit*, kFieldCount> m_fields{};
    // Each input with its label and error line, a block of one field under this key.
    static inline const QString kCell = QStringLiteral("field");
    std::array<FormBlock*, kFieldCount> m_cells{};
    // The checked inputs in the order they were first shown.
    std::vector<Field> m_fieldOrder;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_descriptionCounter = nullptr;
    QComboBox* m_gst = nullptr;
    QLabel* m_gstError = nullptr;
    QLabel* m_gstNote = nullptr;
    QWidget* m_gstCell = nullptr;
    QString m_gstRate;
    QCheckBox* m_hsnBox = nullptr;
    QComboBox* m_subCategoryBox = nullptr;
    QComboBox* m_productTypeBox = nullptr;
    QLabel* m_industry = nullptr;
    QWidget* m_classificationSpinner = nullptr;
    QWidget* m_classificationBody = nullptr;
    std::vector<CollapsibleCard*> m_cards;
    CollapsibleCard* m_clinicalCard = nullptr;
    std::vector<QBoxLayout*> m_rows;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_aiScan = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_header = nullptr;
    QLabel* m_headerSubtitle = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_divider = nullptr;
    std::map<QString, QLabel*> m_summary;
    QWidget* m_savingLayer = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_column = nullptr;
    QScrollArea* m_scroll = nullptr;

    QString m_selectedCategory;
    QString m_selectedSubCategory;
    QString m_selectedProductType;
    std::optional<qint64> m_selectedSubCategoryId;
    std::optional<qint64> m_selectedProductTypeId;
    bool m_hsnApplicable = true;
    QString m_shortName;
    QString m_formulation;
    QString m_packSizeUnit;
    QString m_scheduleType;
    bool m_prescription = false;

    std::vector<SubCategory> m_subCategories;
    std::vector<ProductType> m_productTypes;
    std::map<qint64, QString> m_categoryNames;
    // Only the latest product-type load of a dropdown choice is applied.
    int m_cascadeRequest = 0;

    bool m_loadingTaxonomy = true;
    bool m_saving = false;
    bool m_autovalidate = false;
    bool m_healthcare = false;
    bool m_firstShow = true;
    // Set once a label scan has filled the form; `m_leaving` once it may close without asking.
    bool m_scanFilled = false;
    bool m_leaving = false;
    QPointer<QWidget> m_discardQuestion;
    void askToDiscard();
};
