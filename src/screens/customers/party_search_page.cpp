#include "screens/customers/party_search_page.h"

#include "models/party.h"
#include "services/customers/customer_service.h"
#include "services/purchasing/supplier_service.h"
#include "utils/number_forms.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace money {

PartySearchPage::PartySearchPage(Texts texts, Lookup lookup, QWidget* parent)
    : SearchPage(texts.hint, parent, KeyboardListView::Rules::bounded), m_texts(std::move(texts)),
      m_lookup(std::move(lookup)) {}

void PartySearchPage::rebuild(const QString& query, quint64 generation) {
    showBusy();
    runAsync(
        this, [lookup = m_lookup, query] { return lookup(query); },
        [this, query, generation](AsyncResult<std::vector<PartyRow>> result) {
            if (!isNewest(generation)) return;
            m_results = result.ok() ? std::move(*result.value) : std::vector<PartyRow>{};
            if (m_results.empty())
                showMessage(m_texts.symbol, QStringLiteral("No %1 found for \"%2\"").arg(m_texts.plural, query), {});
            else
                showRows(int(m_results.size()));
        });
}

QVariant PartySearchPage::rowData(int index, int role) const {
    const PartyRow& party = m_results[size_t(index)];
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
    if (index < 0 || size_t(index) >= m_results.size()) return;
    close(m_results[size_t(index)].record);
}

CustomerSearchDelegate::CustomerSearchDelegate(CustomerService& customers, QWidget* parent)
    : PartySearchPage(
          {QStringLiteral("Search Customer Name or ID..."), QStringLiteral("👤"), QStringLiteral("customers")},
          [service = &customers](const QString& query) {
              const std::vector<Customer> found =
                  query.isEmpty() ? service->getAllCustomers(kLimit) : service->searchCustomers(query, kLimit);
              std::vector<PartyRow> rows;
              for (const Customer& c : found) rows.push_back({c.customerId, c.name, c.outstandingBalance, std::any(c)});
              return rows;
          },
          parent) {
    setObjectName(QStringLiteral("CustomerSearchDelegate"));
    start();
}

SupplierSearchDelegate::SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : PartySearchPage(
          {QStringLiteral("Search Supplier Name or ID..."), QStringLiteral("💼"), QStringLiteral("suppliers")},
          [service = &suppliers](const QString& query) {
              const std::vector<Supplier> found =
                  query.isEmpty() ? service->getAllSuppliers(kLimit) : service->searchSuppliers(query, kLimit);
              std::vector<PartyRow> rows;
              for (const Supplier& s : found) rows.push_back({s.supplierId, s.name, s.outstandingBalance, std::any(s)});
              return rows;
          },
          parent) {
    setObjectName(QStringLiteral("SupplierSearchDelegate"));
    start();
}

} // namespace money
