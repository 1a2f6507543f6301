/*
 * Shows products due for reorder in supplier groups and turns what is left on the list into one
 * draft challan per group. A load fetches suggestions and suppliers through runAsync and replaces
 * the groups, from which rebuild draws the whole list again. The user's edits go into two stores
 * keyed by product id, the quantities and the delisted set, and each edit that changes something
 * ends in rebuild. Generating and both exports read the same groups and stores, so they follow
 * what is on screen. m_loading covers loading and generating alike and puts the list behind the
 * busy page.
 */
#include "screens/purchasing/smart_challan_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "models/challan.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "services/documents/workbook.h"
#include "services/inventory/product_service.h"
#include "services/purchasing/challan_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "utils/error_handler.h"
#include "utils/system_time.h"
#include "widgets/clear_layout.h"
#include "widgets/loading_pane.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

// A missing supplier id and an empty one give the same key, so both kinds of product land in a
// single group.
QString keyOf(const Product& p) {
    return p.preferredSupplierId && !p.preferredSupplierId->isEmpty() ? *p.preferredSupplierId
                                                                      : SmartChallanScreen::kUnknown;
}

// The group of supplier `key`, made at the end when there is none yet.
SmartChallanScreen::Group& groupOf(std::vector<SmartChallanScreen::Group>& groups, const QString& key) {
    // Searching before adding keeps the keys unique, which the challan ids rely on later. The
    // groups stay in order of first appearance.
    const auto found =
        std::find_if(groups.begin(), groups.end(), [&](const SmartChallanScreen::Group& g) { return g.key == key; });
    if (found != groups.end()) return *found;
    groups.push_back({key, {}});
    // The reference points into the vector, so it is valid only until another group is added; use
    // it at once and don't hold it across calls.
    return groups.back();
}

// Carries the groups and the suppliers out of the background work together, so the screen can take
// over both in one step.
struct Suggestions {
    std::vector<SmartChallanScreen::Group> groups;
    std::map<QString, Supplier> suppliers;
};

} // namespace

