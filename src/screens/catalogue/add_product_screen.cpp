#include "screens/catalogue/add_product_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

#include "screens/catalogue/collapsible_card.h"
#include "screens/catalogue/product_form_rules.h"
#include "services/shell/terminology_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/responsive.h"
#include "widgets/whole_number_input_formatter.h"

namespace {

enum class Kind { text, whole, decimal, hsn };

struct InputShape {
    const char* label;
    const char* hint;       // wide layout (and narrow when there is no narrow one)
    const char* narrowHint; // nullptr: the same
    Kind kind;
    bool required;
    int maxLength; // 0: none
    bool readOnly;
};

// The inputs of the form, by Field. The refill input's label and hint follow the trade (below).
constexpr InputShape kInputs[AddProductScreen::kFieldCount] = {
    {"Product SKU", "", nullptr, Kind::text, true, 50, true},
    {"Barcode", "", nullptr, Kind::text, false, 50, false},
    {"Product Name", "", nullptr, Kind::text, true, 150, false},
    {"Generic Model/Info", "", nullptr, Kind::text, false, 200, false},
    {"Brand Name", "", nullptr, Kind::text, false, 100, false},
    {"Composition", "", nullptr, Kind::text, true, 0, false},
    {"Strength", "", nullptr, Kind::text, true, 0, false},
    {"Pack Size", "", nullptr, Kind::decimal, true, 0, false},
    {"Dosage per Day", "", nullptr, Kind::decimal, true, 0, false},
    {"Sale Price", "", nullptr, Kind::decimal, true, 0, false},
    {"MRP", "Max retail price", "Printed maximum retail price", Kind::decimal, false, 0, false},
    {"Cost Price", "Purchase cost / unit", "Your purchase cost per unit", Kind::decimal, false, 0, false},
    {"HSN Code", "Required for B2B >₹5,000", nullptr, Kind::hsn, false, 8, false},
    {"Min Quantity for Discount", "e.g. 10", nullptr, Kind::whole, false, 0, false},
    {"Discount Percentage (%)", "e.g. 5.0", nullptr, Kind::decimal, false, 0, false},
    {"Reorder on Min Stock", "", nullptr, Kind::whole, true, 0, false},
    {"Reorder Quantity", "", nullptr, Kind::whole, false, 0, false},
    {"Days Until Customer Needs Refill", "How many days product lasts customer (for refill reminders)", nullptr,
     Kind::whole, false, 0, false},
    {"Return to Supplier Before Expiry (Days)", "0 for no return", nullptr, Kind::whole, false, 0, false},
    {"Unit (e.g. piece)", "", nullptr, Kind::text, true, 0, false},
    {"Rack Location", "", nullptr, Kind::text, false, 0, false},
    {"Storage Conditions", "", nullptr, Kind::text, false, 0, false},
    {"Warranty Period (Months)", "0 for no warranty", nullptr, Kind::whole, false, 0, false},
    {"Warranty Conditions", "e.g. Manufacturing defects only", nullptr, Kind::text, false, 0, false},
    {"Return Window (Days)", "0 for non-returnable", nullptr, Kind::whole, false, 0, false},
    {"Refund Percentage (%)", "e.g. 100", nullptr, Kind::decimal, false, 0, false},
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

bool isHealthcareOnly(AddProductScreen::Field f) {
    using F = AddProductScreen::Field;
    return f == F::Composition || f == F::Strength || f == F::PackSize || f == F::Dosage || f == F::ReturnToSupplier;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px; font-weight: 700; letter-spacing: 1px;"));
    return label;
}

} // namespace

AddProductScreen::AddProductScreen(Services services, Opening opening, std::chrono::milliseconds taxonomyWait,
                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_opening(std::move(opening)), m_taxonomyWait(taxonomyWait),
      m_editingProduct(m_opening.product) {
    setObjectName(QStringLiteral("AddProductScreen"));
    buildView();
    setInitialValues();
    applyDomain();
    applyLayout();
    refreshClassification();
    refreshSummary();

    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    saveKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(saveKey, &QShortcut::activated, this, &AddProductScreen::save);

    if (!isEditing()) generateInitialSku();
    loadTaxonomy();
    m_fields[Name]->setFocus();
}

AddProductScreen::~AddProductScreen() = default;

// ---- frame ---------------------------------------------------------------------------------------

void AddProductScreen::buildView() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildAppBar());

