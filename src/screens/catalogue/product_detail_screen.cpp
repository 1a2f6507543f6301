/*
 * Shows one product in full: a header with its actions and chips over tabs for its overview,
 * batches and sales. load() fetches batches, sales and product through runAsync, its callback
 * stores them in the members, and present() then rebuilds the header and the tab pages from those
 * members, which the exports read too. A saved edit comes back through load(), while a successful
 * delete ends in finish(). The action buttons outlive each header, so they must be moved out
 * before it is deleted.
 */
#include "screens/catalogue/product_detail_screen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/catalogue/product_form_routes.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/inventory_services.h"
#include "services/billing/invoice_service.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "utils/system_time.h"
#include "widgets/back_button.h"
#include "widgets/card_row_delegate.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_model.h"
#include "widgets/paged_list_view.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

using catalogue::decimal;
using catalogue::rupees;

// The results of one load, carried together so that a failed load replaces none of them. An empty
// `product` leaves the screen with the one it has.
struct Loaded {
    std::vector<ProductBatch> batches;
    std::vector<InvoiceLineItem> sales;
    std::optional<Product> product;
};

// Month names come out in English whatever the system's locale.
QString english(const QDateTime& at, const char* pattern) {
    return QLocale(QLocale::English).toString(at, QString::fromLatin1(pattern));
}

// Only a missing text becomes "N/A"; one that is set but empty is returned as it is. filled()
// treats both alike.
QString orNa(const std::optional<QString>& text) { return text ? *text : QStringLiteral("N/A"); }

bool filled(const std::optional<QString>& text) { return text && !text->isEmpty(); }

QColor toneColour(ProductDetailScreen::Tone kind) {
    switch (kind) {
    case ProductDetailScreen::Tone::warning: return tone::warning;
    case ProductDetailScreen::Tone::highlighted: return tone::success;
    case ProductDetailScreen::Tone::neutral: return tone::inkMuted;
    case ProductDetailScreen::Tone::normal: break;
    }
    return tone::accent;
}

QLabel* chip(const QString& text, QWidget* parent) {
    auto* label = plainLabel(text, parent, Role::bannerChip);
    label->setObjectName(QStringLiteral("chip"));
    return label;
}

// A card of labelled rows in one or two columns.
class Section {
public:
    // The Section itself is needed only while the card is filled; the frame belongs to `parent`
    // and outlasts it. sectionValue() finds the card by this object name, so a title asked for
    // there must match exactly.
    Section(const QString& title, QWidget* parent, bool twoColumns)
        : m_frame(new QFrame(parent)), m_columns(twoColumns ? 2 : 1) {
        m_frame->setObjectName(QStringLiteral("section:") + title);
        theme::setRole(m_frame, Role::card);
        auto* column = new QVBoxLayout(m_frame);
        auto* heading = plainLabel(title, m_frame, Role::sectionTitle);
        column->addWidget(heading);
        m_grid = new QGridLayout;
        column->addLayout(m_grid);
    }
    // Returns the section so that calls can be chained. Label and value are also kept as
    // properties, which sectionValue() reads instead of the labels on screen.
    Section& row(const QString& label, const QString& value) {
        auto* cell = new QWidget(m_frame);
        cell->setObjectName(QStringLiteral("row"));
        cell->setProperty("label", label);
        cell->setProperty("value", value);
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 4, 0, 4);
        auto* caption = plainLabel(label, cell, Role::caption);
        auto* text = plainLabel(value, cell);
        text->setWordWrap(true);
        stack->addWidget(caption);
        stack->addWidget(text);
        // Cells fill row by row. With two columns the third cell, m_count 2, lands in row 1,
        // column 0; with one column it lands in row 2.
        m_grid->addWidget(cell, m_count / m_columns, m_count % m_columns);
        ++m_count;
        return *this;
    }
    QFrame* frame() const { return m_frame; }

private:
    QFrame* m_frame;
    QGridLayout* m_grid = nullptr;
    int m_columns;
    int m_count = 0;
};

