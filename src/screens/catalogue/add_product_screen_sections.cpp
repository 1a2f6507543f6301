// How the product form is built: its ten section cards in their order, each input's cell with its
// label, message and counter, the classification dropdowns, the description and the GST choice.
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "screens/catalogue/add_product_screen.h"
#include "screens/catalogue/collapsible_card.h"
#include "screens/catalogue/product_form_inputs.h"
#include "widgets/product_form_rules.h"
#include "widgets/busy_spinner.h"
#include "widgets/decimal_input_formatter.h"
#include "widgets/form_block.h"
#include "widgets/whole_number_input_formatter.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace inputs = ProductFormInputs;

namespace {

// The shape table hands its texts over as plain char pointers, so they are decoded as UTF-8 before
// they reach a widget.
QString utf8(const char* text) { return QString::fromUtf8(text); }

} // namespace

// The ten section cards in their order, then the save button.
void AddProductScreen::buildSections(QVBoxLayout* column) {
    // The cells come first because the rows below take them out of m_cells by field. The loop
    // covers every field, so a new one gets its cell here but shows in a card only once a row
    // below names it.
    for (int f = 0; f < kFieldCount; ++f) buildCell(Field(f));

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
    // Unlike the other cards, this one is also kept in a member of its own, besides its place in
    // m_cards.
    m_clinicalCard = addCard(column, QStringLiteral("Clinical & Technical"), QStringLiteral("✚"), clinical, true);

    auto* tax = new QVBoxLayout;
    tax->addLayout(row({m_cells[SalePrice], m_cells[Mrp], m_cells[CostPrice]}));
    m_hsnBox = new QCheckBox(QStringLiteral("This product has HSN Code && GST"), this); // "&&" shows one ampersand
    m_hsnBox->setObjectName(QStringLiteral("hsnApplicable"));
    auto* hsnSubtitle = plainLabel(QStringLiteral("Uncheck for tax-exempt or B2C-only items"), this, Role::caption);
    tax->addWidget(m_hsnBox);
    tax->addWidget(hsnSubtitle);
    m_gstCell = buildGstCell();
    tax->addLayout(row({m_gstCell, m_cells[HsnCode]}));
    addCard(column, QStringLiteral("Tax & Compliance"), QStringLiteral("₹"), tax, true);
    // toggled also fires when code changes the box, not only on a click, so setting it from code
    // runs this too. The flag is stored first, so applyDomain() runs with the new value in place.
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

    // The caption is picked once, while the form is built, so isEditing() must already give its
    // final answer when buildSections() runs. m_column must exist by then as well, as it is the
    // parent of this button and of every card.
    m_saveButton = new QPushButton(
        isEditing() ? QStringLiteral("UPDATE PRODUCT DATA") : QStringLiteral("ENROLL IN CATALOG"), m_column);
    m_saveButton->setObjectName(QStringLiteral("saveProduct"));
    m_saveButton->setFixedHeight(60);
    theme::setRole(m_saveButton, Role::primaryAction);
    connect(m_saveButton, &QPushButton::clicked, this, &AddProductScreen::save);
    // The alignment keeps the button at its own width in the middle, where a plain addWidget would
    // stretch it across the column.
    column->addWidget(m_saveButton, 0, Qt::AlignHCenter);
}

// Builds the editor, its label and its counter in a layout that has no parent yet. The widgets
// start as children of the screen and move under the card's holder when addCard() sets this layout
// on it.
QLayout* AddProductScreen::buildDescription() {
    auto* details = new QVBoxLayout;
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionInput"));
    m_description->setPlaceholderText(
        QStringLiteral("Enter optional product description, features, usage instructions, etc."));
    // Room for four lines of the editor's own font plus 16 pixels: a line spacing of 20 gives 4 *
    // 20 + 16 = 96.
    m_description->setFixedHeight(m_description->fontMetrics().lineSpacing() * 4 + 16);
    m_descriptionCounter = plainLabel(QString(), this, Role::caption);
    m_descriptionCounter->setAlignment(Qt::AlignRight);
    // The limit is kept by trimming after each change, as QPlainTextEdit has no maximum length of
    // its own. Signals are blocked while the trimmed text is put back, or this handler would run
    // again from inside itself. Replacing the text sends the cursor to the start, hence the move
    // to the end. After a paste of 1200 characters the local copy is cut too, so the counter reads
    // 1000/1000.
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
    // Set by hand once, since textChanged has not fired for an editor that is still empty.
    m_descriptionCounter->setText(QStringLiteral("0/1000"));
    auto* descriptionLabel = new QLabel(QStringLiteral("Product Description"), this);
    details->addWidget(descriptionLabel);
    details->addWidget(m_description);
    details->addWidget(m_descriptionCounter);
    return details;
}

