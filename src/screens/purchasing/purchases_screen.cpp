/*
 * Lists received product batches with their total purchase value, lets the user search, filter and
 * sort them, opens one in detail and exports the list. The constructor builds the widgets and
 * starts the first load. A load gathers the search text and filter settings, fetches batches and
 * product names through runAsync, and ends in showRows(). Changing a filter control updates only
 * the filter bar; the list follows with the next load, such as the one from applyFilters(). Rows,
 * total, detail and exports all read m_batches and m_names, so a load replaces the two together.
 */
#include "screens/purchasing/purchases_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "services/documents/workbook.h"
#include "services/inventory/batch_expiry_service.h"
#include "services/inventory/product_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/access_denied_page.h"
#include "widgets/card_row_delegate.h"
#include "widgets/date_range_dialog.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"

namespace {

struct SortChoice {
    const char* label;
    const char* key;
};
// The first entry is the default order: resetFilters() goes back to index 0, and the active filter
// count takes "receivedDate" as not sorted. Moving it means changing those places too. The keys go
// to the batch search as its sortBy.
constexpr SortChoice kSorts[] = {{"Received Date", "receivedDate"},
                                 {"Expiry Date", "expiryDate"},
                                 {"Cost Price", "costPrice"},
                                 {"Stock Quantity", "quantityAvailable"}};

// What one load brings back. Batches and names travel together, so the list never shows new
// batches with the names of an older load.
struct Loaded {
    std::vector<ProductBatch> batches;
    std::map<QString, QString> names;
};

} // namespace

PurchasesScreen::PurchasesScreen(AppContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("PurchasesScreen"));
    AuthService& auth = context.auth();
    // Without the view permission the constructor stops here and builds none of the controls.
    // Methods that can still be called from outside must allow for that, as loadPurchases() does
    // by testing m_search.
    if (!auth.hasPermission(QStringLiteral("procurement_view"))) {
        layOutAccessDenied(this, QStringLiteral("You do not have permission to view procurement records."), QString());
        m_loading = false;
        return;
    }
    auto* outer = new QVBoxLayout(this);
    m_canSearch = auth.hasPermission(QStringLiteral("procurement_search_filter"));
    m_canExport = auth.hasPermission(QStringLiteral("procurement_export"));

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(new QLabel(QStringLiteral("PROCUREMENT LOG  ·  STOCK INFLOW REPOSITORY"), this));
    auto* title = plainLabel(QStringLiteral("Procurement History"), this, Role::title);
    titles->addWidget(title);
    header->addLayout(titles, 1);
    m_excel = new QPushButton(QStringLiteral("Excel"), this);
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    connect(m_excel, &QPushButton::clicked, this, &PurchasesScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &PurchasesScreen::exportPdf);
    header->addWidget(m_excel);
    header->addWidget(m_pdf);
    m_total = plainLabel(QString(), this, Role::strong);
    m_total->setObjectName(QStringLiteral("total"));
    header->addWidget(m_total);
    outer->addLayout(header);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Quick search product or batch..."));
    auto* clear = new QPushButton(QStringLiteral("✕"), this);
    clear->hide();
    m_filters = new QPushButton(QStringLiteral("FILTERS"), this);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(clear);
    searchRow->addWidget(m_filters);
    // A layout cannot be hidden by itself, so the row is wrapped in a widget that can be. The
    // search field exists even when hidden, because a load reads its text.
    auto* searchBox = new QWidget(this);
    searchBox->setLayout(searchRow);
    searchBox->setVisible(m_canSearch);
    outer->addWidget(searchBox);

    m_filterBar = new QFrame(this);
    auto* bar = new QHBoxLayout(m_filterBar);
    m_filterBarText = new QLabel(m_filterBar);
    auto* clearAll = new QPushButton(QStringLiteral("CLEAR ALL"), m_filterBar);
    bar->addWidget(m_filterBarText, 1);
    bar->addWidget(clearAll);
    connect(clearAll, &QPushButton::clicked, this, &PurchasesScreen::resetFilters);
    outer->addWidget(m_filterBar);

    auto* middle = new QHBoxLayout;
    m_content = new LoadingPane(this);
    m_content->setBusySpinner(tone::action);
    // The model gets its texts from rowData(), which looks product names up in m_names. The names
    // must therefore be in place before setRows() is called.
    m_rows = new PagedRowsModel<ProductBatch>(
        {}, [this](const ProductBatch& b, int role) { return rowData(b, role); }, this);
    m_list = new PagedListView(m_content);
    m_list->setObjectName(QStringLiteral("purchaseList"));
    m_list->setItemDelegate(new CardRowDelegate(m_list, false));
    m_list->setModel(m_rows);
    connect(m_list, &PagedListView::chosen, this, &PurchasesScreen::openDetail);
    auto* empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new QLabel(QStringLiteral("No procurement records found"), empty), 0, Qt::AlignHCenter);
    auto* clearFilters = new QPushButton(QStringLiteral("Clear Filters"), empty);
    // refreshFilterBar() finds the button by this name, as no member holds it; renaming it here
    // alone would leave it visible with no filter set.
    clearFilters->setObjectName(QStringLiteral("clearFilters"));
    connect(clearFilters, &QPushButton::clicked, this, &PurchasesScreen::resetFilters);
    emptyLayout->addWidget(clearFilters, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->setContent(m_list);
    m_content->setEmptyPage(empty);
    middle->addWidget(m_content, 1);
    // Built whatever the search permission is, since each load reads the panel's check boxes and
    // sort box.
    middle->addWidget(buildFilterPanel());
    outer->addLayout(middle, 1);

    m_searchTimer = new QTimer(this);
    // Each change of the text starts the wait again, so typing a word leads to one load after the
    // last key and not one for each letter.
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &PurchasesScreen::loadPurchases);
    connect(m_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        clear->setVisible(!text.isEmpty());
        m_searchTimer->start();
    });
    connect(m_search, &QLineEdit::cursorPositionChanged, this, [this] { m_searchTimer->start(); });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_search->clear();
        loadPurchases();
    });
    connect(m_filters, &QPushButton::clicked, this, [this] { m_panel->setVisible(!m_panel->isVisible()); });

    // Comes after the last widget is made, because it reads the panel's controls. With no filter
    // set it hides the filter bar, which would otherwise show on opening.
    refreshFilterBar();
    loadPurchases();
}

