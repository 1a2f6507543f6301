/*
 * Builds the frame of the product form and keeps what it shows in step with the window's width,
 * the shop's trade and the loaded taxonomy. The constructor has buildView create the widgets once;
 * the apply and refresh methods then only push member state into them, so they can be run again at
 * any time after that. applyDomain settles which inputs belong to the trade, applyLayout arranges
 * them for the width, and a resize or a show runs these again. refreshClassification refills the
 * two dropdowns from the taxonomy members and ends in refreshSummary, which copies the name,
 * classification and SKU into the side panel.
 */
#include "screens/catalogue/add_product_screen.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>

#include "screens/catalogue/collapsible_card.h"
#include "screens/catalogue/product_form_inputs.h"
#include "widgets/form_block.h"
#include "widgets/product_form_rules.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/shell/terminology_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace inputs = ProductFormInputs;

namespace {

// Takes null-terminated UTF-8. The tables below hold symbols such as ▣ that take several bytes
// each, so a Latin-1 reading would garble them.
QString utf8(const char* text) { return QString::fromUtf8(text); }

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent, Role::overline);
    return label;
}

} // namespace

// m_editingProduct is copied from m_opening, not from the `opening` parameter, which has been
// moved from by then. This relies on m_opening being declared before m_editingProduct in the
// class. The services are held as references, so they must outlive the screen.
AddProductScreen::AddProductScreen(Services services, Opening opening, std::chrono::milliseconds taxonomyWait,
                                   QWidget* parent)
    : QWidget(parent), m_services(services), m_opening(std::move(opening)), m_taxonomyWait(taxonomyWait),
      m_editingProduct(m_opening.product) {
    setObjectName(QStringLiteral("AddProductScreen"));
    // Comes first because the calls after it dereference the widgets it creates.
    buildView();
    setInitialValues();
    applyDomain();
    applyLayout();
    // The taxonomy is still marked as loading here, so this shows the spinner and hides the
    // dropdowns until a later refresh.
    refreshClassification();
    refreshSummary();

    // Fires only while the focus is on this screen or one of its children, so Ctrl+S elsewhere in
    // the window does not save this form.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, this, &AddProductScreen::save,
                  Qt::WidgetWithChildrenShortcut);

    // A product being edited keeps the SKU it already has.
    if (!isEditing()) generateInitialSku();
    loadTaxonomy();
    m_fields[Name]->setFocus();
}

AddProductScreen::~AddProductScreen() = default;

// ---- frame ---------------------------------------------------------------------------------------

