#include "screens/ai/ai_product_scan_screen.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include "config/app_router.h"
#include "screens/ai/scan_pick_panel.h"
#include "screens/ai/scanning_laser_view.h"
#include "screens/catalogue/product_form_rules.h"
#include "services/ai/ai_product_scan_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

AiProductScanScreen::AiProductScanScreen(Services services, std::shared_ptr<ImagePicker> picker,
                                         std::chrono::milliseconds taxonomyWait, QWidget* parent)
    : QWidget(parent), m_services(services), m_picker(std::move(picker)), m_taxonomyWait(taxonomyWait) {
    setObjectName(QStringLiteral("AiProductScanScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    m_pick = new ScanPickPanel(
        {QStringLiteral("Smart Product Enrollment"),
         QStringLiteral("Snap or upload a photo of any product package. Quarno AI extracts identity attributes, "
                        "clinical chemical compounds, regulatory classes, reorder triggers, and matches them to your "
                        "shop taxonomy."),
         {QStringLiteral("Scan medicine boxes, strips, syrups or retail labels"),
          QStringLiteral("Automatic chemical composition & strength matching"),
          QStringLiteral("Smart shop taxonomy categorization suggestions"),
          QStringLiteral("Identify regulatory schedule classes & ops limits")},
         QStringLiteral("🖼"),
         QStringLiteral("Select or Capture Package Photo")},
        this);
    connect(m_pick, &ScanPickPanel::pickRequested, this, &AiProductScanScreen::pickAndScan);
    m_pages->addWidget(scanPickPage(m_pick, this));

    m_scanningPage = new QWidget(this);
    m_scanningLayout = new QVBoxLayout(m_scanningPage);
    m_scanningLayout->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_scanningPage);
    m_pages->addWidget(buildReviewPage());

    setPhase(ScanPhase::pick);
    applyWidth();
    refreshTaxonomyCard();
    loadTaxonomy();
}

AiProductScanScreen::~AiProductScanScreen() {
    if (m_scanToken) m_scanToken->cancel();
}

QWidget* AiProductScanScreen::buildAppBar() {
    QWidget* bar = nullptr;
    QHBoxLayout* layout = scanAppBar(this, bar, QStringLiteral("←"), QStringLiteral("Back"),
                                     QStringLiteral("AI Product Enroll Scanning"));
    m_rescan = new QPushButton(QStringLiteral("⟳"), bar);
    m_rescan->setObjectName(QStringLiteral("scanAnotherPackage"));
    m_rescan->setToolTip(QStringLiteral("Scan Another Package"));
    connect(m_rescan, &QPushButton::clicked, this, &AiProductScanScreen::rescan);
    layout->addWidget(m_rescan);
    return bar;
}

QString AiProductScanScreen::errorText() const { return m_pick->error(); }

// ---- phases ---------------------------------------------------------------------------------------

void AiProductScanScreen::setPhase(ScanPhase phase) {
    m_phase = phase;
    m_rescan->setVisible(phase == ScanPhase::review);
    if (phase != ScanPhase::scanning) {
        while (QLayoutItem* item = m_scanningLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    }
    switch (phase) {
    case ScanPhase::pick:
        m_pages->setCurrentIndex(0);
        break;
    case ScanPhase::scanning: {
        auto* view = new ScanningLaserView(ScanningLaserView::Look::productLabel, m_photo);
        m_scanningLayout->addWidget(ScanningLaserView::centred(view, m_scanningPage));
        m_pages->setCurrentIndex(1);
        break;
    }
    case ScanPhase::review:
        refreshPhoto();
        m_pages->setCurrentIndex(2);
        break;
    }
}

void AiProductScanScreen::rescan() {
    m_photo.clear();
    m_photoExpanded = false;
    m_pick->setError(QString());
    setPhase(ScanPhase::pick);
}

void AiProductScanScreen::pickAndScan(ImagePicker::Source source) {
    if (m_phase != ScanPhase::pick || m_picking) return;
    if (!m_folder.isValid()) {
        SnackBar::showError(this, QStringLiteral("The photo cannot be kept for the scan: no temporary folder."));
        return;
    }
    m_picking = true;
    m_picker->pickImage(source, m_folder.path(), this, [this](const ImagePicker::Picked& picked) {
        m_picking = false;
        if (picked.cancelled()) return;
        if (!picked.picked()) {
            SnackBar::showError(this, picked.failure);
            return;
        }
        scan(picked.path);
    });
}

void AiProductScanScreen::scan(const QString& path) {
    m_photo = path;
    m_pick->setError(QString());
    setPhase(ScanPhase::scanning);
    auto token = std::make_shared<HttpCancelToken>();
    m_scanToken = token;
    AiProductScanService* scanner = &m_services.scan;
    runAsync(
        this, [scanner, path, token] { return scanner->scanProductImage(path, token); },
        [this, token](AsyncResult<std::optional<AiProductScanResult>> result) {
            if (m_scanToken != token) return;
            m_scanToken.reset();
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Product Scan error: ") + result.message();
                m_pick->setError(kScanFailed);
                setPhase(ScanPhase::pick);
                return;
            }
            if (!*result.value) {
                m_pick->setError(kNothingRead);
                setPhase(ScanPhase::pick);
                return;
            }
            fillFrom(**result.value);
            preselect(**result.value);
            setPhase(ScanPhase::review);
        });
}

