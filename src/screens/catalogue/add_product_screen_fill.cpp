// How the product form is filled: its initial values, the shop's taxonomy behind the classification
// and its cascade, the proposed SKU, the AI label reading and the barcode scan.
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "config/app_router.h"
#include "models/ai_scan.h"
#include "screens/catalogue/add_product_screen.h"
#include "widgets/product_form_rules.h"
#include "services/inventory/product_service.h"
#include "services/session/vendor_service.h"
#include "services/shell/terminology_service.h"
#include "services/taxonomy/taxonomy_service.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/confirmation_dialog.h"

using ProductFormRules::numberText;

namespace {

// Whole numbers go into the inputs through here and decimals through numberText, because the
// inputs hold plain text that readWhole and readDecimal turn back into numbers at the save.
QString digits(qint64 value) { return QString::number(value); }

} // namespace

// What the taxonomy loading found, worked out off the GUI thread.
struct AddProductScreen::LoadOutcome {
    // Empty when the shop has no taxonomy. The other members then keep their defaults, so chosen
    // must not be dereferenced before this list is checked, as applyLoad does.
    std::vector<SubCategory> subCategories;
    // Category names keyed by the category's remoteId. They are gathered together with the
    // sub-categories so that categoryNameOf can find a parent's name later without asking the
    // service again.
    std::map<qint64, QString> categoryNames;
    // An edited product as stored now, when it was found.
    std::optional<Product> fresh;
    // The selection the loading ends with (when the shop has sub-categories).
    std::optional<std::size_t> chosen;
    // These texts may first take the stored product's values while the worker decides, but once a
    // sub-category is chosen they are overwritten with the names from the taxonomy lists. The form
    // therefore shows the names as the lists carry them now.
    QString category;
    QString subCategory;
    QString productType;
    std::optional<qint64> productTypeId;
    // Only the types of the chosen sub-category, not of the whole shop. Another sub-category needs
    // its own request, which onSubCategoryChosen makes.
    std::vector<ProductType> productTypes;
};

// ---- initial values ------------------------------------------------------------------------------