    m_body = new QWidget(this);
    auto* bodyLayout = new QHBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    m_panel = buildSummaryPanel();
    bodyLayout->addWidget(m_panel);
    m_divider = new QFrame(m_body);
    m_divider->setFixedWidth(1);
    m_divider->setStyleSheet(QStringLiteral("background: #e5e7eb;"));
    bodyLayout->addWidget(m_divider);

    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* canvas = new QWidget(m_scroll);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 24);
    m_header = buildHeader();
    canvasLayout->addWidget(m_header);
    m_column = new QWidget(canvas);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred, as wide as the limit allows.
    auto* centred = new QHBoxLayout;
    centred->addStretch(0);
    centred->addWidget(m_column, 1);
    centred->addStretch(0);
    canvasLayout->addLayout(centred);
    canvasLayout->addStretch(1);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);

    buildSections(column);

    m_scroll->setWidget(canvas);
    bodyLayout->addWidget(m_scroll, 1);
    outer->addWidget(m_body, 1);

    // The covering layer of a save: it takes the pointer while the keyboard bindings stay live.
    m_savingLayer = new QWidget(m_body);
    m_savingLayer->setObjectName(QStringLiteral("savingLayer"));
    m_savingLayer->setAttribute(Qt::WA_StyledBackground);
    m_savingLayer->setStyleSheet(QStringLiteral("#savingLayer { background: rgba(0, 0, 0, 20); }"));
    auto* layerLayout = new QVBoxLayout(m_savingLayer);
    layerLayout->addWidget(new BusySpinner(QColor(QStringLiteral("#1e3a8a")), 36, m_savingLayer), 0, Qt::AlignCenter);
    m_savingLayer->hide();

    // Enter moves on to the next input, as Tab does.
    for (int f = 0; f < kFieldCount; ++f)
        connect(m_fields[f], &QLineEdit::returnPressed, this, [this, f] {
            QWidget* next = m_fields[f]->nextInFocusChain();
            while (next != m_fields[f] &&
                   !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        });
    for (int f = 0; f < kFieldCount; ++f)
        connect(m_fields[f], &QLineEdit::textEdited, this, [this, f] {
            if (m_autovalidate) {
                const std::optional<QString> problem = validateField(Field(f));
                m_errors[f]->setText(problem.value_or(QString()));
                m_errors[f]->setVisible(problem.has_value());
            }
        });
    connect(m_fields[Name], &QLineEdit::textChanged, this, [this] { refreshSummary(); });
    connect(m_fields[Sku], &QLineEdit::textChanged, this, [this] { refreshSummary(); });
}

