/*
 * Looks up customers or suppliers by name or id and closes with the one chosen. The look-up built
 * by lookupOf calls the service and turns its parties into rows; rebuild hands it to showFound
 * together with m_results, the list that rowData paints from and chooseRow picks from. Each
 * concrete page supplies its texts and its service's methods, then calls start() once its base is
 * complete.
 */
#include "screens/customers/party_search_page.h"

#include "models/party.h"
#include "services/customers/customer_service.h"
#include "services/purchasing/supplier_service.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace money {

// The base is initialised before the members, so texts.hint is read before texts is moved from.
PartySearchPage::PartySearchPage(Texts texts, Lookup lookup, QWidget* parent)
    : SearchPage(texts.hint, parent, KeyboardListView::Rules::bounded), m_texts(std::move(texts)),
      m_lookup(std::move(lookup)) {}

void PartySearchPage::rebuild(const QString& query, quint64 generation) {
    // A failed look-up reads as no match.
    const auto none = [this, query] {
        showMessage(m_texts.symbol, QStringLiteral("No %1 found for \"%2\"").arg(m_texts.plural, query), {});
    };
    // The look-up and the query are captured by value, so the call on the worker reads no member
    // of the page. The error text is dropped.
    showFound(
        generation, m_results, [lookup = m_lookup, query] { return lookup(query); }, [none](const QString&) { none(); },
        none);
}

QVariant PartySearchPage::rowData(int index, int role) const {
    const PartyRow& party = m_results[size_t(index)];
    // Zero and negative balances count as settled: -50 gives a green "SETTLED" and an accent
    // avatar, 0.5 a red "OUTSTANDING".
    const bool due = party.balance > 0;
    switch (role) {
    case Qt::DisplayRole: return party.name.toUpper();
    case PickerRowDelegate::SymbolRole: return m_texts.symbol;
    case PickerRowDelegate::SymbolFillRole: return theme::roleLook(Role::avatar, due ? tone::danger : tone::accent).background;
    case PickerRowDelegate::LinesRole: return QStringList{QStringLiteral("ID: ") + party.id};
    case PickerRowDelegate::AmountRole: return NumberForms::screenMoney(party.balance);
    case PickerRowDelegate::AmountDetailRole: return due ? QStringLiteral("OUTSTANDING") : QStringLiteral("SETTLED");
    case PickerRowDelegate::AmountColourRole: return due ? tone::danger : tone::success;
    default: return {};
    }
}

void PartySearchPage::chooseRow(int index) {
    // An index outside the results does nothing, so an empty list never closes the page.
    if (index < 0 || size_t(index) >= m_results.size()) return;
    closeWith(m_results[size_t(index)]);
}

namespace {

// A side's look-up: its first parties by name for an empty query, else those that match it.
template <class Service, class Party>
PartySearchPage::Lookup
lookupOf(Service* service, std::vector<Party> (Service::*all)(int, const std::optional<PageKey>&),
         std::vector<Party> (Service::*search)(const QString&, int, const std::optional<PageKey>&), QString Party::*id,
         int limit) {
    // The service is held as a bare pointer and must outlive the look-up.
    return [=](const QString& query) {
        const std::vector<Party> found =
            query.isEmpty() ? (service->*all)(limit, std::nullopt) : (service->*search)(query, limit, std::nullopt);
        std::vector<PartyRow> rows;
        // The whole party travels in the row's variant, so closeWith needs no second read.
        for (const Party& p : found) rows.push_back({p.*id, p.name, p.outstandingBalance, p});
        return rows;
    };
}

} // namespace

// The look-up fills its rows with Customer records, the alternative that closeWith takes out with
// std::get.
CustomerSearchDelegate::CustomerSearchDelegate(CustomerService& customers, QWidget* parent)
    : PartySearchPage(
          {QStringLiteral("Search Customer Name or ID..."), QStringLiteral("👤"), QStringLiteral("customers")},
          lookupOf(&customers, &CustomerService::getAllCustomers, &CustomerService::searchCustomers,
                   &Customer::customerId, kLimit),
          parent) {
    setObjectName(QStringLiteral("CustomerSearchDelegate"));
    start();
}

SupplierSearchDelegate::SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : PartySearchPage(
          {QStringLiteral("Search Supplier Name or ID..."), QStringLiteral("💼"), QStringLiteral("suppliers")},
          lookupOf(&suppliers, &SupplierService::getAllSuppliers, &SupplierService::searchSuppliers,
                   &Supplier::supplierId, kLimit),
          parent) {
    setObjectName(QStringLiteral("SupplierSearchDelegate"));
    start();
}

} // namespace money