void AddProductScreen::setInitialValues() {
    // Writes through the same text inputs the user types into. Values without a text input, such
    // as the GST rate, the classification and the schedule, live in members and are assigned
    // separately in both branches.
    const auto set = [this](Field f, const QString& text) { m_fields[f]->setText(text); };
    if (!m_opening.product) {
        set(Name, m_opening.initialName.value_or(QString()));
        // Most medicines are taxed at 5 %, most other goods at 18 %.
        m_gstRate = m_services.terms.currentDomain() == DomainType::healthcare ? QStringLiteral("5")
                                                                               : QStringLiteral("18");
        // These three names only stand until the taxonomy arrives: for a shop with sub-categories
        // applyLoad replaces them with the chosen entry's names. Without sub-categories they stay
        // on screen, but save() refuses to store anything.
        m_selectedCategory = QStringLiteral("FASHION & APPAREL");
        m_selectedSubCategory = QStringLiteral("Men's Clothing");
        m_selectedProductType = QStringLiteral("Shirts & T-Shirts");
        m_hsnApplicable = true;
        m_formulation = QStringLiteral("Tablet");
        m_packSizeUnit = QStringLiteral("tablet");
        // Defaults are given as text because the save parses them like typed input. Left
        // untouched, ReturnPeriod "7" and RefundPercent "100" are stored as 7 days and 100 %, and
        // ReorderTrigger "10" equals the fallback readForm uses for a blank input.
        const std::pair<Field, const char*> defaults[] = {
            {PackSize, "1.0"},     {Dosage, "1.0"},         {StorageConditions, "Store in a cool dry place"},
            {Unit, "piece"},       {ReorderTrigger, "10"},  {ReorderQuantity, "0"},
            {ReturnToSupplier, "0"}, {ReturnPeriod, "7"},   {RefundPercent, "100"},
            {DiscountMinQty, "0"}, {DiscountPercent, "0"},  {WarrantyPeriod, "0"},
            {RefillDays, "0"}};
        for (const auto& [field, text] : defaults) set(field, QString::fromLatin1(text));
        m_scheduleType = QStringLiteral("OTC");
        m_prescription = false;
    } else {
        const Product& p = *m_opening.product;
        set(Name, p.name);
        set(GenericName, p.genericName.value_or(QString()));
        m_shortName = p.shortName.value_or(QString());
        set(Sku, p.sku);
        set(Barcode, p.barcode);
        set(HsnCode, p.hsnCode.value_or(QString()));
        // A product without a rate gets an empty text instead of "0", so that "no rate" and "taxed
        // at 0 %" stay apart. While HSN/GST applies, save() rejects the empty text but can read
        // "0" as a number.
        m_gstRate = p.gstRate ? numberText(*p.gstRate) : QString();
        set(Brand, p.brand && !p.brand->isEmpty() ? *p.brand : p.manufacturer);
        m_selectedCategory = p.category;
        m_selectedSubCategory = p.subCategory;
        m_selectedProductType = p.productType;
        m_hsnApplicable = p.hsnApplicable;
        set(Composition, p.composition);
        m_formulation = p.formulation;
        set(Strength, p.strength);
        set(PackSize, numberText(p.packSize));
        // Only a unit isPackSizeUnit accepts is taken over. Anything else becomes "tablet", and
        // since readForm stores m_packSizeUnit as it stands, that is also what a save writes.
        m_packSizeUnit = ProductFormRules::isPackSizeUnit(p.packSizeUnit) ? p.packSizeUnit : QStringLiteral("tablet");
        set(Dosage, numberText(p.defaultDosagePerDay));
        set(SalePrice, numberText(p.sellingPrice));
        set(Mrp, p.mrp > 0 ? numberText(p.mrp) : QString());
        set(CostPrice, p.costPrice > 0 ? numberText(p.costPrice) : QString());
        set(StorageConditions, p.storageConditions.value_or(QString()));
        set(RackLocation, p.rackLocation.value_or(QString()));
        set(Unit, p.unit);
        set(ReorderTrigger, digits(p.reorderPolicy.triggerQuantity));
        set(ReorderQuantity, digits(p.reorderPolicy.reorderQuantity));
        set(ReturnToSupplier, digits(p.returnToSupplierBeforeExpiryDays));
        set(ReturnPeriod, digits(p.returnPeriodDays));
        set(RefundPercent, numberText(p.refundPercentage));
        set(DiscountMinQty, digits(p.discountPolicy.minQuantity));
        set(DiscountPercent, numberText(p.discountPolicy.discountPercentage));
        set(WarrantyPeriod, digits(p.warrantyPolicy.warrantyPeriodMonths));
        set(WarrantyConditions, p.warrantyPolicy.warrantyConditions.value_or(QString()));
        set(RefillDays, digits(p.defaultRefillDays));
        m_description->setPlainText(p.description.value_or(QString()));
        m_scheduleType = p.scheduleType;
        m_prescription = p.isPrescriptionRequired;
    }
    // Done after both branches, since each of them sets m_hsnApplicable and m_gstRate. Moving it
    // above them would show the checkbox and the rate choice with values from before the filling.
    m_hsnBox->setChecked(m_hsnApplicable);
    refreshGstChoice();
}

// ---- SKU -----------------------------------------------------------------------------------------

void AddProductScreen::generateInitialSku() {
    // The services are taken as plain pointers so that the worker captures neither the screen nor
    // its widgets; the input is touched only in the result callback. A shop that is not found
    // passes nullopt as the business name. On failure the SKU input keeps its text and the error
    // goes to the debug log alone.
    VendorService* vendors = &m_services.vendors;
    ProductService* products = &m_services.products;
    runAsync(
        this,
        [vendors, products] {
            const std::optional<Vendor> shop = vendors->getCurrentVendor();
            return products->generateSKU(shop ? std::optional<QString>(shop->businessName) : std::nullopt);
        },
        [this](AsyncResult<QString> result) {
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error generating SKU: ") + result.message();
                return;
            }
            m_fields[Sku]->setText(*result.value);
        });
}

// ---- taxonomy ------------------------------------------------------------------------------------