// The ten section cards in their order, then the save button.
void AddProductScreen::buildSections(QVBoxLayout* column) {
    for (int f = 0; f < kFieldCount; ++f) m_cells[f] = buildCell(Field(f));

    auto* classification = new QVBoxLayout;
    classification->addWidget(buildClassification());
    addCard(column, QStringLiteral("Classification"), QStringLiteral("◫"), classification, true);

    auto* identity = new QVBoxLayout;
    identity->addLayout(row({m_cells[Sku], m_cells[Barcode]}));
    identity->addLayout(row({m_cells[Name], m_cells[GenericName]}));
    identity->addLayout(row({m_cells[Brand]}));
    addCard(column, QStringLiteral("Brand Identity"), QStringLiteral("⌂"), identity, true);

    QLayout* details = buildDescription();
    addCard(column, QStringLiteral("Description & Details"), QStringLiteral("☰"), details, false);

    auto* clinical = new QVBoxLayout;
    clinical->addLayout(row({m_cells[Composition]}));
    clinical->addLayout(row({m_cells[Strength], m_cells[PackSize], m_cells[Dosage]}));
    m_clinicalCard = addCard(column, QStringLiteral("Clinical & Technical"), QStringLiteral("✚"), clinical, true);

    auto* tax = new QVBoxLayout;
    tax->addLayout(row({m_cells[SalePrice], m_cells[Mrp], m_cells[CostPrice]}));
    m_hsnBox = new QCheckBox(QStringLiteral("This product has HSN Code && GST"), this); // "&&" shows one ampersand
    m_hsnBox->setObjectName(QStringLiteral("hsnApplicable"));
    auto* hsnSubtitle = new QLabel(QStringLiteral("Uncheck for tax-exempt or B2C-only items"), this);
    hsnSubtitle->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    tax->addWidget(m_hsnBox);
    tax->addWidget(hsnSubtitle);
    m_gstCell = buildGstCell();
    tax->addLayout(row({m_gstCell, m_cells[HsnCode]}));
    addCard(column, QStringLiteral("Tax & Compliance"), QStringLiteral("₹"), tax, true);
    connect(m_hsnBox, &QCheckBox::toggled, this, [this](bool on) {
        m_hsnApplicable = on;
        applyDomain();
    });

    auto* discount = new QVBoxLayout;
    discount->addLayout(row({m_cells[DiscountMinQty], m_cells[DiscountPercent]}));
    auto* discountNote = new QLabel(QStringLiteral("Discount will be applied automatically during sale if the quantity "
                                                   "sold is equal to or greater than the minimum quantity."),
                                    this);
    discountNote->setWordWrap(true);
    discount->addWidget(discountNote);
    addCard(column, QStringLiteral("Bulk Discount Policy"), QStringLiteral("%"), discount, false);

    auto* reorder = new QVBoxLayout;
    reorder->addLayout(row({m_cells[ReorderTrigger], m_cells[ReorderQuantity], m_cells[RefillDays]}));
    reorder->addLayout(row({m_cells[ReturnToSupplier]}));
    addCard(column, QStringLiteral("Reorder Trigger"), QStringLiteral("↻"), reorder, false);

    auto* storage = new QVBoxLayout;
    storage->addLayout(row({m_cells[Unit], m_cells[RackLocation], m_cells[StorageConditions]}));
    addCard(column, QStringLiteral("Storage & Regulatory"), QStringLiteral("▤"), storage, false);

    auto* warranty = new QVBoxLayout;
    warranty->addLayout(row({m_cells[WarrantyPeriod]}));
    warranty->addLayout(row({m_cells[WarrantyConditions]}));
    addCard(column, QStringLiteral("Warranty Policy"), QStringLiteral("✓"), warranty, false);

    auto* returns = new QVBoxLayout;
    returns->addLayout(row({m_cells[ReturnPeriod], m_cells[RefundPercent]}));
    auto* returnNote = new QLabel(QStringLiteral("Products with 0 days return window are marked as \"Non-Returnable\". "
                                                 "Refund amount is automatically 0 for such items."),
                                  this);
    returnNote->setWordWrap(true);
    returns->addWidget(returnNote);
    addCard(column, QStringLiteral("Return Policy"), QStringLiteral("↩"), returns, false);

    m_saveButton = new QPushButton(
        isEditing() ? QStringLiteral("UPDATE PRODUCT DATA") : QStringLiteral("ENROLL IN CATALOG"), m_column);
    m_saveButton->setObjectName(QStringLiteral("saveProduct"));
    m_saveButton->setFixedHeight(60);
    m_saveButton->setStyleSheet(QStringLiteral("QPushButton { background: #1e3a8a; color: white; font-weight: 700; "
                                               "border-radius: 8px; }"));
    connect(m_saveButton, &QPushButton::clicked, this, &AddProductScreen::save);
    column->addWidget(m_saveButton, 0, Qt::AlignHCenter);
}

