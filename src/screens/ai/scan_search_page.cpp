/*
 * Searches one kind of record in the background and lists the results for choosing. rebuild runs
 * the kind's find and keeps the answer in m_results, which rowData and chooseRow then read by row
 * index. The product and supplier pages differ only in the Kind they pass: texts, search function
 * and detail line. The template bodies live here, so another record type needs its own explicit
 * instantiation beside the two below.
 */
#include "screens/ai/scan_search_page.h"

#include "services/inventory/product_service.h"
#include "services/purchasing/supplier_service.h"
#include "utils/number_forms.h"
#include "widgets/run_async.h"
#include "widgets/theme_roles.h"

// The base is initialised before m_kind, so kind.hint is read while kind is still whole, and only
// then is kind moved.
template <class Record>
ScanSearchPage<Record>::ScanSearchPage(Kind kind, QWidget* parent)
    : SearchPage(kind.hint, parent), m_kind(std::move(kind)) {
    setObjectName(m_kind.objectName);
    start();
}

template <class Record>
void ScanSearchPage<Record>::rebuild(const QString& query, quint64 generation) {
    showBusy();
    // The work gets copies of find and the query, so it touches no member of the page while it
    // runs.
    runAsync(
        this, [find = m_kind.find, query] { return find(query); },
        [this, generation](AsyncResult<std::vector<Record>> result) {
            // Answers can arrive out of order. If "ri" is followed by "rice", a late answer for
            // "ri" carries an older generation and is dropped.
            if (!isNewest(generation)) return;
            // Cleared before the result is checked, so a failed search leads to the "nothing"
            // message and not to the previous rows.
            m_results.clear();
            if (result.ok()) m_results = std::move(*result.value);
            if (m_results.empty())
                showMessage(m_kind.symbol, m_kind.nothing, QString());
            else
                showRows(int(m_results.size()));
        });
}

// The index is not checked: it has to be below the count last given to showRows.
template <class Record>
QVariant ScanSearchPage<Record>::rowData(int index, int role) const {
    const Record& record = m_results[std::size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return record.name;
    case PickerRowDelegate::SymbolRole: return m_kind.symbol;
    case PickerRowDelegate::SymbolFillRole: return theme::roleLook(Role::monogram).background;
    case PickerRowDelegate::LinesRole: return QStringList{m_kind.detail(record)};
    default: return {};
    }
}

template <class Record>
void ScanSearchPage<Record>::chooseRow(int index) {
    // The this-> is needed to find a member of ClosesWith<Record>, a base that depends on the
    // template parameter.
    this->finish(m_results[std::size_t(index)]);
}

template class ScanSearchPage<Product>;
template class ScanSearchPage<Supplier>;

// The values fill Kind by position, so their order has to follow its fields. The search keeps the
// service's address, so the service has to outlive the page and any search still running.
ProductScanSearchDelegate::ProductScanSearchDelegate(ProductService& products, QWidget* parent)
    : ScanSearchPage({QStringLiteral("Search catalog products..."), QStringLiteral("ProductScanSearch"),
                      QStringLiteral("📦"), kNothing,
                      firstOrFound(products, &ProductService::getAllProducts, &ProductService::searchProducts),
                      &subtitleOf},
                     parent) {}

QString ProductScanSearchDelegate::subtitleOf(const Product& product) {
    return QStringLiteral("SKU: ") + product.sku + QStringLiteral(" | Price: ") +
           NumberForms::screenMoney(product.sellingPrice) + QStringLiteral(" | Stock: ") +
           QString::number(product.totalStock);
}

SupplierScanSearchDelegate::SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : ScanSearchPage({QStringLiteral("Search suppliers by name, phone or GSTIN..."),
                      QStringLiteral("SupplierScanSearch"), QStringLiteral("🏢"), kNothing,
                      firstOrFound(suppliers, &SupplierService::getAllSuppliers, &SupplierService::searchSuppliers),
                      &subtitleOf},
                     parent) {}

// A number that is present but empty counts as missing: an empty GST number with phone "98765"
// shows "98765".
QString SupplierScanSearchDelegate::subtitleOf(const Supplier& supplier) {
    if (supplier.gstNumber && !supplier.gstNumber->isEmpty()) return *supplier.gstNumber;
    if (supplier.phone && !supplier.phone->isEmpty()) return *supplier.phone;
    return QStringLiteral("No identifier");
}