void AddProductScreen::loadTaxonomy() {
    // Everything the worker needs is copied here first: the service pointers, the wait limit, the
    // opened product and its sub-category name. The worker then reads no member that the GUI
    // thread could change meanwhile, and hands its findings back as one LoadOutcome.
    TaxonomyService* taxonomy = &m_services.taxonomy;
    ProductService* products = &m_services.products;
    const std::chrono::milliseconds wait = m_taxonomyWait;
    const std::optional<Product> editing = m_opening.product;
    const QString openedSubCategory = m_selectedSubCategory;
    runAsync(
        this,
        [taxonomy, products, wait, editing, openedSubCategory] {
            // A taxonomy that does not become ready in time is read as it is.
            taxonomy->waitForSelectedTaxonomy(wait);
            LoadOutcome out;
            out.subCategories = taxonomy->getSelectedSubCategories();
            // Returning early leaves chosen unset. applyLoad recognises this case by the empty
            // list and asks for the shop setup instead of selecting anything.
            if (out.subCategories.empty()) return out;
            for (const Category& c : taxonomy->getLocalCategories()) out.categoryNames[c.remoteId] = c.name;

            std::optional<qint64> subId;
            std::optional<qint64> typeId;
            QString wantedSubCategory = openedSubCategory;
            // Sources are read from weakest to strongest: the product the form was opened with,
            // then the freshly read copy, then the stored classification. Each one found
            // overwrites the wanted names of the one before, and only the last brings ids.
            if (editing) {
                out.fresh = products->getProduct(editing->productId);
                if (out.fresh) {
                    out.category = out.fresh->category;
                    wantedSubCategory = out.fresh->subCategory;
                    out.productType = out.fresh->productType;
                }
                if (const auto stored = products->getStoredClassification(editing->productId)) {
                    wantedSubCategory = stored->subCategory;
                    out.productType = stored->productType;
                    subId = stored->subCategoryId;
                    typeId = stored->productTypeId;
                }
            }
            // A stored link to a listed shop category keeps it and, when it is among its types,
            // the product type; otherwise the name decides, else the first, with its first type.
            bool keepType = false;
            // Example: with a stored sub-category id of 7 and a list whose ids are 3, 5 and 7,
            // chosen becomes 2 and keepType true, so the name search below is skipped. If 7 is no
            // longer listed, both stay unset and the name gets its turn.
            if (subId)
                for (std::size_t i = 0; i < out.subCategories.size(); ++i)
                    if (out.subCategories[i].remoteId == *subId) {
                        out.chosen = i;
                        keepType = true;
                    }
            // Only an edited product is searched by name. A new one goes straight to the first
            // entry, whatever placeholder name the form was opened with.
            if (!out.chosen && editing) {
                for (std::size_t i = 0; i < out.subCategories.size() && !out.chosen; ++i)
                    if (out.subCategories[i].name == wantedSubCategory) out.chosen = i;
            }
            // Index 0 is valid because an empty list has already returned above. From here on
            // chosen always has a value, which applyLoad relies on when it dereferences it.
            if (!out.chosen) out.chosen = 0;
            const SubCategory& sub = out.subCategories[*out.chosen];
            out.productTypes = taxonomy->getProductTypesForSubCategory(sub.remoteId);
            out.subCategory = sub.name;
            out.category = ProductFormRules::categoryNameOf(sub, out.categoryNames);
            const ProductFormRules::TypeChoice type =
                ProductFormRules::chooseProductType(out.productTypes, typeId, keepType);
            out.productTypeId = type.id;
            out.productType = type.name;
            return out;
        },
        [this](AsyncResult<LoadOutcome> result) {
            // Cleared before anything else, on success and failure alike, so that the
            // refreshClassification call that follows on either path already sees the loading as
            // finished.
            m_loadingTaxonomy = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error loading taxonomy: ") + result.message();
                refreshClassification();
                return;
            }
            applyLoad(*result.value);
        });
}