QLayout* AddProductScreen::buildDescription() {
    auto* details = new QVBoxLayout;
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setPlaceholderText(
        QStringLiteral("Enter optional product description, features, usage instructions, etc."));
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 16);
    m_descriptionCounter = new QLabel(this);
    m_descriptionCounter->setAlignment(Qt::AlignRight);
    m_descriptionCounter->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_description->toPlainText();
        if (text.size() > 1000) {
            // Typing or pasting past the limit keeps the first 1000 characters.
            const QSignalBlocker block(m_description);
            text.truncate(1000);
            m_description->setPlainText(text);
            m_description->moveCursor(QTextCursor::End);
        }
        m_descriptionCounter->setText(QStringLiteral("%1/1000").arg(text.size()));
    });
    m_descriptionCounter->setText(QStringLiteral("0/1000"));
    auto* descriptionLabel = new QLabel(QStringLiteral("Product Description"), this);
    details->addWidget(descriptionLabel);
    details->addWidget(m_description);
    details->addWidget(m_descriptionCounter);
    return details;
}

QWidget* AddProductScreen::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    m_title = new QLabel(isEditing() ? QStringLiteral("Update Product") : QStringLiteral("Inventory Enrollment"), bar);
    m_title->setObjectName(QStringLiteral("screenTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    m_aiScan = new QPushButton(QStringLiteral("AI Scan"), bar);
    m_aiScan->setObjectName(QStringLiteral("aiScan"));
    connect(m_aiScan, &QPushButton::clicked, this, &AddProductScreen::scanProductWithAi);
    m_hint = new QLabel(QStringLiteral("Ctrl+S: Save  ·  Esc: Cancel"), bar);
    m_hint->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_aiScan);
    layout->addWidget(m_hint);
    return bar;
}

QWidget* AddProductScreen::buildSummaryPanel() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("summaryPanel"));
    scroll->setFixedWidth(300);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget(scroll);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* icon = new QLabel(isEditing() ? QStringLiteral("✎") : QStringLiteral("✚"), panel);
    icon->setStyleSheet(QStringLiteral("font-size: 28px;"));
    auto* heading =
        new QLabel(isEditing() ? QStringLiteral("MODIFY RECORD") : QStringLiteral("ENROLL NEW ITEM"), panel);
    heading->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    auto* text =
        new QLabel(isEditing() ? QStringLiteral("Update the details of this product in your catalog.")
                               : QStringLiteral("Fill in the details to add a new item to your digital warehouse."),
                   panel);
    text->setWordWrap(true);
    layout->addWidget(icon);
    layout->addWidget(heading);
    layout->addWidget(text);
    layout->addSpacing(16);
    layout->addWidget(caption(QStringLiteral("LIVE SUMMARY"), panel));
    const std::pair<const char*, const char*> rows[] = {
        {"Product Name", "▣"}, {"Category", "◫"}, {"Product Type", "◇"}, {"SKU", "#"}};
    for (const auto& [label, glyph] : rows) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(utf8(glyph), panel), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->addWidget(caption(utf8(label).toUpper(), panel));
        auto* value = new QLabel(panel);
        value->setWordWrap(true);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        layout->addLayout(line);
        m_summary[utf8(label)] = value;
    }
    layout->addSpacing(16);
    layout->addWidget(caption(QStringLiteral("KEYBOARD SHORTCUTS"), panel));
    const std::pair<const char*, const char*> keys[] = {{"Ctrl + S", "Save / Enroll product"},
                                                        {"Tab", "Move to next field"},
                                                        {"Shift + Tab", "Move to previous field"},
                                                        {"Enter", "Advance to next field"},
                                                        {"Esc", "Discard & go back"}};
    for (const auto& [key, meaning] : keys) {
        auto* line = new QHBoxLayout;
        auto* cap = new QLabel(utf8(key), panel);
        cap->setStyleSheet(QStringLiteral("border: 1px solid #d1d5db; border-radius: 4px; padding: 1px 6px; "
                                          "font-family: monospace; background: #f9fafb;"));
        line->addWidget(cap);
        line->addWidget(new QLabel(utf8(meaning), panel), 1);
        layout->addLayout(line);
    }
    layout->addStretch(1);
    scroll->setWidget(panel);
    return scroll;
}

