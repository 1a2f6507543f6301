// How the product form is saved: the checks of every input, the tax and price checks, the
// below-cost question, the conversion into a Product and its storing.
#include <QComboBox>
#include <QEasingCurve>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "config/app_router.h"
#include "screens/catalogue/add_product_screen.h"

#include "services/inventory/gst_rate_rules.h"
#include "screens/catalogue/collapsible_card.h"
#include "screens/catalogue/product_form_inputs.h"
#include "widgets/form_block.h"
#include "widgets/product_form_rules.h"
#include "services/inventory/product_service.h"
#include "utils/number_forms.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"

using ProductFormRules::optionalText;
using ProductFormRules::readDecimal;
using ProductFormRules::readWhole;

namespace {

// Kept in one place because a message can be needed twice: the HSN text is used both by the check
// of the single input and by the tax check in save().
const QString kRequired = QStringLiteral("Required");
const QString kInvalidNumber = QStringLiteral("Invalid number");
const QString kBadHsn = QStringLiteral("HSN Code must be 4, 6, or 8 digits");

// The inputs that must not be empty, and those read as numbers, as the form's table of inputs says.
bool isRequired(AddProductScreen::Field f) { return ProductFormInputs::shape(f).required; }

// Whole and decimal inputs are checked alike in validateField; the distinction matters in
// readForm, which picks readWhole or readDecimal for each value.
bool isNumber(AddProductScreen::Field f) {
    const ProductFormInputs::Kind kind = ProductFormInputs::shape(f).kind;
    return kind == ProductFormInputs::Kind::whole || kind == ProductFormInputs::Kind::decimal;
}

} // namespace

// ---- checks --------------------------------------------------------------------------------------

std::optional<QString> AddProductScreen::validateField(Field f) const {
    // A hidden input never fails, since the user could neither see the message nor correct the
    // text. readForm still reads hidden inputs, which is one reason why its numbers have
    // fallbacks.
    if (!fieldShown(f)) return std::nullopt;
    const QString trimmed = m_fields[f]->text().trimmed();
    // The HSN code has its own rule and message, so it is settled before the general checks. As
    // hidden inputs have already passed, it is demanded only while its input is shown.
    if (f == HsnCode) {
        if (trimmed.isEmpty()) return QStringLiteral("HSN Code is required");
        if (!ProductFormRules::isHsnCode(trimmed)) return kBadHsn;
        return std::nullopt;
    }
    if (isRequired(f) && trimmed.isEmpty()) return kRequired;
    // Blank is allowed for a number that is not required; readForm then supplies the default. Only
    // text that is present and cannot be read is an error.
    if (isNumber(f) && !trimmed.isEmpty() && !readDecimal(trimmed)) return kInvalidNumber;
    return std::nullopt;
}

// Runs through all inputs instead of stopping at the first problem, so the user sees every message
// at once. An input that passes gets an empty error, which clears the message of an earlier
// attempt.
bool AddProductScreen::validateAll() {
    bool ok = true;
    for (int f = 0; f < kFieldCount; ++f) {
        const std::optional<QString> problem = validateField(Field(f));
        m_cells[f]->setError(kCell, problem.value_or(QString()));
        ok = ok && !problem;
    }
    // The GST rate is a choice and not one of the text inputs, so the loop above does not cover
    // it. An index below 0 means that nothing is selected in the combo box.
    const bool gstMissing = m_hsnApplicable && m_gst->currentIndex() < 0;
    m_gstError->setText(gstMissing ? QStringLiteral("Select a GST rate") : QString());
    m_gstError->setVisible(gstMissing);
    return ok && !gstMissing;
}

void AddProductScreen::handleValidationFailure() {
    // From now on every edit re-checks its input.
    m_autovalidate = true;
    // An error inside a collapsed card would be invisible, so all cards are opened before the
    // first failing input is looked for.
    for (CollapsibleCard* c : m_cards) c->expand();
    SnackBar::showError(this, kFixFields);
    // Once the opened cards are laid out: the first failing input, in the order they were shown.
    QPointer<AddProductScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // m_fieldOrder follows the order on screen, which may differ from the order of the Field
        // values. The search reads the errors validateAll has just set, so that check has to come
        // first.
        for (const Field f : self->m_fieldOrder) {
            if (!self->fieldShown(f) || self->errorText(f).isEmpty()) continue;
            self->scrollToField(f);
            return;
        }
    });
}