// Takes the worker's findings into the members on the GUI thread. The selection's ids, names and
// type list are all assigned before the single refresh at the end, so the classification is never
// redrawn from a mix of old and new values.
void AddProductScreen::applyLoad(const LoadOutcome& outcome) {
    if (outcome.subCategories.empty()) {
        refreshClassification();
        // open() returns at once instead of running a nested event loop, so the box has to outlive
        // this method. It is therefore created on the heap and deletes itself when closed.
        auto* box = new QMessageBox(this);
        box->setObjectName(QStringLiteral("setupRequiredDialog"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Setup Required"));
        box->setText(QStringLiteral("Setup Required"));
        box->setInformativeText(QStringLiteral(
            "Please set up your shop taxonomy first (Categories, Subcategories, and Product Types) in Settings."));
        box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box->open();
        return;
    }
    m_subCategories = outcome.subCategories;
    m_categoryNames = outcome.categoryNames;
    // When the product could not be read again, m_editingProduct keeps what it held, and a save
    // then builds on that copy.
    if (outcome.fresh) {
        // The stored copy is the one the save writes into, so a field the form does not show is
        // written back as it stands now.
        m_editingProduct = outcome.fresh;
    }
    // chosen is an index into the outcome's own list, so it fits m_subCategories only because that
    // list was copied just above.
    const SubCategory& sub = m_subCategories[*outcome.chosen];
    m_selectedSubCategoryId = sub.remoteId;
    m_selectedSubCategory = outcome.subCategory;
    m_selectedCategory = outcome.category;
    m_productTypes = outcome.productTypes;
    m_selectedProductTypeId = outcome.productTypeId;
    m_selectedProductType = outcome.productType;
    refreshClassification();
}

// Changing the sub-category is a cascade: the new types must be fetched before category, type list
// and type can follow. The id is recorded at once, while the rest waits for the answer and is set
// together in selectSubCategory. An id not in the list falls back to the first entry.
void AddProductScreen::onSubCategoryChosen(qint64 id) {
    if (m_subCategories.empty()) return;
    m_selectedSubCategoryId = id;
    std::size_t index = 0;
    for (std::size_t i = 0; i < m_subCategories.size(); ++i)
        if (m_subCategories[i].remoteId == id) index = i;
    const qint64 subId = m_subCategories[index].remoteId;
    // Numbers the requests so that late answers can be told apart. If a first choice gets 1 and a
    // second gets 2, the answer to 1 finds the counter at 2 and is dropped, even when it arrives
    // last. applyReading draws from the same counter, so a scan and a manual choice also supersede
    // each other.
    const int request = ++m_cascadeRequest;
    TaxonomyService* taxonomy = &m_services.taxonomy;
    runAsync(
        this, [taxonomy, subId] { return taxonomy->getProductTypesForSubCategory(subId); },
        [this, request, subId](AsyncResult<std::vector<ProductType>> result) {
            // A later choice has been made meanwhile: its own answer decides.
            if (request != m_cascadeRequest) return;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error loading product types: ") + result.message();
                return;
            }
            // The entry is looked up again by its id instead of keeping the index from before the
            // request, because applyLoad may replace the list. If the id is no longer there,
            // nothing is changed.
            for (std::size_t i = 0; i < m_subCategories.size(); ++i)
                if (m_subCategories[i].remoteId == subId) selectSubCategory(i, *result.value, std::nullopt, false);
        });
}

// The common end of a manual choice and of a label scan. The index must lie within
// m_subCategories, and the types must belong to that entry. A manual choice passes no type to
// keep; a scan passes the type it matched, if there was one.
void AddProductScreen::selectSubCategory(std::size_t index, const std::vector<ProductType>& types,
                                         std::optional<qint64> keepTypeId, bool keepSelection) {
    const SubCategory& sub = m_subCategories[index];
    m_selectedSubCategoryId = sub.remoteId;
    m_selectedSubCategory = sub.name;
    m_selectedCategory = ProductFormRules::categoryNameOf(sub, m_categoryNames);
    m_productTypes = types;
    const ProductFormRules::TypeChoice type = ProductFormRules::chooseProductType(types, keepTypeId, keepSelection);
    m_selectedProductTypeId = type.id;
    m_selectedProductType = type.name;
    refreshClassification();
}

// No request is needed here, because the types of the current sub-category are already in
// m_productTypes. The name is taken from that list by id, so id and name change together.
void AddProductScreen::onProductTypeChosen(qint64 id) {
    m_selectedProductTypeId = id;
    const ProductFormRules::TypeChoice type = ProductFormRules::chooseProductType(m_productTypes, id, true);
    m_selectedProductType = type.name;
    refreshClassification();
}

// ---- AI label scan -------------------------------------------------------------------------------

void AddProductScreen::scanProductWithAi() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The reading arrives after this method has returned, and the form may be gone by then. The
    // guarded pointer turns null in that case, and a scan that brings no reading leaves the form
    // as it was.
    QPointer<AddProductScreen> self(this);
    router->push(kAiScanRoute, [self](std::optional<AiProductScanResult> reading) {
        if (!self || !reading) return;
        self->applyReading(*reading);
    });
}

