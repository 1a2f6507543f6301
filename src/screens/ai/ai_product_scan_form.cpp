// The review form of a label scan: the taxonomy card, the three tabs of fields, the photo card, and
// how a reading fills the fields and the fields make the result.

#include <QBoxLayout>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QWheelEvent>

#include "config/app_router.h"
#include "screens/ai/ai_product_scan_screen.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/scroll_page.h"
#include "widgets/form_block.h"
#include "widgets/pressable_frame.h"
#include "widgets/product_form_rules.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

// Indexed by the Field value itself, so the entries must stand in the order of the enum. The same
// text is used above the input and in the "is required" message.
const char* const kLabels[] = {
    "Product Name", "Brand Name", "Thermal Bill Label (Max 20 chars)", "Manufacturer Company", "UPC / GTIN Barcode",
    "Product Description", "Chemical Composition / Ingredients", "Potency / Strength (e.g. 500mg, 5ml)",
    "Formulation Type (e.g. Tablet, Syrup)", "Pack Size Qty", "Size Unit (e.g. ml, tab)", "MRP / Selling Price",
    "HSN Code", "GST Percentage (%)", "Stock Selling Unit (e.g. piece, strip)", "Storage Conditions",
    "Reorder Trigger Stock", "Reorder Replenish Qty", "Days Until Refill Reminder", "Supplier Return Window (Days)",
};
// The assert catches a missing or surplus entry, but not two entries that have changed places.
static_assert(std::size(kLabels) == std::size_t(AiProductScanScreen::kFieldCount));

const char* const kIcons[] = {"🏷", "™", "🧾", "🏭", "▥", "📝", "⚗", "💪", "💊", "📦",
                              "📏", "₹", "#", "%", "🧮", "❄", "⏰", "🔁", "📅", "↩"};
static_assert(std::size(kIcons) == std::size_t(AiProductScanScreen::kFieldCount));

using F = AiProductScanScreen::Field;
// applyResult checks these in this order and opens the tab of the first blank one. Name and Brand
// sit on tab 0 and Unit on tab 2, so a blank Brand wins over a blank Unit.
const F kRequired[] = {F::Name, F::Brand, F::Unit};

// Decides only which inputs get the number keyboard hint. The barcode and the HSN code are left
// out because they are handled as texts, which keeps a leading zero.
bool isNumber(F f) {
    return f == F::PackSize || f == F::SellingPrice || f == F::GstRate || f == F::ReorderTrigger ||
           f == F::ReorderQuantity || f == F::RefillDays || f == F::ReturnWindow;
}

// The fallback stands in for a missing value only. A reading of 0 is a value and shows as "0",
// even where the fallback is "10".
QString wholeText(const std::optional<qint64>& value, const char* fallback) {
    return value ? QString::number(*value) : QString::fromLatin1(fallback);
}

// The fields that stand for a text the reading may leave out; the formulation, which has a
// default, is not one of them.
const std::pair<F, std::optional<QString> AiProductScanResult::*> kOptionalTexts[] = {
    {F::ShortName, &AiProductScanResult::shortName},     {F::Manufacturer, &AiProductScanResult::manufacturer},
    {F::Barcode, &AiProductScanResult::barcode},         {F::Description, &AiProductScanResult::description},
    {F::Composition, &AiProductScanResult::composition}, {F::Strength, &AiProductScanResult::strength},
    {F::HsnCode, &AiProductScanResult::hsnCode},         {F::StorageConditions, &AiProductScanResult::storageConditions},
};

// The key a field's form block finds it by.
QString keyOf(F f) { return QString::number(int(f)); }