// A tab with nothing to list: its symbol over `text`, in the middle of the tab.
QWidget* emptyTab(const QString& icon, const QString& text) {
    auto* scroll = scrollPage();
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* symbol = plainLabel(icon, page, Role::symbol);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(text, page), 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}

// A tab's list of cards painted from `rows` (a product's batches, its last sales: all known at once).
template <class Row>
QWidget* cardList(const std::vector<Row>& rows, typename PagedRowsModel<Row>::Show show) {
    // The view has no parent until it is added as a tab. Setting a model does not hand over its
    // ownership, so the model is made a child of the view and goes when rebuildTabs() drops the
    // page.
    auto* view = new PagedListView;
    view->setItemDelegate(new CardRowDelegate(view, false));
    auto* model = new PagedRowsModel<Row>({}, std::move(show), view);
    model->setRows(rows);
    view->setModel(model);
    return view;
}

} // namespace

// Keeps its own copy of the product, so there is something to show even if the load fails. Only
// the lasting parts are built here: the pane, the tab widget and the action buttons. The header
// and the tab pages come from present().
ProductDetailScreen::ProductDetailScreen(AppContext& context, const Product& product, QWidget* parent)
    : QWidget(parent), m_context(context), m_product(product) {
    setObjectName(QStringLiteral("ProductDetailScreen"));
    AuthService& auth = context.auth();
    // The permissions are read once, here. Without the edit or delete right that button is not
    // made, and the loops over the buttons skip its null pointer. The export buttons are made in
    // either case, but placed only with the view right.
    m_canView = auth.hasPermission(QStringLiteral("inventory_view"));
    m_canEdit = auth.hasPermission(QStringLiteral("inventory_edit"));
    m_canDelete = auth.hasPermission(QStringLiteral("inventory_delete"));

    auto* outer = flushColumn(this);
    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::accent);
    outer->addWidget(m_pages);
    auto* shown = new QWidget(m_pages);
    m_shown = flushColumn(shown);
    m_tabs = new QTabWidget(shown);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_pages->setContent(shown);

    // The header's actions live as long as the screen; the header around them is rebuilt.
    m_exports = catalogue::exportButtons(this);
    connect(m_exports.excel, &QPushButton::clicked, this, &ProductDetailScreen::exportExcel);
    connect(m_exports.pdf, &QPushButton::clicked, this, &ProductDetailScreen::exportPdf);
    if (m_canEdit) {
        m_edit = new QPushButton(QStringLiteral("✎"), this);
        m_edit->setObjectName(QStringLiteral("edit"));
        connect(m_edit, &QPushButton::clicked, this, &ProductDetailScreen::edit);
    }
    if (m_canDelete) {
        m_delete = new QPushButton(QStringLiteral("🗑"), this);
        m_delete->setObjectName(QStringLiteral("delete"));
        connect(m_delete, &QPushButton::clicked, this, &ProductDetailScreen::confirmDelete);
    }
    // These are children of the screen with no place in a layout yet, so they stay hidden until
    // buildHeader() places them.
    for (QPushButton* b : {m_exports.excel, m_exports.pdf, m_edit, m_delete})
        if (b) b->hide();
    load();
}

// Also true while a delete runs, since confirmDelete() puts up the same busy pane.
bool ProductDetailScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

// Expired is tested first, so near expiry is left for batches still in date. The days must run
// from 1 up to, but not including, kNearExpiryDays: a batch exactly that many days away is `none`,
// as is one without an expiry date.
ProductDetailScreen::ExpiryState ProductDetailScreen::expiryState(const ProductBatch& batch, const QDateTime& now) {
    if (!batch.expiryDate) return ExpiryState::none;
    if (batch.isExpired(now)) return ExpiryState::expired;
    const int days = batch.daysToExpiry(now);
    return days >= 1 && days < kNearExpiryDays ? ExpiryState::nearExpiry : ExpiryState::none;
}

// ---- loading ----