void AddProductScreen::applyReading(const AiProductScanResult& r) {
    // From here on the form holds scanned values that are not saved, so allowPop asks before
    // letting it close.
    m_scanFilled = true;
    const auto whenGiven = [this](Field f, const std::optional<QString>& value) {
        if (value) m_fields[f]->setText(*value);
    };
    // Name and brand are plain values in the reading and always replace the inputs, as unit and
    // pack size do. The optional values go through whenGiven or a check of their own, so what the
    // label did not yield keeps the user's text.
    m_fields[Name]->setText(r.name);
    m_fields[Brand]->setText(r.brand);
    whenGiven(GenericName, r.genericName);
    if (r.shortName) m_shortName = *r.shortName;
    whenGiven(HsnCode, r.hsnCode);
    if (r.gstRate) m_gstRate = numberText(*r.gstRate);
    m_fields[Unit]->setText(r.unit);
    m_fields[PackSize]->setText(numberText(r.packSize));
    // Lower-cased before the check, so a label's "Tablet" is looked up as "tablet". A unit that is
    // still not accepted becomes "piece".
    const QString unit = r.packSizeUnit.toLower();
    m_packSizeUnit = ProductFormRules::isPackSizeUnit(unit) ? unit : QStringLiteral("piece");
    if (r.sellingPrice) {
        // The price a label carries is its printed maximum retail price; the sale price is the
        // shop's own and is only offered when none is typed yet.
        m_fields[Mrp]->setText(numberText(*r.sellingPrice));
        // With a label price of 120 and an empty sale price, both inputs become 120. With 95
        // already typed, only the MRP becomes 120 and the 95 stays.
        if (m_fields[SalePrice]->text().trimmed().isEmpty()) m_fields[SalePrice]->setText(numberText(*r.sellingPrice));
    }
    if (r.description) m_description->setPlainText(*r.description);
    whenGiven(Composition, r.composition);
    if (r.formulation) m_formulation = *r.formulation;
    whenGiven(Strength, r.strength);
    whenGiven(StorageConditions, r.storageConditions);
    if (r.barcode && !r.barcode->isEmpty()) m_fields[Barcode]->setText(*r.barcode);
    if (r.scheduleType) m_scheduleType = *r.scheduleType;
    if (r.isPrescriptionRequired) m_prescription = *r.isPrescriptionRequired;
    if (r.reorderTrigger) m_fields[ReorderTrigger]->setText(digits(*r.reorderTrigger));
    if (r.reorderQuantity) m_fields[ReorderQuantity]->setText(digits(*r.reorderQuantity));
    // Zero counts as "not read" for the refill days and for the supplier return days below, so it
    // does not wipe a number already entered. The reorder values above are taken even when they
    // are zero.
    if (r.defaultRefillDays && *r.defaultRefillDays > 0) m_fields[RefillDays]->setText(digits(*r.defaultRefillDays));
    if (r.returnToSupplierBeforeExpiryDays && *r.returnToSupplierBeforeExpiryDays > 0)
        m_fields[ReturnToSupplier]->setText(digits(*r.returnToSupplierBeforeExpiryDays));
    refreshGstChoice();

    const QString done = QStringLiteral("Product details successfully scanned and filled. Please verify and save.");
    const std::optional<std::size_t> match =
        ProductFormRules::matchSubCategory(m_subCategories, m_categoryNames, r.category, r.subCategory);
    if (!match) {
        // The classification stays as it was.
        SnackBar::show(this, done, SnackBar::Kind::success);
        return;
    }
    const qint64 subId = m_subCategories[*match].remoteId;
    const QString wantedType = r.productType;
    // The fields are filled by now; only the classification still waits for its types. Taking a
    // new number makes an earlier, unanswered sub-category choice void, and a choice made after
    // this scan voids the scan's own.
    const int request = ++m_cascadeRequest;
    TaxonomyService* taxonomy = &m_services.taxonomy;
    runAsync(
        this, [taxonomy, subId] { return taxonomy->getProductTypesForSubCategory(subId); },
        [this, request, subId, wantedType, done](AsyncResult<std::vector<ProductType>> result) {
            if (request == m_cascadeRequest && result.ok()) {
                for (std::size_t i = 0; i < m_subCategories.size(); ++i) {
                    if (m_subCategories[i].remoteId != subId) continue;
                    const std::optional<std::size_t> type =
                        ProductFormRules::matchProductType(*result.value, wantedType);
                    // A matched type is passed by id with the wish to keep it. Without a match
                    // neither is given, and chooseProductType decides as it does after a manual
                    // choice.
                    selectSubCategory(i, *result.value,
                                      type ? std::optional<qint64>((*result.value)[*type].remoteId) : std::nullopt,
                                      type.has_value());
                    break;
                }
            } else if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("Error loading product types: ") + result.message();
            }
            // Shown even when the types failed to load or a later choice took over, because the
            // inputs themselves were filled before the request was made.
            SnackBar::show(this, done, SnackBar::Kind::success);
        });
}