QWidget* AddProductScreen::buildHeader() {
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("decorativeHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#decorativeHeader { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                       "stop:0 #1e3a8a, stop:1 #3b82f6); } QLabel { color: white; }"));
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(isEditing() ? QStringLiteral("Modify Record") : QStringLiteral("Enroll New Item"), band);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    m_headerSubtitle = new QLabel(band);
    m_headerSubtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(m_headerSubtitle);
    return band;
}

QWidget* AddProductScreen::buildClassification() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_classificationSpinner = new BusySpinner(QColor(QStringLiteral("#1e3a8a")), 28, box);
    m_classificationSpinner->setObjectName(QStringLiteral("classificationSpinner"));
    layout->addWidget(m_classificationSpinner, 0, Qt::AlignCenter);
    m_classificationBody = new QWidget(box);
    auto* body = new QVBoxLayout(m_classificationBody);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(new QLabel(QStringLiteral("Shop Category"), m_classificationBody));
    m_subCategoryBox = new QComboBox(m_classificationBody);
    m_subCategoryBox->setObjectName(QStringLiteral("shopCategory"));
    body->addWidget(m_subCategoryBox);
    body->addWidget(new QLabel(QStringLiteral("Product Type"), m_classificationBody));
    m_productTypeBox = new QComboBox(m_classificationBody);
    m_productTypeBox->setObjectName(QStringLiteral("productType"));
    body->addWidget(m_productTypeBox);
    m_industry = new QLabel(m_classificationBody);
    m_industry->setStyleSheet(QStringLiteral("color: #6b7280;"));
    body->addWidget(m_industry);
    layout->addWidget(m_classificationBody);
    // Only the user's own choices run the cascade; the form's own refills of the lists do not.
    connect(m_subCategoryBox, &QComboBox::activated, this,
            [this](int index) { onSubCategoryChosen(m_subCategoryBox->itemData(index).toLongLong()); });
    connect(m_productTypeBox, &QComboBox::activated, this,
            [this](int index) { onProductTypeChosen(m_productTypeBox->itemData(index).toLongLong()); });
    return box;
}

QWidget* AddProductScreen::buildCell(Field f) {
    const InputShape& shape = kInputs[f];
    auto* cell = new QWidget(this);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_labels[f] = new QLabel(utf8(shape.label), cell);
    auto* input = new QLineEdit(cell);
    input->setObjectName(QStringLiteral("field_%1").arg(int(f)));
    input->setPlaceholderText(utf8(shape.hint));
    input->setReadOnly(shape.readOnly);
    if (shape.maxLength > 0) input->setMaxLength(shape.maxLength);
    switch (shape.kind) {
    case Kind::whole:
    case Kind::hsn: input->setValidator(new WholeNumberInputFormatter(input)); break;
    case Kind::decimal: input->setValidator(new DecimalInputFormatter(input)); break;
    case Kind::text: break;
    }
    m_fields[f] = input;
    m_errors[f] = new QLabel(cell);
    m_errors[f]->setStyleSheet(QStringLiteral("color: #dc2626; font-size: 11px;"));
    m_errors[f]->hide();
    layout->addWidget(m_labels[f]);
    if (f == Barcode) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(input, 1);
        auto* scan = new QPushButton(QStringLiteral("⌁"), cell);
        scan->setObjectName(QStringLiteral("scanBarcode"));
        scan->setToolTip(QStringLiteral("Scan barcode"));
        connect(scan, &QPushButton::clicked, this, &AddProductScreen::scanBarcode);
        line->addWidget(scan);
        layout->addLayout(line);
    } else {
        layout->addWidget(input);
    }
    layout->addWidget(m_errors[f]);
    if (shape.maxLength > 0 && !shape.readOnly) {
        auto* counter = new QLabel(cell);
        counter->setAlignment(Qt::AlignRight);
        counter->setStyleSheet(QStringLiteral("color: #9ca3af; font-size: 10px;"));
        const int max = shape.maxLength;
        const auto count = [counter, max](const QString& text) {
            counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(max));
        };
        connect(input, &QLineEdit::textChanged, counter, count);
        count(QString());
        layout->addWidget(counter);
    }
    return cell;
}