void ProductDetailScreen::load() {
    m_pages->showBusy();
    // The services and the id are fetched here and captured by themselves, so the work function
    // reads no member of the screen.
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    InvoiceService* invoices = &m_context.billing().invoices();
    ProductService* products = &m_context.inventory().products();
    const QString productId = m_product.productId;
    runAsync(
        this,
        [batches, invoices, products, productId] {
            Loaded loaded;
            loaded.batches = batches->getBatchesForProduct(productId);
            loaded.sales = invoices->getProductSales(productId);
            loaded.product = products->getProduct(productId);
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            if (result.ok()) {
                m_batches = std::move(result.value->batches);
                m_sales = std::move(result.value->sales);
                if (result.value->product) m_product = *result.value->product;
            } else {
                // What was shown stays; the failure is said, not hidden behind an empty list.
                SnackBar::showError(this, result.message());
            }
            // After success and failure alike the pane is brought back and the page rebuilt before
            // loaded() is sent, so a listener finds the new widgets in place.
            m_pages->showContent();
            present();
            Q_EMIT loaded();
        });
}

// Can run after each load, as it builds everything from the members. The open tab is noted first
// because rebuildTabs() removes them all; on the first run there are none, the index is -1 and
// nothing is restored.
void ProductDetailScreen::present() {
    const int tab = m_tabs->currentIndex();
    if (m_header) {
        // Deleting the header deletes its children, so the actions are moved back to the screen
        // first; otherwise the next header would be built from dangling pointers. setParent() also
        // hides them, and buildHeader() shows those it places.
        for (QPushButton* b : {m_exports.excel, m_exports.pdf, m_edit, m_delete})
            if (b) b->setParent(this);
        delete m_header;
    }
    m_header = buildHeader();
    m_shown->insertWidget(0, m_header);
    m_header->show();
    // The layout takes out a widget it already holds before adding it again, so the tabs keep a
    // single place below the new header.
    m_shown->addWidget(m_tabs, 1);
    rebuildTabs();
    if (tab >= 0) m_tabs->setCurrentIndex(tab);
    m_exports.excel->setEnabled(!m_batches.empty());
    m_exports.pdf->setEnabled(!m_batches.empty());
}

QWidget* ProductDetailScreen::buildHeader() {
    const Product& p = m_product;
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setMinimumHeight(140);
    theme::setRole(header, Role::banner);
    auto* column = new QVBoxLayout(header);
    auto* toolbar = new QHBoxLayout;
    // In place first, so that the actions moved into it are reparented before they are shown.
    column->addLayout(toolbar);
    toolbar->addWidget(backButton(this));
    toolbar->addStretch(1);
    if (m_canView) {
        toolbar->addWidget(m_exports.excel);
        toolbar->addWidget(m_exports.pdf);
        m_exports.excel->show();
        m_exports.pdf->show();
    }
    for (QPushButton* b : {m_edit, m_delete}) {
        if (!b) continue;
        toolbar->addWidget(b);
        b->show();
    }

    auto* nameRow = new QHBoxLayout;
    if (p.isPrescriptionRequired) {
        auto* rx = plainLabel(QStringLiteral("Rx"), header, Role::solidBadge, tone::danger);
        rx->setObjectName(QStringLiteral("rxBadge"));
        nameRow->addWidget(rx);
    }
    // Made empty first, because the text is cut with the metrics of this label's own font. The cut
    // is at a fixed 700 pixels, whatever the window's width; the tooltip keeps the whole name.
    auto* name = plainLabel(QString(), header, Role::headline);
    name->setObjectName(QStringLiteral("name"));
    name->setText(name->fontMetrics().elidedText(p.name, Qt::ElideRight, 700));
    name->setToolTip(p.name);
    nameRow->addWidget(name, 1);
    column->addLayout(nameRow);
    auto* generic = new QLabel(filled(p.genericName) ? *p.genericName : QStringLiteral("Product Details"), header);
    generic->setObjectName(QStringLiteral("generic"));
    column->addWidget(generic);
    auto* chips = new QHBoxLayout;
    for (const QString& text : {p.category, p.subCategory, p.productType}) chips->addWidget(chip(text, header));
    if (filled(p.brand)) chips->addWidget(chip(*p.brand, header));
    if (p.category == kHealthCategory) {
        chips->addWidget(chip(p.formulation, header));
        chips->addWidget(chip(QStringLiteral("Schedule ") + p.scheduleType, header));
    }
    chips->addStretch(1);
    column->addLayout(chips);
    return header;
}

