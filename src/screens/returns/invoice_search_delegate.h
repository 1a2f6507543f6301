#pragma once

#include "models/invoice.h"
#include "widgets/record_search_page.h"

class SalesReturnService;

// The return screen's invoice lookup: the shop's invoices whose number, customer name or phone holds
// the query (all for an empty one), newest first, then those only the cloud finds. Arrow keys move
// the highlight and Enter takes it; closes with the chosen Invoice, or nothing.
class InvoiceSearchDelegate : public billing::RecordSearchPage<Invoice> {
    Q_OBJECT
public:
    explicit InvoiceSearchDelegate(SalesReturnService& returns, QWidget* parent = nullptr);

    // The "<customer> • <date>" line of a row.
    static QString subtitleOf(const Invoice& invoice);

protected:
    void rebuild(const QString& query, quint64 generation) override;
    QVariant rowData(int index, int role) const override;

private:
    SalesReturnService& m_returns;
};