QWidget* AddProductScreen::buildGstCell() {
    auto* cell = new QWidget(this);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(QStringLiteral("GST %"), cell));
    m_gst = new QComboBox(cell);
    m_gst->setObjectName(QStringLiteral("gstRate"));
    for (const QString& rate : ProductFormRules::gstRateChoices()) m_gst->addItem(rate + u'%', rate);
    layout->addWidget(m_gst);
    m_gstError = new QLabel(cell);
    m_gstError->setStyleSheet(QStringLiteral("color: #dc2626; font-size: 11px;"));
    m_gstError->hide();
    layout->addWidget(m_gstError);
    connect(m_gst, &QComboBox::activated, this, [this](int index) {
        m_gstRate = m_gst->itemData(index).toString();
        if (m_autovalidate) {
            m_gstError->clear();
            m_gstError->hide();
        }
    });
    return cell;
}

QBoxLayout* AddProductScreen::row(std::initializer_list<QWidget*> cells) {
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight);
    layout->setSpacing(12);
    for (QWidget* cell : cells) layout->addWidget(cell, 1, Qt::AlignTop);
    m_rows.push_back(layout);
    return layout;
}

CollapsibleCard* AddProductScreen::addCard(QBoxLayout* column, const QString& title, const QString& icon,
                                           QLayout* content, bool expanded) {
    auto* holder = new QWidget;
    holder->setLayout(content);
    content->setContentsMargins(0, 4, 0, 0);
    auto* card = new CollapsibleCard(title, icon, holder, expanded, m_column);
    column->addWidget(card);
    m_cards.push_back(card);
    return card;
}

CollapsibleCard* AddProductScreen::card(const QString& title) const {
    for (CollapsibleCard* c : m_cards)
        if (c->title() == title) return c;
    return nullptr;
}

std::vector<CollapsibleCard*> AddProductScreen::cards() const { return m_cards; }

QLabel* AddProductScreen::summaryValue(const QString& label) const {
    const auto it = m_summary.find(label);
    return it == m_summary.end() ? nullptr : it->second;
}

QString AddProductScreen::errorText(Field f) const { return m_errors[f]->isHidden() ? QString() : m_errors[f]->text(); }

QString AddProductScreen::gstError() const { return m_gstError->isHidden() ? QString() : m_gstError->text(); }

// ---- what the width, the trade and the state decide -----------------------------------------------

void AddProductScreen::applyLayout() {
    const bool desktop = Responsive::isDesktop(this);
    const bool narrow = Responsive::isMobile(this);
    m_panel->setVisible(desktop);
    m_divider->setVisible(desktop);
    m_header->setVisible(!desktop);
    m_column->setMaximumWidth(desktop ? 900 : 1000);
    m_hint->setVisible(!narrow);
    for (QBoxLayout* r : m_rows) r->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (const Field f : {Mrp, CostPrice})
        m_fields[f]->setPlaceholderText(
            utf8(narrow && kInputs[f].narrowHint ? kInputs[f].narrowHint : kInputs[f].hint));
    if (narrow) {
        m_saveButton->setMinimumWidth(0);
        m_saveButton->setMaximumWidth(QWIDGETSIZE_MAX);
        m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        static_cast<QBoxLayout*>(m_column->layout())->setAlignment(m_saveButton, Qt::Alignment());
    } else {
        m_saveButton->setFixedWidth(400);
        static_cast<QBoxLayout*>(m_column->layout())->setAlignment(m_saveButton, Qt::AlignHCenter);
    }
    m_savingLayer->setGeometry(m_body->rect());
}

void AddProductScreen::applyDomain() {
    m_healthcare = m_services.terms.currentDomain() == DomainType::healthcare;
    m_clinicalCard->setVisible(m_healthcare);
    m_cells[ReturnToSupplier]->setVisible(m_healthcare);
    m_labels[RefillDays]->setText(m_healthcare ? QStringLiteral("Prescription Duration (Days)")
                                               : utf8(kInputs[RefillDays].label));
    m_fields[RefillDays]->setPlaceholderText(m_healthcare ? QStringLiteral("How many days the prescription lasts")
                                                          : utf8(kInputs[RefillDays].hint));
    m_gstCell->setVisible(m_hsnApplicable);
    m_cells[HsnCode]->setVisible(m_hsnApplicable);
    // The checked inputs in the order they were first shown; one shown later joins at the end.
    for (int f = 0; f < kFieldCount; ++f) {
        const InputShape& shape = kInputs[f];
        const bool keyed = !shape.readOnly && (shape.required || shape.kind != Kind::text);
        if (!keyed || !fieldShown(Field(f))) continue;
        if (std::find(m_fieldOrder.begin(), m_fieldOrder.end(), Field(f)) == m_fieldOrder.end())
            m_fieldOrder.push_back(Field(f));
    }
    // An input that is no longer built shows no message.
    for (int f = 0; f < kFieldCount; ++f)
        if (!fieldShown(Field(f))) m_errors[f]->hide();
    if (!m_hsnApplicable) m_gstError->hide();
}