void ProductDetailScreen::rebuildTabs() {
    // removeTab() takes a page out without deleting it, so each old page is disposed of here.
    // m_overview is then set anew at once, so that the figure and section lookups read the new
    // page.
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        page->deleteLater();
    }
    m_overview = buildOverview();
    m_tabs->addTab(m_overview, QStringLiteral("Overview"));
    m_tabs->addTab(buildBatches(), QStringLiteral("Batches"));
    m_tabs->addTab(buildSales(), QStringLiteral("Sales"));
}

// ---- overview ----

QWidget* ProductDetailScreen::figure(const QString& title, const QString& value, const QString& small, Tone tone) {
    // Made without a parent; buildOverview() gives it one. figureCard() finds it by its object
    // name, figureTone() reads the `tone` property, and figureValue() looks for the label named
    // "value".
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("figure:") + title);
    card->setProperty("tone", int(tone));
    const QColor colour = toneColour(tone);
    theme::setRole(card, Role::card, colour);
    auto* column = new QVBoxLayout(card);
    column->addWidget(new QLabel(title, card));
    auto* text = plainLabel(value, card, Role::amount, colour);
    text->setObjectName(QStringLiteral("value"));
    column->addWidget(text);
    auto* under = plainLabel(small, card, Role::faint);
    column->addWidget(under);
    return card;
}

QWidget* ProductDetailScreen::buildOverview() {
    const Product& p = m_product;
    // Judged once for each build: it sets two or four figures to a row and one or two columns in
    // the sections.
    const bool mobile = Responsive::isMobile(this);
    auto* scroll = scrollPage();
    auto* page = new QWidget(scroll);
    page->setMaximumWidth(1000);
    auto* column = new QVBoxLayout(page);

    auto* figures = new QGridLayout;
    const int figureColumns = mobile ? 2 : 4;
    // Stock equal to the trigger already warns: with a trigger of 10, 10 on hand is a warning and
    // 11 is not. The margin is compared before rounding, so 20.04 is shown as 20.0% and
    // highlighted, while exactly 20 is neutral.
    const std::vector<QWidget*> cards = {
        figure(QStringLiteral("Total Stock"), QString::number(p.totalStock), p.unit,
               p.totalStock <= p.reorderPolicy.triggerQuantity ? Tone::warning : Tone::normal),
        figure(QStringLiteral("Selling Price"), rupees(p.sellingPrice), QStringLiteral("per ") + p.unit, Tone::normal),
        figure(QStringLiteral("Margin"), QString::number(p.margin, 'f', 1) + u'%', QStringLiteral("Gross"),
               p.margin > 20 ? Tone::highlighted : Tone::neutral),
        // A product handed in from elsewhere may carry no rate; it is not shown as 0.
        figure(QStringLiteral("GST Rate"), p.gstRate ? decimal(*p.gstRate) + u'%' : QStringLiteral("—"),
               QStringLiteral("Inclusive"), Tone::normal),
    };
    for (int i = 0; i < int(cards.size()); ++i) {
        cards[size_t(i)]->setParent(page);
        figures->addWidget(cards[size_t(i)], i / figureColumns, i % figureColumns);
    }
    column->addLayout(figures);

    addSections(column, page, !mobile);
    column->addStretch(1);

    // The page stops growing at 1000 pixels; the stretches on both sides share what a wider window
    // leaves, which keeps it in the middle. The scroll area therefore holds this wrapper, not the
    // page.
    auto* centre = new QWidget(scroll);
    auto* row = new QHBoxLayout(centre);
    row->addStretch(0);
    row->addWidget(page, 1);
    row->addStretch(0);
    scroll->setWidget(centre);
    return scroll;
}

