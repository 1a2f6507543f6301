#include "screens/customers/party_search_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "models/party.h"
#include "services/customers/customer_service.h"
#include "services/purchasing/supplier_service.h"
#include "screens/customers/customers_look.h"
#include "utils/number_forms.h"
#include "widgets/app_theme.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace money {

namespace {} // namespace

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

QWidget* PartySearchPage::buildRow(int index, bool highlighted) {
    const PartyRow& party = m_results[size_t(index)];
    const bool due = party.balance > 0;
    QFrame* frame = rowFrame(highlighted);
    auto* row = new QHBoxLayout(frame);
    auto* avatar = new QLabel(m_texts.symbol, frame);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, Role::avatar, due ? tone::danger : tone::accent);
    row->addWidget(avatar);
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(party.name.toUpper(), frame);
    name->setObjectName(QStringLiteral("partyName"));
    theme::setRole(name, Role::strong);
    auto* id = new QLabel(QStringLiteral("ID: ") + party.id, frame);
    theme::setRole(id, Role::muted);
    text->addWidget(name);
    text->addWidget(id);
    row->addLayout(text, 1);
    auto* money = new QVBoxLayout;
    const QColor colour = due ? tone::danger : tone::success;
    auto* amount = new QLabel(NumberForms::screenMoney(party.balance), frame);
    amount->setObjectName(QStringLiteral("partyAmount"));
    amount->setProperty("colour", colour.name());
    theme::setRole(amount, Role::strong, colour);
    auto* status = new QLabel(due ? QStringLiteral("OUTSTANDING") : QStringLiteral("SETTLED"), frame);
    status->setObjectName(QStringLiteral("partyStatus"));
    status->setProperty("colour", colour.name());
    theme::setRole(status, Role::caption, colour);
    money->addWidget(amount, 0, Qt::AlignRight);
    money->addWidget(status, 0, Qt::AlignRight);
    row->addLayout(money);
    endRow(row, highlighted);
    return frame;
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