bool AddProductScreen::fieldShown(Field f) const {
    if (isHealthcareOnly(f) && !m_healthcare) return false;
    if (f == HsnCode && !m_hsnApplicable) return false;
    return true;
}

void AddProductScreen::refreshGstChoice() {
    const QString normalized = ProductFormRules::normalizeGstRate(m_gstRate);
    m_gst->setCurrentIndex(m_gst->findData(normalized));
}

void AddProductScreen::refreshClassification() {
    m_classificationSpinner->setVisible(m_loadingTaxonomy);
    m_classificationBody->setVisible(!m_loadingTaxonomy && !m_subCategories.empty());

    m_subCategoryBox->clear();
    int shown = 0;
    for (std::size_t i = 0; i < m_subCategories.size(); ++i) {
        const SubCategory& sub = m_subCategories[i];
        m_subCategoryBox->addItem(sub.name + QStringLiteral(" (") +
                                      ProductFormRules::categoryNameOf(sub, m_categoryNames) + u')',
                                  sub.remoteId);
        if (m_selectedSubCategoryId && sub.remoteId == *m_selectedSubCategoryId) shown = int(i);
    }
    m_subCategoryBox->setCurrentIndex(m_subCategories.empty() ? -1 : shown);

    m_productTypeBox->clear();
    if (m_productTypes.empty()) {
        m_productTypeBox->addItem(QStringLiteral("General"), qint64(0));
    } else {
        int typeIndex = 0;
        for (std::size_t i = 0; i < m_productTypes.size(); ++i) {
            m_productTypeBox->addItem(m_productTypes[i].name, m_productTypes[i].remoteId);
            if (m_selectedProductTypeId && m_productTypes[i].remoteId == *m_selectedProductTypeId) typeIndex = int(i);
        }
        m_productTypeBox->setCurrentIndex(typeIndex);
    }
    m_industry->setText(QStringLiteral("Industry: ") + m_selectedCategory);
    refreshSummary();
}

void AddProductScreen::refreshSummary() {
    const QString name = m_fields[Name]->text().trimmed();
    QLabel* nameValue = m_summary[QStringLiteral("Product Name")];
    nameValue->setText(name.isEmpty() ? QStringLiteral("— not entered —") : name);
    nameValue->setStyleSheet(name.isEmpty() ? QStringLiteral("color: #9ca3af;") : QStringLiteral("font-weight: 600;"));
    const auto orNotSet = [](const QString& text, const QString& none) { return text.isEmpty() ? none : text; };
    m_summary[QStringLiteral("Category")]->setText(orNotSet(m_selectedSubCategory, QStringLiteral("— not set —")));
    m_summary[QStringLiteral("Product Type")]->setText(orNotSet(m_selectedProductType, QStringLiteral("— not set —")));
    m_summary[QStringLiteral("SKU")]->setText(orNotSet(m_fields[Sku]->text(), QStringLiteral("— pending —")));
    m_headerSubtitle->setText(isEditing() ? QStringLiteral("Update the details of ") + m_fields[Name]->text()
                                          : QStringLiteral("Fill in the details to add a new item to your "
                                                           "digital warehouse"));
}

void AddProductScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void AddProductScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyDomain();
    applyLayout();
    if (m_firstShow) {
        m_firstShow = false;
        if (!isAncestorOf(QApplication::focusWidget())) m_fields[Name]->setFocus();
        // The label scan opens over the form once it has been shown.
        if (m_opening.startWithAiScan) QTimer::singleShot(0, this, &AddProductScreen::scanProductWithAi);
    }
}