// The six cards of details, each shown only where it applies to the product.
void ProductDetailScreen::addSections(QVBoxLayout* column, QWidget* page, bool two) const {
    const Product& p = m_product;
    const bool health = p.category == kHealthCategory;
    const auto add = [column](Section& s) { column->addWidget(s.frame()); };
    // The one card that can be missing as a whole; the other five are added for every product and
    // vary only in their rows. An attribute without a label goes by its key in capitals, so
    // "shade" is shown as "SHADE".
    if (!p.customAttributes.empty()) {
        Section attributes(QStringLiteral("Category Attributes"), page, two);
        for (const ProductAttribute& a : p.customAttributes)
            attributes.row(a.label ? *a.label : a.key.toUpper(), a.value);
        add(attributes);
    }
    Section basic(QStringLiteral("Basic Information"), page, two);
    if (health) basic.row(QStringLiteral("Composition"), p.composition).row(QStringLiteral("Strength"), p.strength);
    basic.row(QStringLiteral("Brand"), orNa(p.brand))
        .row(QStringLiteral("Category"), p.category)
        .row(QStringLiteral("Sub-Category"), p.subCategory)
        .row(QStringLiteral("Product Type"), p.productType)
        .row(QStringLiteral("Unit"), p.unit)
        .row(QStringLiteral("SKU"), p.sku)
        .row(QStringLiteral("Barcode"), p.barcode.isEmpty() ? QStringLiteral("N/A") : p.barcode);
    add(basic);

    // Worked out once for the two cards that show it. Both test p.gstRate again, so the empty text
    // of a missing rate never reaches a row.
    const QString gst = p.gstRate ? decimal(*p.gstRate) + u'%' : QString();
    Section money(QStringLiteral("Financial & Tax"), page, two);
    money.row(QStringLiteral("MRP"), rupees(p.mrp))
        .row(QStringLiteral("Selling Price"), rupees(p.sellingPrice))
        .row(QStringLiteral("Cost Price"), rupees(p.costPrice));
    if (p.gstRate) money.row(QStringLiteral("GST Rate"), gst);
    if (filled(p.hsnCode)) money.row(QStringLiteral("HSN Code"), *p.hsnCode);
    money.row(QStringLiteral("Margin"), QString::number(p.margin, 'f', 2) + u'%');
    add(money);

    const QString unit = u' ' + p.unit;
    Section storage(QStringLiteral("Inventory & Storage"), page, two);
    storage.row(QStringLiteral("Rack Location"), orNa(p.rackLocation))
        .row(QStringLiteral("Storage Conditions"), orNa(p.storageConditions))
        .row(QStringLiteral("Reorder (Min Stock)"), QString::number(p.reorderPolicy.triggerQuantity) + unit)
        .row(QStringLiteral("Reorder Quantity"), QString::number(p.reorderPolicy.reorderQuantity) + unit)
        .row(QStringLiteral("Stock Status"), QString::number(p.totalStock) + unit)
        .row(QStringLiteral("Unit Type"), p.unit);
    add(storage);

    Section policies(QStringLiteral("Customer Policies"), page, two);
    const WarrantyPolicy& w = p.warrantyPolicy;
    const DiscountPolicy& d = p.discountPolicy;
    // A warranty period or minimum quantity below 1 means that there is no such policy. With a
    // minimum of 10 the discount ends in "% off (Min 10)"; the first "%" stays as it is, since no
    // digit follows it and arg() takes only "%1".
    policies.row(QStringLiteral("Return Window"), QString::number(p.returnPeriodDays) + QStringLiteral(" Days"))
        .row(QStringLiteral("Refund Percentage"), decimal(p.refundPercentage) + u'%')
        .row(QStringLiteral("Warranty Period"),
             w.warrantyPeriodMonths < 1 ? QStringLiteral("No Warranty")
                                        : QString::number(w.warrantyPeriodMonths) + QStringLiteral(" Months"))
        .row(QStringLiteral("Warranty T&C"), orNa(w.warrantyConditions))
        .row(QStringLiteral("Bulk Discount"),
             d.minQuantity < 1 ? QStringLiteral("No Bulk Discount")
                               : decimal(d.discountPercentage) + QStringLiteral("% off (Min %1)").arg(d.minQuantity))
        .row(QStringLiteral("Prescription"),
             p.isPrescriptionRequired ? QStringLiteral("Required (Rx)") : QStringLiteral("Not Required (OTC)"));
    add(policies);

    Section regulatory(QStringLiteral("Regulatory & Supply"), page, two);
    regulatory.row(QStringLiteral("Schedule Type"), QStringLiteral("Schedule ") + p.scheduleType);
    // The HSN code and the GST rate also stand in the financial card under the same labels, which
    // is why sectionValue() needs the section as well as the label.
    if (filled(p.hsnCode)) regulatory.row(QStringLiteral("HSN Code"), *p.hsnCode);
    if (p.gstRate) regulatory.row(QStringLiteral("GST Rate"), gst);
    regulatory
        .row(QStringLiteral("Supplier Return"),
             p.returnToSupplierBeforeExpiryDays < 1
                 ? QStringLiteral("No auto-return to supplier")
                 : QStringLiteral("Return %1 days before expiry").arg(p.returnToSupplierBeforeExpiryDays))
        .row(QStringLiteral("Manufacturer"), p.manufacturer)
        .row(QStringLiteral("Product ID"), p.productId);
    add(regulatory);
}