// Builds the toolbar, the pages and the dock once; later changes go through rebuild, which updates
// these widgets and refills only the list.
SmartChallanScreen::SmartChallanScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("SmartChallanScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = plainLabel(QStringLiteral("Smart Reorder Assistant"), this, Role::title);
    bar->addWidget(title, 1);
    m_excel = new QPushButton(QStringLiteral("Excel"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("Add Product Manually"));
    auto* refresh = new QPushButton(QStringLiteral("✦"), this);
    for (QPushButton* b : {m_excel, m_pdf, add, refresh}) bar->addWidget(b);
    connect(m_excel, &QPushButton::clicked, this, &SmartChallanScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &SmartChallanScreen::exportPdf);
    connect(add, &QPushButton::clicked, this, &SmartChallanScreen::addProductManually);
    connect(refresh, &QPushButton::clicked, this, &SmartChallanScreen::loadSuggestions);
    outer->addLayout(bar);

    m_pages = new LoadingPane(this);
    m_pages->setBusySpinner(tone::action);
    auto* empty = new QWidget(m_pages);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    auto* healthy = plainLabel(QStringLiteral("Inventory is healthy"), empty, Role::title);
    emptyLayout->addWidget(healthy, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(new QLabel(QStringLiteral("No products are currently below their reorder levels."), empty),
                           0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    // The cards live in m_listHost inside the scroll area, so rebuild can empty and refill m_list
    // without touching the empty page or the scroll area.
    auto* scroll = scrollPage(nullptr, m_pages);
    m_listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHost);
    scroll->setWidget(m_listHost);
    m_pages->setEmptyPage(empty);
    m_pages->setContent(scroll);
    outer->addWidget(m_pages, 1);

    m_dock = new QFrame(this);
    auto* dock = new QHBoxLayout(m_dock);
    auto* dockText = new QVBoxLayout;
    m_dockCount = plainLabel(QString(), m_dock, Role::strong);
    m_dockSuppliers = new QLabel(m_dock);
    dockText->addWidget(m_dockCount);
    dockText->addWidget(m_dockSuppliers);
    dock->addLayout(dockText, 1);
    m_generate = new QPushButton(QStringLiteral("GENERATE PURCHASE CHALLANS"), m_dock);
    dock->addWidget(m_generate);
    connect(m_generate, &QPushButton::clicked, this, &SmartChallanScreen::generateChallans);
    outer->addWidget(m_dock);

    // rebuild writes to the export buttons, the pages and the dock, so it can't run before all of
    // them exist. With m_loading initially true, this first call shows the busy page.
    rebuild();
    loadSuggestions();
}

// A set reorder quantity wins: with 25 set and a trigger of 10 the proposal is 25, and with 0 set
// it is 2 * 10 = 20. With both at 0 the proposal is 0.
int SmartChallanScreen::proposedQuantity(const Product& p) {
    return p.reorderPolicy.reorderQuantity > 0 ? p.reorderPolicy.reorderQuantity : 2 * p.reorderPolicy.triggerQuantity;
}

// The fallback covers the kUnknown key and also a real supplier id with no entry in m_suppliers,
// so more than one group can carry this heading.
QString SmartChallanScreen::heading(const QString& key) const {
    const auto it = m_suppliers.find(key);
    return it == m_suppliers.end() ? QStringLiteral("UNASSIGNED SUPPLIERS") : it->second.name.toUpper();
}

// An id with no entry counts as 0, and the lookup doesn't add one, unlike operator[] on the map.
int SmartChallanScreen::orderQuantity(const QString& productId) const {
    const auto it = m_quantities.find(productId);
    return it == m_quantities.end() ? 0 : it->second;
}

int SmartChallanScreen::listedCount() const {
    int n = 0;
    for (const Group& g : m_groups)
        for (const Product& p : g.products) n += m_delisted.contains(p.productId) ? 0 : 1;
    return n;
}

// Shows the busy page, gathers suggestions in the background and then swaps them in. It serves
// both the first load and the refresh button; loaded() is emitted on success and on failure.
void SmartChallanScreen::loadSuggestions() {
    m_loading = true;
    rebuild();
    // The services are fetched here so that the background work captures plain pointers and reads
    // no member of the screen.
    ProductService* products = &m_context.inventory().products();
    SupplierService* suppliers = &m_context.purchasing().suppliers();
    runAsync(
        this,
        [products, suppliers] {
            Suggestions s;
            for (const Product& p : products->getReorderSuggestions()) {
                const QString key = keyOf(p);
                // A supplier is looked up once and then reused for its other products: five
                // products of one found supplier cost one lookup. Products without a supplier skip
                // the lookup, and a supplier that isn't found still keeps its group under its id.
                if (key != kUnknown && !s.suppliers.count(key))
                    if (auto found = suppliers->getSupplierById(key)) s.suppliers.emplace(key, *found);
                groupOf(s.groups, key).products.push_back(p);
            }
            return s;
        },
        [this](AsyncResult<Suggestions> result) {
            m_loading = false;
            // A failed load keeps the list as it was.
            if (result.ok()) {
                // Groups and suppliers are replaced together because the group keys are looked up
                // in the supplier map for headings and names.
                m_groups = std::move(result.value->groups);
                m_suppliers = std::move(result.value->suppliers);
                // Quantities of the loaded products go back to the proposal, which discards plus
                // and minus changes made before the refresh. m_delisted is left alone, so a
                // delisted product that is suggested again stays delisted.
                for (const Group& g : m_groups)
                    for (const Product& p : g.products) m_quantities[p.productId] = proposedQuantity(p);
            }
            rebuild();
            Q_EMIT loaded();
        });
}

void SmartChallanScreen::plus(const QString& productId) {
    m_quantities[productId] = orderQuantity(productId) + 1;
    rebuild();
}

void SmartChallanScreen::minus(const QString& productId) {
    const int now = orderQuantity(productId);
    // Stops at 1: from 3 the steps are 2, 1, 1. Taking a product off the order is the job of
    // delist, not of a zero quantity.
    if (now > 1) m_quantities[productId] = now - 1;
    rebuild();
}

void SmartChallanScreen::delist(const QString& productId) {
    // The quantity stays in m_quantities, so adding the product back brings up the number the user
    // had set, unless a load has reset it since.
    m_delisted.insert(productId);
    rebuild();
}

void SmartChallanScreen::addBack(const QString& productId) {
    m_delisted.remove(productId);
    rebuild();
}

// A product already in its group returns early, which avoids a second card and keeps the quantity
// as the user left it. Otherwise it starts from the same proposal as a loaded suggestion.
void SmartChallanScreen::addProduct(const Product& product) {
    Group& group = groupOf(m_groups, keyOf(product));
    for (const Product& held : group.products)
        if (held.productId == product.productId) return;
    group.products.push_back(product);
    m_quantities[product.productId] = proposedQuantity(product);
    // The id may still be in the delisted set from an earlier list, since a load doesn't clear
    // that set; without this the new card would appear struck out.
    m_delisted.remove(product.productId);
    rebuild();
}

void SmartChallanScreen::addProductManually() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<SmartChallanScreen> self(this);
    router->push(kReceiptProductPickerRoute, [self](std::optional<Product> product) {
        // The picker can close without a choice, and this screen may be gone by the time it
        // answers, so both are checked.
        if (product && self) self->addProduct(*product);
    });
}

// Works in two stages: drafts are put together from the screen's state first, then saved and
// printed in the background. generated() is emitted on success and on failure, and the screen
// closes only on success.
void SmartChallanScreen::generateChallans() {
    // Setting m_loading right after this check stops a second click from producing the same
    // challans again.
    if (m_loading) return;
    m_loading = true;
    rebuild();
    struct Draft {
        ProcurementChallan challan;
        std::vector<ChallanItem> items;
    };
    std::vector<Draft> drafts;
    // The times and the vendor are read once, before the loop, so the drafts of one run share
    // them. The creation time comes from systemTime(), while generatedAt comes from clock().
    const QDateTime created = m_context.systemTime().now();
    const QDateTime deviceNow = m_context.clock().now();
    const QString vendorId = m_context.auth().currentVendorId();
    for (const Group& g : m_groups) {
        Draft d{ProcurementChallan(created), {}};
        for (const Product& p : g.products) {
            if (m_delisted.contains(p.productId)) continue;
            ChallanItem item(created);
            item.productId = p.productId;
            item.productName = p.name;
            item.genericName = p.genericName.value_or(QString());
            // The suggested quantity records the trigger, not the proposal; the number the user
            // ends up with goes into orderQuantity. For a trigger of 10 with no reorder quantity
            // set, an unedited item carries 10 and 20.
            item.suggestedQuantity = p.reorderPolicy.triggerQuantity;
            item.orderQuantity = orderQuantity(p.productId);
            item.unit = p.unit;
            item.lastCostPrice = p.costPrice;
            d.items.push_back(item);
        }
        // A group whose products are all delisted gives no challan and doesn't count in the final
        // message.
        if (d.items.empty()) continue;
        const auto found = m_suppliers.find(g.key);
        // Products without a supplier are ordered too: their challan takes the group key as
        // supplier id and a placeholder name.
        d.challan.supplierId = g.key;
        d.challan.supplierName = found == m_suppliers.end() ? QStringLiteral("Unknown Supplier") : found->second.name;
        d.challan.vendorId = vendorId;
        d.challan.generatedAt = deviceNow;
        d.challan.status = QStringLiteral("draft");
        drafts.push_back(std::move(d));
    }
    ChallanService* challans = &m_context.purchasing().challans();
    const Clock* clock = &m_context.clock();
    // The drafts are copied into the work, so it doesn't depend on m_groups or m_quantities. The
    // lambda is mutable because ids are written into that copy.
    runAsync(
        this,
        [challans, clock, drafts]() mutable {
            int done = 0;
            for (Draft& d : drafts) {
                // The time alone could repeat when two drafts fall in the same millisecond; the
                // supplier key, unique per group, keeps the ids of one run apart. The items get
                // the id before the save so that they refer to their challan.
                d.challan.challanId =
                    QStringLiteral("CHL-%1-%2").arg(clock->now().toMSecsSinceEpoch()).arg(d.challan.supplierId);
                for (ChallanItem& item : d.items) item.challanId = d.challan.challanId;
                // The save gives the challan its number, which the print then carries.
                challans->saveChallan(d.challan, d.items);
                challans->printChallan(d.challan, d.items);
                ++done;
            }
            return done;
        },
        [this](AsyncResult<int> result) {
            m_loading = false;
            if (!result.ok()) {
                // With m_loading cleared, this brings back the list and the button, so the user
                // can see the order and try again.
                rebuild();
                SnackBar::showError(this, AppErrorHandler::toUserMessage(result.error));
                Q_EMIT generated();
                return;
            }
            SnackBar::showSuccess(this, QStringLiteral("%1 Challans generated and sent to printer").arg(*result.value));
            Q_EMIT generated();
            if (AppRouter* router = AppRouter::of(this)) router->maybePop();
        });
}

// Brings every widget in line with the current state. Call it after any change to the groups,
// quantities, delisted set or m_loading, since nothing else redraws the cards.
void SmartChallanScreen::rebuild() {
    // These follow the groups, not the listed count, so the dock stays visible when everything is
    // delisted and products can still be added back.
    m_excel->setEnabled(!m_groups.empty());
    m_pdf->setEnabled(!m_groups.empty());
    m_dock->setVisible(!m_groups.empty());
    const int listed = listedCount();
    m_dockCount->setText(QStringLiteral("PROCURING %1 ITEMS").arg(listed));
    // Counts suppliers that were found, not groups: two found suppliers plus the unassigned group
    // show 2 here, while excelSummary says 3.
    m_dockSuppliers->setText(QStringLiteral("%1 Suppliers identified").arg(m_suppliers.size()));
    m_generate->setText(Responsive::isMobile(this) ? QStringLiteral("GENERATE CHALLANS")
                                                   : QStringLiteral("GENERATE PURCHASE CHALLANS"));
    m_generate->setEnabled(listed >= 1 && !m_loading);
    // Emptying comes before the early returns, so cards from the previous state are gone in the
    // busy and empty cases too, and a refill doesn't append to them.
    clearLayout(m_list);
    if (m_loading) {
        m_pages->showBusy();
        return;
    }
    if (m_groups.empty()) {
        m_pages->showEmpty();
        return;
    }
    for (const Group& g : m_groups) {
        int listedHere = 0;
        // Delisted products leave this count but keep their card: four products with one delisted
        // show "3 Items Suggested" above four cards.
        for (const Product& p : g.products) listedHere += m_delisted.contains(p.productId) ? 0 : 1;
        auto* head =
            new QLabel(QStringLiteral("🚚 ") + heading(g.key) + QStringLiteral("   %1 Items Suggested").arg(listedHere),
                       m_listHost);
        theme::setRole(head, Role::strong);
        m_list->addWidget(head);
        for (const Product& p : g.products) m_list->addWidget(productCard(p, m_listHost));
    }
    m_list->addStretch(1);
    m_pages->showContent();
}

// Draws one product from the current state. The card keeps no state of its own; its buttons change
// the screen's stores, and the rebuild that follows makes a new card.
QWidget* SmartChallanScreen::productCard(const Product& p, QWidget* parent) {
    const bool delisted = m_delisted.contains(p.productId);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("reorderCard"));
    theme::setRole(card, Role::card, delisted ? tone::lineStrong : tone::accentSoft);
    auto* layout = new QHBoxLayout(card);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(p.name, card);
    QFont font = name->font();
    font.setBold(true);
    font.setStrikeOut(delisted);
    name->setFont(font);
    text->addWidget(name);
    text->addWidget(new QLabel(
        QStringLiteral("Stock: %1 %2 (Target: %3)").arg(p.totalStock).arg(p.unit).arg(p.reorderPolicy.triggerQuantity),
        card));
    // Order controls are left out for a delisted product, so its quantity can't change until it is
    // added back.
    if (!delisted) {
        auto* order = new QHBoxLayout;
        order->addWidget(new QLabel(QStringLiteral("Order: "), card));
        auto* less = new QPushButton(QStringLiteral("−"), card);
        auto* count = new QLabel(QString::number(orderQuantity(p.productId)), card);
        auto* more = new QPushButton(QStringLiteral("+"), card);
        // The handlers run after this call has ended, so they hold a copy of the id rather than
        // the reference to the product.
        const QString id = p.productId;
        connect(less, &QPushButton::clicked, this, [this, id] { minus(id); });
        connect(more, &QPushButton::clicked, this, [this, id] { plus(id); });
        order->addWidget(less);
        order->addWidget(count);
        order->addWidget(more);
        order->addStretch(1);
        text->addLayout(order);
    }
    layout->addLayout(text, 1);
    const QString id = p.productId;
    auto* toggle = new QPushButton(
        delisted ? QStringLiteral("Add back to challan") : QStringLiteral("Delist from this order"), card);
    // The captured flag is the state the card was drawn with. It stays right because delist and
    // addBack both rebuild the list.
    connect(toggle, &QPushButton::clicked, this, [this, id, delisted] { delisted ? addBack(id) : delist(id); });
    layout->addWidget(toggle);
    return card;
}

