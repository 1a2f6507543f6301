/*
 * Chooses the wording of business terms from a fixed table, by term and by trade. The trade is
 * found by searching the names of the vendor's categories for keywords, and it stays in force
 * until the next updateDomain(). Until that first runs, the universal wording applies. The current
 * trade is the only state that changes, and a mutex guards it, so getString() may run on one
 * thread while another re-reads the trade.
 */
#include "services/shell/terminology_service.h"

#include <QDebug>
#include <QMutexLocker>
#include <QStringList>
#include <array>

namespace {

// One row per TermKey, columns in DomainType order.
using Row = std::array<const char*, 6>;
// Both enums index this table by position, so a change to the order of either must be made here
// too. For example, TermKey::customer is row 4 and DomainType::industrial column 3, which gives
// "Contractor". A row left out would still compile and leave null pointers at the end.
constexpr std::array<Row, 18> kWordings{{
    {"Medicine", "Component", "Item", "Material", "Service", "Product"},
    {"Medicines", "Components", "Items", "Materials", "Services", "Products"},
    {"Search Medicines", "Search Components", "Search Items", "Search Materials", "Search Services", "Search Products"},
    {"No medicines found", "No components found", "No items found", "No materials found", "No services found",
     "No products found"},
    {"Patient", "Client", "Customer", "Contractor", "Subscriber", "Customer"},
    {"Patients", "Clients", "Customers", "Contractors", "Subscribers", "Customers"},
    {"Clinic/Hospital", "Workshop", "Store", "Warehouse", "Provider", "Business"},
    {"Clinics", "Workshops", "Stores", "Warehouses", "Providers", "Businesses"},
    {"Pharmacy Stock", "Parts Inventory", "Store Inventory", "Raw Materials", "Subscriptions", "Inventory"},
    {"Medicine Stock", "Parts Stock", "Product Stock", "Material Stock", "Active Plans", "Stock"},
    {"Billing/Prescription", "Job Sheet", "Sales Invoice", "Dispatch Note", "Subscription Bill", "Invoice"},
    {"Stock Entry", "Parts Procurement", "Stock Purchase", "Bulk Inward", "Plan Purchase", "Purchase"},
    {"Return Medicine", "Return Part", "Return Item", "Reject Material", "Cancel Service", "Return Product"},
    {"Quarno (Healthcare)", "Quarno Terminal", "Quarno Retail", "Quarno Logistics", "Quarno Service",
     "Quarno Terminal"},
    {"Set up your pharmacy", "Set up your workshop", "Set up your store", "Set up your warehouse",
     "Set up your service", "Set up your business"},
    {"Quarno Terminal", "Quarno Terminal", "Quarno Terminal", "Quarno Terminal", "Quarno Terminal", "Quarno Terminal"},
    {"Refill Alerts", "Service Reminders", "Re-purchase Alerts", "Re-stock Reminders", "Renewal Alerts",
     "Refill Alerts"},
    {"Refill Analytics", "Maintenance Cycle", "Loyalty Insights", "Consumption Trends", "Renewal Engine",
     "Refill Analytics"},
}};

// Keywords must be upper case: they are compared case-sensitively with upper-cased names.
struct KeywordGroup {
    QStringList keywords;
    DomainType domain;
};

// Tested in this order: the first group with a keyword in the text wins.
const std::vector<KeywordGroup>& keywordGroups() {
    static const std::vector<KeywordGroup> groups{
        // A pharmacy's own words too ("Pharmacy", "Medicines"): a chemist is a healthcare shop.
        {{QStringLiteral("HEALTH"), QStringLiteral("MEDICAL"), QStringLiteral("CLINICAL"), QStringLiteral("DIALYSIS"),
          QStringLiteral("BLOOD BANK"), QStringLiteral("PHARMA"), QStringLiteral("MEDICINE")},
         DomainType::healthcare},
        {{QStringLiteral("ELECTRONIC"), QStringLiteral("3D PRINTING"), QStringLiteral("DRONE"),
          QStringLiteral("TECHNOLOGY")},
         DomainType::technical},
        {{QStringLiteral("INDUSTRIAL"), QStringLiteral("BUILDING"), QStringLiteral("CHEMICALS"),
          QStringLiteral("HYDRAULICS"), QStringLiteral("AGRICULTURE"), QStringLiteral("FARM")},
         DomainType::industrial},
        {{QStringLiteral("DIGITAL"), QStringLiteral("SOFTWARE"), QStringLiteral("RENTAL"), QStringLiteral("SAAS")},
         DomainType::services},
        {{QStringLiteral("FASHION"), QStringLiteral("FOOD"), QStringLiteral("GROCERY"), QStringLiteral("TOYS"),
          QStringLiteral("BEAUTY")},
         DomainType::retail},
    };
    return groups;
}

} // namespace

TerminologyService::TerminologyService(VendorIdSource vendorId, CategorySource categories)
    : m_vendorId(std::move(vendorId)), m_categories(std::move(categories)) {}

QString TerminologyService::wording(TermKey key, DomainType domain) {
    // at() checks both indexes and throws std::out_of_range for an enum value beyond the table.
    return QString::fromUtf8(kWordings.at(std::size_t(key)).at(std::size_t(domain)));
}

QString TerminologyService::getString(TermKey key) const { return wording(key, currentDomain()); }

DomainType TerminologyService::currentDomain() const {
    QMutexLocker lock(&m_mutex);
    return m_currentDomain;
}

DomainType TerminologyService::determineDomain(const std::vector<Category>& categories) {
    QStringList names;
    names.reserve(qsizetype(categories.size()));
    for (const Category& c : categories) names << c.name.toUpper();
    // One text for all names lets the order of the groups decide, not that of the categories:
    // "Grocery" followed by "Medical Supplies" is healthcare. Keywords match inside words as well,
    // as "PHARMA" does in "PHARMACY". With no categories the text is empty and the result is
    // universal.
    const QString joined = names.join(QLatin1Char(' '));
    for (const KeywordGroup& group : keywordGroups()) {
        for (const QString& keyword : group.keywords)
            if (joined.contains(keyword)) return group.domain;
    }
    return DomainType::universal;
}

void TerminologyService::updateDomain() {
    // Without a vendor source the id is empty, which counts as nobody signed in, and the category
    // source is not asked.
    const QString vendorId = m_vendorId ? m_vendorId() : QString();
    DomainType domain = DomainType::universal;
    if (!vendorId.isEmpty()) domain = determineDomain(m_categories(vendorId));
    // Locked only for the assignment, after the categories are read, so readers of the wording
    // don't wait for the database.
    QMutexLocker lock(&m_mutex);
    m_currentDomain = domain;
}
