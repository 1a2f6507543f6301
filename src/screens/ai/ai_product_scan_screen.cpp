/*
 * Runs a product label scan from the photo to the review form and keeps the shop's taxonomy choice
 * beside it. A reading fills the form first, then tries to pick a matching sub-category, and only
 * then is the review shown. The taxonomy loads separately from the constructor on, so it may
 * arrive before or after a reading. Sub-category, category and product type are held as members
 * that the lists on screen are redrawn from, and a request counter lets only the latest load of
 * product types change them.
 */
#include "screens/ai/ai_product_scan_screen.h"

#include <QBoxLayout>

#include "widgets/product_form_rules.h"
#include "services/ai/ai_product_scan_service.h"
#include "services/cloud/cloud_http_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/run_async.h"

namespace {

ScanScreenLook productLabelLook() {
    ScanPickPanel::Texts pick{
        QStringLiteral("Smart Product Enrollment"),
        QStringLiteral("Snap or upload a photo of any product package. Quarno AI extracts identity "
                       "attributes, clinical chemical compounds, regulatory classes, reorder triggers, and "
                       "matches them to your shop taxonomy."),
        {QStringLiteral("Scan medicine boxes, strips, syrups or retail labels"),
         QStringLiteral("Automatic chemical composition & strength matching"),
         QStringLiteral("Smart shop taxonomy categorization suggestions"),
         QStringLiteral("Identify regulatory schedule classes & ops limits")},
        QStringLiteral("🖼"),
        QStringLiteral("Select or Capture Package Photo")};
    return {
        .objectName = QStringLiteral("AiProductScanScreen"),
        .bar = {QStringLiteral("←"), QStringLiteral("Back"), QStringLiteral("AI Product Enroll Scanning")},
        .rescan = {QStringLiteral("⟳"), QStringLiteral("scanAnotherPackage"), QStringLiteral("Scan Another Package")},
        .pick = std::move(pick),
        .waiting = {ScanningLaserView::Look::productLabel, true},
        .failure = {AiProductScanScreen::kNothingRead, QStringLiteral("Product Scan error: "), {}}};
}

} // namespace

AiProductScanScreen::AiProductScanScreen(Services services, std::shared_ptr<ImagePicker> picker,
                                         std::chrono::milliseconds taxonomyWait, QWidget* parent)
    : ScanScreenFrame(productLabelLook(), std::move(picker), parent), m_services(services),
      m_taxonomyWait(taxonomyWait) {
    // The page must be built first, since the refresh below writes to its widgets. The load comes
    // last and refreshes the card again when it ends.
    start(buildReviewPage());
    refreshTaxonomyCard();
    loadTaxonomy();
}

AiProductScanScreen::~AiProductScanScreen() = default;

void AiProductScanScreen::read(const QString& path, std::shared_ptr<HttpCancelToken> token) {
    // The scan closure captures the service and not the screen, so it touches no widget or member.
    // Only the second callback, which takes the finished reading, works on the screen.
    AiProductScanService* scanner = &m_services.scan;
    readWith<AiProductScanResult>(
        path, std::move(token),
        [scanner](const QString& photo, const std::shared_ptr<HttpCancelToken>& cancel) {
            return scanner->scanProductImage(photo, cancel);
        },
        [this](const AiProductScanResult& reading) {
            fillFrom(reading);
            preselect(reading);
            // Switched last, so the review appears with its fields already filled.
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
            // The types of the first sub-category are fetched in the same step, because that one
            // is selected on arrival. The card then shows a complete choice without a second load.
            if (!load.subCategories.empty())
                load.firstTypes = taxonomy->getProductTypesForSubCategory(load.subCategories.front().remoteId);
            return load;
        },
        [this](AsyncResult<TaxonomyLoad> result) {
            // Cleared before the result is looked at, so the busy display ends after a failure
            // too.
            m_loadingTaxonomy = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("AiProductScanScreen: load taxonomy error: ") + result.message();
                refreshTaxonomyCard();
                return;
            }
            // The category names have to be in place before selectSubCategory runs, because it
            // looks up the category's name in them.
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

// Sets the id and both names together, so that the result never mixes one sub-category with the
// category of another. It neither redraws the card nor loads types; the callers do that.
void AiProductScanScreen::selectSubCategory(const SubCategory& sub) {
    m_subCategoryId = sub.remoteId;
    m_subCategoryName = sub.name;
    m_categoryName = ProductFormRules::categoryNameOf(sub, m_categoryNames);
}

void AiProductScanScreen::onSubCategoryChanged(std::optional<qint64> id) {
    if (!id || m_subCategories.empty()) return;
    // An id the list does not hold falls back to the first sub-category. The early return above
    // makes sure there is a first one.
    const SubCategory* found = &m_subCategories.front();
    for (const SubCategory& s : m_subCategories)
        if (s.remoteId == *id) {
            found = &s;
            break;
        }
    const SubCategory sub = *found;
    // The choice is not recorded here. loadTypes does so once the types have arrived, so
    // sub-category and types change together.
    loadTypes(sub.remoteId, std::nullopt);
}

void AiProductScanScreen::loadTypes(qint64 subId, std::optional<QString> wantedType) {
    // Numbers the requests so that a late answer can be told apart. If the user picks one
    // sub-category as request 1 and another as request 2, an answer to 1 arriving last finds the
    // counter at 2 and is dropped.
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
            // Looked up again by id, since the list may have been replaced while the types were
            // loading.
            for (const SubCategory& s : m_subCategories)
                if (s.remoteId == subId) {
                    selectSubCategory(s);
                    break;
                }
            m_productTypes = std::move(*types.value);
            // The default choice is made first and replaced only when a wanted type was given and
            // matches one in the list. An unmatched name from a reading thus ends at the default.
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
    // The name is looked up for the id just chosen, because the result carries the name and not
    // the id.
    m_productTypeName = ProductFormRules::chooseProductType(m_productTypes, *id, true).name;
    refreshTaxonomyCard();
}

void AiProductScanScreen::preselect(const AiProductScanResult& reading) {
    // The lists held now decide; a reading ahead of the taxonomy's load leaves the choice to it.
    const std::optional<std::size_t> match =
        ProductFormRules::matchSubCategory(m_subCategories, m_categoryNames, reading.category, reading.subCategory);
    // Without a match the present choice stays as it is.
    if (!match) return;
    const SubCategory sub = m_subCategories[*match];
    selectSubCategory(sub);
    refreshTaxonomyCard();
    // Passes on the type named by the reading, which can be matched only when this sub-category's
    // types are there.
    loadTypes(sub.remoteId, reading.productType);
}

// ---- widths -----------------------------------------------------------------------------------------

void AiProductScanScreen::layoutChanged(Responsive::Layout layout) {
    const bool narrow = layout == Responsive::Layout::mobile;
    m_panes->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Index 0 is the pane with photo and taxonomy, index 1 the tabs. Stacked, the first takes just
    // the height it needs and the tabs get the rest; side by side they share the width 4 to 6.
    m_panes->setStretch(0, narrow ? 0 : 4);
    m_panes->setStretch(1, narrow ? 1 : 6);
    // The heading, the height and the folding of the photo all depend on the width, so they are
    // worked out again.
    refreshPhoto();
}
