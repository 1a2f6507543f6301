/*
 * Finds the invoice a sales return is made against and presents the matches as picker rows. Each
 * query goes to the return service through the base page's showFound, which is handed m_results,
 * and rowData turns an entry of that vector into the texts and tones of its row.
 */
#include "screens/returns/invoice_search_delegate.h"

#include <QLocale>

#include "services/billing/sales_return_service.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"

InvoiceSearchDelegate::InvoiceSearchDelegate(SalesReturnService& returns, QWidget* parent)
    : RecordSearchPage(QStringLiteral("Search"), parent), m_returns(returns) {
    setObjectName(QStringLiteral("InvoiceSearchDelegate"));
    // By now m_returns is bound and virtual calls reach this class's overrides; neither holds
    // while the base constructor runs.
    start();
}

QString InvoiceSearchDelegate::subtitleOf(const Invoice& invoice) {
    return invoice.customerName + QStringLiteral(" • ") +
           QLocale(QLocale::English).toString(invoice.invoiceDate.date(), QStringLiteral("dd MMM yyyy"));
}

void InvoiceSearchDelegate::rebuild(const QString& query, quint64 generation) {
    // The search captures the service and a copy of the query, not the page, so it reads no widget
    // state.
    SalesReturnService* returns = &m_returns;
    const auto say = [this](const QString& title) { showMessage(QStringLiteral("🧾"), title, QString()); };
    showFound(
        generation, m_results, [returns, query] { return returns->searchInvoices(query); }, say,
        [say] { say(QStringLiteral("No matching invoices found")); });
}

QVariant InvoiceSearchDelegate::rowData(int index, int role) const {
    // The index must lie within m_results, as it is used unchecked.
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