// Null before the first present() and for an unknown title; figureValue() then gives an empty text
// and figureTone() `normal`. The card belongs to a page that the next rebuild deletes, so the
// pointer must not be kept.
QWidget* ProductDetailScreen::figureCard(const QString& title) const {
    return m_overview ? m_overview->findChild<QWidget*>(QStringLiteral("figure:") + title) : nullptr;
}

QString ProductDetailScreen::figureValue(const QString& title) const {
    QWidget* card = figureCard(title);
    const QLabel* value = card ? card->findChild<QLabel*>(QStringLiteral("value")) : nullptr;
    return value ? value->text() : QString();
}

ProductDetailScreen::Tone ProductDetailScreen::figureTone(const QString& title) const {
    QWidget* card = figureCard(title);
    return card ? Tone(card->property("tone").toInt()) : Tone::normal;
}

// No value means that the card or the row is not there, as with the GST rate of a product that has
// none. A row that is there with nothing in it gives an empty text instead.
std::optional<QString> ProductDetailScreen::sectionValue(const QString& section, const QString& label) const {
    QWidget* frame = m_overview ? m_overview->findChild<QWidget*>(QStringLiteral("section:") + section) : nullptr;
    if (!frame) return std::nullopt;
    for (const QWidget* row : frame->findChildren<QWidget*>(QStringLiteral("row")))
        if (row->property("label").toString() == label) return row->property("value").toString();
    return std::nullopt;
}

// ---- batches and sales ----