void AddProductScreen::buildView() {
    auto* outer = flushColumn(this, 0);
    outer->addWidget(buildAppBar());

    // Holds everything under the app bar. The saving layer takes its size from this widget, so it
    // covers the panel and the form but not the bar.
    m_body = new QWidget(this);
    auto* bodyLayout = flushRow(m_body, 0);
    m_panel = buildSummaryPanel();
    bodyLayout->addWidget(m_panel);
    m_divider = new QFrame(m_body);
    m_divider->setFixedWidth(1);
    theme::setRole(m_divider, Role::rule);
    bodyLayout->addWidget(m_divider);

    m_scroll = scrollPage(nullptr, m_body);
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    auto* canvas = new QWidget(m_scroll);
    auto* canvasLayout = new QVBoxLayout(canvas);
    canvasLayout->setContentsMargins(0, 0, 0, 24);
    m_header = buildHeader();
    canvasLayout->addWidget(m_header);
    m_column = new QWidget(canvas);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Centred, as wide as the limit allows.
    auto* centred = new QHBoxLayout;
    // The zero stretches take nothing until the column reaches its maximum width, then share what
    // is left: a 1200 pixel canvas with a 900 pixel limit leaves 150 on either side.
    centred->addStretch(0);
    centred->addWidget(m_column, 1);
    centred->addStretch(0);
    canvasLayout->addLayout(centred);
    canvasLayout->addStretch(1);
    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);

    // Has to run before the connections below, which dereference the whole of m_fields; the array
    // starts out as null pointers.
    buildSections(column);

    m_scroll->setWidget(canvas);
    bodyLayout->addWidget(m_scroll, 1);
    outer->addWidget(m_body, 1);

    // The covering layer of a save: it takes the pointer while the keyboard bindings stay live.
    m_savingLayer = new QWidget(m_body);
    // No layout manages this layer, so applyLayout sets its geometry by hand. It is created after
    // the panel and the scroll area, which stacks it above them.
    m_savingLayer->setObjectName(QStringLiteral("savingLayer"));
    m_savingLayer->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(m_savingLayer, Role::scrim);
    auto* layerLayout = new QVBoxLayout(m_savingLayer);
    layerLayout->addWidget(new BusySpinner(tone::primary, 36, m_savingLayer), 0, Qt::AlignCenter);
    m_savingLayer->hide();

    // Enter moves on to the next input, as Tab does.
    for (int f = 0; f < kFieldCount; ++f)
        connect(m_fields[f], &QLineEdit::returnPressed, this, [this, f] {
            // The focus chain is a ring, so the search ends at the starting input at the latest.
            // Hidden and disabled widgets are passed over: with the HSN cell hidden, Enter skips
            // its input.
            QWidget* next = m_fields[f]->nextInFocusChain();
            while (next != m_fields[f] &&
                   !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
                next = next->nextInFocusChain();
            // With the Tab reason a line edit selects its whole text, so typing replaces the old
            // value just as after a real Tab.
            next->setFocus(Qt::TabFocusReason);
        });
    // textEdited comes from the user's typing and not from setText, so filling the form from code
    // raises no messages here.
    for (int f = 0; f < kFieldCount; ++f)
        connect(m_fields[f], &QLineEdit::textEdited, this, [this, f] {
            // Starts false, so a fresh form is not marked wrong while it is being filled in. Once
            // it is set, an edit rechecks only its own input, and a passing value clears the
            // message with an empty string.
            if (m_autovalidate) {
                m_cells[f]->setError(kCell, validateField(Field(f)).value_or(QString()));
            }
        });
    // textChanged, unlike textEdited above, also follows setText, so a name or SKU put in by code
    // reaches the summary too.
    connect(m_fields[Name], &QLineEdit::textChanged, this, [this] { refreshSummary(); });
    connect(m_fields[Sku], &QLineEdit::textChanged, this, [this] { refreshSummary(); });
}

QWidget* AddProductScreen::buildAppBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("appBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 10, 16, 10);
    // The wording is chosen once, at build time; isEditing() can be asked already because the
    // initialiser list has set m_opening.
    m_title = plainLabel(isEditing() ? QStringLiteral("Update Product") : QStringLiteral("Inventory Enrollment"), bar,
                         Role::title);
    m_title->setObjectName(QStringLiteral("screenTitle"));
    m_aiScan = new QPushButton(QStringLiteral("AI Scan"), bar);
    m_aiScan->setObjectName(QStringLiteral("aiScan"));
    connect(m_aiScan, &QPushButton::clicked, this, &AddProductScreen::scanProductWithAi);
    m_hint = plainLabel(QStringLiteral("Ctrl+S: Save  ·  Esc: Cancel"), bar, Role::caption);
    m_hint->setObjectName(QStringLiteral("shortcutHint"));
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_aiScan);
    layout->addWidget(m_hint);
    return bar;
}

