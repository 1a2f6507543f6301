/*
 * Shows the products that the reorder query returns, sorted into three stock classes, with counts,
 * a search field, filter chips and two exports. load() reads the products and their suppliers
 * through runAsync and stores them in m_products and m_suppliers. Everything shown is then derived
 * from those two, the search text and m_filter by refresh(), which has to run after a change to
 * one of them. The list and both exports take their rows from listed(), so they agree on filter
 * and order.
 */
#include "screens/catalogue/low_stock_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/database_service.h"
#include "widgets/card_list_pages.h"
#include "widgets/paged_list_view.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "screens/catalogue/stock_alert_row_delegate.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

// Upper bound of a shortage, so an extreme trigger quantity or negative stock still gives a figure
// of at most six digits.
constexpr int kMaxShortage = 999999;

QColor classColour(LowStockScreen::StockClass c) {
    switch (c) {
    case LowStockScreen::StockClass::outOfStock: return tone::danger;
    case LowStockScreen::StockClass::critical: return tone::warning;
    case LowStockScreen::StockClass::low: return tone::amber;
    }
    // Reached only by a value outside the enumerators.
    return tone::amber;
}

QString badgeText(LowStockScreen::StockClass c) {
    switch (c) {
    case LowStockScreen::StockClass::outOfStock: return QStringLiteral("OUT OF STOCK");
    case LowStockScreen::StockClass::critical: return QStringLiteral("CRITICAL");
    case LowStockScreen::StockClass::low: return QStringLiteral("LOW");
    }
    return {};
}

// The card's parts by the names `cardText` knows them by, each a role of the painter's (the figures
// by their place in its row).
struct CardPart {
    const char* name;
    int role;
    // Place in the string list that the role returns, or -1 when the role's value is itself the
    // text.
    int figure;
};
// The figure numbers follow the order of the FigureValuesRole list in rowData; a figure moved
// there has to move here too.
constexpr CardPart kCardParts[] = {
    {"name", Qt::DisplayRole, -1},
    {"generic", StockAlertRowDelegate::SubtitleRole, -1},
    {"badge", StockAlertRowDelegate::BadgeRole, -1},
    {"current", StockAlertRowDelegate::FigureValuesRole, 0},
    {"trigger", StockAlertRowDelegate::FigureValuesRole, 1},
    {"shortage", StockAlertRowDelegate::FigureValuesRole, 2},
    {"mrp", StockAlertRowDelegate::FigureValuesRole, 3},
    {"supplier", StockAlertRowDelegate::FootRole, -1},
    {"sku", StockAlertRowDelegate::CodeRole, -1},
};

// The result of one load. Products and suppliers travel together, so the screen never pairs new
// products with the suppliers of an older read.
struct Loaded {
    std::vector<Product> products;
    QHash<QString, Supplier> suppliers;
};

} // namespace

LowStockScreen::LowStockScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("LowStockScreen"));
    auto* outer = new QVBoxLayout(this);
    m_bar = catalogue::exportBar(this, QStringLiteral("Low Stock Overview"), QStringLiteral("Refresh"));
    connect(m_bar.excel, &QPushButton::clicked, this, [this] {
        // The button is enabled by the loaded products, not by the filtered ones, so a click can
        // find nothing listed and then does nothing.
        if (!listed().empty()) catalogue::exportTable(this, m_context, workbookTable(), {});
    });
    connect(m_bar.pdf, &QPushButton::clicked, this, [this] {
        if (!listed().empty()) catalogue::exportTable(this, m_context, pdfTable(), {});
    });
    connect(m_bar.refresh, &QPushButton::clicked, this, &LowStockScreen::load);
    outer->addLayout(m_bar.row);

    auto* summary = new QHBoxLayout;
    const StockClass classes[] = {StockClass::outOfStock, StockClass::critical, StockClass::low};
    for (StockClass c : classes) {
        auto* tile = new QFrame(this);
        const QColor colour = classColour(c);
        theme::setRole(tile, Role::card, colour);
        auto* column = new QVBoxLayout(tile);
        auto* figure = plainLabel(QStringLiteral("0"), tile, Role::headline, colour);
        figure->setObjectName(QStringLiteral("count"));
        column->addWidget(figure, 0, Qt::AlignHCenter);
        auto* label = plainLabel(classText(c), tile, Role::toneText, colour);
        column->addWidget(label, 0, Qt::AlignHCenter);
        // Indexed by the class value, the same way refresh() finds the label again.
        m_summary[int(c)] = figure;
        summary->addWidget(tile, 1);
    }
    outer->addLayout(summary);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search product name, SKU, category..."));
    m_search->setClearButtonEnabled(true);
    // Typing filters the products already in memory; no new read is started.
    connect(m_search, &QLineEdit::textChanged, this, &LowStockScreen::refresh);
    outer->addWidget(m_search);

    auto* chips = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QPushButton(this);
        chip->setCheckable(true);
        chip->setAutoExclusive(false);
        // The chip's place is its Filter value: 0 is all, and 1 to 3 are the stock classes in
        // their own order.
        connect(chip, &QPushButton::clicked, this, [this, i] { setFilter(Filter(i)); });
        chips->addWidget(chip);
        m_chips[i] = chip;
    }
    chips->addStretch(1);
    outer->addLayout(chips);

    // Needs m_search to exist already, because the list is tied to that field.
    buildBody();
    outer->addWidget(m_body, 1);

    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    m_smartReorder = new QPushButton(QStringLiteral("Smart Reorder"), this);
    theme::setRole(m_smartReorder, Role::pillAction, tone::teal);
    connect(m_smartReorder, &QPushButton::clicked, this, [this] {
        // Without a router above this widget the button does nothing.
        if (AppRouter* router = AppRouter::of(this)) router->push(QStringLiteral("/smart-reorder"));
    });
    foot->addWidget(m_smartReorder);
    outer->addLayout(foot);

    // Both calls need every widget above to be built, since refresh() writes to the tiles, the
    // chips, the export buttons and the body.
    refresh();
    load();
}