// Builds the panel hidden; the FILTERS button shows and hides it. The controls write to the filter
// members or are read directly, and none of them starts a load except RESET and APPLY FILTERS.
QWidget* PurchasesScreen::buildFilterPanel() {
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("filterPanel"));
    m_panel->setFixedWidth(350);
    m_panel->hide();
    auto* layout = new QVBoxLayout(m_panel);
    auto* head = new QHBoxLayout;
    auto* heading = plainLabel(QStringLiteral("FILTERS"), m_panel, Role::strong);
    auto* close = new QPushButton(QStringLiteral("✕"), m_panel);
    head->addWidget(heading, 1);
    head->addWidget(close);
    layout->addLayout(head);
    layout->addWidget(new QLabel(QStringLiteral("Refine procurement history"), m_panel));
    connect(close, &QPushButton::clicked, m_panel, &QWidget::hide);

    layout->addWidget(new QLabel(QStringLiteral("STOCK RECEIVED DATE"), m_panel));
    m_rangeButton = new QPushButton(QStringLiteral("All Time"), m_panel);
    layout->addWidget(m_rangeButton);
    connect(m_rangeButton, &QPushButton::clicked, this, [this] {
        openDaySpanForm(this, m_range, m_context.clock().now().date(),
                        [this](std::pair<QDate, QDate> span) { setDateRange(span); });
    });

    layout->addWidget(new QLabel(QStringLiteral("COST PRICE RANGE"), m_panel));
    auto* prices = new QHBoxLayout;
    m_minPrice = new QLineEdit(m_panel);
    m_minPrice->setObjectName(QStringLiteral("minPrice"));
    m_minPrice->setPlaceholderText(QStringLiteral("Min Price"));
    m_maxPrice = new QLineEdit(m_panel);
    m_maxPrice->setObjectName(QStringLiteral("maxPrice"));
    m_maxPrice->setPlaceholderText(QStringLiteral("Max Price"));
    prices->addWidget(m_minPrice);
    prices->addWidget(m_maxPrice);
    layout->addLayout(prices);
    // A negative or not-a-number bound is ignored; text that is no number clears the bound.
    const auto bound = [this](std::optional<double>& target) {
        // target refers to the member itself, m_minCost or m_maxCost, and not to a local, so it
        // stays valid for as long as the screen does. Typing "-5" into an empty field first gives
        // "-", which is no number and sets no bound, and then -5, which is passed over.
        return [this, &target](const QString& text) {
            bool ok = false;
            const double value = text.trimmed().toDouble(&ok);
            // NaN needs its own test, as value < 0 is false for it.
            if (ok && (value < 0 || std::isnan(value))) return;
            target = ok ? std::optional<double>(value) : std::nullopt;
            refreshFilterBar();
        };
    };
    connect(m_minPrice, &QLineEdit::textChanged, this, bound(m_minCost));
    connect(m_maxPrice, &QLineEdit::textChanged, this, bound(m_maxCost));

    layout->addWidget(new QLabel(QStringLiteral("OPERATIONAL STATUS"), m_panel));
    m_expiring = new QCheckBox(QStringLiteral("Expiring Soon (<90 days)"), m_panel);
    m_expiring->setObjectName(QStringLiteral("expiring"));
    m_lowStock = new QCheckBox(QStringLiteral("Low Stock (<10 units)"), m_panel);
    m_lowStock->setObjectName(QStringLiteral("lowStock"));
    layout->addWidget(m_expiring);
    layout->addWidget(m_lowStock);
    layout->addWidget(new QLabel(QStringLiteral("DATA SORTING"), m_panel));
    m_sort = new QComboBox(m_panel);
    m_sort->setObjectName(QStringLiteral("sort"));
    for (const SortChoice& s : kSorts) m_sort->addItem(QString::fromLatin1(s.label), QString::fromLatin1(s.key));
    m_ascending = new QCheckBox(QStringLiteral("Ascending Order"), m_panel);
    m_ascending->setObjectName(QStringLiteral("ascending"));
    layout->addWidget(m_sort);
    layout->addWidget(m_ascending);
    // Connected only now that the sort box is filled and all the check boxes exist. Adding the
    // first item to a combo box changes its current index, which would call refreshFilterBar() too
    // early.
    for (QCheckBox* box : {m_expiring, m_lowStock, m_ascending})
        connect(box, &QCheckBox::toggled, this, &PurchasesScreen::refreshFilterBar);
    connect(m_sort, &QComboBox::currentIndexChanged, this, &PurchasesScreen::refreshFilterBar);
    layout->addStretch(1);
    auto* foot = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("RESET"), m_panel);
    auto* apply = new QPushButton(QStringLiteral("APPLY FILTERS"), m_panel);
    foot->addWidget(reset, 1);
    foot->addWidget(apply, 2);
    layout->addLayout(foot);
    connect(reset, &QPushButton::clicked, this, &PurchasesScreen::resetFilters);
    connect(apply, &QPushButton::clicked, this, &PurchasesScreen::applyFilters);
    return m_panel;
}

