#pragma once

#include <QString>
#include <functional>
#include <type_traits>
#include <vector>

#include "models/party.h"
#include "config/app_router.h"
#include "models/product.h"
#include "widgets/billing_search_page.h"

// The page a scan screen corrects one of its records on: the first kLimit records by name while
// the query is empty, else those the query finds (the query as the database's pattern, so "%" and
// "_" are its wildcards), one row each with the record's symbol in a round badge and its name over
// a line of detail. Closes with the chosen record, or nothing; a failed search shows as an empty
// one. A kind of record gives its texts, its search and its line as data; the products and the
// suppliers are the two kinds below.
template <class Record>
class ScanSearchPage : public billing::SearchPage, public ClosesWith<Record> {
public:
    static constexpr int kLimit = 50;

    struct Kind {
        QString hint;
        QString objectName;
        QString symbol;
        // The message when nothing matches.
        QString nothing;
        // Runs on the pool: the first kLimit records for an empty query, else those it finds.
        std::function<std::vector<Record>(const QString& query)> find;
        std::function<QString(const Record&)> detail;
    };

    const std::vector<Record>& results() const { return m_results; }

    // The search of a service that lists its first records (its second argument, where a later page
    // begins, left empty) and finds by a query, page by page.
    template <class Service, class Where, class FoundWhere>
    static std::function<std::vector<Record>(const QString&)>
    firstOrFound(Service& service, std::vector<Record> (Service::*first)(int, Where),
                 std::vector<Record> (Service::*found)(const QString&, int, FoundWhere)) {
        return [service = &service, first, found](const QString& query) {
            return query.isEmpty() ? (service->*first)(kLimit, std::decay_t<Where>{})
                                   : (service->*found)(query, kLimit, std::decay_t<FoundWhere>{});
        };
    }

protected:
    ScanSearchPage(Kind kind, QWidget* parent);

    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override;

private:
    Kind m_kind;
    std::vector<Record> m_results;
};

extern template class ScanSearchPage<Product>;
extern template class ScanSearchPage<Supplier>;

class ProductService;
class SupplierService;

// The catalogue page a scan screen corrects a line's product on: active products, each with its
// SKU, price and stock. Closes with the chosen Product.
class ProductScanSearchDelegate : public ScanSearchPage<Product> {
    Q_OBJECT
public:
    static inline const QString kNothing = QStringLiteral("No products matched. Try another name.");

    explicit ProductScanSearchDelegate(ProductService& products, QWidget* parent = nullptr);

    // "SKU: … | Price: ₹… | Stock: …".
    static QString subtitleOf(const Product& product);
};

// The supplier page a scan screen links a bill's supplier on: live suppliers, found by name, phone
// or GST number. A row shows the GST number, else the phone, else "No identifier". Closes with the
// chosen Supplier.
class SupplierScanSearchDelegate : public ScanSearchPage<Supplier> {
    Q_OBJECT
public:
    static inline const QString kNothing = QStringLiteral("No suppliers matched. Try another name.");

    explicit SupplierScanSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

    static QString subtitleOf(const Supplier& supplier);
};