// Reads the trimmed text as one whole number or gives nothing: " 12 " gives 12, while an empty
// text, "12.5", "12 days" or a number too large for 64 bits gives nullopt. Callers can so tell an
// unreadable entry from a real 0.
std::optional<qint64> readWhole(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The photo fitted whole, zoomed with the wheel between half and four times its size; a press
// anywhere closes it.
class ZoomDialog : public QDialog {
public:
    ZoomDialog(const QPixmap& photo, QWidget* parent) : QDialog(parent), m_photo(photo) {
        setObjectName(QStringLiteral("zoomDialog"));
        setWindowTitle(QStringLiteral("Zoom Image"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        auto* close = new QPushButton(QStringLiteral("✕"), this);
        close->setFixedSize(32, 32);
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        layout->addWidget(close, 0, Qt::AlignRight);
        m_view = new QLabel(this);
        m_view->setAlignment(Qt::AlignCenter);
        auto* area = new QScrollArea(this);
        area->setAlignment(Qt::AlignCenter);
        area->setWidget(m_view);
        layout->addWidget(area, 1);
        // The size has to be set before the first zoomTo, which works out the fitted photo from
        // the dialog's current size.
        if (parent) resize(parent->window()->size() - QSize(24, 24));
        zoomTo(1.0);
    }

protected:
    // The two factors undo each other, so a step up and a step down come back to the same scale:
    // 1.0 to 1.25 and back to 1.0. At the upper limit 4.0 × 1.25 is cut to 4.0, and the next step
    // down gives 3.2.
    void wheelEvent(QWheelEvent* event) override {
        zoomTo(std::clamp(m_scale * (event->angleDelta().y() > 0 ? 1.25 : 0.8), 0.5, 4.0));
    }
    void mousePressEvent(QMouseEvent*) override { accept(); }

private:
    // Fits the photo into the dialog less 48 by 80 pixels, then applies the scale. In an 800 by
    // 600 dialog 752 by 520 is left, so a square photo fits at 520 by 520 and at scale 2 is drawn
    // at 1040 by 1040, to be scrolled.
    void zoomTo(double scale) {
        m_scale = scale;
        const QSize fit = m_photo.size().scaled(size() - QSize(48, 80), Qt::KeepAspectRatio);
        // Scaling starts from the stored photo each time, not from the pixmap on show, so repeated
        // zooming does not add up blur.
        m_view->setPixmap(m_photo.scaled(fit * m_scale, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The scroll area does not resize its widget here, so the label must take the size of its
        // new pixmap itself or the photo would be cut off.
        m_view->adjustSize();
    }

    QPixmap m_photo;
    QLabel* m_view;
    // Relative to the fitted size, not to the photo's own pixels: 1.0 means the whole photo is in
    // view.
    double m_scale = 1.0;
};

} // namespace

QString AiProductScanScreen::labelOf(Field field) { return QString::fromUtf8(kLabels[field]); }

// Works by the order of the enum: everything up to Description is on tab 0, everything after it up
// to GstRate on tab 1, the rest on tab 2. The rows given to buildTab must agree with this, because
// text, setText and errorUnder look for a field only in the form of the tab named here.
int AiProductScanScreen::tabOf(Field field) {
    if (field <= Description) return 0;
    if (field <= GstRate) return 1;
    return 2;
}

// Description is the one multi-line input, so it is fetched as another widget type than the rest.
// The choice must match the one buildTab makes when it creates the input, and the forms must have
// been built first.
QString AiProductScanScreen::text(Field field) const {
    const FormBlock* form = m_forms[tabOf(field)];
    return field == Description ? form->field<QPlainTextEdit>(keyOf(field))->toPlainText()
                                : form->field<QLineEdit>(keyOf(field))->text();
}

// Mirrors text: the same tab lookup and the same split between the multi-line and the single-line
// input.
void AiProductScanScreen::setText(Field field, const QString& text) {
    const FormBlock* form = m_forms[tabOf(field)];
    if (field == Description)
        form->field<QPlainTextEdit>(keyOf(field))->setPlainText(text);
    else
        form->field<QLineEdit>(keyOf(field))->setText(text);
}

QString AiProductScanScreen::errorUnder(Field field) const { return m_forms[tabOf(field)]->error(keyOf(field)); }

// ---- building ---------------------------------------------------------------------------------------

QWidget* AiProductScanScreen::buildReviewPage() {
    auto* page = new QWidget(this);
    // Kept as a plain QBoxLayout, since layoutChanged turns its direction when the window becomes
    // narrow or wide.
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight, page);
    m_panes->setContentsMargins(16, 16, 16, 16);
    m_panes->setSpacing(16);

    auto* left = new QWidget(page);
    QVBoxLayout* leftLayout = flushColumn(left);
    m_photoCard = buildPhotoCard(left);
    leftLayout->addWidget(m_photoCard);
    leftLayout->addWidget(buildTaxonomyCard(left));
    leftLayout->addStretch(1);
    // This pane must be added first and the tabs second, because layoutChanged sets the stretches
    // by index 0 and 1. The 4 here and the 6 below share the width 40 to 60.
    m_panes->addWidget(scrollPage(left, page), 4);

    auto* right = new QWidget(page);
    QVBoxLayout* rightLayout = flushColumn(right);
    m_tabs = new QTabWidget(right);
    m_tabs->setObjectName(QStringLiteral("scanTabs"));
    // An inner list with one field makes a full row, and one with two fields puts them side by
    // side.
    m_tabs->addTab(buildTab(0, {{Name}, {Brand}, {ShortName}, {Manufacturer}, {Barcode}, {Description}}, m_tabs),
                   QStringLiteral("Identity"));
    m_tabs->addTab(buildTab(1, {{Composition}, {Strength}, {Formulation}, {PackSize, PackSizeUnit}, {SellingPrice},
                             {HsnCode, GstRate}},
                            m_tabs),
                   QStringLiteral("Clinical"));
    QWidget* ops = buildTab(2, {{Unit}, {StorageConditions}, {ReorderTrigger, ReorderQuantity}, {RefillDays, ReturnWindow}},
                            m_tabs);
    {
        // The regulatory fields come under the ops fields, above the tab's closing stretch.
        auto* content = qobject_cast<QScrollArea*>(ops)->widget();
        // Relies on buildTab giving the content widget a QVBoxLayout and on its scroll page being
        // a QScrollArea; with another type either cast would give null.
        auto* opsLayout = qobject_cast<QVBoxLayout*>(content->layout());
        // The layout holds the form at 0 and the stretch at 1, so the count is 2 and the extras go
        // in at index 1, pushing the stretch to 2.
        opsLayout->insertWidget(opsLayout->count() - 1, buildOpsExtras(content));
    }
    // The tab bar reads a lone "&" as the mark of a shortcut key and hides it.
    m_tabs->addTab(ops, QStringLiteral("Regulatory && Ops"));
    rightLayout->addWidget(m_tabs, 1);
    auto* apply = new QPushButton(QStringLiteral("✔ Apply Details to Enrollment Form"), right);
    apply->setObjectName(QStringLiteral("applyDetails"));
    theme::setRole(apply, Role::primaryAction, tone::success);
    connect(apply, &QPushButton::clicked, this, &AiProductScanScreen::applyResult);
    rightLayout->addWidget(apply);
    m_panes->addWidget(right, 6);
    return page;
}

// Builds the form of one tab and records it in m_forms, which is how the fields are reached later.
// The tab number must be the one tabOf gives for the fields in the rows. The returned widget is
// the scroll page around the content, not the content itself.
QWidget* AiProductScanScreen::buildTab(int tab, const std::vector<std::vector<Field>>& rows, QWidget* parent) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("tabContent"));
    auto* layout = new QVBoxLayout(content);
    auto* form = new FormBlock(content);
    m_forms[tab] = form;
    const auto entry = [](Field f) {
        QWidget* input = nullptr;
        if (f == Description) {
            auto* description = new QPlainTextEdit;
            description->setObjectName(QStringLiteral("fieldDescription"));
            // Three lines of text at the current font plus 16 pixels around them; with a line
            // spacing of 17 that is 67 pixels.
            description->setFixedHeight(description->fontMetrics().lineSpacing() * 3 + 16);
            input = description;
        } else {
            auto* edit = new QLineEdit;
            // The name carries the field's number in the enum, so moving a field in the enum also
            // renames its input.
            edit->setObjectName(QStringLiteral("field%1").arg(int(f)));
            // This only steers an on-screen keyboard. Letters can still be typed, and buildResult
            // has to cope with text that is not a number.
            if (isNumber(f)) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            input = edit;
        }
        return FormEntry{keyOf(f), QString::fromUtf8(kIcons[f]) + QStringLiteral("  ") + labelOf(f), input};
    };
    // A row must hold one or two fields: anything but a single one is read as a pair, so an empty
    // row would be read out of bounds and a third field would be dropped.
    for (const std::vector<Field>& row : rows) {
        if (row.size() == 1)
            form->add(entry(row[0]));
        else
            form->addRow({entry(row[0]), entry(row[1])});
    }
    layout->addWidget(form);
    layout->addStretch(1);
    return scrollPage(content, parent);
}

QWidget* AiProductScanScreen::buildOpsExtras(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addWidget(ruleLine(box, false));
    layout->addWidget(plainLabel(QStringLiteral("Healthcare Regulatory Fields"), box, Role::strong));
    layout->addWidget(new QLabel(QStringLiteral("Prescription Schedule Class"), box));
    m_schedule = new QComboBox(box);
    m_schedule->setObjectName(QStringLiteral("scheduleClass"));
    m_schedule->addItems({QStringLiteral("OTC"), QStringLiteral("H"), QStringLiteral("H1"), QStringLiteral("X")});
    // activated comes only from a user's choice, not from setCurrentIndex. A class that is not in
    // the list therefore survives refreshSchedule and changes only when the user picks another.
    connect(m_schedule, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) m_scheduleClass = m_schedule->itemText(index);
    });
    layout->addWidget(m_schedule);
    m_prescription = new QCheckBox(QStringLiteral("Prescription Verification Required"), box);
    m_prescription->setObjectName(QStringLiteral("prescriptionRequired"));
    // toggled also fires when refreshSchedule sets the box, but then it writes back the value the
    // box was just given.
    connect(m_prescription, &QCheckBox::toggled, this, [this](bool on) { m_prescriptionRequired = on; });
    layout->addWidget(m_prescription);
    auto* hint = new QLabel(
        QStringLiteral("Toggle on if drug requires medical prescription check before cashier sale."), box);
    hint->setWordWrap(true);
    theme::setRole(hint, Role::caption);
    layout->addWidget(hint);
    // Comes last because it writes to both the schedule list and the check box, which must exist
    // by then.
    refreshSchedule();
    return box;
}