// The spinner and the body with the dropdowns are separate widgets in one column, each kept in a
// member, so that one can be shown without the other. The lists are left empty here, and the
// industry line has no text yet.
QWidget* AddProductScreen::buildClassification() {
    auto* box = new QWidget(this);
    auto* layout = flushColumn(box);
    m_classificationSpinner = new BusySpinner(tone::primary, 28, box);
    m_classificationSpinner->setObjectName(QStringLiteral("classificationSpinner"));
    layout->addWidget(m_classificationSpinner, 0, Qt::AlignCenter);
    m_classificationBody = new QWidget(box);
    auto* body = flushColumn(m_classificationBody);
    body->addWidget(new QLabel(QStringLiteral("Shop Category"), m_classificationBody));
    m_subCategoryBox = new QComboBox(m_classificationBody);
    m_subCategoryBox->setObjectName(QStringLiteral("shopCategory"));
    body->addWidget(m_subCategoryBox);
    body->addWidget(new QLabel(QStringLiteral("Product Type"), m_classificationBody));
    m_productTypeBox = new QComboBox(m_classificationBody);
    m_productTypeBox->setObjectName(QStringLiteral("productType"));
    body->addWidget(m_productTypeBox);
    m_industry = plainLabel(QString(), m_classificationBody, Role::muted);
    m_industry->setObjectName(QStringLiteral("industry"));
    body->addWidget(m_industry);
    layout->addWidget(m_classificationBody);
    // Only the user's own choices run the cascade; the form's own refills of the lists do not.
    connect(m_subCategoryBox, &QComboBox::activated, this,
            [this](int index) { onSubCategoryChosen(m_subCategoryBox->itemData(index).toLongLong()); });
    // The handlers get the id stored as the item's data, not its position in the list. An item
    // without data gives 0, because toLongLong() on an invalid QVariant does.
    connect(m_productTypeBox, &QComboBox::activated, this,
            [this](int index) { onProductTypeChosen(m_productTypeBox->itemData(index).toLongLong()); });
    return box;
}