QString SmartChallanScreen::excelSummary() const {
    return QStringLiteral("Suppliers: %1  |  Products: %2").arg(m_groups.size()).arg(listedCount());
}

// Both exports go through this walk, so they share row order, supplier names and the rule that
// delisted products are left out.
void SmartChallanScreen::forEachListed(
    const std::function<void(const QString& supplier, const Product& product, int quantity)>& take) const {
    for (const Group& g : m_groups) {
        const auto found = m_suppliers.find(g.key);
        // A group without a found supplier is exported under its raw key, for example "unknown",
        // not under the heading seen on screen.
        const QString supplier = found == m_suppliers.end() ? g.key : found->second.name;
        for (const Product& p : g.products) {
            if (m_delisted.contains(p.productId)) continue;
            // The count check tells a missing entry from a stored quantity, because orderQuantity
            // would give 0 for both a missing entry and a stored 0.
            take(supplier, p,
                 m_quantities.count(p.productId) ? orderQuantity(p.productId) : p.reorderPolicy.reorderQuantity);
        }
    }
}

void SmartChallanScreen::exportPdf() {
    std::vector<QStringList> rows;
    forEachListed([&rows](const QString& supplier, const Product& p, int qty) {
        // The values have to keep the order of the column titles below, and each column also has
        // its entry in the list of widths.
        rows.push_back({supplier, p.name, p.sku, QString::number(p.totalStock), QString::number(qty)});
    });
    // Reached with no rows when the list is empty or everything is delisted; no export starts and
    // exportFinished() isn't emitted.
    if (rows.empty()) return;
    QPointer<SmartChallanScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Smart Reorder List"),
                            {QStringLiteral("Supplier"), QStringLiteral("Product Name"), QStringLiteral("SKU"),
                             QStringLiteral("Stock"), QStringLiteral("Order Qty")},
                            rows, {1.5, 2.0, 1.0, 0.7, 0.7}, QString(),
                            QStringLiteral("Products needing reorder: %1").arg(rows.size()), [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void SmartChallanScreen::exportExcel() {
    std::vector<WorkbookRow> rows;
    forEachListed([&rows](const QString& supplier, const Product& p, int qty) {
        // Counts are passed as integers and prices as they are, not as text as in the PDF rows.
        // This sheet also has the trigger, MRP and cost columns.
        rows.push_back({supplier, p.name, p.sku, qint64(p.totalStock), qint64(p.reorderPolicy.triggerQuantity),
                        qint64(qty), p.mrp, p.costPrice});
    });
    if (rows.empty()) return;
    QPointer<SmartChallanScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Smart Reorder List"),
                              {QStringLiteral("Supplier"), QStringLiteral("Product Name"), QStringLiteral("SKU"),
                               QStringLiteral("Current Stock"), QStringLiteral("Trigger Qty"),
                               QStringLiteral("Order Qty"), QStringLiteral("MRP (Rs.)"), QStringLiteral("Cost (Rs.)")},
                              rows, excelSummary(), [self] {
                                  // The screen may have been closed before the export reports
                                  // back, so the signal is emitted only while it still exists.
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