QWidget* AiProductScanScreen::buildTaxonomyCard(QWidget* parent) {
    QFrame* card = reviewCard(QStringLiteral("taxonomyCard"), tone::line, parent);
    auto* layout = new QVBoxLayout(card);
    layout->addWidget(plainLabel(QStringLiteral("TAXONOMY CLASSIFICATION"), card, Role::strong, tone::primary));
    m_taxonomyPane = new LoadingPane(card);
    m_taxonomyPane->setBusySpinner(tone::primary, 24);
    auto* choices = new QWidget;
    QVBoxLayout* choiceLayout = flushColumn(choices);
    choiceLayout->addWidget(new QLabel(QStringLiteral("Shop Category"), choices));
    m_shopCategory = new QComboBox(choices);
    m_shopCategory->setObjectName(QStringLiteral("shopCategory"));
    choiceLayout->addWidget(m_shopCategory);
    choiceLayout->addWidget(new QLabel(QStringLiteral("Product Type"), choices));
    m_productType = new QComboBox(choices);
    m_productType->setObjectName(QStringLiteral("productType"));
    choiceLayout->addWidget(m_productType);
    m_taxonomyPane->setContent(choices);
    layout->addWidget(m_taxonomyPane);
    // Each item carries the sub-category's remote id as its data, so the handler does not depend
    // on the item's position. The guard keeps a refill of the list from being taken for a choice.
    connect(m_shopCategory, &QComboBox::activated, this, [this](int index) {
        if (m_refreshing || index < 0) return;
        onSubCategoryChanged(m_shopCategory->itemData(index).toLongLong());
    });
    connect(m_productType, &QComboBox::activated, this, [this](int index) {
        if (m_refreshing || index < 0) return;
        onProductTypeChanged(m_productType->itemData(index).toLongLong());
    });
    return card;
}

