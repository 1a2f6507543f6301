#pragma once

#include <functional>
#include <variant>
#include <vector>

#include "config/app_router.h"
#include "models/party.h"
#include "widgets/billing_search_page.h"

class CustomerService;
class SupplierService;

namespace money {

// One party as its search page lists it.
struct PartyRow {
    QString id;
    QString name;
    double balance = 0; // above zero: due
    std::variant<Customer, Supplier> record; // the party the page closes with
};

// The money screens' party page: the first 20 parties by name for an empty query, else the 20 that
// match it as typed, in a bounded keyboard list (nothing highlighted at first, no wrap). A row shows
// the party's name in capitals, its id and its balance, red "OUTSTANDING" when due and green
// "SETTLED" otherwise; a tap or Enter on the highlighted row closes the page with the party's record,
// the back button with nothing. A failed look-up reads as no match.
class PartySearchPage : public billing::SearchPage {
    Q_OBJECT
public:
    // Blocking; run on the pool with the query as typed.
    using Lookup = std::function<std::vector<PartyRow>(const QString& query)>;

    struct Texts {
        QString hint;   // "Search Customer Name or ID..."
        QString symbol; // the rows' and the empty view's icon
        QString plural; // "customers"
    };

    const std::vector<PartyRow>& results() const { return m_results; }

protected:
    PartySearchPage(Texts texts, Lookup lookup, QWidget* parent);

    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override;
    // Closes the page with the chosen row's party, as the side's own record.
    virtual void closeWith(const PartyRow& row) = 0;

private:
    Texts m_texts;
    Lookup m_lookup;
    std::vector<PartyRow> m_results;
};

// Closes with the chosen Customer, or nothing.
class CustomerSearchDelegate : public PartySearchPage, public ClosesWith<Customer> {
    Q_OBJECT
public:
    static constexpr int kLimit = 20;
    explicit CustomerSearchDelegate(CustomerService& customers, QWidget* parent = nullptr);

protected:
    void closeWith(const PartyRow& row) override { finish(std::get<Customer>(row.record)); }
};

// Closes with the chosen Supplier, or nothing.
class SupplierSearchDelegate : public PartySearchPage, public ClosesWith<Supplier> {
    Q_OBJECT
public:
    static constexpr int kLimit = 20;
    explicit SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent = nullptr);

protected:
    void closeWith(const PartyRow& row) override { finish(std::get<Supplier>(row.record)); }
};

} // namespace money
