#include "screens/returns/invoice_search_delegate.h"

#include <QLocale>

#include "services/billing/sales_return_service.h"
#include "utils/money.h"
#include "widgets/run_async.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"

InvoiceSearchDelegate::InvoiceSearchDelegate(SalesReturnService& returns, QWidget* parent)
    : SearchPage(QStringLiteral("Search"), parent), m_returns(returns) {
    setObjectName(QStringLiteral("InvoiceSearchDelegate"));
    start();
}

QString InvoiceSearchDelegate::subtitleOf(const Invoice& invoice) {
    return invoice.customerName + QStringLiteral(" • ") +
           QLocale(QLocale::English).toString(invoice.invoiceDate.date(), QStringLiteral("dd MMM yyyy"));
}

void InvoiceSearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    SalesReturnService* returns = &m_returns;
    runAsync(
        this, [returns, query] { return returns->searchInvoices(query); },
        [this, generation](AsyncResult<std::vector<Invoice>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            if (!result.ok()) {
                showMessage(QStringLiteral("🧾"), result.message(), QString());
            } else if (result.value->empty()) {
                showMessage(QStringLiteral("🧾"), QStringLiteral("No matching invoices found"), QString());
            } else {
                m_results = std::move(*result.value);
                showRows(int(m_results.size()));
            }
        });
}

QVariant InvoiceSearchDelegate::rowData(int index, int role) const {
    const Invoice& invoice = m_results[size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return invoice.invoiceNo;
    case PickerRowDelegate::SymbolRole: return QStringLiteral("🧾");
    case PickerRowDelegate::SymbolFillRole: return tone::warningTint;
    case PickerRowDelegate::LinesRole: return QStringList{subtitleOf(invoice)};
    case PickerRowDelegate::AmountRole: return NumberForms::screenMoney(invoice.totalAmount);
    // A bill to return from is picked on the returns' own warm tone.
    case PickerRowDelegate::HighlightFillRole: return tone::warningTint;
    case PickerRowDelegate::HighlightBorderRole: return tone::warningSoft;
    default: return {};
    }
}

void InvoiceSearchDelegate::chooseRow(int index) { close(std::any(m_results[size_t(index)])); }