// Builds two headings over one photo, a wide one with a zoom button and a narrow one that folds
// the photo in and out. Both always exist, and refreshPhoto decides which is visible.
QWidget* AiProductScanScreen::buildPhotoCard(QWidget* parent) {
    QFrame* card = reviewCard(QStringLiteral("photoCard"), tone::line, parent);
    auto* layout = new QVBoxLayout(card);

    m_wideHeading = new QWidget(card);
    QHBoxLayout* wide = flushRow(m_wideHeading);
    wide->addWidget(plainLabel(QStringLiteral("SCANNED PACKAGE PHOTO"), m_wideHeading, Role::strong), 1);
    auto* zoom = new QPushButton(QStringLiteral("🔍"), m_wideHeading);
    zoom->setObjectName(QStringLiteral("zoomImage"));
    zoom->setToolTip(QStringLiteral("Zoom Image"));
    zoom->setFlat(true);
    connect(zoom, &QPushButton::clicked, this, &AiProductScanScreen::showZoom);
    wide->addWidget(zoom);
    layout->addWidget(m_wideHeading);

    // The press only flips the flag; refreshPhoto then redraws the arrow and shows or hides the
    // photo.
    auto* narrow = new PressableFrame(
        [this] {
            m_photoExpanded = !m_photoExpanded;
            refreshPhoto();
        },
        card);
    m_narrowHeading = narrow;
    QHBoxLayout* row = flushRow(narrow);
    auto* texts = new QVBoxLayout;
    texts->addWidget(plainLabel(QStringLiteral("Scanned Package Photo"), narrow, Role::strong));
    texts->addWidget(new QLabel(QStringLiteral("Tap to expand / inspect label details"), narrow));
    row->addLayout(texts, 1);
    m_chevron = new QLabel(narrow);
    row->addWidget(m_chevron);
    layout->addWidget(narrow);

    auto* photo = new PressableFrame([this] { showZoom(); }, card);
    QVBoxLayout* photoLayout = flushColumn(photo);
    m_photoLabel = new QLabel(photo);
    m_photoLabel->setObjectName(QStringLiteral("scannedPhoto"));
    m_photoLabel->setAlignment(Qt::AlignCenter);
    // Lets a press on the picture pass through the label to the frame around it, which opens the
    // zoom.
    m_photoLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    photoLayout->addWidget(m_photoLabel);
    layout->addWidget(photo);
    return card;
}