// Always two decimals, grouped in the Indian way: 1234567.5 becomes 12,34,567.50.
QString PurchasesScreen::indian(double value) { return QLocale(QStringLiteral("en_IN")).toString(value, 'f', 2); }

// Reloads only when the number differs from the last one, so passing the same counter again costs
// nothing.
void PurchasesScreen::setRefreshCounter(int counter) {
    if (counter == m_refreshCounter) return;
    m_refreshCounter = counter;
    loadPurchases();
}

// Stores the span and updates the button and the filter bar, but loads nothing. The English locale
// keeps the month names the same on any system, as in "01 Apr - 30 Apr".
void PurchasesScreen::setDateRange(std::optional<std::pair<QDate, QDate>> range) {
    m_range = std::move(range);
    m_rangeButton->setText(m_range ? QLocale(QLocale::English).toString(m_range->first, QStringLiteral("dd MMM")) +
                                         QStringLiteral(" - ") +
                                         QLocale(QLocale::English).toString(m_range->second, QStringLiteral("dd MMM"))
                                   : QStringLiteral("All Time"));
    refreshFilterBar();
}

// The two price bounds count one each, while sort key and direction count as one together. A date
// range, both bounds and Cost Price ascending make 1 + 1 + 1 + 1 = 4. The search text is not
// counted.
int PurchasesScreen::activeFilterCount() const {
    if (!m_sort) return 0;
    const QString sortKey = m_sort->currentData().toString();
    return int(m_range.has_value()) + int(m_minCost.has_value()) + int(m_maxCost.has_value()) +
           int(m_expiring->isChecked()) + int(m_lowStock->isChecked()) +
           int(sortKey != QStringLiteral("receivedDate") || m_ascending->isChecked());
}

