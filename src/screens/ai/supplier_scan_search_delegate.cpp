#include "screens/ai/supplier_scan_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>

#include "screens/ai/scan_search_rows.h"
#include "services/purchasing/supplier_service.h"
#include "widgets/run_async.h"

SupplierScanSearchDelegate::SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : SearchPage(QStringLiteral("Search suppliers by name, phone or GSTIN..."), parent), m_suppliers(suppliers) {
    setObjectName(QStringLiteral("SupplierScanSearch"));
    start();
}

QString SupplierScanSearchDelegate::subtitleOf(const Supplier& supplier) {
    if (supplier.gstNumber && !supplier.gstNumber->isEmpty()) return *supplier.gstNumber;
    if (supplier.phone && !supplier.phone->isEmpty()) return *supplier.phone;
    return QStringLiteral("No identifier");
}

void SupplierScanSearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    SupplierService* suppliers = &m_suppliers;
    runAsync(
        this,
        [suppliers, query] {
            return query.isEmpty() ? suppliers->getAllSuppliers(kLimit) : suppliers->searchSuppliers(query, kLimit);
        },
        [this, generation](AsyncResult<std::vector<Supplier>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            if (result.ok()) m_results = std::move(*result.value);
            if (m_results.empty())
                showMessage(QStringLiteral("🏢"), kNothing, QString());
            else
                showRows(int(m_results.size()));
        });
}

QWidget* SupplierScanSearchDelegate::buildRow(int index, bool highlighted) {
    const Supplier& s = m_results[std::size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    auto* layout = new QHBoxLayout(frame);
    scan_search::fillRow(frame, layout, QStringLiteral("🏢"), s.name, subtitleOf(s));
    endRow(layout, highlighted);
    return frame;
}

void SupplierScanSearchDelegate::chooseRow(int index) { close(std::any(m_results[std::size_t(index)])); }