// ---- barcode -------------------------------------------------------------------------------------

bool AddProductScreen::allowPop() const {
    // Without a scan, or once leaving is decided, the form closes unasked. m_leaving is set by
    // "Discard" and by a successful save; without it, the pop that follows either of them would be
    // refused here again.
    if (m_leaving || !m_scanFilled) return true;
    // Asked once the router has finished refusing; the form closes only on "Discard".
    QMetaObject::invokeMethod(const_cast<AddProductScreen*>(this), &AddProductScreen::askToDiscard,
                              Qt::QueuedConnection);
    return false;
}

void AddProductScreen::askToDiscard() {
    // Repeated attempts to go back can queue this method several times, so it does nothing while a
    // question is open. It also keeps quiet when the form is already leaving or a save is running.
    if (m_discardQuestion || m_leaving || m_saving) return;
    ConfirmationDialog::Options options;
    options.title = kDiscardTitle;
    options.message = QStringLiteral("What the label scan filled in has not been saved and will be lost.");
    options.confirmLabel = kDiscard;
    options.cancelLabel = kKeepEditing;
    options.variant = ConfirmDialogVariant::warning;
    auto* dialog = new ConfirmationDialog(this, options);
    dialog->setObjectName(QStringLiteral("discardScanQuestion"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_discardQuestion = dialog;
    connect(dialog, &QDialog::finished, this, [this](int answer) {
        if (answer != QDialog::Accepted) return;
        // Must be set before maybePop, which comes back through allowPop: with the flag still
        // false, the pop would be refused and the same question asked again.
        m_leaving = true;
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    dialog->open();
    // Enter on the focused button presses it: keeping the form is what a stray key answers.
    dialog->cancelButton()->setDefault(true);
    dialog->cancelButton()->setFocus(Qt::OtherFocusReason);
}

void AddProductScreen::scanBarcode() {
    // On a desktop nothing is opened: the focus alone makes the scanner's keystrokes land in the
    // barcode input. Elsewhere the camera route is pushed and its code written in the callback,
    // unless the scan gave none or an empty one.
    if (Responsive::isDesktop(this)) {
        // A keyboard-wedge scanner types the code into the focused input.
        m_fields[Barcode]->setFocus();
        SnackBar::show(this, QStringLiteral("Scanner Ready: Please scan the product barcode now."),
                       SnackBar::Kind::info, 2000);
        return;
    }
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<AddProductScreen> self(this);
    router->push(kCameraRoute, QStringLiteral("Scan Barcode"), [self](std::optional<QString> code) {
        if (self && code && !code->isEmpty()) self->m_fields[Barcode]->setText(*code);
    });
}