QWidget* ProductDetailScreen::buildBatches() {
    if (m_batches.empty()) return emptyTab(QStringLiteral("📦"), QStringLiteral("No active batches found"));
    // One moment for the whole list: the lambda keeps this copy, so every row is judged by the
    // same clock reading until the next load rebuilds the tab.
    const QDateTime now = m_context.systemTime().now();
    // Answers for one batch and one role at a time; a role not named here gets an invalid
    // QVariant. The unit is the product's, read through `this`, so the view must not outlive the
    // screen; as a tab page inside it, it does not.
    return cardList(m_batches, [this, now](const ProductBatch& b, int role) -> QVariant {
        const ExpiryState state = expiryState(b, now);
        switch (role) {
        case Qt::DisplayRole: return QStringLiteral("Batch: ") + b.batchNumber;
        case CardRowDelegate::DetailRole:
            return QStringLiteral("Expiry: ") + (b.expiryDate ? english(*b.expiryDate, "MMM dd, yyyy")
                                                              : QStringLiteral("No expiry (non-perishable)"));
        // A batch past or near its expiry says so in its tone.
        case CardRowDelegate::DetailColourRole:
            return state == ExpiryState::expired      ? tone::danger
                   : state == ExpiryState::nearExpiry ? tone::warning
                                                      : QColor();
        case CardRowDelegate::TagRole:
            return state == ExpiryState::expired      ? QStringLiteral("EXPIRED")
                   : state == ExpiryState::nearExpiry ? QStringLiteral("NEAR EXPIRY")
                                                      : QString();
        case CardRowDelegate::AmountRole: return QString::number(b.quantityAvailable) + u' ' + m_product.unit;
        case CardRowDelegate::AmountDetailRole: return QStringLiteral("MRP: ") + rupees(b.mrp);
        default: return {};
        }
    });
}

QWidget* ProductDetailScreen::buildSales() {
    if (m_sales.empty()) return emptyTab(QStringLiteral("🧾"), QStringLiteral("No recent sales found"));
    // Captures nothing: unlike a batch, a sales line brings its own unit. The id is cut to its
    // last six characters, so "INV0012345" is shown as "012345"; a shorter one is shown whole.
    return cardList(m_sales, [](const InvoiceLineItem& line, int role) -> QVariant {
        switch (role) {
        case Qt::DisplayRole: return QStringLiteral("Qty: ") + decimal(line.orderedQuantity) + u' ' + line.unit;
        case CardRowDelegate::DetailRole:
            return QStringLiteral("Sold on ") + english(line.createdAt, "MMM dd, yyyy HH:mm");
        case CardRowDelegate::AmountRole: return rupees(line.amount);
        case CardRowDelegate::AmountDetailRole: return QStringLiteral("ID: ") + line.invoiceId.right(6);
        default: return {};
        }
    });
}

// ---- exports ----

catalogue::WorkbookTable ProductDetailScreen::workbookExport() const {
    const Product& p = m_product;
    catalogue::WorkbookTable table;
    table.title = QStringLiteral("Product Details - ") + p.name;
    // The eight cells of each row below follow this order, so a column added here needs its cell
    // at the same place there. The quantities go in as integers, where the PDF table has text.
    table.headers = {QStringLiteral("Batch No"),     QStringLiteral("Received Date"), QStringLiteral("Expiry Date"),
                     QStringLiteral("Qty Received"), QStringLiteral("Qty Available"), QStringLiteral("Cost (Rs.)"),
                     QStringLiteral("MRP (Rs.)"),    QStringLiteral("Status")};
    // The status is the one stored with the batch, not the expiry state that the Batches tab works
    // out from the clock, so the two can differ.
    for (const ProductBatch& b : m_batches)
        table.rows.push_back({b.batchNumber, english(b.receivedDate, "dd MMM yyyy"),
                              b.expiryDate ? english(*b.expiryDate, "dd MMM yyyy") : QStringLiteral("No expiry"),
                              qint64(b.quantityReceived), qint64(b.quantityAvailable), b.costPrice, b.mrp, b.status});
    table.summaryLine = QStringLiteral("Product: ") + p.name + QStringLiteral("  |  SKU: ") + p.sku +
                        QStringLiteral("  |  Total Stock: ") + QString::number(p.totalStock) +
                        QStringLiteral("  |  MRP: Rs. ") + QString::number(p.mrp, 'f', 2);
    return table;
}

