#pragma once

#include <vector>

#include "models/invoice.h"
#include "widgets/billing_search_page.h"

class SalesReturnService;

// The return screen's invoice lookup: the shop's invoices whose number, customer name or phone holds
// the query (all for an empty one), newest first, then those only the cloud finds. Arrow keys move
// the highlight and Enter takes it; closes with the chosen Invoice, or nothing.
class InvoiceSearchDelegate : public billing::SearchPage {
    Q_OBJECT
public:
    explicit InvoiceSearchDelegate(SalesReturnService& returns, QWidget* parent = nullptr);

    const std::vector<Invoice>& results() const { return m_results; }
    // The "<customer> • <date>" line of a row.
    static QString subtitleOf(const Invoice& invoice);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;
    void chooseRow(int index) override;

private:
    SalesReturnService& m_returns;
    std::vector<Invoice> m_results;
};