// ---- showing the state --------------------------------------------------------------------------

void AiProductScanScreen::refreshTaxonomyCard() {
    if (m_loadingTaxonomy)
        m_taxonomyPane->showBusy();
    else
        m_taxonomyPane->showContent();
    // Both lists are emptied and filled again below, and the flag makes their handlers ignore
    // anything raised meanwhile. It must be cleared again at the end, or later choices would be
    // ignored.
    m_refreshing = true;
    m_shopCategory->clear();
    for (const SubCategory& s : m_subCategories)
        m_shopCategory->addItem(s.name + QStringLiteral(" (") + ProductFormRules::categoryNameOf(s, m_categoryNames) +
                                    QStringLiteral(")"),
                                s.remoteId);
    // findData gives -1 for an id the list does not hold, so an unknown choice shows as no item,
    // just like no choice at all.
    m_shopCategory->setCurrentIndex(m_subCategoryId ? m_shopCategory->findData(*m_subCategoryId) : -1);
    m_productType->clear();
    if (m_productTypes.empty()) {
        // Without types the result names "General", so the choice shows it, chosen or not.
        m_productType->addItem(kGeneral, qint64(0));
        m_productType->setCurrentIndex(0);
    } else {
        for (const ProductType& t : m_productTypes) m_productType->addItem(t.name, t.remoteId);
        m_productType->setCurrentIndex(m_productTypeId ? m_productType->findData(*m_productTypeId) : -1);
    }
    m_refreshing = false;
}

void AiProductScanScreen::refreshSchedule() {
    // A class the list does not hold stays the class, with no item shown.
    m_schedule->setCurrentIndex(m_schedule->findText(m_scheduleClass));
    m_prescription->setChecked(m_prescriptionRequired);
}