// Builds the side panel shown on desktop widths and registers its value labels in m_summary. The
// values stay blank until refreshSummary fills them.
QWidget* AddProductScreen::buildSummaryPanel() {
    auto* scroll = scrollPage(nullptr, this);
    scroll->setObjectName(QStringLiteral("summaryPanel"));
    scroll->setFixedWidth(300);
    auto* panel = new QWidget(scroll);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* icon = plainLabel(isEditing() ? QStringLiteral("✎") : QStringLiteral("✚"), panel, Role::headline);
    auto* heading =
        new QLabel(isEditing() ? QStringLiteral("MODIFY RECORD") : QStringLiteral("ENROLL NEW ITEM"), panel);
    theme::setRole(heading, Role::sectionTitle);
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
    // These labels are also the keys of m_summary and must match the ones refreshSummary uses. Its
    // operator[] would insert a null pointer for an unknown key and then dereference it.
    const std::pair<const char*, const char*> rows[] = {
        {"Product Name", "▣"}, {"Category", "◫"}, {"Product Type", "◇"}, {"SKU", "#"}};
    for (const auto& [label, glyph] : rows) {
        auto* line = new QHBoxLayout;
        line->addWidget(new QLabel(utf8(glyph), panel), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        // Upper case is for display only; the map key keeps the spelling of the table, "Product
        // Name" and not "PRODUCT NAME".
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
    // Text only, binding nothing: Ctrl+S is bound in the constructor and Enter in buildView, so a
    // change there needs one here.
    const std::pair<const char*, const char*> keys[] = {{"Ctrl + S", "Save / Enroll product"},
                                                        {"Tab", "Move to next field"},
                                                        {"Shift + Tab", "Move to previous field"},
                                                        {"Enter", "Advance to next field"},
                                                        {"Esc", "Discard & go back"}};
    for (const auto& [key, meaning] : keys) {
        auto* line = new QHBoxLayout;
        auto* cap = plainLabel(utf8(key), panel, Role::keyHint);
        line->addWidget(cap);
        line->addWidget(new QLabel(utf8(meaning), panel), 1);
        layout->addLayout(line);
    }
    layout->addStretch(1);
    scroll->setWidget(panel);
    return scroll;
}

// Stands in for the side panel on widths where applyLayout hides that panel. refreshSummary writes
// the subtitle.
QWidget* AddProductScreen::buildHeader() {
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("decorativeHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    theme::setRole(band, Role::toneBar);
    auto* layout = new QVBoxLayout(band);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = plainLabel(isEditing() ? QStringLiteral("Modify Record") : QStringLiteral("Enroll New Item"), band,
                             Role::headline);
    m_headerSubtitle = new QLabel(band);
    m_headerSubtitle->setObjectName(QStringLiteral("headerSubtitle"));
    m_headerSubtitle->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(m_headerSubtitle);
    return band;
}

// Matches the title exactly, case included. The first card wins if two share a title, and null
// means none has it.
CollapsibleCard* AddProductScreen::card(const QString& title) const {
    for (CollapsibleCard* c : m_cards)
        if (c->title() == title) return c;
    return nullptr;
}

std::vector<CollapsibleCard*> AddProductScreen::cards() const { return m_cards; }

QLabel* AddProductScreen::summaryValue(const QString& label) const {
    // find rather than operator[], so an unknown label gives null and adds no empty entry to the
    // map.
    const auto it = m_summary.find(label);
    return it == m_summary.end() ? nullptr : it->second;
}

QString AddProductScreen::errorText(Field f) const { return m_cells[f]->error(kCell); }

// isHidden() tells the label's own state and not that of its parents, so the message is still
// reported while the screen itself is not showing.
QString AddProductScreen::gstError() const { return m_gstError->isHidden() ? QString() : m_gstError->text(); }

// ---- what the width, the trade and the state decide -----------------------------------------------

void AddProductScreen::applyLayout() {
    // A width that is neither desktop nor mobile gets the header band in place of the panel, with
    // the cells of a row still side by side.
    const bool desktop = Responsive::isDesktop(this);
    const bool narrow = Responsive::isMobile(this);
    m_panel->setVisible(desktop);
    m_divider->setVisible(desktop);
    m_header->setVisible(!desktop);
    m_column->setMaximumWidth(desktop ? 900 : 1000);
    m_hint->setVisible(!narrow);
    // Turning the direction of the existing layouts keeps the inputs, with their text and focus,
    // where a rebuild would lose them.
    for (QBoxLayout* r : m_rows) r->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    for (const Field f : {Mrp, CostPrice})
        m_fields[f]->setPlaceholderText(
            utf8(narrow && inputs::shape(f).narrowHint ? inputs::shape(f).narrowHint : inputs::shape(f).hint));
    if (narrow) {
        // Undoes setFixedWidth(400) from the wide case, which pins both the minimum and the
        // maximum. Without this a window made narrow would keep a 400 pixel button.
        m_saveButton->setMinimumWidth(0);
        m_saveButton->setMaximumWidth(QWIDGETSIZE_MAX);
        m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // No alignment lets the button fill the column's width. The call looks only at the
        // layout's direct items, so the button must sit in the column itself and not in a nested
        // layout.
        static_cast<QBoxLayout*>(m_column->layout())->setAlignment(m_saveButton, Qt::Alignment());
    } else {
        m_saveButton->setFixedWidth(400);
        static_cast<QBoxLayout*>(m_column->layout())->setAlignment(m_saveButton, Qt::AlignHCenter);
    }
    m_savingLayer->setGeometry(m_body->rect());
}

// Runs at construction and again on each show, so a change of trade is picked up when the form
// next appears. Inputs that get hidden keep their text; only their messages are cleared.
void AddProductScreen::applyDomain() {
    m_healthcare = m_services.terms.currentDomain() == DomainType::healthcare;
    m_clinicalCard->setVisible(m_healthcare);
    m_cells[ReturnToSupplier]->setVisible(m_healthcare);
    m_cells[RefillDays]->label(kCell)->setText(m_healthcare ? QStringLiteral("Prescription Duration (Days)")
                                                            : utf8(inputs::shape(RefillDays).label));
    m_fields[RefillDays]->setPlaceholderText(m_healthcare ? QStringLiteral("How many days the prescription lasts")
                                                          : utf8(inputs::shape(RefillDays).hint));
    m_gstCell->setVisible(m_hsnApplicable);
    m_cells[HsnCode]->setVisible(m_hsnApplicable);
    // The checked inputs in the order they were first shown; one shown later joins at the end.
    for (int f = 0; f < kFieldCount; ++f) {
        const inputs::Shape& shape = inputs::shape(Field(f));
        // Leaves out read-only inputs and optional plain text. An optional input of another kind
        // stays in, since what is typed there can still be malformed.
        const bool keyed = !shape.readOnly && (shape.required || shape.kind != inputs::Kind::text);
        if (!keyed || !fieldShown(Field(f))) continue;
        // Keeps repeated calls from adding duplicates. If A and C show first and B later, the
        // order is A, C, B. Nothing is removed when an input is hidden again, so being listed does
        // not prove that it is showing.
        if (std::find(m_fieldOrder.begin(), m_fieldOrder.end(), Field(f)) == m_fieldOrder.end())
            m_fieldOrder.push_back(Field(f));
    }
    // An input that is no longer built shows no message.
    for (int f = 0; f < kFieldCount; ++f)
        if (!fieldShown(Field(f))) m_cells[f]->setError(kCell, QString());
    // gstError() goes by the label's hidden state, so hiding it is what clears the message.
    if (!m_hsnApplicable) m_gstError->hide();
}

// Answers from the trade and the HSN flag, not from widget visibility, so it also holds before the
// form is shown. applyDomain hides cells by the same conditions; a rule changed here needs the
// matching change there.
bool AddProductScreen::fieldShown(Field f) const {
    if (inputs::isHealthcareOnly(f) && !m_healthcare) return false;
    if (f == HsnCode && !m_hsnApplicable) return false;
    return true;
}

void AddProductScreen::refreshGstChoice() {
    const QString normalized = ProductFormRules::normalizeGstRate(m_gstRate);
    // An empty rate that matches no entry leaves −1, which shows the dropdown with nothing chosen.
    int index = m_gst->findData(normalized);
    // A stored rate the list no longer offers (3 %, 0.25 %, an old rate) is shown as it is, so the
    // product opens and saves with its own rate.
    if (index < 0 && !normalized.isEmpty()) {
        // The entry carries the bare rate as its data, so a rate of 3 reads "3%" but is stored as
        // "3". The next call finds it through findData and does not add it twice.
        m_gst->addItem(normalized + u'%', normalized);
        index = m_gst->count() - 1;
    }
    m_gst->setCurrentIndex(index);
    // Called outright because setCurrentIndex signals no change when the index stays the same,
    // while the rate or the HSN flag may have changed.
    showGstRateNote();
}

void AddProductScreen::showGstRateNote() {
    // The day comes from the product service and not from the system clock directly. Without HSN
    // there is no rate to judge, so the note is empty and its label hidden.
    const QString note = m_hsnApplicable ? GstRateRules::staleNote(ProductFormRules::readDecimal(m_gstRate), m_services.products.today())
                                         : QString();
    m_gstNote->setText(note);
    m_gstNote->setVisible(!note.isEmpty());
}

void AddProductScreen::refreshClassification() {
    // While loading only the spinner shows; after that the dropdowns show if there are
    // subcategories, and neither shows if there are none.
    m_classificationSpinner->setVisible(m_loadingTaxonomy);
    m_classificationBody->setVisible(!m_loadingTaxonomy && !m_subCategories.empty());

    // Clearing and refilling a combo box can emit currentIndexChanged, though not `activated`. A
    // handler on the former would run in the middle of this refill.
    m_subCategoryBox->clear();
    int shown = 0;
    for (std::size_t i = 0; i < m_subCategories.size(); ++i) {
        const SubCategory& sub = m_subCategories[i];
        m_subCategoryBox->addItem(sub.name + QStringLiteral(" (") +
                                      ProductFormRules::categoryNameOf(sub, m_categoryNames) + u')',
                                  sub.remoteId);
        // With ids 11, 14 and 20 and 14 selected, `shown` becomes 1. With no selection, or an id
        // not in the list, it stays 0 and the first entry is displayed; the selected id itself is
        // not changed here.
        if (m_selectedSubCategoryId && sub.remoteId == *m_selectedSubCategoryId) shown = int(i);
    }
    m_subCategoryBox->setCurrentIndex(m_subCategories.empty() ? -1 : shown);

    m_productTypeBox->clear();
    if (m_productTypes.empty()) {
        // One entry with id 0 keeps the dropdown from standing blank when there are no product
        // types to offer.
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
    // The summary shows the names of the selection, so it has to follow any refresh of the
    // classification.
    refreshSummary();
}

void AddProductScreen::refreshSummary() {
    // Trimmed so that a name of spaces alone counts as not entered.
    const QString name = m_fields[Name]->text().trimmed();
    QLabel* nameValue = m_summary[QStringLiteral("Product Name")];
    nameValue->setText(name.isEmpty() ? QStringLiteral("— not entered —") : name);
    theme::setRole(nameValue, name.isEmpty() ? Role::faint : Role::strong);
    const auto orNotSet = [](const QString& text, const QString& none) { return text.isEmpty() ? none : text; };
    // The row labelled Category shows the chosen subcategory; m_selectedCategory goes to the
    // Industry line in refreshClassification.
    m_summary[QStringLiteral("Category")]->setText(orNotSet(m_selectedSubCategory, QStringLiteral("— not set —")));
    m_summary[QStringLiteral("Product Type")]->setText(orNotSet(m_selectedProductType, QStringLiteral("— not set —")));
    m_summary[QStringLiteral("SKU")]->setText(orNotSet(m_fields[Sku]->text(), QStringLiteral("— pending —")));
    // While editing, the subtitle follows the name as it is being typed, not the stored one.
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
    // Before applyLayout, in the same order as in the constructor.
    applyDomain();
    applyLayout();
    // Later shows refresh only the trade and the layout; without the flag they could move the
    // focus and open the label scan again. The zero timer puts the scan off to the next turn of
    // the event loop and is dropped if the form is destroyed first.
    if (m_firstShow) {
        m_firstShow = false;
        // Focus already inside the form is left alone. With no focus widget at all isAncestorOf
        // gets null and returns false, so the name input takes the focus.
        if (!isAncestorOf(QApplication::focusWidget())) m_fields[Name]->setFocus();
        // The label scan opens over the form once it has been shown.
        if (m_opening.startWithAiScan) QTimer::singleShot(0, this, &AddProductScreen::scanProductWithAi);
    }
}
