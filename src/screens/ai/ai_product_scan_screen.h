#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "config/app_router.h"
#include "models/ai_scan.h"
#include "models/taxonomy_models.h"
#include "screens/ai/scan_screen_frame.h"

class AiProductScanService;
class FormBlock;
class LoadingPane;
class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;
class TaxonomyService;

// A photographed product package made into a product enrolment: the label scanner reads it, the
// review shows every detail for editing with the shop's own classification already chosen, and
// "Apply Details to Enrollment Form" closes with the reviewed AiProductScanResult for the product
// form. Nothing is stored here. Leaving by the back arrow or Escape hands nothing back, and a scan
// still running is cancelled.
class AiProductScanScreen : public ScanScreenFrame, public ClosesWith<AiProductScanResult> {
    Q_OBJECT
public:
    static inline const QString kNothingRead = QStringLiteral(
        "Could not detect product details from this photo. Please try again with a clearer image.");
    static inline const QString kGeneral = QStringLiteral("General");
    static constexpr std::chrono::milliseconds kTaxonomyWait{15000};

    // The editable details, tab by tab; the generic name rides along without a field.
    enum Field {
        Name, Brand, ShortName, Manufacturer, Barcode, Description,
        Composition, Strength, Formulation, PackSize, PackSizeUnit, SellingPrice, HsnCode, GstRate,
        Unit, StorageConditions, ReorderTrigger, ReorderQuantity, RefillDays, ReturnWindow,
        kFieldCount
    };
    static QString labelOf(Field field);
    // 0 Identity, 1 Clinical, 2 Regulatory & Ops.
    static int tabOf(Field field);

    struct Services {
        AiProductScanService& scan;
        TaxonomyService& taxonomy;
    };

    AiProductScanScreen(Services services, std::shared_ptr<ImagePicker> picker,
                        std::chrono::milliseconds taxonomyWait = kTaxonomyWait, QWidget* parent = nullptr);
    ~AiProductScanScreen() override;

    QString photo() const { return ScanScreenFrame::photo(); }
    bool isLoadingTaxonomy() const { return m_loadingTaxonomy; }

    QString text(Field field) const;
    void setText(Field field, const QString& text);
    // The message under a required field after the last apply ("" when none).
    QString errorUnder(Field field) const;
    QString categoryName() const { return m_categoryName; }
    QString subCategoryName() const { return m_subCategoryName; }
    QString productTypeName() const { return m_productTypeName; }


    // Checks the three required fields and closes with the result; nothing when one is blank.
    void applyResult();
    // The result the fields and choices make now (no checks).
    AiProductScanResult buildResult() const;
    void onSubCategoryChanged(std::optional<qint64> id);
    void onProductTypeChanged(std::optional<qint64> id);

protected:
    void read(const QString& path, std::shared_ptr<HttpCancelToken> token) override;
    void prepareReview() override { refreshPhoto(); }
    void layoutChanged(Responsive::Layout layout) override;
    void clearReview() override { m_photoExpanded = false; }

private:
    struct TaxonomyLoad {
        std::vector<SubCategory> subCategories;
        std::map<qint64, QString> categoryNames;
        std::vector<ProductType> firstTypes;
    };

    QWidget* buildReviewPage();
    QWidget* buildTaxonomyCard(QWidget* parent);
    QWidget* buildPhotoCard(QWidget* parent);
    QWidget* buildTab(int tab, const std::vector<std::vector<Field>>& rows, QWidget* parent);
    QWidget* buildOpsExtras(QWidget* parent);
    void loadTaxonomy();
    void fillFrom(const AiProductScanResult& reading);
    void preselect(const AiProductScanResult& reading);
    void selectSubCategory(const SubCategory& sub);
    // Loads `sub`'s product types, then takes the first, or the one `wantedType` names.
    void loadTypes(qint64 subId, std::optional<QString> wantedType);
    void refreshTaxonomyCard();
    void refreshSchedule();
    void refreshPhoto();
    void showZoom();

    Services m_services;
    std::chrono::milliseconds m_taxonomyWait;
    bool m_photoExpanded = false;
    int m_typesRequest = 0;

    QString m_genericName;
    QString m_categoryName = kGeneral;
    QString m_subCategoryName = kGeneral;
    QString m_productTypeName = kGeneral;
    std::optional<qint64> m_subCategoryId;
    std::optional<qint64> m_productTypeId;
    QString m_scheduleClass = QStringLiteral("OTC");
    bool m_prescriptionRequired = false;
    std::vector<SubCategory> m_subCategories;
    std::vector<ProductType> m_productTypes;
    std::map<qint64, QString> m_categoryNames;
    bool m_loadingTaxonomy = true;
    bool m_refreshing = false;

    QBoxLayout* m_panes = nullptr;
    // The fields of each tab.
    std::array<FormBlock*, 3> m_forms{};
    LoadingPane* m_taxonomyPane = nullptr;
    QComboBox* m_shopCategory = nullptr;
    QComboBox* m_productType = nullptr;
    QComboBox* m_schedule = nullptr;
    QCheckBox* m_prescription = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_photoCard = nullptr;
    QWidget* m_wideHeading = nullptr;
    QWidget* m_narrowHeading = nullptr;
    QLabel* m_chevron = nullptr;
    QLabel* m_photoLabel = nullptr;
};