// Can give fewer labels than activeFilterCount() counts, since both price bounds share one: the
// four filters in the example there read Date Range, Price Range and Sorted. "Ascending" appears
// only with the default sort key, as "Sorted" covers the others.
QStringList PurchasesScreen::activeFilterLabels() const {
    QStringList labels;
    if (!m_sort) return labels;
    const QString sortKey = m_sort->currentData().toString();
    if (m_range) labels << QStringLiteral("Date Range");
    if (m_minCost || m_maxCost) labels << QStringLiteral("Price Range");
    if (m_expiring->isChecked()) labels << QStringLiteral("Expiring");
    if (m_lowStock->isChecked()) labels << QStringLiteral("Low Stock");
    if (sortKey != QStringLiteral("receivedDate")) labels << QStringLiteral("Sorted");
    if (m_ascending->isChecked() && sortKey == QStringLiteral("receivedDate")) labels << QStringLiteral("Ascending");
    return labels;
}

// Must run after any change to a filter, as the bar, the number on the FILTERS button and the
// Clear Filters button all hang on the same count.
void PurchasesScreen::refreshFilterBar() {
    const int active = activeFilterCount();
    m_filterBar->setVisible(active > 0);
    m_filterBarText->setText(QStringLiteral("ACTIVE FILTERS: %1   ").arg(active) +
                             activeFilterLabels().join(QStringLiteral("  ·  ")));
    m_filters->setText(active > 0 ? QStringLiteral("FILTERS (%1)").arg(active) : QStringLiteral("FILTERS"));
    if (auto* clearFilters = findChild<QPushButton*>(QStringLiteral("clearFilters")))
        clearFilters->setVisible(active > 0);
}

// The period as the exports print it, in full dates, unlike the short form on the range button.
QString PurchasesScreen::dateSubtitle() const {
    if (!m_range) return QStringLiteral("All Time");
    return DateForms::day(m_range->first) + QStringLiteral(" — ") + DateForms::day(m_range->second);
}

void PurchasesScreen::applyFilters() {
    m_panel->hide();
    loadPurchases();
}

void PurchasesScreen::resetFilters() {
    m_range.reset();
    setDateRange(std::nullopt);
    m_minPrice->clear();
    m_maxPrice->clear();
    m_minCost.reset();
    m_maxCost.reset();
    m_expiring->setChecked(false);
    m_lowStock->setChecked(false);
    // Index 0 is Received Date, which together with descending order counts as no filter.
    m_sort->setCurrentIndex(0);
    m_ascending->setChecked(false);
    m_search->clear();
    refreshFilterBar();
    loadPurchases();
}

// ---- loading ----