// ---- the shop's taxonomy ----------------------------------------------------------------------------

void AiProductScanScreen::loadTaxonomy() {
    TaxonomyService* taxonomy = &m_services.taxonomy;
    const std::chrono::milliseconds wait = m_taxonomyWait;
    runAsync(
        this,
        [taxonomy, wait] {
            // Past the wait the screen goes on with what is stored.
            taxonomy->waitForSelectedTaxonomy(wait);
            TaxonomyLoad load;
            load.subCategories = taxonomy->getSelectedSubCategories();
            for (const Category& c : taxonomy->getLocalCategories()) load.categoryNames[c.remoteId] = c.name;
            if (!load.subCategories.empty())
                load.firstTypes = taxonomy->getProductTypesForSubCategory(load.subCategories.front().remoteId);
            return load;
        },
        [this](AsyncResult<TaxonomyLoad> result) {
            m_loadingTaxonomy = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("AiProductScanScreen: load taxonomy error: ") + result.message();
                refreshTaxonomyCard();
                return;
            }
            m_categoryNames = std::move(result.value->categoryNames);
            m_subCategories = std::move(result.value->subCategories);
            if (!m_subCategories.empty()) {
                selectSubCategory(m_subCategories.front());
                m_productTypes = std::move(result.value->firstTypes);
                const ProductFormRules::TypeChoice first =
                    ProductFormRules::chooseProductType(m_productTypes, std::nullopt, false);
                m_productTypeId = first.id;
                m_productTypeName = first.name;
            }
            refreshTaxonomyCard();
        });
}

void AiProductScanScreen::selectSubCategory(const SubCategory& sub) {
    m_subCategoryId = sub.remoteId;
    m_subCategoryName = sub.name;
    m_categoryName = ProductFormRules::categoryNameOf(sub, m_categoryNames);
}

void AiProductScanScreen::onSubCategoryChanged(std::optional<qint64> id) {
    if (!id || m_subCategories.empty()) return;
    const SubCategory* found = &m_subCategories.front();
    for (const SubCategory& s : m_subCategories)
        if (s.remoteId == *id) {
            found = &s;
            break;
        }
    const SubCategory sub = *found;
    loadTypes(sub.remoteId, std::nullopt);
}

void AiProductScanScreen::loadTypes(qint64 subId, std::optional<QString> wantedType) {
    const int request = ++m_typesRequest;
    TaxonomyService* taxonomy = &m_services.taxonomy;
    runAsync(
        this, [taxonomy, subId] { return taxonomy->getProductTypesForSubCategory(subId); },
        [this, request, subId, wantedType](AsyncResult<std::vector<ProductType>> types) {
            if (request != m_typesRequest) return;
            if (!types.ok()) {
                qDebug().noquote() << QStringLiteral("AiProductScanScreen: load product types error: ") +
                                          types.message();
                return;
            }
            for (const SubCategory& s : m_subCategories)
                if (s.remoteId == subId) {
                    selectSubCategory(s);
                    break;
                }
            m_productTypes = std::move(*types.value);
            ProductFormRules::TypeChoice chosen = ProductFormRules::chooseProductType(m_productTypes, std::nullopt, false);
            if (wantedType)
                if (const auto match = ProductFormRules::matchProductType(m_productTypes, *wantedType))
                    chosen = {m_productTypes[*match].remoteId, m_productTypes[*match].name};
            m_productTypeId = chosen.id;
            m_productTypeName = chosen.name;
            refreshTaxonomyCard();
        });
}

void AiProductScanScreen::onProductTypeChanged(std::optional<qint64> id) {
    if (!id) return;
    m_productTypeId = *id;
    m_productTypeName = ProductFormRules::chooseProductType(m_productTypes, *id, true).name;
    refreshTaxonomyCard();
}

void AiProductScanScreen::preselect(const AiProductScanResult& reading) {
    // The lists held now decide; a reading ahead of the taxonomy's load leaves the choice to it.
    const std::optional<std::size_t> match =
        ProductFormRules::matchSubCategory(m_subCategories, m_categoryNames, reading.category, reading.subCategory);
    if (!match) return;
    const SubCategory sub = m_subCategories[*match];
    selectSubCategory(sub);
    refreshTaxonomyCard();
    loadTypes(sub.remoteId, reading.productType);
}

// ---- widths -----------------------------------------------------------------------------------------

void AiProductScanScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void AiProductScanScreen::applyWidth() {
    const bool narrow = Responsive::layoutFor(window()->width(), false) == Responsive::Layout::mobile;
    const int layout = narrow ? 0 : 1;
    if (layout == m_layout) return;
    m_layout = layout;
    m_pick->setWide(!narrow);
    m_panes->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_panes->setStretch(0, narrow ? 0 : 4);
    m_panes->setStretch(1, narrow ? 1 : 6);
    refreshPhoto();
}
