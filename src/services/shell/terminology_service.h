#pragma once

#include <QMutex>
#include <QString>
#include <functional>
#include <vector>

#include "models/taxonomy_models.h"

// The trade a shop works in, as read from the catalogue categories it has chosen.
enum class DomainType { healthcare, technical, retail, industrial, services, universal };

// The business terms whose wording depends on the trade.
enum class TermKey {
    product,
    products,
    searchProducts,
    noProductsFound,
    customer,
    customers,
    business,
    businesses,
    managePharmacy,
    stock,
    invoice,
    purchase,
    returnProduct,
    pharmacyManagement,
    setupPharmacy,
    appTitle,
    refillAlerts,
    refillAnalytics,
};

// Words every screen's business terms for the shop's trade: a pharmacy sells medicines to patients,
// a workshop components to clients. The trade is re-read by updateDomain(); nobody is told when it
// changes, screens take the wording when they build.
class TerminologyService {
public:
    // The signed-in user's vendor id, "" when nobody is signed in.
    using VendorIdSource = std::function<QString()>;
    // The cached catalogue categories behind the vendor's selected sub-categories. Throws when there
    // is no open database or a query fails.
    using CategorySource = std::function<std::vector<Category>(const QString& vendorId)>;

    TerminologyService(VendorIdSource vendorId, CategorySource categories);

    // The wording of `key` in the current domain.
    QString getString(TermKey key) const;
    DomainType currentDomain() const;

    // Re-reads the domain: universal with nobody signed in or nothing selected. A failure of the
    // category source is thrown and leaves the domain as it was.
    void updateDomain();

    static QString wording(TermKey key, DomainType domain);
    // The first keyword group found anywhere in the upper-cased names joined by blanks decides.
    static DomainType determineDomain(const std::vector<Category>& categories);

private:
    VendorIdSource m_vendorId;
    CategorySource m_categories;
    mutable QMutex m_mutex;
    DomainType m_currentDomain = DomainType::universal;
};