void PurchasesScreen::loadPurchases() {
    // On the access denied page there is no search field and nothing to load into.
    if (!m_search) return;
    m_loading = true;
    ++m_loads;
    m_content->showBusy();
    // All settings are copied out of the widgets here, before the task starts. The task works on
    // its own copy of the search, so later changes in the panel do not reach a load under way.
    BatchExpiryService::BatchSearch search;
    search.query = m_search->text();
    search.receivedRange = m_range;
    search.minCost = m_minCost;
    search.maxCost = m_maxCost;
    search.expiringSoon = m_expiring->isChecked();
    search.lowStock = m_lowStock->isChecked();
    search.sortBy = m_sort->currentData().toString();
    search.ascending = m_ascending->isChecked();
    BatchExpiryService* batches = &m_context.inventory().batchExpiry();
    ProductService* products = &m_context.inventory().products();
    runAsync(
        this,
        [batches, products, search] {
            Loaded loaded;
            loaded.batches = batches->searchBatches(search);
            // A set, so a product with several batches is asked for once: batches of products A, A
            // and B lead to one call with two ids.
            QSet<QString> ids;
            for (const ProductBatch& b : loaded.batches) ids.insert(b.productId);
            loaded.names = products->getProductNamesByIds(ids);
            return loaded;
        },
        [this](AsyncResult<Loaded> result) {
            // Has to be cleared before showRows(), which leaves the list alone while a load is
            // running.
            m_loading = false;
            // A failed load keeps what was listed.
            if (result.ok()) {
                m_batches = std::move(result.value->batches);
                m_names = std::move(result.value->names);
            }
            showRows();
            // Sent after a failed load as well, so it means that loading has ended and not that it
            // worked.
            Q_EMIT loaded();
        });
}

// Gives an empty string for an unknown id; the callers put in their own wording for it.
QString PurchasesScreen::productName(const QString& productId) const {
    const auto it = m_names.find(productId);
    return it == m_names.end() ? QString() : it->second;
}

// Values what was received and not what is left: 10 units bought at 25.00 count as 250.00 even
// when only 4 remain.
double PurchasesScreen::totalValue() const {
    double total = 0;
    for (const ProductBatch& b : m_batches) total += b.costPrice * b.quantityReceived;
    return total;
}

QString PurchasesScreen::rowTitle(int index) const {
    if (index < 0 || index >= int(m_batches.size())) return {};
    return rowData(m_batches[size_t(index)], Qt::DisplayRole).toString();
}

// Refreshes the header and then the list. The export buttons need the permission and a layout
// wider than mobile, and are disabled while there is nothing to export.
void PurchasesScreen::showRows() {
    const bool wide = !Responsive::isMobile(this);
    m_excel->setVisible(m_canExport && wide);
    m_pdf->setVisible(m_canExport && wide);
    m_excel->setEnabled(!m_batches.empty());
    m_pdf->setEnabled(!m_batches.empty());
    m_total->setVisible(wide);
    m_total->setText(QStringLiteral("ACTIVE VALUE  ") + NumberForms::screenMoney(totalValue()));
    // During a load the header may be updated, but the busy page stays and the rows wait for the
    // result.
    if (m_loading) return;
    m_rows->setRows(m_batches);
    if (m_batches.empty()) {
        // Brings the empty page's Clear Filters button up to date, so that it is offered only when
        // a filter is set.
        refreshFilterBar();
        m_content->showEmpty();
        return;
    }
    m_content->showContent();
}

// Supplies one card's texts by role. The amount is cost times received quantity, as in
// totalValue(), so the cards add up to the total in the header.
QVariant PurchasesScreen::rowData(const ProductBatch& b, int role) const {
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = productName(b.productId);
        return (name.isEmpty() ? QStringLiteral("Unknown Product") : name).toUpper();
    }
    case CardRowDelegate::DetailRole:
        return QStringLiteral("BATCH: ") + b.batchNumber + QStringLiteral("   📅 ") + DateForms::day(b.receivedDate).toUpper();
    case CardRowDelegate::AmountRole: return NumberForms::screenMoney(b.costPrice * b.quantityReceived);
    case CardRowDelegate::AmountDetailRole: return QStringLiteral("%1 UNITS").arg(b.quantityReceived);
    default: return {};
    }
}