catalogue::PdfTable ProductDetailScreen::pdfExport() const {
    const Product& p = m_product;
    catalogue::PdfTable table;
    table.title = QStringLiteral("Product: ") + p.name;
    table.subtitle = QStringLiteral("SKU: ") + p.sku + QStringLiteral("  |  Brand: ") + p.brand.value_or(QString()) +
                     QStringLiteral("  |  Stock: ") + QString::number(p.totalStock);
    // Five headers, five widths and five cells to a row belong together and must change together.
    // The workbook's received date, received quantity and cost are left out.
    table.headers = {QStringLiteral("Batch No"), QStringLiteral("Expiry Date"), QStringLiteral("Qty Available"),
                     QStringLiteral("MRP (Rs.)"), QStringLiteral("Status")};
    table.columnWidths = {1.2, 1.2, 0.8, 1.0, 0.8};
    for (const ProductBatch& b : m_batches)
        table.rows.push_back(
            {b.batchNumber, b.expiryDate ? english(*b.expiryDate, "dd MMM yyyy") : QStringLiteral("No expiry"),
             QString::number(b.quantityAvailable), QStringLiteral("Rs. ") + QString::number(b.mrp, 'f', 2), b.status});
    table.footer = QStringLiteral("Total Stock: ") + QString::number(p.totalStock) + QStringLiteral("  |  MRP: Rs. ") +
                   QString::number(p.mrp, 'f', 2);
    return table;
}

void ProductDetailScreen::exportExcel() {
    // Leaves without exportFinished() when the right or the batches are missing, so a caller must
    // not wait for the signal then.
    if (!m_canView || m_batches.empty()) return;
    // The callback holds a guarded pointer, which turns null once the screen is deleted, so an
    // export that ends later sends no signal through a dead screen. The table is built before the
    // call and shows the batches as they are now.
    QPointer<ProductDetailScreen> self(this);
    catalogue::exportTable(this, m_context, workbookExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void ProductDetailScreen::exportPdf() {
    if (!m_canView || m_batches.empty()) return;
    QPointer<ProductDetailScreen> self(this);
    catalogue::exportTable(this, m_context, pdfExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

// ---- edit and delete ----

void ProductDetailScreen::edit() {
    AppRouter* router = AppRouter::of(this);
    if (!m_canEdit || !router) return;
    QPointer<ProductDetailScreen> self(this);
    // An answer without a product leaves the screen as it is. A saved product is not taken over
    // directly but starts a full load, so that batches and sales are read again too. The guarded
    // pointer covers a screen that is gone by then.
    router->push(kAddProductRoute, AddProductScreen::Opening{.product = m_product}, [self](std::optional<Product> saved) {
        if (self && saved) self->load();
    });
}

void ProductDetailScreen::confirmDelete() {
    if (!m_canDelete) return;
    ConfirmationDialog::Options ask;
    ask.title = QStringLiteral("Delete Product");
    ask.confirmLabel = QStringLiteral("Delete Product");
    ask.message =
        QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(m_product.name);
    // The extra warning needs at least one unit in stock; at zero the dialog carries the question
    // alone.
    if (m_product.totalStock >= 1)
        ask.warningMessage = QStringLiteral("This product still has %1 units in stock. Deleting it will permanently "
                                            "remove all associated records.")
                                 .arg(m_product.totalStock);
    // Nothing has changed up to here, so a refusal simply returns, without deleteFinished(). After
    // a yes the pane stays busy until the result is in.
    if (!ConfirmationDialog::show(this, ask)) return;
    m_pages->showBusy();
    ProductService* products = &m_context.inventory().products();
    const QString productId = m_product.productId;
    runAsync(
        this, [products, productId] { products->deleteProduct(productId); },
        [this](AsyncResult<void> result) {
            if (!result.ok()) {
                // The old page comes back as it was, without a reload.
                m_pages->showContent();
                SnackBar::showError(this, result.message());
                Q_EMIT deleteFinished();
                return;
            }
            SnackBar::show(this, QStringLiteral("Product deleted successfully"), SnackBar::Kind::error);
            // deleteFinished() is sent after success and failure alike, so it tells of the end and
            // not of the outcome. Here it goes out before finish(true), so listeners hear of it
            // before the screen is asked to finish.
            Q_EMIT deleteFinished();
            finish(true);
        });
}