// Builds the input of one field from its shape and files it twice: the bare line edit in m_fields
// and the labelled block around it in m_cells. Both are indexed by the field, so a second call for
// the same field would replace the first one's entries.
QWidget* AddProductScreen::buildCell(Field f) {
    const inputs::Shape& shape = inputs::shape(f);
    auto* input = new QLineEdit;
    // The name ends in the numeric value of the field, so the field with value 3 is "field_3".
    // Reordering the enum therefore changes the names by which inputs are found.
    input->setObjectName(QStringLiteral("field_%1").arg(int(f)));
    input->setPlaceholderText(utf8(shape.hint));
    input->setReadOnly(shape.readOnly);
    // A maxLength of 0 means that the shape sets no limit: the line edit keeps its default, and no
    // counter is added below.
    if (shape.maxLength > 0) input->setMaxLength(shape.maxLength);
    // Whole numbers and HSN codes share one validator. Each validator is a child of its input and
    // is deleted with it, and plain text gets none.
    switch (shape.kind) {
    case inputs::Kind::whole:
    case inputs::Kind::hsn: input->setValidator(new WholeNumberInputFormatter(input)); break;
    case inputs::Kind::decimal: input->setValidator(new DecimalInputFormatter(input)); break;
    case inputs::Kind::text: break;
    }
    m_fields[f] = input;
    QWidget* field = input;
    // The barcode input shares its cell with a scan button, so a wrapper goes into the block in
    // its place. m_fields still holds the line edit itself, which lets other code treat this field
    // like the rest.
    if (f == Barcode) {
        field = new QWidget;
        auto* line = flushRow(field, 4);
        line->addWidget(input, 1);
        auto* scan = new QPushButton(QStringLiteral("⌁"), field);
        scan->setObjectName(QStringLiteral("scanBarcode"));
        scan->setToolTip(QStringLiteral("Scan barcode"));
        connect(scan, &QPushButton::clicked, this, &AddProductScreen::scanBarcode);
        line->addWidget(scan);
    }
    auto* cell = new FormBlock({{kCell, utf8(shape.label), field}}, this);
    m_cells[f] = cell;
    // A read-only input gets no counter, as the user cannot type towards its limit.
    if (shape.maxLength > 0 && !shape.readOnly) {
        auto* counter = plainLabel(QString(), cell, Role::caption);
        counter->setAlignment(Qt::AlignRight);
        const int max = shape.maxLength;
        // The lambda outlives this call, so it holds the label pointer and the limit by value.
        // With the label as the context of the connection below, it is dropped when the label is
        // destroyed.
        const auto count = [counter, max](const QString& text) {
            counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(max));
        };
        connect(input, &QLineEdit::textChanged, counter, count);
        // Run once by hand to show the starting state, for example "0/50" for a limit of 50.
        count(QString());
        cell->addWidget(counter);
    }
    return cell;
}

// Builds the rate dropdown with two hidden lines under it, one for the note on a stored rate and
// one for an error. Being separate labels, they can be shown together or singly.
QWidget* AddProductScreen::buildGstCell() {
    auto* cell = new QWidget(this);
    auto* layout = flushColumn(cell, 2);
    layout->addWidget(new QLabel(QStringLiteral("GST %"), cell));
    m_gst = new QComboBox(cell);
    m_gst->setObjectName(QStringLiteral("gstRate"));
    // The choices depend on the date the products service gives as today, and are read once while
    // the form is built. A rate "18" is listed as "18%" but carries "18" as its data, and that
    // bare text is what m_gstRate takes.
    for (const QString& rate : ProductFormRules::gstRateChoices(m_services.products.today()))
        m_gst->addItem(rate + u'%', rate);
    layout->addWidget(m_gst);
    // A stored rate that has since gone out of force says so beneath the choice.
    m_gstNote = plainLabel(QString(), cell, Role::errorText);
    m_gstNote->setObjectName(QStringLiteral("gstRateNote"));
    m_gstNote->hide();
    layout->addWidget(m_gstNote);
    m_gstError = plainLabel(QString(), cell, Role::errorText);
    m_gstError->hide();
    layout->addWidget(m_gstError);
    // activated fires for the user's own choice only. Code that selects a rate in the box does not
    // change m_gstRate or the note through this handler.
    connect(m_gst, &QComboBox::activated, this, [this](int index) {
        m_gstRate = m_gst->itemData(index).toString();
        showGstRateNote();
        if (m_autovalidate) {
            m_gstError->clear();
            m_gstError->hide();
        }
    });
    return cell;
}

// Puts cells side by side with equal stretch, so they share the width evenly. Top alignment keeps
// the inputs level when one cell grows taller than its neighbours. The layout has no parent until
// the caller adds it, and m_rows remembers it in the order of creation.
QBoxLayout* AddProductScreen::row(std::initializer_list<QWidget*> cells) {
    auto* layout = new QBoxLayout(QBoxLayout::LeftToRight);
    layout->setSpacing(12);
    for (QWidget* cell : cells) layout->addWidget(cell, 1, Qt::AlignTop);
    m_rows.push_back(layout);
    return layout;
}

// Wraps a layout that has no parent yet in a holder widget, which takes it over along with the
// widgets in it, and puts the holder in a card. m_cards follows the order of the calls, which is
// also the order on the screen.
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
