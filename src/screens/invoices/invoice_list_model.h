#pragma once

#include <QString>
#include <vector>

#include "models/invoice.h"
#include "services/billing/invoice_service.h"
#include "widgets/paged_list_model.h"


// The bills of the sales list, a page at a time, for the search text and the filters and order it
// is given. The first page of every read also brings the total of every matching bill that counts
// as revenue, so the total and the rows always answer the same question.
class InvoiceListModel : public PagedListModel {
    Q_OBJECT
public:
    // What a card shows, by role (the bill's number as the display text).
    enum Role {
        StatusRole = Qt::UserRole + 140,
        StatusColourRole,
        CustomerRole,
        DateRole,
        ModeRole,
        AmountRole,
    };

    static constexpr int kPauseMs = 500;

    InvoiceListModel(InvoiceService& service, QObject* parent);

    // The filters and order the next read takes (the search text is the model's own).
    void setQuery(const InvoiceSearchFilters& filters, const QString& sortBy, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const std::vector<Invoice>& invoices() const { return m_rows; }
    double total() const { return m_total; }
    // The total could not be read with the last first page (the rows could).
    bool totalFailed() const { return m_totalFailed; }
    // Whether a first page has ever come back.
    bool everLoaded() const { return m_everLoaded; }

    // "DRAFT", "READYFORPICKUP": the status's name in capitals.
    static QString statusText(InvoiceStatus status);

protected:
    void readPage(quint64 generation, const QString& search, int offset, int limit) override;
    int applyPage(int offset, void* rows) override;

private:
    InvoiceService& m_service;
    InvoiceSearchFilters m_filters;
    QString m_sortBy = QStringLiteral("invoiceDate");
    bool m_ascending = false;
    std::vector<Invoice> m_rows;
    double m_total = 0;
    bool m_totalFailed = false;
    bool m_everLoaded = false;
};