void AiProductScanScreen::refreshPhoto() {
    // A change of layout can ask for a refresh before the review page is built, when there is no
    // card yet.
    if (!m_photoCard) return;
    const bool narrow = isNarrow();
    const QString path = photo();
    m_photoCard->setVisible(!path.isEmpty());
    m_wideHeading->setVisible(!narrow);
    m_narrowHeading->setVisible(narrow);
    m_chevron->setText(m_photoExpanded ? QStringLiteral("▲") : QStringLiteral("▼"));
    // A wide screen shows the photo whenever there is one; a narrow one only after its heading has
    // been pressed.
    const bool shown = !path.isEmpty() && (!narrow || m_photoExpanded);
    // The frame around the label is hidden, not just the label, so that no empty area is left to
    // be pressed.
    m_photoLabel->parentWidget()->setVisible(shown);
    if (!shown) return;
    const int height = narrow ? 180 : 200;
    const QPixmap picture(path);
    // Takes 24 pixels off the card's width and never goes below 200, which also covers a card not
    // yet laid out. A card of 424 gives 400.
    const int width = std::max(200, m_photoCard->width() - 24);
    m_photoLabel->setFixedHeight(height);
    // Scales until the area is covered and then cuts from the top left corner. A square photo for
    // an area of 400 by 200 becomes 400 by 400, and its upper 200 rows are shown.
    m_photoLabel->setPixmap(picture.scaled(QSize(width, height), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                                .copy(0, 0, width, height));
}

void AiProductScanScreen::showZoom() {
    if (photo().isEmpty()) return;
    auto* dialog = new ZoomDialog(QPixmap(photo()), this);
    // open returns at once, so the dialog has to free itself when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// ---- the reading in, the result out ---------------------------------------------------------------

void AiProductScanScreen::fillFrom(const AiProductScanResult& r) {
    using ProductFormRules::numberText;
    // Every input is written, also those the reading has nothing for, so that values of an earlier
    // scan do not stay behind.
    setText(Name, r.name);
    setText(Brand, r.brand);
    for (const auto& [field, member] : kOptionalTexts) setText(field, (r.*member).value_or(QString()));
    setText(Formulation, r.formulation.value_or(QStringLiteral("Tablet")));
    setText(PackSize, numberText(r.packSize));
    setText(PackSizeUnit, r.packSizeUnit);
    // A missing price stays blank instead of getting a default, and buildResult then passes it on
    // as missing.
    setText(SellingPrice, r.sellingPrice ? numberText(*r.sellingPrice) : QString());
    // A label the reading gives no rate for is a medicine's, at 5 % since 12 % left the rates in
    // force; a rate of a day gone by would only be refused when the product is saved.
    setText(GstRate, r.gstRate ? numberText(*r.gstRate) : QStringLiteral("5"));
    setText(Unit, r.unit);
    setText(ReorderTrigger, wholeText(r.reorderTrigger, "10"));
    setText(ReorderQuantity, wholeText(r.reorderQuantity, "0"));
    setText(RefillDays, wholeText(r.defaultRefillDays, "0"));
    setText(ReturnWindow, wholeText(r.returnToSupplierBeforeExpiryDays, "0"));
    // The generic name has no input on the form. It is held here and goes back out unchanged
    // through buildResult.
    m_genericName = r.genericName.value_or(QString());
    m_scheduleClass = r.scheduleType.value_or(QStringLiteral("OTC"));
    m_prescriptionRequired = r.isPrescriptionRequired.value_or(false);
    refreshSchedule();
}

// Collects the result from the inputs and from the choices held in members. It does not check the
// required fields, so applyResult must do that first.
AiProductScanResult AiProductScanScreen::buildResult() const {
    using ProductFormRules::optionalText;
    using ProductFormRules::readDecimal;
    AiProductScanResult r;
    r.name = text(Name).trimmed();
    r.brand = text(Brand).trimmed();
    for (const auto& [field, member] : kOptionalTexts) r.*member = optionalText(text(field));
    r.formulation = optionalText(text(Formulation));
    // A pack size that is blank or cannot be read becomes 1, and a blank unit below becomes
    // "piece". Price and rate have no such default and stay empty.
    r.packSize = readDecimal(text(PackSize)).value_or(1.0);
    r.packSizeUnit = optionalText(text(PackSizeUnit)).value_or(QStringLiteral("piece"));
    r.sellingPrice = readDecimal(text(SellingPrice));
    r.gstRate = readDecimal(text(GstRate));
    r.unit = text(Unit).trimmed();
    // The four whole numbers drop out when they cannot be read: "10.5" or a cleared input gives no
    // value, not 0 and not the default that fillFrom had shown.
    r.reorderTrigger = readWhole(text(ReorderTrigger));
    r.reorderQuantity = readWhole(text(ReorderQuantity));
    r.defaultRefillDays = readWhole(text(RefillDays));
    r.returnToSupplierBeforeExpiryDays = readWhole(text(ReturnWindow));
    r.genericName = optionalText(m_genericName);
    // The three names come from the members kept by the taxonomy choice, not from the lists on
    // screen, whose items also carry the category in brackets.
    r.category = m_categoryName;
    r.subCategory = m_subCategoryName;
    r.productType = m_productTypeName;
    // Taken from the member, not from the list, so a class the list cannot show still reaches the
    // result.
    r.scheduleType = m_scheduleClass;
    r.isPrescriptionRequired = m_prescriptionRequired;
    return r;
}

void AiProductScanScreen::applyResult() {
    std::optional<int> firstTab;
    // The loop goes on after the first blank field, so all missing ones are marked in one go.
    for (Field f : kRequired) {
        const bool blank = text(f).trimmed().isEmpty();
        // An empty text is passed for a filled field, which takes away the message an earlier try
        // had left there.
        m_forms[tabOf(f)]->setError(keyOf(f), blank ? labelOf(f) + QStringLiteral(" is required") : QString());
        if (blank && !firstTab) firstTab = tabOf(f);
    }
    if (firstTab) {
        // A blank field on a tab out of sight is brought into view.
        if (m_tabs->currentIndex() != *firstTab) m_tabs->setCurrentIndex(*firstTab);
        return;
    }
    // Reached only when Name, Brand and Unit all hold more than spaces.
    finish(buildResult());
}