void AddProductScreen::scrollToField(Field f) {
    if (!fieldShown(f)) return;
    QWidget* canvas = m_scroll->widget();
    QWidget* cell = m_cells[f];
    // Applies pending layout changes now; otherwise mapTo could give the position the cell had
    // before cards were opened or inputs shown.
    canvas->layout()->activate();
    const int top = cell->mapTo(canvas, QPoint(0, 0)).y();
    const int visible = m_scroll->viewport()->height();
    // Alignment 0.1: a tenth of the way from the top edge towards the bottom one.
    QScrollBar* bar = m_scroll->verticalScrollBar();
    // Example: a cell 80 high at 1000, in a viewport of 600, gives 1000 - 0.1 * 520 = 948, so it
    // ends up 52 below the top edge. Near either end of the form the value is clamped to what the
    // scroll bar can reach.
    const int target = std::clamp(int(top - 0.1 * (visible - cell->height())), bar->minimum(), bar->maximum());
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // No start value is set, so the animation begins at the bar's current position.
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---- saving --------------------------------------------------------------------------------------

void AddProductScreen::save() {
    // The checks run from the cheapest refusal to the one that needs an answer: running save,
    // taxonomy, inputs, tax, prices. Each returns on failure, so store() is reached only when all
    // have passed or the below-cost question was accepted.
    if (m_saving) return;
    if (m_subCategories.empty()) {
        SnackBar::showError(this, kNoTaxonomy);
        return;
    }
    if (!validateAll()) {
        handleValidationFailure();
        return;
    }
    if (m_hsnApplicable) {
        const QString hsn = m_fields[HsnCode]->text().trimmed();
        const QString gst = m_gstRate.trimmed();
        // The rate is held as text, so it is parsed before it can be compared. The chain reports
        // only the first problem: "abc" and "118" both stop at the range message, while a number
        // within 0-100 must still be a rate in force today.
        const std::optional<double> rate = readDecimal(gst);
        QString problem;
        if (hsn.isEmpty())
            problem = QStringLiteral("HSN Code is required when \"Has HSN/GST\" is checked");
        else if (gst.isEmpty())
            problem = QStringLiteral("GST Rate is required when \"Has HSN/GST\" is checked");
        else if (!rate || *rate < 0 || *rate > 100)
            problem = QStringLiteral("GST Rate must be a number between 0-100");
        else if (!ProductFormRules::isHsnCode(hsn))
            problem = kBadHsn;
        else if (!GstRateRules::inForce(rate, m_services.products.today()))
            problem = GstRateRules::staleNote(rate, m_services.products.today()) +
                      QStringLiteral(": choose a GST rate in force today");
        if (!problem.isEmpty()) {
            SnackBar::show(this, problem, SnackBar::Kind::info, 4000);
            return;
        }
    }
    // A blank price reads as 0, and 0 means "not given" below: without an MRP there is no upper
    // limit, and without a cost or a sale price there is no loss to ask about.
    const double sale = readDecimal(m_fields[SalePrice]->text()).value_or(0);
    const double mrp = readDecimal(m_fields[Mrp]->text()).value_or(0);
    const double cost = readDecimal(m_fields[CostPrice]->text()).value_or(0);
    // Selling at exactly the MRP is allowed. With an MRP of 100, a sale price of 120 is refused
    // outright, unlike a price below cost, which the user may confirm.
    if (mrp > 0 && sale > mrp) {
        SnackBar::showError(this, QStringLiteral("Sale Price (") + NumberForms::screenMoney(sale) +
                                      QStringLiteral(") cannot exceed MRP (") + NumberForms::screenMoney(mrp) +
                                      QStringLiteral("). Selling above MRP is not allowed."));
        scrollToField(SalePrice);
        return;
    }
    // With a cost of 80, a sale price of 70 raises the question, while 80 saves directly. The
    // dialog does not block, so this method returns and the answer continues to store() on its
    // own.
    if (cost > 0 && sale > 0 && sale < cost) {
        confirmBelowCostThenStore(sale, cost);
        return;
    }
    store();
}

void AddProductScreen::confirmBelowCostThenStore(double sale, double cost) {
    ConfirmationDialog::Options options;
    options.title = QStringLiteral("Selling below cost?");
    options.message = QStringLiteral("Sale Price (") + NumberForms::screenMoney(sale) +
                      QStringLiteral(") is below Cost Price (") + NumberForms::screenMoney(cost) + QStringLiteral("). This product will sell at a loss. Continue?");
    options.confirmLabel = QStringLiteral("Save Anyway");
    options.cancelLabel = QStringLiteral("Go Back");
    options.variant = ConfirmDialogVariant::warning;
    auto* dialog = new ConfirmationDialog(this, options);
    dialog->setObjectName(QStringLiteral("belowCostDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The answer comes through the finished signal after save() has returned. Any answer other
    // than the confirming one stores nothing and leaves the form as it is.
    QPointer<AddProductScreen> self(this);
    connect(dialog, &QDialog::finished, this, [self](int answer) {
        // A save started meanwhile (the dialog does not block the keyboard bindings) is not doubled.
        if (self && answer == QDialog::Accepted && !self->m_saving) self->store();
    });
    dialog->open();
}

void AddProductScreen::setSaving(bool saving) {
    m_saving = saving;
    // The layer is fitted to its parent each time, so it covers the parent's present size even
    // after a resize, and is raised so that no sibling stays above it.
    m_savingLayer->setGeometry(m_savingLayer->parentWidget()->rect());
    m_savingLayer->setVisible(saving);
    if (saving) m_savingLayer->raise();
}

ProductService::NewProduct AddProductScreen::readForm() const {
    QString text[kFieldCount];
    // Works on copies of the texts and changes nothing on screen. It expects validateAll to have
    // passed, so the fallbacks below serve blank inputs and hidden ones, which are not checked.
    for (int f = 0; f < kFieldCount; ++f) text[f] = m_fields[f]->text();
    const auto t = [&text](Field f) { return text[f].trimmed(); };

    ProductService::NewProduct n;
    n.returnPeriodDays = readWhole(text[ReturnPeriod]).value_or(0);
    // A product that cannot be returned refunds nothing, whatever the refund input says.
    n.refundPercentage = n.returnPeriodDays == 0 ? 0 : readDecimal(text[RefundPercent]).value_or(0);
    ReorderPolicy reorder;
    reorder.triggerQuantity = readWhole(text[ReorderTrigger]).value_or(10);
    reorder.reorderQuantity = readWhole(text[ReorderQuantity]).value_or(0);
    // All three policies are always set here, even when their inputs are blank. withFormValues
    // dereferences them without a check and depends on that.
    n.reorderPolicy = reorder;
    DiscountPolicy discount;
    discount.minQuantity = readWhole(text[DiscountMinQty]).value_or(0);
    discount.discountPercentage = readDecimal(text[DiscountPercent]).value_or(0);
    n.discountPolicy = discount;
    WarrantyPolicy warranty;
    warranty.warrantyPeriodMonths = readWhole(text[WarrantyPeriod]).value_or(0);
    warranty.warrantyConditions = optionalText(text[WarrantyConditions]);
    n.warrantyPolicy = warranty;

    n.name = t(Name);
    n.genericName = optionalText(text[GenericName]);
    n.shortName = optionalText(m_shortName);
    n.sku = t(Sku);
    n.barcode = t(Barcode);
    n.hsnApplicable = m_hsnApplicable;
    // With HSN/GST switched off, code and rate are both left out, even if the hidden inputs still
    // hold text. Saving an edited product this way clears what it had stored.
    n.hsnCode = m_hsnApplicable ? optionalText(text[HsnCode]) : std::nullopt;
    n.gstRate = m_hsnApplicable ? std::optional<double>(readDecimal(m_gstRate).value_or(0)) : std::nullopt;
    // One input feeds both brand and manufacturer, just as setInitialValues shows the manufacturer
    // there when a product has no brand.
    n.brand = optionalText(text[Brand]);
    n.manufacturer = t(Brand);
    n.category = m_selectedCategory;
    n.subCategory = m_selectedSubCategory;
    n.productType = m_selectedProductType;
    n.composition = t(Composition);
    n.formulation = m_formulation.trimmed();
    n.strength = t(Strength);
    n.packSize = readDecimal(text[PackSize]).value_or(1);
    n.packSizeUnit = m_packSizeUnit;
    n.sellingPrice = readDecimal(text[SalePrice]).value_or(0);
    n.mrp = readDecimal(text[Mrp]).value_or(0);
    n.costPrice = readDecimal(text[CostPrice]).value_or(0);
    n.scheduleType = m_scheduleType;
    n.isPrescriptionRequired = m_prescription;
    n.storageConditions = optionalText(text[StorageConditions]);
    n.rackLocation = optionalText(text[RackLocation]);
    n.unit = t(Unit);
    n.returnToSupplierBeforeExpiryDays = readWhole(text[ReturnToSupplier]).value_or(0);
    n.defaultDosagePerDay = readDecimal(text[Dosage]).value_or(1);
    n.defaultRefillDays = readWhole(text[RefillDays]).value_or(0);
    n.description = optionalText(m_description->toPlainText());
    return n;
}

namespace {

// An edited product with every field the form owns taken from the form; the rest, the product's
// attributes among them, stay as loaded.
Product withFormValues(Product p, const ProductService::NewProduct& n) {
    // The product comes in by value, so the caller's copy stays untouched until the save succeeds.
    // A field added to the form has to be copied here as well; otherwise editing would silently
    // keep its old value.
    p.name = n.name;
    p.genericName = n.genericName;
    p.shortName = n.shortName;
    p.sku = n.sku;
    p.barcode = n.barcode;
    p.hsnApplicable = n.hsnApplicable;
    p.hsnCode = n.hsnCode;
    p.gstRate = n.gstRate;
    p.brand = n.brand;
    p.manufacturer = n.manufacturer;
    p.category = n.category;
    p.subCategory = n.subCategory;
    p.productType = n.productType;
    p.composition = n.composition;
    p.formulation = n.formulation;
    p.strength = n.strength;
    p.packSize = n.packSize;
    p.packSizeUnit = n.packSizeUnit;
    p.sellingPrice = n.sellingPrice;
    p.mrp = n.mrp;
    p.costPrice = n.costPrice;
    p.scheduleType = n.scheduleType;
    p.isPrescriptionRequired = n.isPrescriptionRequired;
    p.storageConditions = n.storageConditions;
    p.rackLocation = n.rackLocation;
    p.unit = n.unit;
    p.reorderPolicy = *n.reorderPolicy;
    p.discountPolicy = *n.discountPolicy;
    p.warrantyPolicy = *n.warrantyPolicy;
    p.returnPeriodDays = n.returnPeriodDays;
    p.refundPercentage = n.refundPercentage;
    p.returnToSupplierBeforeExpiryDays = n.returnToSupplierBeforeExpiryDays;
    p.defaultDosagePerDay = n.defaultDosagePerDay;
    p.defaultRefillDays = n.defaultRefillDays;
    p.description = n.description;
    return p;
}

} // namespace

// The form is read on the GUI thread before the worker starts, and the worker gets its own copies.
// An edit is written over m_editingProduct, which applyLoad replaced with the stored copy when it
// found one; without a product being edited, a new one is created.
void AddProductScreen::store() {
    const ProductService::NewProduct n = readForm();
    const std::optional<Product> edited =
        m_editingProduct ? std::optional<Product>(withFormValues(*m_editingProduct, n)) : std::nullopt;

    // Set before the work starts, so that a second save() or a late "Save Anyway" finds m_saving
    // true and does nothing.
    setSaving(true);
    ProductService* products = &m_services.products;
    runAsync(
        this,
        [products, n, edited]() -> Product {
            if (!edited) return products->createProduct(n);
            products->updateProduct(*edited);
            // What was stored, with the description the stored row does not keep.
            Product stored = products->getProduct(edited->productId).value_or(*edited);
            stored.description = edited->description;
            return stored;
        },
        [this](AsyncResult<Product> result) {
            // Lifted first on both outcomes. After an error the form stays open with its inputs
            // intact, and saving can be tried again.
            setSaving(false);
            if (!result.ok()) {
                SnackBar::showError(this, QStringLiteral("Error saving product: ") + result.message());
                return;
            }
            SnackBar::show(this,
                           isEditing() ? QStringLiteral("Product record updated")
                                       : QStringLiteral("Product cataloged successfully"),
                           SnackBar::Kind::info);
            // The scanned values are now stored, so allowPop must not ask about discarding them
            // when finish() closes the form.
            m_leaving = true;
            finish(*result.value);
        });
}