void PurchasesScreen::openDetail(int index) {
    // The index is used directly on m_batches, which works because showRows() gives the model the
    // same batches in the same order. Sorting the rows in the model alone would open the wrong
    // batch.
    if (index < 0 || index >= int(m_batches.size())) return;
    if (AppRouter* router = AppRouter::of(this)) router->push(kPurchaseDetailRoute, m_batches[size_t(index)]);
}

// ---- exports ----

void PurchasesScreen::exportPdf() {
    if (m_batches.empty()) return;
    std::vector<QStringList> rows;
    // Numbers go in as finished text here. The nine values must keep the order of the headings and
    // of the column widths passed below.
    for (const ProductBatch& b : m_batches) {
        const QString name = productName(b.productId);
        rows.push_back({name.isEmpty() ? QStringLiteral("Unknown") : name, b.batchNumber,
                        DateForms::day(b.receivedDate),
                        b.expiryDate ? DateForms::day(*b.expiryDate) : QStringLiteral("No expiry"),
                        QString::number(b.quantityReceived), QString::number(b.quantityAvailable), indian(b.costPrice),
                        indian(b.mrp), indian(b.costPrice * b.quantityReceived)});
    }
    const QString footer =
        QStringLiteral("Batches: %1  |  Total Purchase Value: Rs.").arg(m_batches.size()) + indian(totalValue());
    // The export may finish after the screen is closed; the QPointer is then null and no signal is
    // sent.
    QPointer<PurchasesScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Procurement History"),
                            {QStringLiteral("Product Name"), QStringLiteral("Batch No"), QStringLiteral("Received"),
                             QStringLiteral("Expiry"), QStringLiteral("Rcvd"), QStringLiteral("Avail"),
                             QStringLiteral("Cost (Rs.)"), QStringLiteral("MRP (Rs.)"), QStringLiteral("Value (Rs.)")},
                            rows, {2.5, 1.2, 1.0, 1.0, 0.6, 0.6, 1.0, 1.0, 1.0}, dateSubtitle(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void PurchasesScreen::exportExcel() {
    if (m_batches.empty()) return;
    std::vector<WorkbookRow> rows;
    // Quantities and money go in as numbers, not as formatted text as in the PDF, so the sheet can
    // calculate with them. Supplier id and invoice number are extra columns, and a batch without
    // an invoice gets an empty cell. The order must match the eleven headings below.
    for (const ProductBatch& b : m_batches) {
        const QString name = productName(b.productId);
        rows.push_back({name.isEmpty() ? QStringLiteral("Unknown") : name, b.batchNumber,
                        DateForms::day(b.receivedDate),
                        b.expiryDate ? DateForms::day(*b.expiryDate) : QStringLiteral("No expiry"),
                        qint64(b.quantityReceived), qint64(b.quantityAvailable), b.costPrice, b.mrp,
                        b.costPrice * b.quantityReceived, b.supplierId, b.invoiceNumber.value_or(QString())});
    }
    // arg() applies only to the piece of text that holds %1, before the pieces are joined, so
    // nothing in the period can be taken for a place marker.
    const QString summary = QStringLiteral("Period: ") + dateSubtitle() +
                            QStringLiteral("  |  Batches: %1  |  Total Value: Rs.").arg(m_batches.size()) +
                            indian(totalValue());
    QPointer<PurchasesScreen> self(this);
    ExportHelper::exportExcel(
        this, m_context.exportSources(), QStringLiteral("Procurement History"),
        {QStringLiteral("Product Name"), QStringLiteral("Batch No"), QStringLiteral("Received Date"),
         QStringLiteral("Expiry Date"), QStringLiteral("Qty Received"), QStringLiteral("Qty Available"),
         QStringLiteral("Cost Price (Rs.)"), QStringLiteral("MRP (Rs.)"), QStringLiteral("Total Value (Rs.)"),
         QStringLiteral("Supplier ID"), QStringLiteral("Invoice No")},
        rows, summary, [self] {
            if (self) Q_EMIT self->exportFinished();
        });
}