// Fills the pages of the body: the painted list, the empty page with its two wordings, and the
// failed page whose retry button loads again. refresh() chooses which one is in front.
void LowStockScreen::buildBody() {
    const CardListPages pages = CardListPages::make(this, tone::accent, true);
    m_body = pages.stack;
    // The list's page is a view of the filtered rows, painted, in place of a column of cards.
    m_rows = new PagedRowsModel<Product>({}, [this](const Product& p, int role) { return rowData(p, role); }, this);
    m_list = new PagedListView(m_body);
    m_list->setObjectName(QStringLiteral("lowStockList"));
    m_list->setItemDelegate(new StockAlertRowDelegate(m_list));
    // The search filters the rows itself (at each key); the field lends the list its arrows, and
    // typing on the list goes on in the field.
    m_list->setSearchField(m_search, PagedListView::FieldUse::keysOnly);
    m_list->setModel(m_rows);
    m_body->setContent(m_list);
    QVBoxLayout* emptyColumn = pages.emptyColumn;
    QWidget* empty = emptyColumn->parentWidget();
    auto* check = plainLabel(QStringLiteral("✓"), empty, Role::symbol, tone::success);
    emptyColumn->addWidget(check, 0, Qt::AlignHCenter);
    m_emptyTitle = plainLabel(QString(), empty, Role::emptyState);
    emptyColumn->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyLine = new QLabel(empty);
    emptyColumn->addWidget(m_emptyLine, 0, Qt::AlignHCenter);
    m_clearFilters = new QPushButton(QStringLiteral("Clear filters"), empty);
    m_clearFilters->setObjectName(QStringLiteral("clearFilters"));
    connect(m_clearFilters, &QPushButton::clicked, this, [this] {
        // Reset before the field is cleared, so that the refresh which follows sees both changes.
        m_filter = Filter::all;
        // Clearing a field that holds text emits textChanged, which already refreshes; an empty
        // field emits nothing, so the refresh is called directly.
        if (m_search->text().isEmpty())
            refresh();
        else
            m_search->clear();
    });
    emptyColumn->addWidget(m_clearFilters, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_error = pages.error;
    connect(pages.retry, &QPushButton::clicked, this, &LowStockScreen::load);
}

// ---- rules ----

int LowStockScreen::criticalLimit(int trigger) { return int(std::ceil(trigger * 0.25)); }

// The tests run from worst to mildest, and each product falls into exactly one class. Negative
// stock counts as out of stock.
LowStockScreen::StockClass LowStockScreen::classify(const Product& p) {
    const int stock = p.totalStock;
    const int trigger = p.reorderPolicy.triggerQuantity;
    if (stock <= 0) return StockClass::outOfStock;
    // The limit is a quarter of the trigger, rounded up: a trigger of 10 gives 3, so a stock of 1
    // to 3 is critical and 4 is low. Without a trigger of at least 1 there is no critical class,
    // and any stock above zero is low.
    if (trigger >= 1 && stock <= criticalLimit(trigger)) return StockClass::critical;
    return StockClass::low;
}

QString LowStockScreen::classText(StockClass c) {
    switch (c) {
    case StockClass::outOfStock: return QStringLiteral("Out of Stock");
    case StockClass::critical: return QStringLiteral("Critical");
    case StockClass::low: return QStringLiteral("Low");
    }
    return {};
}

// Share of the trigger quantity in stock, from 0 to 1: 5 units against a trigger of 20 give 0.25,
// and negative stock gives 0. With no trigger there is nothing to divide by, so the bar is full or
// empty by whether there is stock.
double LowStockScreen::progress(const Product& p) {
    const int trigger = p.reorderPolicy.triggerQuantity;
    if (trigger < 1) return p.totalStock >= 1 ? 1.0 : 0.0;
    return std::clamp(double(p.totalStock) / trigger, 0.0, 1.0);
}

// Units missing up to the trigger, from 0 to kMaxShortage. The subtraction is done in 64 bits
// because negative stock adds to the trigger and could overflow an int: a trigger of 10 with a
// stock of -5 gives 15.
int LowStockScreen::sheetShortage(const Product& p) {
    return int(std::clamp(qint64(p.reorderPolicy.triggerQuantity) - p.totalStock, qint64(0), qint64(kMaxShortage)));
}

// Differs from sheetShortage only when no trigger is set and stock is negative: a trigger of 0
// with a stock of -5 gives 5 in the workbook but 0 on the card, which shows a dash.
int LowStockScreen::cardShortage(const Product& p) {
    return p.reorderPolicy.triggerQuantity >= 1 ? sheetShortage(p) : 0;
}

// The loaded products that pass the chip and the search, worst first. Each call filters and sorts
// afresh and returns copies, so the caller may move from the result.
std::vector<Product> LowStockScreen::listed() const {
    const QString query = m_search->text().toLower();
    std::vector<Product> out;
    for (const Product& p : m_products) {
        // Filter values sit one above the class values because 0 means all: the Critical chip is 2
        // and keeps class 1.
        if (m_filter != Filter::all && int(classify(p)) != int(m_filter) - 1) continue;
        if (!query.isEmpty()) {
            // Both sides are lowercased, so case does not matter. The query is not trimmed, so a
            // trailing space has to match as well.
            const bool hit = p.name.toLower().contains(query) ||
                             (p.genericName && p.genericName->toLower().contains(query)) ||
                             p.sku.toLower().contains(query) || p.category.toLower().contains(query);
            if (!hit) continue;
        }
        out.push_back(p);
    }
    // Class comes before quantity: 20 units against a trigger of 100 are critical and go above 4
    // units against a trigger of 10, which are only low. Equal rows keep the order in which they
    // were loaded.
    std::stable_sort(out.begin(), out.end(), [](const Product& a, const Product& b) {
        const int ca = int(classify(a)), cb = int(classify(b));
        if (ca != cb) return ca < cb;
        return a.totalStock < b.totalStock;
    });
    return out;
}

int LowStockScreen::count(StockClass c) const {
    // Counts all loaded products regardless of search and chip, so the tiles and chip labels hold
    // still while the list narrows.
    return int(std::count_if(m_products.begin(), m_products.end(), [c](const Product& p) { return classify(p) == c; }));
}

QString LowStockScreen::supplierName(const Product& p) const {
    // No supplier id, an empty id and an id whose supplier was not found all give an empty name;
    // the callers put their own wording in its place.
    if (!p.preferredSupplierId || p.preferredSupplierId->isEmpty()) return {};
    const auto it = m_suppliers.constFind(*p.preferredSupplierId);
    return it == m_suppliers.constEnd() ? QString() : it->name;
}

// ---- exports ----

catalogue::PdfTable LowStockScreen::pdfTable() const {
    catalogue::PdfTable t;
    t.title = QStringLiteral("Low Stock Report");
    t.headers = {"Product", "SKU", "Stock", "Trigger", "Supplier", "Status"};
    t.columnWidths = {2.0, 1.0, 0.7, 0.7, 1.2, 0.9};
    // Cells follow the order of the headers, and the rows are those on screen, with the current
    // search, chip and sorting.
    for (const Product& p : listed()) {
        const QString supplier = supplierName(p);
        t.rows.push_back({p.name, p.sku, QString::number(p.totalStock) + u' ' + p.unit,
                          QString::number(p.reorderPolicy.triggerQuantity),
                          supplier.isEmpty() ? QStringLiteral("Unassigned") : supplier, classText(classify(p))});
    }
    // These totals cover the whole load, so under a filter they can add up to more than the rows
    // above them.
    t.footer = QStringLiteral("Out of Stock: %1  |  Critical: %2  |  Low: %3")
                   .arg(count(StockClass::outOfStock))
                   .arg(count(StockClass::critical))
                   .arg(count(StockClass::low));
    return t;
}

catalogue::WorkbookTable LowStockScreen::workbookTable() const {
    catalogue::WorkbookTable t;
    t.title = QStringLiteral("Low Stock Report");
    t.headers = {"Product",  "Generic Name", "SKU",       "Category",           "Current Stock", "Trigger Qty",
                 "Shortage", "Unit",         "MRP (Rs.)", "Preferred Supplier", "Status"};
    for (const Product& p : listed()) {
        const QString supplier = supplierName(p);
        // A missing generic name becomes a cell without a value, not a cell with empty text.
        const WorkbookCell generic = p.genericName ? WorkbookCell(*p.genericName) : WorkbookCell(std::monostate{});
        // Cells must keep the order of the eleven headers. Quantities go in as numbers with the
        // unit in a column of its own, where the PDF joins the two into one text.
        WorkbookRow row{p.name,
                        generic,
                        p.sku,
                        p.category,
                        qint64(p.totalStock),
                        qint64(p.reorderPolicy.triggerQuantity),
                        qint64(sheetShortage(p)),
                        p.unit,
                        p.mrp,
                        supplier.isEmpty() ? QStringLiteral("Unassigned") : supplier,
                        classText(classify(p))};
        t.rows.push_back(std::move(row));
    }
    // The three counts add up to the total, since classify() gives each product one class.
    t.summaryLine = QStringLiteral("Out of Stock: %1  |  Critical: %2  |  Low: %3  |  Total: %4")
                        .arg(count(StockClass::outOfStock))
                        .arg(count(StockClass::critical))
                        .arg(count(StockClass::low))
                        .arg(m_products.size());
    return t;
}

// ---- loading ----

void LowStockScreen::load() {
    // Set before refresh(), which then brings up the loading page. The previous products stay in
    // place until the new ones arrive, so the counts remain visible meanwhile.
    m_loading = true;
    refresh();
    AppContext* ctx = &m_context;
    runAsync(
        this,
        [ctx] {
            // The product query answers nothing for a closed file; a closed file is a failed load here.
            ctx->database().db();
            Loaded loaded;
            loaded.products = ctx->inventory().products().getReorderSuggestions();
            SupplierService& suppliers = ctx->purchasing().suppliers();
            // Ids already looked up without success. Together with the found suppliers this limits
            // the work to one lookup per id, however many products share it.
            QSet<QString> missing;
            for (const Product& p : loaded.products) {
                if (!p.preferredSupplierId || p.preferredSupplierId->isEmpty()) continue;
                const QString& id = *p.preferredSupplierId;
                if (loaded.suppliers.contains(id) || missing.contains(id)) continue;
                if (auto s = suppliers.getSupplierById(id))
                    loaded.suppliers.insert(id, std::move(*s));
                else
                    missing.insert(id);
            }
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            // Must be cleared before the refresh() below, which would otherwise stay on the
            // loading page.
            m_loading = false;
            if (result.ok()) {
                m_products = std::move(result.value->products);
                m_suppliers = std::move(result.value->suppliers);
                // From now on a failed reload keeps the old list in view and reports only through
                // the snack bar.
                m_loadedOnce = true;
            } else {
                // Text of the failed page, which refresh() brings up only while no load has
                // succeeded yet.
                m_error->setText(result.message());
                SnackBar::showError(this, result.message());
            }
            refresh();
            // Emitted last, so a listener finds the screen already showing the outcome, good or
            // bad.
            Q_EMIT settled();
        });
}

void LowStockScreen::setFilter(Filter filter) {
    m_filter = filter;
    refresh();
}

QString LowStockScreen::bodyState() const { return CardListPages::pageName(*m_body); }

QString LowStockScreen::emptyTitle() const { return m_emptyTitle->text(); }
QString LowStockScreen::errorText() const { return m_error->text(); }

// The model keeps its rows while another page is in front, for example during a reload, so they
// count only when the list itself is shown.
int LowStockScreen::cardCount() const { return m_body->currentIndex() == CardListPages::list ? m_rows->rowCount() : 0; }

// Brings the whole screen in line with the loaded products, the search text, the chip and the
// loading flags. Counts, chips and export buttons come before the early returns, so they are also
// right on the loading and failed pages.
void LowStockScreen::refresh() {
    const StockClass classes[] = {StockClass::outOfStock, StockClass::critical, StockClass::low};
    for (StockClass c : classes) m_summary[int(c)]->setText(QString::number(count(c)));
    const QString labels[] = {QStringLiteral("All (%1)").arg(m_products.size()),
                              QStringLiteral("Out of Stock (%1)").arg(count(StockClass::outOfStock)),
                              QStringLiteral("Critical (%1)").arg(count(StockClass::critical)),
                              QStringLiteral("Low (%1)").arg(count(StockClass::low))};
    const QColor chipColours[] = {tone::accent, tone::danger, tone::warning, tone::amber};
    for (int i = 0; i < 4; ++i) {
        m_chips[i]->setText(labels[i]);
        // A click on the chip already chosen makes Qt uncheck it; setting the state from m_filter
        // checks it again.
        m_chips[i]->setChecked(int(m_filter) == i);
        theme::setRole(m_chips[i], Role::filterChip, chipColours[i]);
    }
    m_bar.excel->setEnabled(!m_products.empty());
    m_bar.pdf->setEnabled(!m_products.empty());

    if (m_loading) {
        m_body->setCurrentIndex(CardListPages::loading);
        return;
    }
    if (!m_loadedOnce) {
        m_body->setCurrentIndex(CardListPages::failed);
        return;
    }
    std::vector<Product> shown = listed();
    // Taken before the rows are moved away, after which the vector's content can't be relied on.
    const bool none = shown.empty();
    // Also done for an empty result, so the model does not hold on to the rows of an earlier
    // filter.
    m_rows->setRows(std::move(shown));
    if (none) {
        // Tells a search or chip that hides everything, which can be cleared, from a load that
        // found nothing to reorder.
        const bool narrowed = !m_search->text().isEmpty() || m_filter != Filter::all;
        m_emptyTitle->setText(narrowed ? QStringLiteral("No products match this filter")
                                       : QStringLiteral("All products are well stocked"));
        m_emptyLine->setText(narrowed ? QString() : QStringLiteral("No product is below its reorder trigger level."));
        m_emptyLine->setVisible(!narrowed);
        m_clearFilters->setVisible(narrowed);
        m_body->setCurrentIndex(CardListPages::empty);
        return;
    }
    m_body->setCurrentIndex(CardListPages::list);
}

// Answers the card painter one role at a time. The captions, values and colours of the figures are
// three parallel lists of four, so a change in one needs the same change in the others.
QVariant LowStockScreen::rowData(const Product& p, int role) const {
    const StockClass c = classify(p);
    using D = StockAlertRowDelegate;
    switch (role) {
    case Qt::DisplayRole: return p.name;
    case D::SubtitleRole: return p.genericName.value_or(QString());
    case D::BadgeRole: return badgeText(c);
    case D::AccentRole: return classColour(c);
    case D::ProgressRole: return progress(p);
    case D::FigureCaptionsRole:
        return QStringList{QStringLiteral("Current"), QStringLiteral("Trigger"), QStringLiteral("Shortage"),
                           QStringLiteral("MRP")};
    case D::FigureValuesRole: {
        const int shortage = cardShortage(p);
        // A stock of 4 against a trigger of 10 in "pcs" gives "4 pcs", "10 pcs" and "+6 pcs".
        return QStringList{QString::number(p.totalStock) + u' ' + p.unit,
                           QString::number(p.reorderPolicy.triggerQuantity) + u' ' + p.unit,
                           shortage == 0 ? QStringLiteral("—") : QStringLiteral("+%1 %2").arg(shortage).arg(p.unit),
                           catalogue::rupees(p.mrp)};
    }
    case D::FigureColoursRole:
        return QVariantList{classColour(c), tone::inkStrong, cardShortage(p) == 0 ? tone::success : tone::danger,
                            tone::inkStrong};
    case D::FootRole: {
        const QString supplier = supplierName(p);
        return supplier.isEmpty() ? QStringLiteral("No supplier assigned") : supplier;
    }
    // Marks the foot text as a filler, by the same test that puts "No supplier assigned" there.
    case D::FootIsPlaceholderRole: return supplierName(p).isEmpty();
    case D::CodeRole: return p.sku;
    default: return {};
    }
}

QString LowStockScreen::cardText(int index, const QString& label) const {
    // Checked against cardCount(), so there is no text while the list page is hidden, even if the
    // model still holds rows.
    if (index < 0 || index >= cardCount()) return {};
    for (const CardPart& part : kCardParts) {
        if (label != QLatin1String(part.name)) continue;
        const QVariant value = m_rows->index(index).data(part.role);
        // value() gives an empty string for a place beyond the end of the list.
        return part.figure < 0 ? value.toString() : value.toStringList().value(part.figure);
    }
    return {};
}
